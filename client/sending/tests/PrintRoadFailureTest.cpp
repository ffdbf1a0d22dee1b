// How a document fails on the real print road: each failure ends the dialog with IDCANCEL, shows
// its own message (or none when cancelled), and leaves the user's default printer as it was.
#include <unistd.h>

#include "client/sending/AttachDocList.h"
#include "client/sending/FaxPrinter.h"
#include "client/sending/tests/PrintRoadFixture.h"
#include "client/sending/tests/ShownMessages.h"
#include "platform/kernel/clock.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().string());
  return names;
}

TEST_F(PrintRoad, SourcesThatCannotBeReadAndPrintsThatFailAtOnceAreReported) {
  const std::string held = tmp_ + "held.pdf", blob = tmp_ + "blob.xyz";
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "job.ps " + held), 0);
  // Bytes no program of the desktop takes: not text, no type the print verb knows.
  std::ofstream(blob, std::ios::binary) << std::string("\x01\x02\x03\x00\xfe", 5);
  struct Row {
    const char* what;
    std::string source;
    UINT message;
  } rows[] = {
      {"missing", tmp_ + "gone.pdf", 32961},
      {"held with no sharing", held, 307},
      {"the print command fails", blob, 32955},
  };
  HANDLE hold = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hold, INVALID_HANDLE_VALUE);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    shown_.clear();
    const auto begin = Clock::now();
    EXPECT_EQ(Convert(row.source), IDCANCEL);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(30)) << "no wait for a file name that cannot come";
    EXPECT_TRUE(WasShown(shown_, row.message)) << (shown_.empty() ? "nothing shown" : shown_.front().text);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(DefaultPrinter(), "Office");
  }
  CloseHandle(hold);
  EXPECT_TRUE(FilesIn(HostFilePath(GetPrinterFolder())).empty());
}

// A damaged PDF goes the print road (it is a page description, though every byte of it is text)
// and fails there; the message names it and says why, as the fax printer reported it.
TEST_F(PrintRoad, ADamagedPdfIsPrintedAndItsFailureSaysWhy) {
  const std::string broken = tmp_ + "broken.pdf";
  std::ofstream(broken) << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\nthis is no page\n%%EOF\n";
  const auto begin = Clock::now();
  EXPECT_EQ(Convert(broken), IDCANCEL);
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(50)) << "the failure was reported, not waited out";
  ASSERT_EQ(shown_.size(), 1u);
  char cause[256] = {};
  LoadStringA(AfxGetResourceHandle(), 32986, cause, sizeof cause);
  EXPECT_NE(shown_.front().text.find(broken + ": " + cause), std::string::npos) << shown_.front().text;
  EXPECT_EQ(shown_.front().text.find("text file"), std::string::npos) << shown_.front().text;
  EXPECT_EQ(DefaultPrinter(), "Office");
  EXPECT_TRUE(FilesIn(HostFilePath(GetPrinterFolder())).empty());
}

// A dialog that already holds another document's failure, as a run over several documents would.
class GenerateAfterAFailure : public GenerateFaxFiles {
 public:
  GenerateAfterAFailure(const char* path, LONG code) { results[path] = code; }
};

// The message names one list only, the later in the order print, image, missing, whichever failure
// came first.
TEST_F(PrintRoad, OfTwoKindsOfFailureOnlyTheLaterListsMessageIsShown) {
  const std::string blob = tmp_ + "blob.xyz", broken = tmp_ + "broken.png";
  std::ofstream(blob, std::ios::binary) << std::string("\x01\x02\x03\x00\xfe", 5);
  std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not an image after all";
  struct Row {
    const char* what;
    LONG earlier;
    std::string source;
    UINT shown, hidden;
  } rows[] = {
      {"an image failed, then the print command fails on the queue", kGenerateImageFailed, blob, 32957, 32955},
      {"a print failed, then an image cannot be read", kGeneratePrintFailed, broken, 32957, 32955},
      {"an image failed, then the source is missing", kGenerateImageFailed, tmp_ + "gone.pdf", 32961, 32957},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    shown_.clear();
    GenerateAfterAFailure dialog("/elsewhere/earlier.doc", row.earlier);
    dialog.SetDocument(AttachDoc(row.source.c_str(), kDocUserFile));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetResults().size(), 2u) << "the document's own failure is recorded too";
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(WasShown(shown_, row.shown)) << shown_.front().text;
    EXPECT_FALSE(WasShown(shown_, row.hidden)) << shown_.front().text;
    EXPECT_EQ(DefaultPrinter(), "Office");
  }
}

// A queue that holds its jobs never asks for a file name: after a minute of the clock the
// document fails.
TEST_F(PrintRoad, NoFileNameWithinAMinuteFailsTheDocument) {
  ASSERT_EQ(Shell("cupsdisable VendrixFax"), 0);
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  vx::kernel::ManualClock clock;
  const auto begin = Clock::now();
  bool advanced = false;
  whileConverting_ = [&](HWND) {
    // Let the print reach the queue first, then let a minute pass on every round (however late
    // the worker starts its wait).
    if (Clock::now() - begin > std::chrono::seconds(3)) {
      clock.Advance(61000);
      advanced = true;
    }
  };
  vx::kernel::SetClockForTesting(&clock);
  const INT_PTR result = Convert(tmp_ + "job.ps");
  vx::kernel::SetClockForTesting(nullptr);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(advanced);
  EXPECT_TRUE(WasShown(shown_, 32955)) << (shown_.empty() ? "nothing shown" : shown_.front().text);
  EXPECT_EQ(DefaultPrinter(), "Office");
}

// Cancel once the client has named the job's file: the queue is emptied, the worker ends without
// waiting for a notice, and no file of the job stays.
TEST_F(PrintRoad, CancelAfterTheFileNameEmptiesTheQueueAndLeavesNoFile) {
  // Enough pages that the job is still on its way when the name is handed out.
  std::string ps = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
  for (int page = 0; page < 60; ++page) ps += "0 setgray 72 " + std::to_string(100 + page * 10) + " 400 40 rectfill showpage\n";
  std::ofstream(tmp_ + "long.ps") << ps;
  const std::string printer = HostFilePath(GetPrinterFolder());
  bool cancelled = false;
  whileConverting_ = [&](HWND dialog) {
    if (!cancelled && !FilesIn(printer).empty()) {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      cancelled = true;
    }
  };
  const auto begin = Clock::now();
  EXPECT_EQ(Convert(tmp_ + "long.ps"), IDCANCEL);
  ASSERT_TRUE(cancelled) << "the client never named a file";
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(120));
  EXPECT_TRUE(shown_.empty()) << "a cancelled run reports no failure: " << shown_.front().text;
  EXPECT_EQ(DefaultPrinter(), "Office");
  // The purged job's backend ends; whatever it wrote is gone with it.
  std::string jobs;
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    jobs = vx::test::RunCommand("lpstat -o VendrixFax 2>&1", status);
    if (jobs.empty() && FilesIn(printer).empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(jobs, "") << "the queue still holds the job";
  EXPECT_TRUE(FilesIn(printer).empty()) << FilesIn(printer).front();
}

// A client that switched the user's default to the fax printer, in a process of its own with the
// test's profile and the user's lpoptions, waiting to be killed.
VX_CHILD(hold_fax_printer) {
  CWinApp app("Brindle");
  app.SetRegistryKey("VendrixFax");
  FaxPrinterDefault held;
  if (!held.Switch()) return 3;
  std::ofstream(vx::test::Root() + "/tmp/holding") << "yes";
  for (;;) pause();
}

// Kills (SIGKILL) such a client once it holds the fax printer.
void KillAClientHoldingTheFaxPrinter() {
  const std::string holding = vx::test::Root() + "/tmp/holding";
  std::filesystem::remove(holding);
  const pid_t child = vx::test::SpawnChild("hold_fax_printer");
  ASSERT_GT(child, 0);
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(holding) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(child, SIGKILL);
  EXPECT_EQ(vx::test::WaitChild(child), 128 + SIGKILL) << "the client could not switch the default";
  ASSERT_EQ(DefaultPrinter(), kFaxPrinterName);
}

TEST_F(PrintRoad, AfterAClientDiedHoldingTheFaxPrinterTheUsersDefaultComesBack) {
  {
    SCOPED_TRACE("the next conversion puts it back first");
    KillAClientHoldingTheFaxPrinter();
    AttachDocList nothingToConvert;
    EXPECT_TRUE(nothingToConvert.ConvertDocuments(nullptr, 0));
    EXPECT_EQ(DefaultPrinter(), "Office");
  }
  {
    SCOPED_TRACE("the repair faxdesk's start-up runs before its main window puts it back");
    KillAClientHoldingTheFaxPrinter();
    EXPECT_TRUE(RestoreRememberedDefaultPrinter());
    EXPECT_EQ(DefaultPrinter(), "Office");
  }
}

// A visible top-level window of process `pid`, or none.
HWND VisibleWindowOf(pid_t pid) {
  struct Search {
    pid_t pid;
    HWND found = nullptr;
  } search{pid};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        if (GetWindowThreadProcessId(hwnd, &owner) && pid_t(owner) == s->pid && IsWindowVisible(hwnd)) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The real program, started by the user after the crash: by the time it shows any window the
// user's default is back.
TEST_F(PrintRoad, AfterAClientDiedHoldingTheFaxPrinterFaxdeskPutsTheDefaultBackBeforeItsWindowShows) {
  // A user who has run the program before, on a screen it accepts without asking.
  AfxGetApp()->WriteProfileInt("Settings", "FirstTime", 0);
  AfxGetApp()->WriteProfileInt("Settings", "DisplayWarning", 1);
  KillAClientHoldingTheFaxPrinter();
  const std::string program = vx::test::ProgramPath("faxdesk");
  const pid_t faxdesk = fork();
  if (faxdesk == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(faxdesk, 0);
  HWND shown = nullptr;
  std::string defaultWhenShown;
  const auto until = Clock::now() + std::chrono::seconds(90);
  while (!shown && Clock::now() < until && waitpid(faxdesk, nullptr, WNOHANG) == 0) {
    // The default is read just after the window is seen: a repair still to come would be late.
    if ((shown = VisibleWindowOf(faxdesk))) defaultWhenShown = DefaultPrinter();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  char title[256] = {};
  if (shown) GetWindowTextA(shown, title, sizeof title);
  kill(faxdesk, SIGKILL);
  waitpid(faxdesk, nullptr, 0);
  ASSERT_TRUE(shown) << "faxdesk showed no window";
  EXPECT_EQ(defaultWhenShown, "Office") << "when \"" << title << "\" showed";
  EXPECT_EQ(DefaultPrinter(), "Office");
}

}  // namespace
}  // namespace vx::client::testing
