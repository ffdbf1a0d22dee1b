// Documents the user prints to the fax queue reach the main window for real: a cupsd of the
// test's own with the "VendrixFax" queue, the real filter, backend and port monitor, and the
// server library reporting the finished job to this client. The send wizard is a recording seam.
#include <set>

#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/FrameSurface.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/tests/PrintRoadFixture.h"
#include "platform/imaging/tests/tiff_oracle.h"

// The loaded monitor and server library carry their own copies of the tables this test links.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

// What the wizard was given, and what it still held when it ended.
struct WizardCall {
  int pages = 0;
  std::string file, fileAtEnd;
  bool closeBlocked = false, closeBlockedAtEnd = false;
};

std::set<std::string> PrinterFiles() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(HostFilePath(GetPrinterFolder()), ec))
    names.insert(entry.path().string());
  return names;
}

class MainWindowPrintToFax : public PrintRoad {
 protected:
  void SetUp() override {
    PrintRoad::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Shell("lpadmin -p VendrixFax -o ColorModel=Gray -o print-color-mode-default=monochrome > /dev/null 2>&1"), 0);
    std::ofstream(tmp_ + "letter.ps") << kTwoPages;
    FaxWindowSeams seams;
    seams.runSendWizardForPrintJob = [this](const PrintJobBlock& job, const CString& file) {
      WizardCall call{job.pageCount, std::string(LPCSTR(file)), "", dlg_->IsCloseBlocked() != FALSE, false};
      if (duringWizard_) duringWizard_();
      call.fileAtEnd = LPCSTR(file);
      call.closeBlockedAtEnd = dlg_->IsCloseBlocked() != FALSE;
      wizard_.push_back(call);
      return false;
    };
    SetFaxWindowSeams(std::move(seams));
  }
  void TearDown() override {
    if (dlg_ && dlg_->m_hWnd) dlg_->DestroyWindow();
    dlg_.reset();
    SetFaxWindowSeams({});
    PrintRoad::TearDown();
  }

  CVendrixFaxDlg& Open(BOOL startedByMonitor = FALSE) {
    dlg_ = std::make_unique<CVendrixFaxDlg>();
    if (startedByMonitor) dlg_->SetStartedByMonitor(TRUE, 600000);
    EXPECT_TRUE(dlg_->Create(kMainDialogTemplate));
    dlg_->ShowWindow(SW_SHOW);
    vx::user::PumpPendingMessages();
    return *dlg_;
  }
  void PrintLetter() {
    ASSERT_EQ(Shell("lp -d VendrixFax " + tmp_ + "letter.ps > " + tmp_ + "lp.log 2>&1"), 0) << Slurp(tmp_ + "lp.log");
  }
  // Runs the window's messages until `done`; false when the road took longer than any job may.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (!done() && Clock::now() < until) {
      vx::user::PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  static void ExpectRefused(const ShownMessage& shown) {
    EXPECT_EQ(shown.text, std::string(LoadResourceString(32877)));
  }

  std::unique_ptr<CVendrixFaxDlg> dlg_;
  std::vector<WizardCall> wizard_;
  std::function<void()> duringWizard_;
};

// The printed letter reaches the wizard with its page count and a fax file of that many pages.
// A second letter printed while that wizard runs is refused with a message and its file removed;
// the wizard's own job keeps its file and close stays held until the wizard ends.
TEST_F(MainWindowPrintToFax, APrintedDocumentReachesTheWizardAndOnePrintedWhileItRunsIsRefused) {
  CVendrixFaxDlg& dlg = Open();
  // The refusal as the user sees it, kept as a picture.
  vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
    HWND box = vx::user::CurrentModalDialog();
    if (r.kind != vx::user::ModalRequest::Kind::Dialog || !box) return std::nullopt;
    ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vx::user::PumpPendingMessages();
    SaveFrameArtefact(box, "main-window-print-refused-while-wizard-runs.png");
    char text[512] = {};
    GetDlgItemTextA(box, kMessageBoxText, text, sizeof text);
    shown_.push_back({"", text});
    return IDOK;
  });
  std::set<std::string> filesDuringWizard;
  duringWizard_ = [&] {
    duringWizard_ = nullptr;
    PrintLetter();
    EXPECT_TRUE(PumpUntil([&] { return !shown_.empty(); })) << Slurp(cups_.ErrorLog());
    filesDuringWizard = PrinterFiles();
  };
  PrintLetter();
  ASSERT_TRUE(PumpUntil([&] { return !wizard_.empty(); })) << Slurp(cups_.ErrorLog());
  ASSERT_EQ(wizard_.size(), 1u);
  const WizardCall& call = wizard_[0];
  EXPECT_EQ(call.pages, 2);
  EXPECT_EQ(imaging::testing::LibtiffReadPages(HostFilePath(call.file.c_str())).size(), 2u) << call.file;
  EXPECT_EQ(call.fileAtEnd, call.file) << "the refused job took the wizard's file name";
  EXPECT_TRUE(call.closeBlocked);
  EXPECT_TRUE(call.closeBlockedAtEnd) << "the refused job released close while the wizard ran";
  ASSERT_EQ(shown_.size(), 1u);
  ExpectRefused(shown_[0]);
  EXPECT_EQ(filesDuringWizard, std::set<std::string>{std::string(HostFilePath(call.file.c_str()))});
  EXPECT_FALSE(dlg.IsCloseBlocked());
  EXPECT_EQ(dlg.GetPrintJob().pageCount, 0);
}

// While the client makes a document into its fax file through the queue, the generator's own
// job is not the main window's: no wizard, no message, the file left to the generator. A
// document the user prints meanwhile is refused with a message and its file removed.
TEST_F(MainWindowPrintToFax, WhileGeneratingTheGeneratorsJobIsIgnoredAndAForeignOneRefused) {
  CVendrixFaxDlg& dlg = Open();
  AttachDocList documents;
  documents.AddDocument(CString((tmp_ + "letter.ps").c_str()), kDocUserFile);
  ASSERT_TRUE(documents.ConvertDocuments(&dlg, 0)) << Slurp(cups_.ErrorLog());
  doc_ = documents.GetAt(0);
  ExpectFaxFile("the generator's document", 2);
  vx::user::PumpPendingMessages();
  EXPECT_TRUE(wizard_.empty());
  EXPECT_TRUE(shown_.empty()) << shown_.front().text;

  const std::set<std::string> before = PrinterFiles();
  dlg.SetGeneratingFaxFiles(true);
  dlg.SetAwaitedGeneratorFile("C:\\elsewhere\\generator.tif");
  PrintLetter();
  ASSERT_TRUE(PumpUntil([&] { return !shown_.empty(); })) << Slurp(cups_.ErrorLog());
  dlg.SetGeneratingFaxFiles(false);
  ExpectRefused(shown_[0]);
  EXPECT_EQ(PrinterFiles(), before) << "the foreign job's file was left behind";
  EXPECT_TRUE(wizard_.empty());
}

// Started by the port monitor, the window cannot be closed until the monitor's job has been
// handed over; then it closes through its own close sequence.
TEST_F(MainWindowPrintToFax, StartedByTheMonitorCloseWaitsForTheHandOver) {
  CVendrixFaxDlg& dlg = Open(TRUE);
  EXPECT_TRUE(dlg.IsCloseBlocked());
  ::SendMessageA(dlg.m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(AfxGetApp()->GetProfileInt("WorkspaceState\\MainDialog", "SentFaxesVisibleCols", -1), -1)
      << "the close sequence ran while close was held";
  PrintLetter();
  ASSERT_TRUE(PumpUntil([&] { return !wizard_.empty(); })) << Slurp(cups_.ErrorLog());
  EXPECT_TRUE(wizard_[0].closeBlocked);
  EXPECT_EQ(wizard_[0].pages, 2);
  EXPECT_FALSE(dlg.IsCloseBlocked());
  EXPECT_FALSE(::GetMenuState(::GetMenu(dlg.m_hWnd), kExitCommand, MF_BYCOMMAND) & MF_GRAYED);
  ::SendMessageA(dlg.m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_NE(AfxGetApp()->GetProfileInt("WorkspaceState\\MainDialog", "SentFaxesVisibleCols", -1), -1);
}

}  // namespace
}  // namespace vx::client::testing
