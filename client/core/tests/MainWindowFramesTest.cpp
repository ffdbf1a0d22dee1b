// The main window's viewer and report windows as faxdesk has them (the real frames behind the
// main window's seams): opened, closed by the user, opened again, destroyed and made anew, and
// still open when the main window ends. Run under the address sanitizer, a frame used after it
// deleted itself fails the case.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/ClientParts.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/FrameSurface.h"
#include "client/records/ReportFrame.h"
#include "client/sending/FaxViewerWnd.h"
#include "client/sending/ViewFaxFrame.h"
#include "client/sending/tests/FaxPagesSupport.h"

namespace vx::client::testing {
namespace {

class MainWindowFrames : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    vx::user::SetScreenSizeForTesting(1280, 1024);
    InstallClientParts();
  }
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    SetFaxWindowSeams({});
    RecordFixture::TearDown();
  }

  CVendrixFaxDlg& Open() {
    dlg_ = std::make_unique<CVendrixFaxDlg>();
    EXPECT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
    vx::user::PumpPendingMessages();
    return *dlg_;
  }
  HWND Hwnd() const { return dlg_->m_hWnd; }
  void Command(int id) {
    ::SendMessageA(Hwnd(), WM_COMMAND, WPARAM(id), 0);
    vx::user::PumpPendingMessages();
  }
  void Click(CFaxListCtrl& list, int jobId) {
    list.DeselectAll();
    list.SelectItemClamped(list.FindRowByJobId(jobId));
    NMHDR click{list.m_hWnd, UINT_PTR(list.GetDlgCtrlID()), UINT(NM_CLICK)};
    ::SendMessageA(Hwnd(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
  }
  // The user closes a frame with its caption's close box.
  static void UserCloses(CWnd* frame) {
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    vx::user::PumpPendingMessages();
  }

  std::unique_ptr<CVendrixFaxDlg> dlg_;
};

// Dark pixels of a window's client area as painted on its frame.
long InkIn(CWnd* top, CWnd* child) {
  RECT client;
  child->GetClientRect(&client);
  const std::vector<uint32_t> px = ChildPixels(top->m_hWnd, child->m_hWnd, client);
  return long(std::count_if(px.begin(), px.end(), [](uint32_t p) {
    return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 100;
  }));
}

// Each opening shows the fax selected then; closing hides the frame and gives the main window
// back; a destroyed frame is forgotten and the next view makes a new one.
TEST_F(MainWindowFrames, TheViewerShowsEachSelectedFaxAcrossClosesAndANewFrame) {
  fake_.Store(MakeJob({.id = 13, .log = 4, .fileList = WriteFaxTiff("two.tif", 2, 0)}));
  fake_.Store(MakeJob({.id = 15, .log = 4, .fileList = WriteFaxTiff("one.tif", 1, 4)}));
  fake_.Store(MakeJob({.id = 14, .log = 16, .fileList = WriteFaxTiff("rx.tif", 1, 2)}));
  CVendrixFaxDlg& dlg = Open();
  CFaxListCtrl& sent = *dlg.GetSentFaxList();

  Click(sent, 13);
  Command(kSentViewButton);
  ViewFaxFrame* first = dlg.GetViewerFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_FALSE(::IsWindowEnabled(Hwnd()));
  EXPECT_EQ(first->GetPageCount(), 2);
  EXPECT_EQ(ReadMark(first->CurrentPicture()), 0);

  UserCloses(first);
  EXPECT_FALSE(first->IsWindowVisible());
  EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
  EXPECT_EQ(dlg.GetViewerFrame(), first) << "a closed viewer is kept for the next view";

  Click(sent, 15);
  Command(kSentViewButton);
  ASSERT_EQ(dlg.GetViewerFrame(), first);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_FALSE(::IsWindowEnabled(Hwnd()));
  EXPECT_EQ(first->GetPageCount(), 1);
  EXPECT_EQ(ReadMark(first->CurrentPicture()), 4);
  first->MoveWindow(0, 0, 900, 700);
  SettleFrame(first);
  EXPECT_GT(InkIn(first, first->PagePane()), 0) << "the reopened viewer paints no page";
  SaveFrameArtefact(first->m_hWnd, "main-window-viewer-reopened.png");

  first->DestroyWindow();  // deletes itself
  vx::user::PumpPendingMessages();
  EXPECT_EQ(dlg.GetViewerFrame(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(Hwnd()));

  CFaxListCtrl& received = *dlg.GetReceivedFaxList();
  Click(received, 14);
  Command(kReceivedViewButton);
  ViewFaxFrame* second = dlg.GetViewerFrame();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsWindowVisible());
  EXPECT_EQ(ReadMark(second->CurrentPicture()), 2);

  // The main window ends with its viewer open: the viewer goes with it.
  const HWND viewer = second->m_hWnd;
  dlg.DestroyWindow();
  vx::user::PumpPendingMessages();
  EXPECT_FALSE(::IsWindow(viewer));
  EXPECT_EQ(dlg.GetViewerFrame(), nullptr);
}

// The report window made through the main window's seam: closing hides it and the next report
// shows the same window; a destroyed one is forgotten and made anew.
TEST_F(MainWindowFrames, TheReportWindowOpensAgainAfterItClosedOrWasDestroyed) {
  fake_.Store(MakeJob({.id = 13, .log = 4, .fileList = WriteFaxTiff("two.tif", 2, 0)}));
  CVendrixFaxDlg& dlg = Open();

  Command(45239);
  ReportFrameWindow* first = dlg.GetReportFrame();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(dynamic_cast<ReportFrame*>(first->Window()), nullptr) << "not the real report window";
  EXPECT_TRUE(first->Window()->IsWindowVisible());
  EXPECT_FALSE(::IsWindowEnabled(Hwnd()));

  UserCloses(first->Window());
  EXPECT_FALSE(first->Window()->IsWindowVisible());
  EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
  ASSERT_EQ(dlg.GetReportFrame(), first);

  Command(45239);
  ASSERT_EQ(dlg.GetReportFrame(), first);
  EXPECT_TRUE(first->Window()->IsWindowVisible());
  EXPECT_FALSE(::IsWindowEnabled(Hwnd()));
  auto* frame = dynamic_cast<ReportFrame*>(first->Window());
  SettleFrame(frame);
  EXPECT_GT(InkIn(frame, frame->View()), 0) << "the reopened report window shows no report page";
  SaveFrameArtefact(frame->m_hWnd, "main-window-report-reopened.png");

  first->Window()->DestroyWindow();  // deletes itself
  vx::user::PumpPendingMessages();
  EXPECT_EQ(dlg.GetReportFrame(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(Hwnd()));

  Command(45239);
  ReportFrameWindow* second = dlg.GetReportFrame();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Window()->IsWindowVisible());

  const HWND report = second->Window()->m_hWnd;
  dlg.DestroyWindow();
  vx::user::PumpPendingMessages();
  EXPECT_FALSE(::IsWindow(report));
  EXPECT_EQ(dlg.GetReportFrame(), nullptr);
}

}  // namespace
}  // namespace vx::client::testing
