// The fax history over the log of the real server program: sarvane is started by the client
// library's registration, in the test's own system root, and the dialog reads its log through
// the library's walk. Pages are TIFF files written with libtiff; the preview is judged by its
// pixels. One case sends a fax through modemsim's modem to spandsp's fax terminal and follows
// it live, in the history and in the main window's sent list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/PtyModem.h"
#include "client/core/tests/RecordFixture.h"
#include "client/records/FaxHistoryDialog.h"
#include "client/records/FaxListColumnState.h"
#include "client/records/FaxListFillers.h"
#include "client/records/FaxLogListener.h"
#include "client/records/tests/FaxListFixture.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/comctl/comctl.h"
#include "platform/imaging/tiff_pages.h"
#include "server/FaxDatabase.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "shared/ChannelMessages.h"

// This program links the server's code for its harness, and the client library it loads carries
// its own copy of the shared record code: two copies by design, not one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A page of `width` x `height` pixels, all black, at 200 dpi both ways (square pixels).
void WriteBlackPages(const std::string& path, int width, int height, int count) {
  imaging::BilevelPage page;
  page.width = width;
  page.height = height;
  page.rows.assign(page.stride() * size_t(height), 0xFF);
  imaging::TiffPageSpec spec;
  spec.coding = imaging::TiffCoding::Group4;
  spec.xdpi = spec.ydpi = 200;
  for (int i = 0; i < count; ++i) {
    std::string error;
    ASSERT_TRUE(imaging::WriteTiffPage(path, page, spec, imaging::TiffWriteMode::Append, &error)) << error;
  }
}


// Serves this thread's messages until `done` holds or `ms` pass; whether it held.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    PumpMessages();
    Sleep(10);
  }
  return true;
}

// The preview's pixels as the dialog painted them.
class Pixels {
 public:
  explicit Pixels(HWND dlg) : dlg_(dlg), dc_(GetDC(dlg)) {
    InvalidateRect(dlg, nullptr, TRUE);
    UpdateWindow(dlg);
  }
  ~Pixels() { ReleaseDC(dlg_, dc_); }
  bool Black(int x, int y) const { return GetPixel(dc_, x, y) == RGB(0, 0, 0); }
  bool White(int x, int y) const { return GetPixel(dc_, x, y) == RGB(255, 255, 255); }
  int BlackInRow(const CRect& r, int y) const {
    int n = 0;
    for (int x = r.left; x < r.right; ++x) n += Black(x, y);
    return n;
  }
  int BlackInColumn(const CRect& r, int x) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) n += Black(x, y);
    return n;
  }
  int WhiteIn(const CRect& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += White(x, y);
    return n;
  }

 private:
  HWND dlg_;
  HDC dc_;
};

// Records the log state of one job's row in the history each time the server reports a change
// of the log; subscribed after the dialog, so it sees the row as the dialog has just left it.
class RowStates : public FaxLogListener {
 public:
  RowStates(FaxHistoryDialog& dialog, CFaxListCtrl& mainList) : dialog_(dialog), mainList_(mainList) {}
  void Note() {
    if (!job) return;
    for (auto [list, seen] : {std::pair{&dialog_.List(), &history}, std::pair{&mainList_, &main}}) {
      LPCVOID row = list->FindRecord(job);
      const int log = row ? RecordGet(row, fsr::kLog) : 0;
      if (log && (seen->empty() || seen->back() != log)) seen->push_back(log);
    }
  }
  void OnPendingAdded(LPVOID) override { Note(); }
  void OnSendingAdded(LPVOID) override { Note(); }
  void OnCompletedAdded(LPVOID) override { Note(); }
  void OnFailedAdded(LPVOID) override { Note(); }
  void OnSendStatus2(LPVOID) override { Note(); }
  void OnSendStatus14(LPVOID) override { Note(); }

  LONG job = 0;
  std::vector<int> history, main;

 private:
  FaxHistoryDialog& dialog_;
  CFaxListCtrl& mainList_;
};

class HistoryOnSarvane : public server::testing::ServerOnModems {
 protected:
  HistoryOnSarvane() : app_("Brindle") {}
  void SetUp() override {
    ServerOnModems::SetUp();
    // No port of the machine takes part: COM1 to COM8 lead nowhere unless a case maps one.
    for (int port = 1; port <= 8; ++port) MapComPort(port, "/nonexistent/com" + std::to_string(port));
    InitCommonControls();
    app_.SetRegistryKey("VendrixFax");
    resources_ = LoadLibraryA("Halvyn");
    ASSERT_NE(resources_, nullptr);
    AfxSetResourceHandle(resources_);
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind == vx::user::ModalRequest::Kind::Menu) {
        menus_.push_back(vx::user::DescribeMenu(r.menu));
        return 0;
      }
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      if (onModal) {
        auto run = std::move(onModal);  // a message box inside the dialog is not the dialog
        onModal = nullptr;
        return run(dlg);
      }
      // A message box: the button that bears the answer's text.
      messages_.push_back(ItemText(dlg, 1006));
      char wanted[64] = {};
      LoadStringA(resources_, messageAnswer, wanted, sizeof wanted);
      for (int id : kMessageBoxButtons)
        if (ItemText(dlg, id) == wanted) return id;
      return IDCANCEL;
    });
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    mainFiller_.reset();
    if (mainList_.m_hWnd) mainList_.DestroyWindow();
    if (mainParent_.m_hWnd) mainParent_.DestroyWindow();
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    if (events_.m_hWnd) events_.DestroyWindow();
    ServerOnModems::TearDown();
    AfxSetResourceHandle(nullptr);
    if (resources_) FreeLibrary(resources_);
  }

  // Jobs written into the log before the server starts.
  void Store(const FaxJob& job, const std::string& pages = "") {
    server::FaxDatabase db;
    ASSERT_EQ(db.Open(data_ + "/" + server::kFaxLogName), server::kDbOk);
    shared::FaxSendRecord record = MakeFaxJob(job);
    if (!pages.empty()) record.SetText(shared::FaxText::kFileList, pages);
    ASSERT_EQ(db.Store(record), server::kDbOk);
  }
  std::string PagePath(const std::string& name) { return vx::test::Root() + "/" + name; }
  // modemsim's modem on COM<port>, its far end spandsp's fax terminal.
  void SimModemOn(int port) {
    std::filesystem::remove(vx::test::Root() + "/machine/serial/COM" + std::to_string(port));
    Modem(port, {});
  }
  bool Stored(const char* value) {
    LPBYTE data = nullptr;
    UINT length = 0;
    const BOOL found = app_.GetProfileBinary(kFaxHistorySection, value, &data, &length);
    delete[] data;
    return found && length > 0;
  }

  // The client's event window registers with the library, which starts the server.
  void Connect() {
    ASSERT_TRUE(events_.Create());
    SetEventHandler(&events_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", events_.m_hWnd));
    ASSERT_NE(GetFaxServerApp(), nullptr) << Transcript();
    HWND server = FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle);
    ASSERT_NE(server, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(server, &pid);
    server_ = pid_t(pid);
    ASSERT_TRUE(CallFaxSubscribe(kLogAllStates));
  }
  // The main window's sent list with its filler, following the server beside the history.
  void MainSentList() {
    ASSERT_TRUE(mainParent_.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP, 0, 0, 620, 260, nullptr, nullptr));
    ASSERT_TRUE(mainList_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                                 CRect(5, 5, 605, 245), &mainParent_, 1058));
    mainList_.SetSentList(TRUE);
    mainList_.SetVisibleColumns(kColumnBitsAll);
    mainList_.InitGrid();
    mainFiller_ = std::make_unique<ListControlEventSent>();
    mainFiller_->SetListControl(&mainList_);
    mainFiller_->Subscribe();
  }
  // Runs the history on a side; `look` drives it while it is shown.
  INT_PTR Run(FaxHistoryDialog& dialog, bool received, const std::function<int(HWND)>& look) {
    dialog.SetReceivedView(received);
    bool looked = false;
    onModal = [&](HWND dlg) {
      looked = true;
      PumpMessages();
      return look(dlg);
    };
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(looked);
    return result;
  }
  void Select(FaxHistoryDialog& dialog, std::initializer_list<LONG> jobs) {
    dialog.List().DeselectAll();
    for (LONG job : jobs) {
      const int row = dialog.List().FindRowByJobId(job);
      ASSERT_GE(row, 0) << job;
      dialog.List().SelectItem(row, TRUE);
    }
    PumpMessages();
  }
  // A session record as the library reports it in a progress notification.
  void Notify(WPARAM code, const FaxJob& job, int fs) {
    shared::FaxSendRecord record = MakeFaxJob(job);
    record.Set(shared::fsr::kFs, int16_t(fs));
    HeldRecord held(record);
    events_.SendMessage(WM_FAXSERVER_NOTIFY, code, LPARAM(held.get()));
  }
  // Presses Escape as the dialog's message loop hands it over, then lets the dialog close.
  void PressEscape(FaxHistoryDialog& dialog, HWND dlg) {
    MSG msg{};
    msg.hwnd = GetDlgItem(dlg, kHistoryList);
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_TRUE(dialog.PreTranslateMessage(&msg));
    PumpMessages();
  }

  CWinApp app_;
  HMODULE resources_ = nullptr;
  EventHandler events_;
  // The message boxes shown, and the button text that answers them (32917 "Yes", 32918 "No").
  std::vector<std::string> messages_;
  UINT messageAnswer = 32918;
  // The menus opened, as described by the window layer.
  std::vector<std::string> menus_;
  std::function<int(HWND)> onModal;
  CWnd mainParent_;
  CFaxListCtrl mainList_;
  std::unique_ptr<ListControlEventSent> mainFiller_;
};

TEST_F(HistoryOnSarvane, ChoosingTheSideShownDoesNothingAndTheOtherSideReloadsAndSavesColumns) {
  Store({.id = 1, .log = 4});
  Store({.id = 2, .log = 8, .fe = 3});
  Store({.id = 3, .log = 16, .name = "", .station = "+49 30 1"});
  Connect();
  FaxHistoryDialog dialog;
  std::vector<std::string> steps;
  Run(dialog, false, [&](HWND dlg) {
    auto choose = [&](int index) {
      SendDlgItemMessageA(dlg, kHistorySide, CB_SETCURSEL, WPARAM(index), 0);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kHistorySide, CBN_SELCHANGE), LPARAM(GetDlgItem(dlg, kHistorySide)));
      steps.push_back(std::to_string(dialog.GetLoadCount()) + "/" + std::to_string(dialog.GetColumnSaveCount()) + " " +
                      ListRows(dlg, kHistoryList, true));
    };
    choose(0);
    EXPECT_FALSE(Stored("SentFaxesColSizes")) << "no column save for the side already shown";
    // The separator beside the preview and the page buttons stay as the switch leaves them: what
    // the switch clears of the details band is drawn again.
    const int separator = DrawnPixelsIn(dlg, 1221), previous = DrawnPixelsIn(dlg, kHistoryPreviousPage);
    EXPECT_GT(separator, 0);
    choose(1);
    EXPECT_EQ(ItemText(dlg, 1211), "Duration:");
    SaveWindowArtefact(dlg, "history-switched-to-received.png");
    EXPECT_EQ(DrawnPixelsIn(dlg, 1221), separator) << "the separator was wiped";
    EXPECT_EQ(DrawnPixelsIn(dlg, kHistoryPreviousPage), previous) << "the page button was wiped";
    choose(1);
    return IDOK;
  });
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].substr(0, 4), "1/0 ");
  EXPECT_NE(steps[0].find("#1"), std::string::npos);
  EXPECT_NE(steps[0].find("#2"), std::string::npos);
  EXPECT_EQ(steps[0].find("#3"), std::string::npos);
  EXPECT_EQ(steps[1].substr(0, 4), "2/1 ");
  EXPECT_NE(steps[1].find("#3"), std::string::npos);
  EXPECT_EQ(steps[1].find("#1"), std::string::npos);
  EXPECT_EQ(steps[2].substr(0, 4), "2/1 ") << "the received side again: no reload, no save";
}

TEST_F(HistoryOnSarvane, TwoSelectedRowsShowNoDetailsNoPreviewAndNoSingleFaxActions) {
  const std::string pages = PagePath("two.tif");
  WriteBlackPages(pages, 1728, 1000, 2);
  Store({.id = 1, .log = 8, .fe = 3, .pages = 2}, pages);
  Store({.id = 2, .log = 8, .fe = 3, .pages = 2}, pages);
  Connect();
  FaxHistoryDialog dialog;
  Run(dialog, false, [&](HWND dlg) {
    Select(dialog, {1});
    EXPECT_TRUE(dialog.HasPreview());
    EXPECT_TRUE(Enabled(dlg, kHistoryNextPage));
    EXPECT_TRUE(Enabled(dlg, kHistoryResend)) << "a failed fax may be sent again";
    EXPECT_EQ(ItemText(dlg, 1125), "2");
    // The context menu from the keyboard: the single failed fax's commands are on.
    SendMessageA(GetDlgItem(dlg, kHistoryList), WM_CONTEXTMENU, WPARAM(GetDlgItem(dlg, kHistoryList)), MAKELPARAM(-1, -1));
    Select(dialog, {1, 2});
    SendMessageA(GetDlgItem(dlg, kHistoryList), WM_CONTEXTMENU, WPARAM(GetDlgItem(dlg, kHistoryList)), MAKELPARAM(-1, -1));
    for (int id : kHistoryValues) EXPECT_EQ(ItemText(dlg, id), "") << id;
    for (int id : {kHistoryNextPage, kHistoryPreviousPage, kHistoryView, kHistoryResend, kHistoryEdit})
      EXPECT_FALSE(Enabled(dlg, id)) << id;
    EXPECT_TRUE(Enabled(dlg, kHistoryDelete));
    EXPECT_FALSE(dialog.HasPreview());
    Pixels pixels(dlg);
    EXPECT_EQ(pixels.WhiteIn(dialog.GetPreviewRect()), 0) << "no page is painted";
    SaveWindowArtefact(dlg, "history_two_rows.png");
    return IDOK;
  });
  EXPECT_EQ(menus_, (std::vector<std::string>{
                        "&View = 45191\n&Print... = 45192\n&Resend = 45190\n&Edit... = 45193\n&Forward... = 45218\n"
                        "-\n&Delete = 45194\n",
                        "&View = 45191 (grayed)\n&Print... = 45192\n&Resend = 45190 (grayed)\n&Edit... = 45193 (grayed)\n"
                        "&Forward... = 45218 (grayed)\n-\n&Delete = 45194\n"}));
}

TEST_F(HistoryOnSarvane, WideAndTallPagesFillThePreviewsWidthOrHeightOnWhite) {
  const std::string wide = PagePath("wide.tif"), tall = PagePath("tall.tif");
  WriteBlackPages(wide, 4000, 1000, 1);
  WriteBlackPages(tall, 1000, 6000, 1);
  Store({.id = 1, .log = 4}, wide);
  Store({.id = 2, .log = 4}, tall);
  Connect();
  FaxHistoryDialog dialog;
  Run(dialog, false, [&](HWND dlg) {
    const CRect r = dialog.GetPreviewRect();
    EXPECT_GT(r.Width(), 50);
    EXPECT_GT(r.Height(), r.Width()) << "a page-shaped preview";
    Select(dialog, {1});
    {
      // 4000 x 1000 black, padded with white to a fax page's height: the full width is black
      // at the top, the bottom is white.
      Pixels pixels(dlg);
      SaveWindowArtefact(dlg, "history_wide_page.png");
      EXPECT_EQ(pixels.BlackInRow(r, r.top), r.Width());
      EXPECT_EQ(pixels.BlackInRow(r, r.top + r.Height() / 2), 0);
      EXPECT_TRUE(pixels.White(r.right - 1, r.bottom - 1));
      EXPECT_GT(pixels.WhiteIn(r), r.Width() * r.Height() / 2);
    }
    Select(dialog, {2});
    {
      // 1000 x 6000 black, padded with white to a fax page's width: the full height is black
      // at the left, the right is white.
      Pixels pixels(dlg);
      SaveWindowArtefact(dlg, "history_tall_page.png");
      EXPECT_EQ(pixels.BlackInColumn(r, r.left), r.Height());
      EXPECT_EQ(pixels.BlackInColumn(r, r.left + r.Width() / 2), 0);
      EXPECT_TRUE(pixels.White(r.right - 1, r.bottom - 1));
    }
    return IDOK;
  });
}

// The detail labels are drawn at every opening in one run of the program, the later ones
// restoring the placement the earlier stored: each label shows ink of its text.
TEST_F(HistoryOnSarvane, TheDetailLabelsShowAtEveryOpening) {
  const std::string pages = PagePath("one.tif");
  WriteBlackPages(pages, 1728, 400, 1);
  Store({.id = 1, .log = 4, .pages = 1}, pages);
  Connect();
  for (int opening = 1; opening <= 3; ++opening) {
    FaxHistoryDialog dialog;
    Run(dialog, false, [&](HWND dlg) {
      Select(dialog, {1});
      Pixels pixels(dlg);
      for (int id : {1211, 1212, 1213, 1214, 1216, 1217}) {
        HWND label = GetDlgItem(dlg, id);
        EXPECT_TRUE(label && IsWindowVisible(label)) << id;
        CRect r;
        GetWindowRect(label, &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y) ink += pixels.BlackInRow(r, y);
        EXPECT_GT(ink, 10) << "label " << id << " " << ItemText(dlg, id) << " at opening " << opening;
      }
      SaveWindowArtefact(dlg, "history_opening" + std::to_string(opening) + ".png");
      PressEscape(dialog, dlg);
      return IDCANCEL;
    });
  }
}

// A page's thin lines (a cover page's boxes, one pixel wide) stay in the preview.
TEST_F(HistoryOnSarvane, ThePreviewKeepsThinLines) {
  imaging::BilevelPage page;
  page.width = 1728;
  page.height = 2156;
  page.rows.assign(page.stride() * size_t(page.height), 0);
  const auto ink = [&](int x, int y) { page.rows[size_t(y) * page.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
  for (int x = 200; x <= 1500; ++x) ink(x, 300), ink(x, 1300);
  for (int y = 300; y <= 1300; ++y) ink(200, y), ink(1500, y);
  imaging::TiffPageSpec spec;
  spec.coding = imaging::TiffCoding::Group4;
  spec.xdpi = spec.ydpi = 200;
  const std::string path = PagePath("box.tif");
  std::string error;
  ASSERT_TRUE(imaging::WriteTiffPage(path, page, spec, imaging::TiffWriteMode::Append, &error)) << error;
  Store({.id = 1, .log = 4, .pages = 1}, path);
  Connect();
  FaxHistoryDialog dialog;
  Run(dialog, false, [&](HWND dlg) {
    Select(dialog, {1});
    Pixels pixels(dlg);
    SaveWindowArtefact(dlg, "history_thin_lines.png");
    const CRect r = dialog.GetPreviewRect();
    // Each side of the box: the preview's rows and columns where it falls carry it nearly whole.
    const double scale = std::min(double(r.Width()) / 1728, double(r.Height()) / 2156);
    const int boxWidth = int(1300 * scale), boxHeight = int(1000 * scale);
    int marked = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) marked += !pixels.White(x, y);
    EXPECT_GT(marked, (2 * boxWidth + 2 * boxHeight) * 9 / 10) << boxWidth << " x " << boxHeight;
    return IDOK;
  });
}

TEST_F(HistoryOnSarvane, PageTextCountsThePagesAndADeletedFaxHasNone) {
  const std::string pages = PagePath("three.tif");
  WriteBlackPages(pages, 1728, 800, 3);
  Store({.id = 1, .log = 4, .pages = 3}, pages);
  Store({.id = 2, .log = 4, .deleted = true, .pages = 3}, pages);
  Connect();
  FaxHistoryDialog dialog;
  app_.WriteProfileInt("Preference", "DisplayDel", 1);
  Run(dialog, false, [&](HWND dlg) {
    Select(dialog, {1});
    EXPECT_EQ(ItemText(dlg, kHistoryPageText), "Page 1 of 3");
    EXPECT_FALSE(Enabled(dlg, kHistoryPreviousPage));
    Press(dlg, kHistoryNextPage);
    Press(dlg, kHistoryNextPage);
    EXPECT_EQ(ItemText(dlg, kHistoryPageText), "Page 3 of 3");
    EXPECT_EQ(dialog.GetPreviewPage(), 2);
    EXPECT_FALSE(Enabled(dlg, kHistoryNextPage));
    EXPECT_TRUE(Enabled(dlg, kHistoryPreviousPage));
    Select(dialog, {2});
    EXPECT_EQ(ItemText(dlg, kHistoryPageText), "Page 0 of 0");
    EXPECT_FALSE(Enabled(dlg, kHistoryNextPage));
    return IDOK;
  });
}

TEST_F(HistoryOnSarvane, AFaxBeingReceivedIsListedBeforeTheLogHoldsIt) {
  Store({.id = 1, .log = 16, .station = "+49 30 1"});
  Connect();
  FaxHistoryDialog dialog;  // a listener from its construction on
  Notify(0, {.id = 77, .log = 16, .pages = 2, .station = "+33 1 77"}, 21);
  ASSERT_NE(events_.GetLastReceiveRecord(), nullptr);
  Run(dialog, true, [&](HWND dlg) {
    EXPECT_GE(dialog.List().FindRowByJobId(77), 0) << ListRows(dlg, kHistoryList, true);
    EXPECT_GE(dialog.List().FindRowByJobId(1), 0);
    Select(dialog, {77});
    EXPECT_EQ(ItemText(dlg, kHistoryPageText), "Page 0 of 0");
    EXPECT_FALSE(dialog.HasPreview());
    EXPECT_EQ(dialog.GetPreviewPageCount(), 0);
    EXPECT_NE(ItemText(dlg, 1133).find("+33 1 77"), std::string::npos) << "the sender as reported";
    // The next call is listed and selected as it begins.
    Notify(0, {.id = 78, .log = 16, .station = "+33 1 78"}, 21);
    const int row = dialog.List().FindRowByJobId(78);
    EXPECT_GE(row, 0) << ListRows(dlg, kHistoryList, true);
    EXPECT_EQ(dialog.List().GetSelectedCount(), 1u);
    EXPECT_EQ(dialog.List().GetCurSel(), row);
    return IDOK;
  });
}

TEST_F(HistoryOnSarvane, EscapeStoresPlacementAndColumnsAndTheNextOpeningRestoresThem) {
  Store({.id = 1, .log = 4});
  Connect();
  const std::vector<int> order = {3, 0, 6, 1, 2, 5, 4};
  const std::vector<int> widths = {61, 72, 83, 94, 105, 116, 127};
  RECT placed{};
  {
    FaxHistoryDialog dialog;
    Run(dialog, false, [&](HWND dlg) {
      MoveWindow(dlg, 37, 29, 900, 640, TRUE);
      GetWindowRect(dlg, &placed);
      HWND header = dialog.List().GetHeaderCtrl()->m_hWnd;
      SendMessageA(header, HDM_SETORDERARRAY, order.size(), LPARAM(order.data()));
      for (size_t i = 0; i < widths.size(); ++i) dialog.List().SetColumnWidth(int(i), widths[i]);
      PressEscape(dialog, dlg);
      EXPECT_FALSE(IsWindowVisible(dlg)) << "Escape closes the dialog";
      return IDCANCEL;
    });
  }
  // The stored values, read back as the next opening reads them.
  LPBYTE data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(app_.GetProfileBinary(kFaxHistorySection, "SentFaxesColOrder", &data, &length));
  EXPECT_EQ(DecodeColumnEntries(data, length, 7), order);
  delete[] data;
  ASSERT_TRUE(app_.GetProfileBinary(kFaxHistorySection, "SentFaxesColSizes", &data, &length));
  EXPECT_EQ(DecodeColumnEntries(data, length, 7), widths);
  delete[] data;

  FaxHistoryDialog again;
  Run(again, false, [&](HWND dlg) {
    RECT now{};
    GetWindowRect(dlg, &now);
    EXPECT_EQ(now.left, placed.left);
    EXPECT_EQ(now.top, placed.top);
    EXPECT_EQ(now.right - now.left, placed.right - placed.left);
    EXPECT_EQ(now.bottom - now.top, placed.bottom - placed.top);
    std::vector<int> shownOrder(7);
    SendMessageA(again.List().GetHeaderCtrl()->m_hWnd, HDM_GETORDERARRAY, 7, LPARAM(shownOrder.data()));
    EXPECT_EQ(shownOrder, order);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(again.List().GetColumnWidth(i), widths[size_t(i)]) << i;
    SaveWindowArtefact(dlg, "history_restored.png");
    return IDOK;
  });
}

// View opens the viewer on the fax with this dialog disabled until the viewer closes; the
// viewer is made once and serves every later view.
TEST_F(HistoryOnSarvane, ViewShowsTheFaxInTheViewerAndTheDialogWaitsForIt) {
  const std::string pages = PagePath("two.tif");
  WriteBlackPages(pages, 1728, 1000, 2);
  Store({.id = 1, .log = 4, .pages = 2}, pages);
  Store({.id = 2, .log = 8, .fe = 3, .pages = 2}, pages);
  Connect();
  FaxHistoryDialog dialog;
  Run(dialog, false, [&](HWND dlg) {
    Select(dialog, {1});
    Press(dlg, kHistoryView);
    ViewFaxFrame* frame = dialog.GetViewerFrame();
    EXPECT_NE(frame, nullptr);
    if (!frame) return IDOK;
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_FALSE(IsWindowEnabled(dlg)) << "the dialog waits for the viewer";
    EXPECT_EQ(frame->GetPageCount(), 2);
    EXPECT_EQ(WindowText(frame->m_hWnd), "Fax Viewer");
    frame->SendMessage(WM_CLOSE);
    PumpMessages();
    EXPECT_TRUE(IsWindowEnabled(dlg));
    Select(dialog, {2});
    Press(dlg, kHistoryView);
    EXPECT_EQ(dialog.GetViewerFrame(), frame) << "one viewer for every view";
    EXPECT_EQ(WindowText(frame->m_hWnd), "Fax Preview");
    frame->SendMessage(WM_CLOSE);
    PumpMessages();
    return IDOK;
  });
}

// Edit, forward and resend hand the selected job, as the server holds it, to the send path; while
// the wizard runs for a sent job the main window knows it is open. A change reloads the list.
TEST_F(HistoryOnSarvane, EditForwardAndResendHandTheJobToTheSendPath) {
  Store({.id = 1, .log = 8, .name = "Before", .fe = 3});
  Store({.id = 2, .log = 4});
  Connect();
  CVendrixFaxDlg main;
  ASSERT_TRUE(main.Create(kMainDialogTemplate));
  app_.m_pMainWnd = &main;
  std::vector<std::string> calls;
  FaxWindowSeams seams;
  seams.runFaxRecordAction = [&](LPCVOID record, CWnd*) {
    calls.push_back("edit " + std::to_string(RecordGet(record, fsr::kID)) + (main.IsWizardOpen() ? " wizard" : ""));
    return true;
  };
  seams.runExistingFaxWizard = [&](LPCVOID record, bool asNew, CWnd*) {
    calls.push_back("forward " + std::to_string(RecordGet(record, fsr::kID)) + (asNew ? " new" : "") +
                    (main.IsWizardOpen() ? " wizard" : ""));
    return true;
  };
  seams.retryFaxJob = [&](LPCVOID record) {
    calls.push_back("resend " + std::to_string(RecordGet(record, fsr::kID)) + " " +
                    std::string(RecordText(record, FaxText::kDestName)));
    return true;
  };
  SetFaxWindowSeams(seams);
  FaxHistoryDialog dialog;
  int loadsBefore = 0, loadsAfter = 0;
  Run(dialog, false, [&](HWND dlg) {
    Select(dialog, {1});
    loadsBefore = dialog.GetLoadCount();
    Press(dlg, kHistoryEdit);
    Press(dlg, kHistoryForward);
    Press(dlg, kHistoryResend);
    loadsAfter = dialog.GetLoadCount();
    EXPECT_EQ(dialog.List().GetCurSel(), dialog.List().FindRowByJobId(1)) << "the job stays selected";
    return IDOK;
  });
  SetFaxWindowSeams({});
  app_.m_pMainWnd = nullptr;
  main.DestroyWindow();
  EXPECT_EQ(calls, (std::vector<std::string>{"edit 1 wizard", "forward 1 new wizard", "resend 1 Before"}));
  EXPECT_EQ(loadsAfter - loadsBefore, 2) << "edit and resend changed the job; forward made a new one";
  EXPECT_FALSE(main.IsWizardOpen());
}

// Print asks for a printer for the faxes still held; a deleted one alone prints nothing. On the
// received side printing marks faxes viewed, so the list is read again with the selection kept.
TEST_F(HistoryOnSarvane, PrintAsksForAPrinterOnlyForFaxesNotDeleted) {
  Store({.id = 1, .log = 16, .station = "+49 30 1"});
  Store({.id = 2, .log = 16, .deleted = true, .station = "+49 30 2"});
  Connect();
  app_.WriteProfileInt("Preference", "DisplayDel", 1);
  FaxHistoryDialog dialog;
  Run(dialog, true, [&](HWND dlg) {
    Select(dialog, {2});
    int loads = dialog.GetLoadCount();
    Press(dlg, kHistoryPrint);
    EXPECT_TRUE(messages_.empty()) << "no printer is asked for a deleted fax";
    EXPECT_EQ(dialog.GetLoadCount(), loads);
    Select(dialog, {1});
    loads = dialog.GetLoadCount();
    Press(dlg, kHistoryPrint);
    EXPECT_EQ(messages_.size(), 1u) << "the print dialog";
    EXPECT_EQ(dialog.GetLoadCount(), loads + 1);
    EXPECT_EQ(dialog.List().GetSelectedCount(), 1u);
    EXPECT_EQ(dialog.List().GetCurSel(), dialog.List().FindRowByJobId(1));
    return IDOK;
  });
}

// Deleting asks first; Yes marks the job deleted in the server's log and a queued job becomes
// failed there (python3-dbfread reads the table); No leaves everything as it was.
TEST_F(HistoryOnSarvane, DeleteAsksAndMarksTheJobDeletedInTheLog) {
  Store({.id = 1, .log = 1, .date = {2031, 1, 1, 9, 0, 0}});
  Store({.id = 2, .log = 8, .fe = 3});
  Connect();
  for (UINT answer : {32918u, 32917u}) {
    messageAnswer = answer;
    FaxHistoryDialog dialog;
    Run(dialog, false, [&](HWND dlg) {
      Select(dialog, {1});
      Press(dlg, kHistoryDelete);
      return IDOK;
    });
    bool ok = false;
    std::string log, extra;
    for (const auto& row : LogRows(&ok))
      if (row.at("ID") == "1") log = row.at("LOG"), extra = row.at("F_EXTRA");
    ASSERT_TRUE(ok);
    std::string memo;
    for (size_t i = 0; i + 1 < extra.size(); i += 2) memo += char(std::stoi(extra.substr(i, 2), nullptr, 16));
    if (answer == 32918) {
      EXPECT_EQ(log, "1") << "No leaves the job queued";
      EXPECT_NE(memo.find("1,0,1,2048,"), std::string::npos) << memo;
    } else {
      EXPECT_EQ(log, "8") << "a deleted queued job is failed";
      EXPECT_NE(memo.find("1,1,1,2048,"), std::string::npos) << "the deleted flag: " << memo;
    }
  }
  EXPECT_EQ(messages_.size(), 2u);
}

// What each side follows of the server's reports: a table of notifications, each with the row it
// leaves (or not) for its job.
struct Followed {
  WPARAM code;  // 0 progress, 3 added to the log, 4 removed from it
  int id, log, fs, fe;
  bool sentRow, receivedRow;
};

TEST_F(HistoryOnSarvane, EachSideFollowsItsOwnReports) {
  const Followed table[] = {
      {3, 11, kLogPending, 0, 0, true, false},   {3, 12, kLogSending, 0, 0, true, false},
      {3, 13, kLogCompleted, 0, 0, true, false}, {3, 14, kLogFailed, 0, 3, true, false},
      {3, 15, kLogReceived, 0, 0, false, true},  {0, 16, kLogReceived, 21, 0, false, true},
      {0, 17, kLogReceived, 22, 0, false, true}, {0, 18, kLogSending, 5, 0, false, false},
      {4, 13, kLogCompleted, 0, 0, true, false},  // other removals leave the row
  };
  Connect();
  for (bool received : {false, true}) {
    FaxHistoryDialog dialog;
    Run(dialog, received, [&](HWND) {
      for (const Followed& f : table) {
        Notify(f.code, {.id = f.id, .log = f.log, .fe = f.fe}, f.fs);
        EXPECT_EQ(dialog.List().FindRowByJobId(f.id) >= 0, received ? f.receivedRow : f.sentRow)
            << (received ? "received" : "sent") << " side, job " << f.id;
      }
      if (received) {
        // A call the block list refused (session result 29) leaves the list; the selection stays.
        Select(dialog, {16});
        Notify(4, {.id = 15, .log = kLogReceived, .fe = 29}, 0);
        EXPECT_LT(dialog.List().FindRowByJobId(15), 0);
        EXPECT_EQ(dialog.List().GetCurSel(), dialog.List().FindRowByJobId(16));
      } else {
        EXPECT_EQ(dialog.List().GetSelectedCount(), 1u);
        EXPECT_EQ(dialog.List().GetCurSel(), dialog.List().FindRowByJobId(11)) << "the new queued job is selected";
      }
      return IDOK;
    });
  }
}

// Each list keeps its own last progress job: the main window's list seeing a job's progress first
// does not keep the history from showing it.
TEST_F(HistoryOnSarvane, ProgressOfAJobReachesTheHistoryAndTheMainWindowsList) {
  Store({.id = 1, .log = 4});
  Connect();
  MainSentList();  // subscribed first, as the main window is
  FaxHistoryDialog dialog;
  Run(dialog, false, [&](HWND) {
    Notify(0, {.id = 5, .log = 2, .name = "Progress"}, 14);
    EXPECT_GE(mainList_.FindRowByJobId(5), 0);
    EXPECT_GE(dialog.List().FindRowByJobId(5), 0) << "the history shows the job in progress too";
    return IDOK;
  });
}

TEST_F(HistoryOnSarvane, AJobScheduledWhileOpenMovesThroughItsStatesHereAndInTheMainWindow) {
  const std::string page = PageFile("page.tif", 200, 3);
  SimModemOn(1);
  SendPort(1);
  Connect();
  MainSentList();
  FaxHistoryDialog dialog;
  RowStates states(dialog, mainList_);
  states.Subscribe();
  Run(dialog, false, [&](HWND dlg) {
    LPVOID record = AllocFaxRecord();
    InitSendRecordWithSender(record);
    SetRecordText(record, FaxText::kDestFax, "555-1234");
    SetRecordText(record, FaxText::kDestName, "Far Machine");
    SetRecordText(record, FaxText::kFileList, page.c_str());
    RecordSet(record, fsr::kTotalPages, int16_t(1));
    states.job = CallFaxSchedule(record);
    FreeFaxRecord(record);
    EXPECT_GT(states.job, 0) << Transcript();
    const bool done = PumpUntil(
        [&] {
          LPCVOID row = dialog.List().FindRecord(states.job);
          return row && (RecordGet(row, fsr::kLog) == kLogCompleted || RecordGet(row, fsr::kLog) == kLogFailed);
        },
        180000);
    EXPECT_TRUE(done) << Transcript();
    PumpUntil([&] { return !states.main.empty() && states.main.back() == kLogCompleted; }, 5000);
    SaveWindowArtefact(dlg, "history_live_completed.png");
    EXPECT_EQ(ItemText(dlg, 1134), "Sent");
    EXPECT_EQ(ItemText(dlg, 1214), "Sent:");
    EXPECT_GT(DarkPixelsIn(dlg, 1214), 20) << "the caption is drawn";
    EXPECT_EQ(ItemText(dlg, 1121), "") << "no creation time was given";
    return IDOK;
  });
  EXPECT_EQ(states.history, (std::vector<int>{kLogPending, kLogSending, kLogCompleted}));
  EXPECT_EQ(states.main, (std::vector<int>{kLogPending, kLogSending, kLogCompleted}));
}

}  // namespace
}  // namespace vx::client::testing
