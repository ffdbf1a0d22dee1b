// The main window driven as a user and the server would: its lists over the log, the buttons
// that follow the selection, its commands and links, answer mode, column state, the hand-over
// of printed documents and the viewer and report frames opened again after they closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/mainwindow/MainWindowColumns.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/RecordFixture.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

void SaveArtefact(HWND window, const std::string& name) {
  vx::user::PumpPendingMessages();
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(dir);
  vx::gdi::SaveBitmapPng(vx::gdi::GetWindowSurfaceBitmap(reinterpret_cast<uintptr_t>(window)), (dir + "/" + name).c_str());
}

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

}  // namespace
}  // namespace vx::client::testing
