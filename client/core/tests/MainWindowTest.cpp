// The main window driven as a user and the server would: its lists over the log, the buttons
// that follow the selection, its commands and links, answer mode, column state, the hand-over
// of printed documents and the viewer and report frames opened again after they closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/EventHandler.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/MainWindowColumns.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/RecordFixture.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/registry/registry.h"
#include "platform/user/icons.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

using vx::xtest::SaveArtefact;

std::set<int> Rows(CFaxListCtrl& list) {
  std::set<int> ids;
  for (int row = 0; row < list.GetItemCount(); ++row) ids.insert(int(list.GetItemData(row)));
  return ids;
}

class MainWindow : public RecordFixture {
 protected:
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    RecordFixture::TearDown();
  }

  CVendrixFaxDlg& Open(int testCase = 0) {
    dlg_ = std::make_unique<CVendrixFaxDlg>();
    if (testCase) {
      dlg_->SetTestMode(true);
      dlg_->SetTestCase(testCase);
    }
    EXPECT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
    PumpMessages();
    return *dlg_;
  }
  HWND Hwnd() const { return dlg_->m_hWnd; }
  bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(Hwnd(), id)); }
  void Command(int id) { ::SendMessageA(Hwnd(), WM_COMMAND, WPARAM(id), 0); }
  // Selects exactly the job's row of a list and clicks it, as the user does.
  void Click(CFaxListCtrl& list, int jobId) {
    list.DeselectAll();
    list.SelectItemClamped(list.FindRowByJobId(jobId));
    NMHDR click{list.m_hWnd, UINT_PTR(list.GetDlgCtrlID()), UINT(NM_CLICK)};
    ::SendMessageA(Hwnd(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  }
  std::vector<std::string> ConfigValues(const std::string& key) {
    std::vector<std::string> values;
    for (const FakeCall& c : fake_.Calls())
      if (c.name.find("SetConfig") != std::string::npos && c.texts.size() >= 2 && c.texts[0] == key)
        values.push_back(c.texts[1]);
    return values;
  }
  int Shown(const std::string& caption) {
    return int(std::count_if(shown_.begin(), shown_.end(), [&](const ShownMessage& m) { return m.caption == caption; }));
  }
  void StoreLog() {
    fake_.Store(MakeJob({.id = 11, .log = 1}));
    fake_.Store(MakeJob({.id = 12, .log = 8}));
    fake_.Store(MakeJob({.id = 13, .log = 4}));
    fake_.Store(MakeJob({.id = 14, .log = 16}));
  }

  RecordingFaxWindows windows_;
  std::unique_ptr<CVendrixFaxDlg> dlg_;
};

// The developer's sample records fill both lists, and the background shows the picture's
// top-left part at its own scale where no control covers it.
TEST_F(MainWindow, TestModeShowsTheSampleRecordsOverAnUnscaledBackground) {
  CVendrixFaxDlg& dlg = Open(5000);
  EXPECT_EQ(Rows(*dlg.GetSentFaxList()), (std::set<int>{1, 2, 3, 4, 5, 6, 9, 10}));
  EXPECT_EQ(Rows(*dlg.GetReceivedFaxList()), (std::set<int>{7, 8, 9}));
  EXPECT_EQ(AfxGetApp()->GetProfileInt("Preference", "DisplayDel", 0), 1);
  HMENU bar = ::GetMenu(Hwnd());
  ASSERT_EQ(::GetMenuItemCount(bar), 4);
  char title[32] = {};
  ::GetMenuStringA(bar, 1, title, sizeof title, MF_BYPOSITION);
  EXPECT_STREQ(title, "F&ax");
  ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpMessages();

  CBitmap background;
  ASSERT_TRUE(background.LoadBitmap(kBackgroundBitmap));
  BITMAP bm{};
  ::GetObjectA(HBITMAP(background), sizeof bm, &bm);
  RECT client;
  ::GetClientRect(Hwnd(), &client);
  ASSERT_LT(client.right, bm.bmWidth);
  ASSERT_LT(client.bottom, bm.bmHeight);
  HDC memory = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(memory, HBITMAP(background));
  HDC dc = ::GetDC(Hwnd());
  // The margins: left and right edges, near the top and the bottom. A stretched picture would
  // differ most at the far corner.
  const POINT probes[] = {{2, 2}, {2, client.bottom - 3}, {client.right - 3, 2}, {client.right - 3, client.bottom - 3}};
  for (const POINT& p : probes)
    EXPECT_EQ(::GetPixel(dc, p.x, p.y), ::GetPixel(memory, p.x, p.y)) << p.x << "," << p.y;
  ::ReleaseDC(Hwnd(), dc);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  SaveArtefact(Hwnd(), "dlg5000_headless.png");
}

// The lists come from the log; the buttons of each list follow its selection, and a click in
// one list clears the other's.
// The radio buttons, the check box, the labels and the status lines show the background picture
// around their text (no box of their own), also after their state or text changed; a shorter
// status text leaves nothing of the longer one.
TEST_F(MainWindow, TransparentControlsShowTheBackgroundAroundTheirText) {
  Open(5000);
  CBitmap background;
  ASSERT_TRUE(background.LoadBitmap(kBackgroundBitmap));
  HDC memory = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(memory, HBITMAP(background));
  // The pixels of a control from `from` (a fraction of its width) to its right edge that differ
  // from the picture; after a redraw of the whole window, or as the window stands.
  const auto foreign = [&](int id, double from = 0.75, bool redraw = true) {
    if (redraw) ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    RECT r;
    ::GetWindowRect(::GetDlgItem(Hwnd(), id), &r);
    ::MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&r), 2);
    HDC dc = ::GetDC(Hwnd());
    int differ = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left + int((r.right - r.left) * from); x < r.right; ++x)
        differ += ::GetPixel(dc, x, y) != ::GetPixel(memory, x, y);
    ::ReleaseDC(Hwnd(), dc);
    return differ;
  };
  // As the window was first drawn, and after a redraw of it all.
  for (bool redraw : {false, true})
    for (int id : {kAnswerAutoRadio, kAnswerManualRadio, kPrintReceivedBox, 1248, kStatusLine1})
      EXPECT_EQ(foreign(id, 0.75, redraw), 0) << id << (redraw ? " redrawn" : " as first drawn");
  ::SendDlgItemMessageA(Hwnd(), kAnswerManualRadio, BM_SETCHECK, BST_CHECKED, 0);
  ::SetFocus(::GetDlgItem(Hwnd(), kPrintReceivedBox));
  ::SetFocus(::GetDlgItem(Hwnd(), kNewFaxButton));
  PumpMessages();
  for (int id : {kAnswerManualRadio, kPrintReceivedBox}) EXPECT_EQ(foreign(id), 0) << id;
  // A long text, then a short one: the place of the long one shows the picture again, as the
  // text changes while the window stays.
  dlg_->GetEventImpl().SetLine2Text("A LONG TEXT THAT REACHES FAR INTO THE STATUS LINE WWWWWWWWWW", false);
  PumpMessages();
  dlg_->GetEventImpl().SetLine2Text("Idle", false);
  EXPECT_EQ(foreign(kStatusLine2, 0.5, false), 0) << "the long text's end is still there";
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  SaveArtefact(Hwnd(), "dlg5000_transparent_controls.png");
}

TEST_F(MainWindow, ButtonsFollowTheSelectionOverTheLog) {
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  CFaxListCtrl& received = *dlg.GetReceivedFaxList();
  EXPECT_EQ(Rows(sent), (std::set<int>{11, 12, 13}));
  // The stand-in library answers every log walk with the whole log; the sent filler sorts the
  // states out itself, the received list shows what the walk gave.
  EXPECT_TRUE(Rows(received).count(14));
  struct Case {
    int job;
    bool view, print, modify, del, retry;
  } cases[] = {{11, true, true, true, true, false},   // pending
               {12, true, true, true, true, true},    // failed
               {13, true, true, false, true, false}};  // completed
  for (const Case& c : cases) {
    Click(sent, c.job);
    EXPECT_EQ(Enabled(kSentViewButton), c.view) << c.job;
    EXPECT_EQ(Enabled(kSentPrintButton), c.print) << c.job;
    EXPECT_EQ(Enabled(kSentModifyButton), c.modify) << c.job;
    EXPECT_EQ(Enabled(kSentDeleteButton), c.del) << c.job;
    EXPECT_EQ(Enabled(kSentRetryButton), c.retry) << c.job;
  }
  Click(received, 14);
  EXPECT_EQ(sent.GetSelectedCount(), 0u);
  EXPECT_FALSE(Enabled(kSentDeleteButton));
  EXPECT_TRUE(Enabled(kReceivedDeleteButton));
  EXPECT_TRUE(Enabled(kReceivedEditButton));
  Click(sent, 12);
  EXPECT_EQ(received.GetSelectedCount(), 0u);
  EXPECT_FALSE(Enabled(kReceivedDeleteButton));
}

// A job that reached the log while the fax history was open is listed once the history closes,
// and the sent buttons follow it when it is selected.
TEST_F(MainWindow, TheListsAreRefilledAfterTheHistory) {
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  EXPECT_EQ(sent.GetItemCount(), 0);
  EXPECT_FALSE(Enabled(kSentRetryButton));
  fake_.Store(MakeJob({.id = 21, .log = 8}));
  Command(45205);
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"history sent"}));
  EXPECT_EQ(Rows(sent), (std::set<int>{21}));
  Click(sent, 21);
  EXPECT_TRUE(Enabled(kSentRetryButton));
}

TEST_F(MainWindow, AnswerModeSetsTheRadiosAndTheServer) {
  struct Case {
    int stored;
    const char* mode;
  } cases[] = {{0, "AUTO"}, {1, "MANUAL"}, {2, "AUTO"}};
  for (const Case& c : cases) {
    AfxGetApp()->WriteProfileInt("Receiving", "Answer", c.stored);
    Open();
    EXPECT_EQ(ConfigValues("AnswerMode").back(), c.mode) << c.stored;
    EXPECT_EQ(::IsDlgButtonChecked(Hwnd(), kAnswerManualRadio), c.stored == 1 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(Hwnd(), kAnswerAutoRadio), c.stored == 1 ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_FALSE(Enabled(kAnswerNowButton));
    dlg_->DestroyWindow();
  }
  // Choosing manual answering stores it and tells the server.
  AfxGetApp()->WriteProfileInt("Receiving", "Answer", 0);
  Open();
  ::CheckRadioButton(Hwnd(), kAnswerAutoRadio, kAnswerManualRadio, kAnswerManualRadio);
  Command(kAnswerManualRadio);
  EXPECT_EQ(AfxGetApp()->GetProfileInt("Receiving", "Answer", -1), 1);
  EXPECT_EQ(ConfigValues("AnswerMode").back(), "MANUAL");
}

// Each command reaches the window it opens with the selected job, and updates what it changes.
TEST_F(MainWindow, CommandsReachTheirWindows) {
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  CFaxListCtrl& received = *dlg.GetReceivedFaxList();
  struct Case {
    int command;
    CFaxListCtrl* list;
    int job;
    std::string call;
  } cases[] = {{kNewFaxButton, nullptr, 0, "new fax wizard"},
               {45214, nullptr, 0, "new fax wizard"},
               {kSentModifyButton, &sent, 11, "wizard modify 11"},
               {45215, &sent, 13, "wizard as new 13"},
               {kSentRetryButton, &sent, 12, "retry 12"},
               {kReceivedEditButton, &received, 14, "record action 14"},
               {kCoverPagesButton, nullptr, 0, "cover pages 0 0"},
               {45205, &received, 14, "history received"}};
  for (const Case& c : cases) {
    windows_.calls.clear();
    if (c.list) Click(*c.list, c.job);
    Command(c.command);
    EXPECT_EQ(windows_.calls, (std::vector<std::string>{c.call})) << c.command;
    EXPECT_FALSE(dlg.IsWizardOpen());
  }
  // A retried job is selected again after the refill.
  Click(sent, 12);
  Command(kSentRetryButton);
  EXPECT_EQ(sent.GetItemData(sent.GetNextItem(-1, LVNI_SELECTED)), 12u);
  // Modify with nothing selected says so instead.
  sent.DeselectAll();
  windows_.calls.clear();
  Command(kSentModifyButton);
  EXPECT_TRUE(windows_.calls.empty());
  EXPECT_EQ(Shown("No Fax Selected"), 1);
}

// A new fax is refused while another client holds the wizard's lock.
TEST_F(MainWindow, NewFaxWaitsForAWizardOpenElsewhere) {
  Open();
  HANDLE other = ::CreateMutexA(nullptr, FALSE, "SFW_Open_3in1");
  Command(kNewFaxButton);
  EXPECT_TRUE(windows_.calls.empty());
  ::CloseHandle(other);
  Command(kNewFaxButton);
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"new fax wizard"}));
}

// The address book is installed (as in every test root) but no phone book window has opened it
// yet: the phone book button still reaches the manager rather than saying there is none.
TEST_F(MainWindow, ThePhoneBookOpensWithAnInstalledAddressBook) {
  Open();
  Command(kPhoneBookButton);
  EXPECT_EQ(Shown("Phone Book"), 0);
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"phone book"}));
  EXPECT_TRUE(Enabled(kPhoneBookButton));
}

// Links act only on messages aimed at this window; the delete menu asks once per list.
TEST_F(MainWindow, LinksAndTheDeleteMenu) {
  // No phone book store: the test root's address book taken away.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kProgramIconKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey);
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  const UINT phoneBook = MainWindowLinkMessage("ViewPhoneBookLink");
  CWKHyperLinkAction elsewhere;
  elsewhere.Set(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, phoneBook, HWND(uintptr_t(0x1234)));
  EXPECT_EQ(::SendMessageA(Hwnd(), phoneBook, 0, reinterpret_cast<LPARAM>(&elsewhere)), 0);
  EXPECT_TRUE(windows_.calls.empty());
  // Aimed here with no phone book store: the user is told and the entry points go grey.
  CWKHyperLinkAction here;
  here.Set(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, phoneBook, Hwnd());
  EXPECT_EQ(::SendMessageA(Hwnd(), phoneBook, 0, reinterpret_cast<LPARAM>(&here)), 1);
  EXPECT_EQ(Shown("Phone Book"), 1);
  EXPECT_FALSE(Enabled(kPhoneBookButton));
  EXPECT_FALSE(Enabled(kPhoneBookLink));
  const UINT report = MainWindowLinkMessage("ReceivedReportLink");
  here.Set(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, report, Hwnd());
  ::SendMessageA(Hwnd(), report, 0, reinterpret_cast<LPARAM>(&here));
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"report create 247", "report show 1"}));
  dlg.GetReportFrame()->Window()->DestroyWindow();

  // Both lists deletable: asked twice, and the records are marked deleted.
  dlg.GetReceivedFaxList()->SelectItemClamped(dlg.GetReceivedFaxList()->FindRowByJobId(14));
  dlg.GetSentFaxList()->SelectItemClamped(dlg.GetSentFaxList()->FindRowByJobId(13));
  onModal = [](HWND) { return 1003; };  // the box's Yes button
  Command(45202);
  EXPECT_EQ(Shown("Delete Faxes"), 2);
  EXPECT_TRUE(StoredDeleted(14));
  EXPECT_TRUE(StoredDeleted(13));
  EXPECT_FALSE(StoredDeleted(11));
}

// The settings links and menu open the sheet on their page; OK there applies the answer mode
// stored meanwhile, Cancel does not. Help opens the window's own topic.
TEST_F(MainWindow, SettingsSheetOnItsPageAndHelp) {
  Open();
  const auto link = [&](const char* name) {
    const UINT message = MainWindowLinkMessage(name);
    CWKHyperLinkAction here;
    here.Set(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, message, Hwnd());
    EXPECT_EQ(::SendMessageA(Hwnd(), message, 0, reinterpret_cast<LPARAM>(&here)), 1) << name;
  };
  struct Case {
    std::function<void()> open;
    int page;
    int answer;
    const char* mode;  // what the server is told after the sheet, when it is told
  } cases[] = {{[&] { link("SendingSettingsLink"); }, 1, IDCANCEL, nullptr},
               {[&] { link("SReceivedSettingsLink"); }, 2, IDOK, "AUTO"},
               {[&] { Command(45206); }, 0, IDOK, "MANUAL"}};
  int stored = 1;
  for (const Case& c : cases) {
    AfxGetApp()->WriteProfileInt("Receiving", "Answer", stored);
    const size_t told = ConfigValues("AnswerMode").size();
    int page = -1;
    std::string caption;
    onModal = [&](HWND sheet) {
      char text[128] = "";
      ::GetWindowTextA(sheet, text, sizeof text);
      caption = text;
      page = int(::SendMessageA(::FindWindowExA(sheet, nullptr, WC_TABCONTROLA, nullptr), TCM_GETCURSEL, 0, 0));
      return c.answer;
    };
    c.open();
    EXPECT_EQ(caption, LoadResourceString(32909).GetString());
    EXPECT_EQ(page, c.page);
    const std::vector<std::string> after = ConfigValues("AnswerMode");
    if (c.mode) {
      ASSERT_EQ(after.size(), told + 1) << c.page;
      EXPECT_EQ(after.back(), c.mode);
      EXPECT_EQ(::IsDlgButtonChecked(Hwnd(), kAnswerManualRadio), stored == 1 ? BST_CHECKED : BST_UNCHECKED);
    } else {
      EXPECT_EQ(after.size(), told) << "a cancelled sheet changes nothing";
    }
    stored = stored == 1 ? 0 : 1;
  }
  onModal = nullptr;
  for (const auto& help : std::vector<std::function<void()>>{[&] { link("HelpLink"); }, [&] { Command(45207); }}) {
    app_.m_dwLastHelpData = 0;
    help();
    EXPECT_EQ(app_.m_dwLastHelpData, 0x20000u + kMainDialogTemplate);
    EXPECT_EQ(app_.m_nLastHelpCommand, UINT(HELP_CONTEXT));
  }
  EXPECT_EQ(helpBoxes_, 2) << "each Help says that no help is installed";
}

// The about box opens from the system menu's item (string 101) and from the Help menu, with
// the program's version in its text.
TEST_F(MainWindow, TheAboutBoxOpensFromTheSystemMenuAndTheHelpMenu) {
  Open();
  HMENU system = ::GetSystemMenu(Hwnd(), FALSE);
  char item[128] = "";
  ASSERT_GT(::GetMenuStringA(system, kAboutCommand, item, sizeof item, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::string(item), LoadResourceString(101).GetString());
  std::vector<std::string> versions;
  onModal = [&](HWND about) {
    char text[128] = "";
    ::GetDlgItemTextA(about, 1281, text, sizeof text);
    versions.push_back(text);
    return IDOK;
  };
  ::SendMessageA(Hwnd(), WM_SYSCOMMAND, kAboutCommand, 0);
  Command(kAboutMenuCommand);
  onModal = nullptr;
  ASSERT_EQ(shown_.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(shown_[i].caption, "About Vendrix Fax");
    EXPECT_EQ(versions[i], "Vendrix Fax, version 1.0.4.0");
  }
}

// The mouse resting on a list button brings up its caption as a tip; the other buttons have
// none from this window.
TEST_F(MainWindow, ListButtonsShowTheirCaptionAsATip) {
  Open();
  // The text of the tip shown once the mouse rests on the button, when it is `wanted`; else the
  // last shown (the labels and links keep tip windows of their own: the one shown is the button's).
  const auto hover = [&](int id, const std::string& wanted) {
    HWND button = ::GetDlgItem(Hwnd(), id);
    RECT r;
    ::GetClientRect(button, &r);
    MSG move{button, WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 2)};
    dlg_->PreTranslateMessage(&move);
    std::string shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (shown != wanted && std::chrono::steady_clock::now() < end) {
      PumpMessages();
      shown.clear();
      for (HWND tip = ::FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); tip && shown.empty();
           tip = ::FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr)) {
        char text[128] = "";
        if (::IsWindowVisible(tip)) ::GetWindowTextA(tip, text, sizeof text);
        shown = text;
      }
      ::Sleep(20);
    }
    return shown;
  };
  EXPECT_EQ(hover(kSentViewButton, "View"), "View");
  EXPECT_EQ(hover(kSentRetryButton, "Retry"), "Retry");
  EXPECT_EQ(hover(kReceivedEditButton, "Edit"), "Edit");
  // Asked directly, the window answers only for the list buttons.
  for (int id : {kSentModifyButton, kNewFaxButton, kCancelFaxButton}) {
    NMTTDISPINFOA info{};
    info.hdr = {nullptr, UINT_PTR(::GetDlgItem(Hwnd(), id)), UINT(TTN_NEEDTEXTA)};
    info.uFlags = TTF_IDISHWND;
    ::SendMessageA(Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    char caption[80] = "";
    ::GetDlgItemTextA(Hwnd(), id, caption, sizeof caption);
    EXPECT_EQ(std::string(info.szText), id == kSentModifyButton ? caption : "") << id;
  }
}

// The window's icons: the full one, dragged and shown minimised, and a 16 x 16 one for the
// caption. Help is told to quit when the window goes and when the session ends.
TEST_F(MainWindow, IconsAndHelpQuit) {
  Open();
  const auto size = [](HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return SIZE{0, 0};
    BITMAP bm{};
    ::GetObjectA(info.hbmColor, sizeof bm, &bm);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return SIZE{bm.bmWidth, bm.bmHeight};
  };
  const HICON big = HICON(::SendMessageA(Hwnd(), WM_GETICON, ICON_BIG, 0));
  const HICON small = HICON(::SendMessageA(Hwnd(), WM_GETICON, ICON_SMALL, 0));
  EXPECT_EQ(size(big).cx, 32);
  EXPECT_EQ(size(small).cx, 16);
  EXPECT_EQ(size(small).cy, 16);
  EXPECT_EQ(HICON(::SendMessageA(Hwnd(), WM_QUERYDRAGICON, 0, 0)), big);

  app_.m_nLastHelpCommand = 0;
  EXPECT_TRUE(::SendMessageA(Hwnd(), WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(app_.m_nLastHelpCommand, UINT(HELP_QUIT));
  Open();
  app_.m_nLastHelpCommand = 0;
  dlg_->DestroyWindow();
  EXPECT_EQ(app_.m_nLastHelpCommand, UINT(HELP_QUIT));
}

// A click in one list takes the selection from the other, also where it selects nothing; the
// buttons move with a change of the selection only, not with every change of a row.
TEST_F(MainWindow, ClicksAndRowChangesMoveTheButtons) {
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  CFaxListCtrl& received = *dlg.GetReceivedFaxList();
  Click(received, 14);
  ASSERT_EQ(received.GetSelectedCount(), 1u);
  sent.DeselectAll();
  NMHDR click{sent.m_hWnd, UINT_PTR(kSentList), UINT(NM_CLICK)};
  ::SendMessageA(Hwnd(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(received.GetSelectedCount(), 0u) << "a click on the sent list's empty part";
  EXPECT_FALSE(Enabled(kReceivedViewButton));

  Click(sent, 13);
  ASSERT_TRUE(Enabled(kSentViewButton));
  const auto changed = [&](UINT oldState, UINT newState) {
    NMLISTVIEW change{};
    change.hdr = {sent.m_hWnd, UINT_PTR(kSentList), UINT(LVN_ITEMCHANGED)};
    change.iItem = sent.FindRowByJobId(13);
    change.uChanged = LVIF_STATE;
    change.uOldState = oldState;
    change.uNewState = newState;
    ::SendMessageA(Hwnd(), WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
  };
  ::EnableWindow(::GetDlgItem(Hwnd(), kSentViewButton), FALSE);
  changed(LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_FALSE(Enabled(kSentViewButton)) << "focus alone is no change of the selection";
  changed(0, LVIS_SELECTED);
  EXPECT_TRUE(Enabled(kSentViewButton));
}

// Column state survives the window; values whose count differs from the header's are ignored.
TEST_F(MainWindow, ColumnStateRoundTripAndDamagedValues) {
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  CWnd* header = sent.GetHeaderCtrl();
  const int count = int(header->SendMessage(HDM_GETITEMCOUNT));
  ASSERT_GE(count, 3);
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = count - 1 - i;
  header->SendMessage(HDM_SETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
  sent.SetColumnWidth(1, 77);
  ::SendMessageA(Hwnd(), WM_CLOSE, 0, 0);
  dlg_->DestroyWindow();

  auto reopenedOrder = [&] {
    CFaxListCtrl& list = *Open().GetSentFaxList();
    std::vector<int> got(count);
    list.GetHeaderCtrl()->SendMessage(HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(got.data()));
    const int width = list.GetColumnWidth(1);
    dlg_->DestroyWindow();
    return std::make_pair(got, width);
  };
  auto [restored, width] = reopenedOrder();
  EXPECT_EQ(restored, order);
  EXPECT_EQ(width, 77);

  const char* section = "WorkspaceState\\MainDialog";
  // Sizes of 3 bytes, and an order one entry short: both left alone.
  const BYTE threeBytes[3] = {10, 0, 0};
  AfxGetApp()->WriteProfileBinary(section, "SentFaxesColSizes", threeBytes, 3);
  std::vector<int> shortOrder(order.begin(), order.end() - 1);
  AfxGetApp()->WriteProfileBinary(section, "SentFaxesColOrder", reinterpret_cast<const BYTE*>(shortOrder.data()),
                                  UINT(shortOrder.size() * 4));
  auto [ignored, defaultWidth] = reopenedOrder();
  std::vector<int> identity(count);
  for (int i = 0; i < count; ++i) identity[i] = i;
  EXPECT_EQ(ignored, identity);
  EXPECT_NE(defaultWidth, 10);
  // An order of the right count that names a column twice is no order either.
  std::vector<int> twice(count, 0);
  AfxGetApp()->WriteProfileBinary(section, "SentFaxesColOrder", reinterpret_cast<const BYTE*>(twice.data()),
                                  UINT(twice.size() * 4));
  EXPECT_EQ(reopenedOrder().first, identity);
}

// A printed document reaches the wizard with its pages and file; one printed while the wizard
// runs is refused with a message and its file removed; close waits for the hand-over.
TEST_F(MainWindow, PrintedDocumentsAreHandedToTheWizard) {
  CVendrixFaxDlg& dlg = Open();
  auto job = [](WORD pages, const std::string& file, WORD kind) {
    PrintJobBlock b;
    b.pageCount = pages;
    b.kind = kind;
    strncpy(b.fileName, file.c_str(), sizeof b.fileName - 1);
    return b;
  };
  const std::string first = Touch(std::string(GetPrinterFolder()) + "/first.prn");
  const std::string second = Touch(std::string(GetPrinterFolder()) + "/second.prn");
  bool closeBlockedDuringWizard = false, fired = false;
  windows_.duringWizard = [&] {
    if (fired) return;
    fired = true;
    closeBlockedDuringWizard = dlg.IsCloseBlocked();
    ::SendMessageA(Hwnd(), WM_CLOSE, 0, 0);  // refused while the job is handed over
    PrintJobBlock b = job(1, second, 2);
    dlg.OnPrintJobDone(&b);
    PumpMessages();
  };
  PrintJobBlock b = job(3, first, 2);
  dlg.OnPrintJobDone(&b);
  PumpMessages();
  ASSERT_FALSE(windows_.calls.empty());
  EXPECT_EQ(windows_.calls[0], "print job wizard 3 " + first);
  EXPECT_TRUE(closeBlockedDuringWizard);
  EXPECT_TRUE(::IsWindow(Hwnd()));
  EXPECT_EQ(Shown("Vendrix Fax"), 1);
  EXPECT_EQ(shown_.back().text, std::string(LoadResourceString(32877)));
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(Exists(first));  // the wizard's own job: its files are the wizard's business
  EXPECT_FALSE(dlg.IsCloseBlocked());
  EXPECT_EQ(dlg.GetPrintJob().kind, 3);
  EXPECT_EQ(dlg.GetPrintJob().pageCount, 0);
}

// A document printed while the client still asks for the sender's details at its first start,
// before this window exists, reaches the wizard once the window is up.
TEST_F(MainWindow, ADocumentPrintedBeforeTheWindowOpensReachesTheWizard) {
  EventHandler events;
  ASSERT_TRUE(events.Create());
  SetEventHandler(&events);
  const std::string file = Touch(std::string(GetPrinterFolder()) + "/early.prn");
  PrintJobBlock b;
  b.pageCount = 2;
  b.kind = 2;
  strncpy(b.fileName, file.c_str(), sizeof b.fileName - 1);
  ::SendMessageA(events.GetSafeHwnd(), WM_FAXSERVER_NOTIFY, 1, reinterpret_cast<LPARAM>(&b));
  PumpMessages();
  EXPECT_TRUE(windows_.calls.empty());
  Open();
  EXPECT_EQ(windows_.calls, std::vector<std::string>{"print job wizard 2 " + file});
  EXPECT_FALSE(dlg_->IsCloseBlocked());
  dlg_->DestroyWindow();
  SetEventHandler(nullptr);
}

// While the client prints its own documents, the generator's job is left to it; a document
// the user prints meanwhile is refused with a message and its files removed.
TEST_F(MainWindow, JobsWhileGeneratingAreIgnoredOrRefused) {
  CVendrixFaxDlg& dlg = Open();
  const std::string own = Touch(std::string(GetPrinterFolder()) + "/own.prn");
  const std::string foreign = Touch(std::string(GetPrinterFolder()) + "/foreign.prn");
  dlg.SetGeneratingFaxFiles(true);
  dlg.SetAwaitedGeneratorFile(own.c_str());
  for (const std::string& file : {own, foreign}) {
    PrintJobBlock b;
    b.pageCount = 1;
    b.kind = 2;
    strncpy(b.fileName, file.c_str(), sizeof b.fileName - 1);
    dlg.OnPrintJobDone(&b);
    PumpMessages();
  }
  EXPECT_TRUE(windows_.calls.empty());
  EXPECT_TRUE(Exists(own));
  EXPECT_FALSE(Exists(foreign));
  EXPECT_EQ(Shown("Vendrix Fax"), 1);
  dlg.SetGeneratingFaxFiles(false);
}

// The viewer and the report frame can be opened again after the user closed them, and the
// main window is usable again each time.
TEST_F(MainWindow, FramesOpenAgainAfterTheyClosed) {
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  for (int round = 0; round < 2; ++round) {
    Click(sent, 13);
    Command(kSentViewButton);
    ASSERT_NE(dlg.GetViewerFrame(), nullptr) << round;
    EXPECT_FALSE(::IsWindowEnabled(Hwnd()));
    dlg.GetViewerFrame()->DestroyWindow();
    PumpMessages();
    EXPECT_EQ(dlg.GetViewerFrame(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(Hwnd()));

    Command(45239);
    ASSERT_NE(dlg.GetReportFrame(), nullptr) << round;
    EXPECT_FALSE(::IsWindowEnabled(Hwnd()));
    dlg.GetReportFrame()->Window()->DestroyWindow();
    PumpMessages();
    EXPECT_EQ(dlg.GetReportFrame(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
  }
  EXPECT_EQ(windows_.reportFramesMade, 2);
  EXPECT_EQ(RecordingFaxWindows::reportFramesAlive, 0);
  // The viewer's title: a fax that went out, or one received, is a fax; one not sent (waiting or
  // failed) shows what it would send, and never claims to have been sent.
  for (const auto& [job, title] : {std::pair{13, 32882}, std::pair{12, 32881}, std::pair{11, 32881}}) {
    Click(sent, job);
    Command(kSentViewButton);
    ASSERT_NE(dlg.GetViewerFrame(), nullptr) << job;
    char text[128] = "";
    ::GetWindowTextA(dlg.GetViewerFrame()->m_hWnd, text, sizeof text);
    EXPECT_EQ(std::string(text), LoadResourceString(title).GetString()) << job;
    if (job != 13) EXPECT_EQ(std::string(text).find("Sent"), std::string::npos) << text;
    dlg.GetViewerFrame()->DestroyWindow();
    PumpMessages();
  }
  // A report frame that cannot be made leaves the window as it was.
  windows_.reportCreateFails = true;
  Command(45239);
  EXPECT_EQ(dlg.GetReportFrame(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
  EXPECT_EQ(RecordingFaxWindows::reportFramesAlive, 0);
}

// The lists' context menus: items enabled by the selected job's gates, opened at the point given
// or at the list's centre from the keyboard, their commands coming to the main window.
TEST_F(MainWindow, ContextMenusFollowTheSelection) {
  StoreLog();
  CVendrixFaxDlg& dlg = Open();
  struct Shown {
    std::map<UINT, bool> enabled;
    POINT where{};
    HMENU menu = nullptr;
  } shown;
  UINT choose = 0;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::Menu) return std::nullopt;
    shown.where = r.where;
    for (int i = 0; i < ::GetMenuItemCount(r.menu); ++i) {
      const UINT id = ::GetMenuItemID(r.menu, i);
      if (id && id != UINT(-1)) shown.enabled[id] = !(::GetMenuState(r.menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    return int(choose);
  });
  auto open = [&](CFaxListCtrl& list, POINT at) {
    shown = {};
    WKGRIDCONTEXTMENUINFO info{nullptr, at};
    WKGRIDCONTEXTMENU notify{{list.m_hWnd, UINT_PTR(list.GetDlgCtrlID()), UINT(WKGN_CONTEXTMENU)}, &info};
    EXPECT_EQ(::SendMessageA(Hwnd(), WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)), 1);
  };
  CFaxListCtrl& sent = *dlg.GetSentFaxList();
  Click(sent, 12);  // failed: retry, view, print, modify, delete, send again
  open(sent, {300, 200});
  EXPECT_EQ(shown.where.x, 300);
  EXPECT_EQ(shown.where.y, 200);
  EXPECT_EQ(shown.enabled, (std::map<UINT, bool>{{45178, true}, {45179, true}, {45180, true}, {45181, true},
                                                 {45182, true}, {45217, true}}));
  Click(sent, 13);  // completed: no retry, no modify
  open(sent, {-1, -1});
  RECT r;
  ::GetWindowRect(sent.m_hWnd, &r);
  EXPECT_EQ(shown.where.x, (r.left + r.right) / 2);
  EXPECT_EQ(shown.where.y, (r.top + r.bottom) / 2);
  EXPECT_FALSE(shown.enabled[45178]);
  EXPECT_FALSE(shown.enabled[45181]);
  EXPECT_TRUE(shown.enabled[45179]);
  // The received list's menu, and a command chosen from it reaching its window.
  CFaxListCtrl& received = *dlg.GetReceivedFaxList();
  Click(received, 14);
  choose = 45171;
  open(received, {10, 10});
  EXPECT_EQ(shown.enabled.size(), 5u);
  EXPECT_TRUE(shown.enabled[45171]);
  PumpMessages();
  EXPECT_EQ(windows_.calls, (std::vector<std::string>{"record action 14"}));
}

// Started by the port monitor, the window cannot be closed until the job is handed over; when
// the monitor's wait has passed without one, close is allowed again.
TEST_F(MainWindow, StartedByTheMonitorCloseWaitsForTheJobOrTheWait) {
  dlg_ = std::make_unique<CVendrixFaxDlg>();
  dlg_->SetStartedByMonitor(TRUE, 1000);
  ASSERT_TRUE(dlg_->Create(kMainDialogTemplate));
  EXPECT_TRUE(dlg_->IsCloseBlocked());
  EXPECT_TRUE(::GetMenuState(::GetMenu(Hwnd()), kExitCommand, MF_BYCOMMAND) & MF_GRAYED);
  // The system menu as it opens (the window hears of it as a system menu): Close stays greyed, and
  // so do Size and Maximize, which the window cannot do.
  HMENU system = ::GetSystemMenu(Hwnd(), FALSE);
  ::SendMessageA(Hwnd(), WM_INITMENUPOPUP, WPARAM(system), MAKELPARAM(0, 1));
  for (UINT command : {UINT(SC_CLOSE), UINT(SC_SIZE), UINT(SC_MAXIMIZE)})
    EXPECT_TRUE(::GetMenuState(system, command, MF_BYCOMMAND) & MF_GRAYED) << command;
  EXPECT_FALSE(::GetMenuState(system, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  ::SendMessageA(Hwnd(), WM_CLOSE, 0, 0);
  // Refused: the close sequence, which saves the column state first, did not run.
  EXPECT_EQ(AfxGetApp()->GetProfileInt("WorkspaceState\\MainDialog", "SentFaxesVisibleCols", -1), -1);
  EXPECT_TRUE(windows_.calls.empty());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (dlg_->IsCloseBlocked() && std::chrono::steady_clock::now() < end) {
    PumpMessages();
    ::Sleep(20);
  }
  EXPECT_FALSE(dlg_->IsCloseBlocked());
  EXPECT_FALSE(::GetMenuState(::GetMenu(Hwnd()), kExitCommand, MF_BYCOMMAND) & MF_GRAYED);
  // Closing now saves the column state: the window's close sequence ran.
  ::SendMessageA(Hwnd(), WM_CLOSE, 0, 0);
  EXPECT_NE(AfxGetApp()->GetProfileInt("WorkspaceState\\MainDialog", "SentFaxesVisibleCols", -1), -1);
}

}  // namespace
}  // namespace vx::client::testing
