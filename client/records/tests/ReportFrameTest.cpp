// The report window, headless: its panes, the zoom that keeps the whole page in view, page
// commands, the form's period, Escape, printing to a queue of a scheduler of the test's own (read
// back by poppler), and its test cases as pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/ClientParts.h"
#include "client/core/tests/FrameSurface.h"
#include "client/core/tests/RecordFixture.h"
#include "client/records/FaxRecordDates.h"
#include "client/records/ReportFrame.h"
#include "client/records/tests/FaxListFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/gdi/tests/cups_queues.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// Drives one report window over the fixture's fake fax log, without a display. A test stores its
// faxes first and then calls Open, because opening already makes the report and an empty log
// raises a message box there. After that it sends commands or messages, lets the frame settle, and
// reads the result from the generator, the status bar, the toolbar or the painted pixels. The
// window and its owner are shared by the helpers, and TearDown destroys whatever is left of them.
class ReportWindow : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    // A fixed screen makes the maximised size the same on each run, and larger than the 900 by 700
    // that Open gives the frame.
    vx::user::SetScreenSizeForTesting(1280, 1024);
    owner_.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                    nullptr);
  }
  void TearDown() override {
    // Closing merely hides the frame, so it usually still exists here and goes before its owner. A
    // test that destroys it must set frame_ to null, since the object deletes itself and even
    // reading m_hWnd would then touch freed memory.
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    if (owner_.m_hWnd) owner_.DestroyWindow();
    RecordFixture::TearDown();
  }
  // `count` sent faxes in the log, a day apart.
  void StoreSentFaxes(int count) {
    // The day is 1 + i % 28, so it stays valid for March at any count: fax 1 falls on the 2nd, fax
    // 27 on the 28th, fax 28 on the 1st again, and fax 50 on the 23rd.
    for (int i = 1; i <= count; ++i)
      fake_.Store(MakeFaxJob({.id = i, .log = 4, .date = {2026, 3, int16_t(1 + i % 28), 9, 0, 0},
                              .name = "Recipient " + std::to_string(i)}));
  }
  // A failed assertion leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to keep from going on with a half-made frame. Test mode is set before
  // ShowReport, so the report is made from the samples and not from the log.
  void Open(bool testMode = false, int kind = kActivityReport) {
    frame_ = new ReportFrame;
    frame_->SetOwnerWindow(&owner_);
    ASSERT_TRUE(frame_->CreateFrame(kReportFrameResource, WS_OVERLAPPEDWINDOW, &owner_));
    frame_->MoveWindow(0, 0, 900, 700);
    frame_->SetTestMode(testMode);
    frame_->ShowReport(kind);
    frame_->RestoreAndShow();
    Settle();
  }
  void Settle() { SettleFrame(frame_); }
  // SendMessage returns without the idle processing in which MFC refreshes command states, so the
  // toolbar is updated by hand. Otherwise Enabled would read the buttons as they were before the
  // command.
  void Command(UINT id) {
    frame_->SendMessage(WM_COMMAND, id);
    frame_->ToolBar().OnUpdateCmdUI(frame_, TRUE);
    Settle();
  }
  // Reads the state left by the last toolbar update; after a change made without Command, call
  // OnUpdateCmdUI first.
  bool Enabled(UINT id) { return frame_->ToolBar().GetToolBarCtrl().IsButtonEnabled(int(id)); }
  std::string StatusText() { return std::string(frame_->StatusBar().GetPaneText(0).GetString()); }
  int Width(CWnd* pane) {
    CRect r;
    pane->GetWindowRect(&r);
    return r.Width();
  }
  // Dark pixels of the page view, as painted on the frame's surface.
  int InkInView() {
    CRect client;
    frame_->View()->GetClientRect(&client);
    // A pixel counts when red, green and blue are all below 96: 0x5F5F5F is ink, while 0x606060
    // and pure red are not.
    int ink = 0;
    for (uint32_t p : ChildPixels(frame_->m_hWnd, frame_->View()->m_hWnd, client))
      ink += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
    return ink;
  }
  COLORREF ViewPixel(int x, int y) { return ChildPixel(frame_->m_hWnd, frame_->View()->m_hWnd, x, y); }
  void SavePng(const std::string& name) { SaveFrameArtefact(frame_->m_hWnd, name); }

  CWnd owner_;
  // A plain pointer, because the frame deletes itself when its window is destroyed.
  ReportFrame* frame_ = nullptr;
};

TEST_F(ReportWindow, TheFormTakesAtMostHalfTheWidth) {
  StoreSentFaxes(3);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Width(frame_->Form()), kReportFormWidth);
  // Half of 500 is 250. The view must still get 200, which leaves up to 50 pixels for the bar and
  // the borders.
  frame_->MoveWindow(0, 0, 500, 600);
  Settle();
  EXPECT_LE(Width(frame_->Form()), 250);
  EXPECT_GE(Width(frame_->View()), 200);
  // Dragging the bar does nothing.
  CRect form;
  // Mouse messages carry client coordinates, so the form's screen rectangle is mapped to the
  // splitter; its two corners are the two points mapped.
  frame_->Form()->GetWindowRect(&form);
  ::MapWindowPoints(nullptr, frame_->Splitter().m_hWnd, reinterpret_cast<POINT*>(&form), 2);
  // The bar lies just left of the form. The drag runs from 2 to 80 pixels left of the form's edge,
  // so a bar that moved would shift that edge by about 78 pixels.
  const LPARAM onBar = MAKELPARAM(form.left - 2, 50);
  frame_->Splitter().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, onBar);
  frame_->Splitter().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(form.left - 80, 50));
  frame_->Splitter().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(form.left - 80, 50));
  Settle();
  EXPECT_LE(Width(frame_->Form()), 250);
  CRect after;
  frame_->Form()->GetWindowRect(&after);
  ::MapWindowPoints(nullptr, frame_->Splitter().m_hWnd, reinterpret_cast<POINT*>(&after), 2);
  EXPECT_EQ(after.left, form.left);
}

TEST_F(ReportWindow, TheWholePageFollowsAMaximise) {
  StoreSentFaxes(3);
  ASSERT_NO_FATAL_FAILURE(Open());
  // The test rests on the whole-page entry being the one chosen at opening; a fixed zoom would not
  // change with the window.
  ASSERT_EQ(frame_->ToolBar().m_zoomCombo.GetCurSel(), kZoomEntryFitPage);
  const int before = frame_->View()->GetZoomLevel();
  const CRect small = frame_->View()->PageRectOnDevice();
  frame_->ShowWindow(SW_MAXIMIZE);
  Settle();
  const int after = frame_->View()->GetZoomLevel();
  EXPECT_GT(after, before);
  // The page fits the view: its whole height is inside the client area.
  const CRect page = frame_->View()->PageRectOnDevice();
  CRect client;
  frame_->View()->GetClientRect(&client);
  EXPECT_GT(page.Height(), small.Height());
  // One pixel of slack here, and at the top below, allows for rounding when the page is scaled to
  // the window.
  EXPECT_LE(page.Height(), client.Height() + 1);
  EXPECT_GE(page.top, -1);
  // White paper, and the grey round it where the view is wider than the page.
  EXPECT_EQ(ViewPixel(page.left + 3, page.bottom - 3), RGB(255, 255, 255));
  // Makes sure there is a strip beside the page to sample; without it the next pixel would lie
  // outside the view.
  ASSERT_LT(page.right + 3, client.right);
  EXPECT_NE(ViewPixel(page.right + 3, page.top + 10), RGB(255, 255, 255));
  SavePng("report-maximised.png");
}

TEST_F(ReportWindow, PageCommandsStopAtTheFirstPageAndAtTheSummary) {
  StoreSentFaxes(50);  // 40 rows to a page here: two pages of rows and the summary
  ASSERT_NO_FATAL_FAILURE(Open());
  // SetCurSel does not notify the parent, so the selection change is sent by hand, or the view
  // would keep its old zoom.
  frame_->ToolBar().m_zoomCombo.SetCurSel(kZoomEntry100);
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(kZoomComboId, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(frame_->ToolBar().m_zoomCombo.m_hWnd));
  frame_->ToolBar().OnUpdateCmdUI(frame_, TRUE);
  Settle();
  ASSERT_EQ(frame_->Generator().GetRows().size(), 50u);
  const int pages = frame_->Generator().GetPageCount();
  // 50 rows at 40 to a page fill one page and start a second, and the summary adds the third.
  ASSERT_EQ(pages, 3);
  EXPECT_EQ(StatusText(), "Page 1 of 3");
  EXPECT_FALSE(Enabled(ID_REPORT_PREVIOUS_PAGE));
  EXPECT_TRUE(Enabled(ID_REPORT_NEXT_PAGE));
  const int rowsInk = InkInView();
  SavePng("report-page-1.png");
  Command(ID_REPORT_NEXT_PAGE);
  Command(ID_REPORT_NEXT_PAGE);
  EXPECT_EQ(StatusText(), "Page 3 of 3");
  EXPECT_FALSE(Enabled(ID_REPORT_NEXT_PAGE));
  EXPECT_TRUE(Enabled(ID_REPORT_PREVIOUS_PAGE));
  // The summary is a few lines where the first page was full of rows.
  const int summaryInk = InkInView();
  EXPECT_GT(summaryInk, 0);
  // The zoom is the same for both pictures, so their ink can be compared: the page of rows must
  // hold more than three times that of the summary.
  EXPECT_LT(summaryInk * 3, rowsInk);
  SavePng("report-summary.png");
  // The command is sent although its button is disabled, so the handler itself has to stop at the
  // last page.
  Command(ID_REPORT_NEXT_PAGE);
  EXPECT_EQ(frame_->Generator().GetCurrentPage(), 3);
}

TEST_F(ReportWindow, TheToDateCannotGoBeforeTheFromDate) {
  StoreSentFaxes(1);
  ASSERT_NO_FATAL_FAILURE(Open());
  ReportFormView* form = frame_->Form();
  EXPECT_FALSE(form->m_fromDate.IsWindowEnabled());
  ::SendMessageA(::GetDlgItem(form->m_hWnd, kReportChosenRange), BM_CLICK, 0, 0);
  vx::user::PumpPendingMessages();
  ASSERT_TRUE(form->m_fromDate.IsWindowEnabled());
  ASSERT_TRUE(form->m_toDate.IsWindowEnabled());

  // Despite its name this holds the to-date as it stood before the from-date was moved; the check
  // below shows that the from-date has passed it.
  SYSTEMTIME today = {};
  form->m_toDate.GetTime(&today);
  // The user moves the from-date three steps later.
  form->m_fromDate.SetFocus();
  for (int i = 0; i < 3; ++i) form->m_fromDate.SendMessage(WM_KEYDOWN, VK_UP, 0);
  vx::user::PumpPendingMessages();
  SYSTEMTIME from = {}, to = {}, lowest = {};
  form->m_fromDate.GetTime(&from);
  ASSERT_GT(FaxDateKey(from), FaxDateKey(DaysBefore(today, 0))) << "the from-date moved on";
  // GetRange returns flags for the limits that are set. Without GDTR_MIN there is no lower limit,
  // and lowest would say nothing.
  ASSERT_TRUE(form->m_toDate.GetRange(&lowest, nullptr) & GDTR_MIN);
  EXPECT_EQ(FaxDateKey(DaysBefore(lowest, 0)), FaxDateKey(DaysBefore(from, 0)));
  // Going back from the earliest date is refused.
  form->m_toDate.SetFocus();
  for (int i = 0; i < 3; ++i) form->m_toDate.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  form->m_toDate.GetTime(&to);
  EXPECT_GE(FaxDateKey(DaysBefore(to, 0)), FaxDateKey(DaysBefore(from, 0)));
  COleDateTime first, last;
  form->GetRange(first, last);
  EXPECT_LE(first, last);
}

TEST_F(ReportWindow, TheFormChoosesTheReportAndAnEmptyLogIsSaidSo) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The message box comes from opening the window, as the first report is made there.
  ASSERT_EQ(shown_.size(), 1u) << "no fax in the period";
  EXPECT_EQ(shown_[0].caption, "Fax Reports");
  EXPECT_EQ(shown_[0].text, "No faxes were sent or received in this period.");
  EXPECT_EQ(StatusText(), "Page 1 of 1");  // the summary alone

  fake_.Store(MakeFaxJob({.id = 1, .log = 4, .name = "Sent one"}));
  fake_.Store(MakeFaxJob({.id = 2, .log = 16, .station = "INCOMING"}));
  // The stand-in library hands out the whole log; the kind decides which rows a report makes.
  CComboBox& kind = frame_->Form()->m_kindCombo;
  // As with the zoom list, choosing an entry in code sends no notification, so the form is told of
  // it separately.
  kind.SetCurSel(1);
  frame_->Form()->SendMessage(WM_COMMAND, MAKEWPARAM(kReportKindCombo, CBN_SELCHANGE), LPARAM(kind.m_hWnd));
  Settle();
  EXPECT_EQ(frame_->Generator().GetReportType(), kReceivedReport);
  ASSERT_EQ(frame_->Generator().GetRows().size(), 2u);
  EXPECT_EQ(frame_->Generator().GetCounter(kDone), 2);
  // The count is still one: a report that has rows raises no further message.
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(ReportWindow, EscapeClosesTheOpenZoomListFirstThenHidesTheWindow) {
  StoreSentFaxes(1);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(owner_.IsWindowEnabled());
  Command(ID_REPORT_OPEN_ZOOM);
  CComboBox& zoom = frame_->ToolBar().m_zoomCombo;
  ASSERT_TRUE(zoom.GetDroppedState());
  // Escape is handled in PreTranslateMessage, before the message reaches the combo box, so a
  // hand-built message goes there directly. The same one is used twice: first it closes the list,
  // then it hides the window.
  MSG escape = {zoom.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(frame_->PreTranslateMessage(&escape));
  EXPECT_FALSE(zoom.GetDroppedState());
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_TRUE(frame_->PreTranslateMessage(&escape));
  Settle();
  EXPECT_FALSE(frame_->IsWindowVisible());
  EXPECT_TRUE(owner_.IsWindowEnabled());
  EXPECT_TRUE(::IsWindow(frame_->m_hWnd)) << "closing hides, it does not destroy";
}

TEST_F(ReportWindow, DestroyingTheWindowTellsItsOwner) {
  StoreSentFaxes(1);
  ASSERT_NO_FATAL_FAILURE(Open());
  // Stands in as the owner and keeps the lParam of the notification, which should be the frame's
  // address as a ReportFrameWindow.
  struct Listener : CWnd {
    LPARAM told = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_REPORTFRAME_DESTROYED) told = lParam;
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } listener;
  listener.CreateEx(0, AfxRegisterWndClass(0), "Listener", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  frame_->SetOwnerWindow(&listener);
  // Converted while the object is alive. The address of this base may differ from that of the
  // ReportFrame, and the conversion could not be made after the deletion.
  ReportFrameWindow* asSeam = frame_;
  frame_->DestroyWindow();
  frame_ = nullptr;  // it deleted itself
  // No messages are pumped in between, so the notification must have arrived by the time
  // DestroyWindow returned.
  EXPECT_EQ(listener.told, reinterpret_cast<LPARAM>(asSeam));
  listener.DestroyWindow();
}

TEST_F(ReportWindow, TheMainWindowsSeamMakesThisWindow) {
  InstallClientParts();
  ReportFrameWindow* made = NewReportFrame();
  // The seams are global, so they are cleared before an assertion can end the test and leave them
  // to later ones. The window already made is not affected.
  SetFaxWindowSeams({});
  ASSERT_NE(made, nullptr);
  // Storing the pointer in frame_ also hands the window to TearDown.
  frame_ = dynamic_cast<ReportFrame*>(made->Window());
  ASSERT_NE(frame_, nullptr);
  made->SetOwnerWindow(&owner_);
  ASSERT_TRUE(made->CreateFrame(kReportFrameResource, WS_OVERLAPPEDWINDOW, &owner_));
  // WS_OVERLAPPEDWINDOW includes the minimise box, so the frame has to take it out itself.
  EXPECT_FALSE(frame_->GetStyle() & WS_MINIMIZEBOX);
  made->ShowReport(kReceivedReport);
  made->RestoreAndShow();
  EXPECT_EQ(frame_->Form()->GetReportKind(), kReceivedReport);
  EXPECT_FALSE(owner_.IsWindowEnabled());
  CString title;
  frame_->GetWindowText(title);
  EXPECT_EQ(std::string(title.GetString()), "Fax Reports");
}

// The developer's sample reports: the activity report (21000, on its summary 21001), the
// received report (21002, 21003) and the zoom list dropped down (21004, at 200 % 21005).
class ReportCases : public ReportWindow, public ::testing::WithParamInterface<int> {};

TEST_P(ReportCases, SampleReportShowsAsTheCaseAsks) {
  const int number = GetParam();
  const bool received = number == 21002 || number == 21003;
  ASSERT_NO_FATAL_FAILURE(Open(true, received ? kReceivedReport : kActivityReport));
  frame_->SetTestCase(number);
  frame_->ShowWindow(SW_MAXIMIZE);
  Settle();
  EXPECT_EQ(frame_->Generator().GetRows().size(), received ? 2u : 6u);
  const bool onSummary = number == 21001 || number == 21003;
  // The summary is the last page, so its number comes from the page count; the other cases stay on
  // page 1.
  EXPECT_EQ(frame_->Generator().GetCurrentPage(), onSummary ? frame_->Generator().GetPageCount() : 1);
  CComboBox& zoom = frame_->ToolBar().m_zoomCombo;
  EXPECT_EQ(bool(zoom.GetDroppedState()), number == 21004 || number == 21005);
  // Entry 0 of the zoom list is 200 %.
  EXPECT_EQ(zoom.GetCurSel(), number == 21005 ? 0 : kZoomEntry100);
  EXPECT_EQ(frame_->View()->GetZoomLevel(), number == 21005 ? 200 : 100);
  EXPECT_GT(InkInView(), 200) << "the page holds text";
  SavePng(std::to_string(number) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCases, ::testing::Values(21000, 21001, 21002, 21003, 21004, 21005));

// The default printer: a queue of a scheduler of the test's own that prints into a file.
class ReportPrinting : public ReportWindow {
 protected:
  void SetUp() override {
    ReportWindow::SetUp();
    // The skip returns from SetUp and the test body does not run, so cups_ is never used while
    // null.
    if (access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed (cups-daemon)";
    cups_ = std::make_unique<vx::gdi::testing::CupsQueues>(std::vector<vx::gdi::testing::Queue>{{"paper", "", true}});
    ASSERT_EQ(cups_->error(), "");
  }
  // Destroyed with the fixture object, after TearDown has closed the report window.
  std::unique_ptr<vx::gdi::testing::CupsQueues> cups_;
};

// Dark pixels of a band of a printed page (inches from the paper's top), rendered at 100 dpi.
int InkInBand(const std::string& pdf, int page, double fromInch, double toInch) {
  const std::string prefix = pdf + ".band";
  int status = 0;
  vx::test::RunCommand("pdftoppm -r 100 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                           " '" + pdf + "' '" + prefix + "'",
                       status);
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would swallow
  // pixels whose values look like whitespace and shift the picture.
  in.get();
  // If no picture was written the header stays empty and the result is -1, which tells a failed
  // rendering from a blank band's 0.
  if (magic != "P5" || width <= 0 || height <= 0) return -1;
  std::vector<unsigned char> gray(size_t(width) * size_t(height));
  in.read(reinterpret_cast<char*>(gray.data()), std::streamsize(gray.size()));
  int ink = 0;
  // At 100 dpi a hundredth of an inch is one row: 10.0 to 10.3 inches covers rows 1000 to 1029,
  // cut at the end of a shorter page.
  for (int y = int(fromInch * 100); y < std::min(height, int(toInch * 100)); ++y)
    for (int x = 0; x < width; ++x) ink += gray[size_t(y) * size_t(width) + size_t(x)] < 160;
  return ink;
}

// Drops the exit status, so a command that fails shows only as missing output.
std::string Shell(const std::string& command) {
  int status = 0;
  return vx::test::RunCommand(command, status);
}

TEST_F(ReportPrinting, ThePrintoutHasThePagesOfThePreviewAndEndsWithTheSummary) {
  StoreSentFaxes(50);
  ASSERT_NO_FATAL_FAILURE(Open());
  const int onScreen = frame_->Generator().GetPageCount();
  ASSERT_EQ(onScreen, 3);
  std::vector<vx::user::ModalRequest> asked;
  onModal = nullptr;
  // Accepts the print dialog and keeps each request, so the test can check both how many dialogs
  // came up and their flags.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    asked.push_back(r);
    return IDOK;
  });
  Command(ID_REPORT_PRINT);
  ASSERT_EQ(asked.size(), 1u) << "the print dialog";
  // Comparing the masked value demands both flags; a plain non-zero test would pass with just one.
  EXPECT_EQ(asked[0].flags & (PD_NOPAGENUMS | PD_NOSELECTION), DWORD(PD_NOPAGENUMS | PD_NOSELECTION));

  const std::string out = cups_->Output("paper");
  std::string info;
  // The scheduler prints in its own time, so the file is polled until pdfinfo can read it: 300
  // tries of 100 ms, at least 30 seconds before giving up.
  for (int i = 0; i < 300 && info.find("Pages:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    info = Shell("pdfinfo '" + out + "' 2>/dev/null");
  }
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << cups_->ErrorLog();
  // The label "Pages:" is 6 characters long, and atoi skips the blanks before the number.
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), onScreen);
  const std::string last = std::to_string(onScreen);
  const std::string summary = Shell("pdftotext -f " + last + " -l " + last + " '" + out + "' -");
  EXPECT_NE(summary.find("Faxes sent: 50"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Page 3 of 3"), std::string::npos) << summary;
  // The footer stands on the paper's last line above the bottom margin (10.25 inches down), not
  // beyond the printable area where it would be cut off.
  EXPECT_GT(InkInBand(out, 1, 10.0, 10.3), 50);
  // Kept to be looked at beside the window's pictures.
  const std::string artefacts = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(artefacts);
  // Without overwrite_existing the copy would throw when the file of an earlier run is still
  // there.
  std::filesystem::copy_file(out, artefacts + "/report-printed.pdf", std::filesystem::copy_options::overwrite_existing);
  const std::string first = Shell("pdftotext -f 1 -l 1 '" + out + "' -");
  EXPECT_NE(first.find("Recipient"), std::string::npos) << first;
  EXPECT_EQ(first.find("Faxes sent"), std::string::npos) << "rows and summary never share a page";
}

}  // namespace
}  // namespace vx::client::testing
