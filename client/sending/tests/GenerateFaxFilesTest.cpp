// The fax-file generation dialog with a stand-in fax printer: the worker, the print thread and
// the dialog's thread meeting on the two events, the default printer always put back, and the
// failures the user is told about.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/DataFolders.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/FakeServerLibrary.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/FaxPrinter.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/GeneratingFaxFiles.h"
#include "client/sending/tests/ShownMessages.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

using Clock = std::chrono::steady_clock;

using vx::xtest::SaveArtefact;

// A file that cannot be opened reads as an empty string, the same as an empty file. The loop that
// waits on the printer store relies on this: a read that catches the file truncated but not yet
// written simply leads to another round.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The buffer bounds the result: a control's text beyond 511 characters is cut, and a missing
// control gives an empty string.
std::string Text(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The port monitor's job-done record as the event window hands it on.
std::vector<BYTE> JobDone(WORD pages, const std::string& path, WORD flags, bool terminated = true) {
  // The record is 132 bytes: a 2-byte page count at offset 0, a 128-byte path field at offset 2
  // and 2 bytes of flags at offset 130.
  std::vector<BYTE> record(132, 0);
  std::memcpy(record.data(), &pages, 2);
  // The copy takes the path's NUL along while it fits. A path of 128 characters or more fills the
  // whole field and leaves no NUL, so an over-long name also arrives unterminated.
  if (terminated)
    std::memcpy(record.data() + 2, path.c_str(), std::min<size_t>(path.size() + 1, 128));
  else
    std::memset(record.data() + 2, 'x', 128);
  std::memcpy(record.data() + 130, &flags, 2);
  return record;
}

// What the stand-in monitor does once the document is printed.
enum class Monitor { Reports, NamesOnly, Silent };

// Runs the real dialog against a printer made of lambdas. SetUp installs the printer access and a
// modal hook; Run starts DoModal, which lands in the hook, and the hook hands the generation
// dialog to Drive. Drive feeds it the monitor's two messages as monitor_ and the job fields
// direct, while message boxes are answered and kept in shown_. A test sets the fields before
// calling Run and reads the copied results afterwards.
class GenerateDialog : public ClientFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareRootDataFolders());
    source_ = vx::test::Root() + "/tmp/letter.pdf";
    std::filesystem::create_directories(vx::test::Root() + "/tmp");
    std::ofstream(source_) << "%PDF-1.4\n\x01\x02 binary\n";
    access_.getDefault = [this](LPSTR buffer, DWORD* size) {
      // Fails unless the buffer has room for the name and its NUL, and also when there is no
      // default at all. Both failures are used as cases by the test of a default that cannot be
      // remembered.
      if (current_.empty() || *size <= current_.size()) return FALSE;
      std::strcpy(buffer, current_.c_str());
      return TRUE;
    };
    access_.setDefault = [this](LPCSTR name) {
      // The attempt is recorded before it can be refused, so defaultsSet_ holds requests, not
      // successes. Only the switch to the fax printer is ever refused; putting the user's printer
      // back still works with switchable_ false.
      defaultsSet_.push_back(name);
      if (!switchable_ && std::string(name) == kFaxPrinterName) return FALSE;
      current_ = name;
      return TRUE;
    };
    access_.print = [this](HWND, const CString& path) -> INT_PTR {
      // The path is stored before the count goes up, because Drive takes a non-zero count as the
      // sign that printing was asked for.
      printed_ = std::string(path);
      printCalls_++;
      return printResult_;
    };
    access_.purge = [this] {
      purged_++;
      return true;
    };
    SetFaxPrinterAccessForTesting(&access_);
    // Message boxes of the dialog's own layout and the system's plain ones, both recorded.
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      // A system message box has no dialog window to read, so its text comes from the request and
      // its caption is recorded as empty.
      if (r.kind == vx::user::ModalRequest::Kind::MessageBox) {
        shown_.push_back({"", r.text});
        return IDOK;
      }
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      // The status control tells the two kinds of dialog apart: one without it is taken for a
      // message box, recorded and closed with OK, and one with it goes on to Drive.
      if (!GetDlgItem(dlg, kGenerateStatusText)) {
        char caption[256] = {};
        GetWindowTextA(dlg, caption, sizeof caption);
        shown_.push_back({caption, Text(dlg, kMessageBoxText)});
        return IDOK;
      }
      return Drive(dlg);
    });
  }
  void TearDown() override {
    // Both overrides are global, and access_ belongs to this fixture, so the pointer must be gone
    // before the fixture is destroyed.
    SetFaxPrinterAccessForTesting(nullptr);
    SetPrintWaitsForTesting(nullptr);
  }

  // Plays the port monitor and the event window on the dialog's thread until the dialog ends.
  int Drive(HWND dlg) {
    // Read before the first pump, so it is the text the dialog opened with and not one set by a
    // later message.
    statusAtStart_ = Text(dlg, kGenerateStatusText);
    auto* dialog = dynamic_cast<GenerateFaxFiles*>(CWnd::FromHandle(dlg));
    if (!dialog) return IDCANCEL;
    // Bounds the loop, so a worker that never ends the dialog leads to failed expectations instead
    // of a test that hangs here.
    const auto until = Clock::now() + std::chrono::seconds(30);
    bool named = false, reported = false;
    while (IsWindowVisible(dlg) && Clock::now() < until) {
      PumpMessages();
      // The name goes out once, and not before the print call was seen. A silent monitor skips
      // this step, and with it the report below, which needs named to be set.
      if (printCalls_ && !named && monitor_ != Monitor::Silent) {
        named = true;
        const CString name(jobFile_.c_str());
        dialog->OnPrintFileName(&name);
      }
      // The name always precedes the job-done record, though both can be delivered in the same
      // round.
      if (named && !reported && monitor_ == Monitor::Reports) {
        reported = true;
        std::vector<BYTE> record = JobDone(1, jobFile_, jobFlags_, jobTerminated_);
        dialog->OnPrintJobDone(record.data());
      }
      // Clearing the flag makes this a single cancel. The pause gives the worker time to take the
      // name and reach its wait for the job, which is the state the cancel is meant to hit.
      if (named && monitor_ == Monitor::NamesOnly && cancelAfterName_) {
        cancelAfterName_ = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      // The minute passes again on every round: the worker may start its wait after the print
      // call was seen, and a single jump before that would be lost.
      if (printCalls_ && clock_) {
        advanced_ = true;
        // One millisecond more than a minute, so a wait of exactly 60000 has run out whichever way
        // its limit is compared.
        clock_->Advance(60001);
      }
      // Yields to the worker and print threads between rounds instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This value does not decide the outcome: the dialog has ended itself by now, and the tests
    // see IDOK or IDCANCEL from DoModal after the same 0.
    return 0;
  }

  INT_PTR Run(const AttachDoc& doc) {
    // Only the count and the clock flag start afresh here. shown_ and defaultsSet_ carry over from
    // one run to the next, so a test with several runs clears them itself where it matters.
    printCalls_ = 0;
    advanced_ = false;
    GenerateFaxFiles dialog;
    dialog.SetDocument(doc);
    const INT_PTR result = dialog.DoModal();
    // The dialog lives only as long as this call, so the document and the results are copied out
    // for the test to check.
    converted_ = dialog.GetDocument();
    results_ = dialog.GetResults();
    return result;
  }

  bool Shown(UINT textId) const { return WasShown(shown_, textId); }
  // The name of the printer that was switched away from, kept in the profile while the fax printer
  // is the default. An absent entry reads as empty, so "" means nothing is left to put back.
  std::string Marker() { return std::string(app_.GetProfileString("Printing", "SwitchedFromPrinter", "")); }

  FakeServerLibrary server_;
  FaxPrinterAccess access_;
  // current_ plays the system's default printer: getDefault reads it and setDefault changes it.
  std::string source_, printed_, current_ = "Office";
  std::string jobFile_ = "/tmp/never-written-job.tif";
  std::vector<std::string> defaultsSet_;
  // Atomic because the printer's lambdas may count on another thread while Drive polls on the
  // dialog's.
  std::atomic<int> printCalls_{0}, purged_{0};
  INT_PTR printResult_ = 42;
  bool switchable_ = true, jobTerminated_ = true, cancelAfterName_ = false, advanced_ = false;
  WORD jobFlags_ = 0;
  Monitor monitor_ = Monitor::Reports;
  // Null except in the time-out test; while it is set, Drive advances it on each round after the
  // print call.
  vx::kernel::ManualClock* clock_ = nullptr;
  std::string statusAtStart_;
  AttachDoc converted_;
  std::map<CString, LONG> results_;
};

TEST_F(GenerateDialog, APrintedJobBecomesTheWorkFileAndTheDefaultPrinterComesBack) {
  const INT_PTR result = Run(AttachDoc(source_.c_str(), kDocUserFile));
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(printed_, source_);
  EXPECT_EQ(std::string(converted_.workPath), jobFile_);
  EXPECT_EQ(converted_.kind, kDocPrinted);
  // The exact list shows one switch and one restore, in that order, with no further change of the
  // default.
  EXPECT_EQ(defaultsSet_, (std::vector<std::string>{"VendrixFax", "Office"}));
  EXPECT_EQ(Marker(), "") << "the marker outlives the restore";
  EXPECT_NE(statusAtStart_.find(source_), std::string::npos) << statusAtStart_;
  EXPECT_TRUE(shown_.empty());
}

// Print outcomes that must end as a failed document: message 32955, the dialog cancelled, and
// the user's default printer back.
TEST_F(GenerateDialog, FailedPrintJobsFailTheDocumentAndRestoreTheDefault) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"print command fails", [this] { printResult_ = 2; }},
      {"job of unknown kind", [this] { jobFlags_ = 3; }},
      {"job path without its NUL", [this] { jobTerminated_ = false; }},
      {"file name too long", [this] { jobFile_ = "/tmp/" + std::string(140, 'n') + ".tif"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    defaultsSet_.clear();
    // Every knob goes back to its good value first, so each case fails for the one thing its
    // arrange step changes. The long name of the last case has 5 + 140 + 4 = 149 characters, more
    // than the record's 128-byte field.
    printResult_ = 42, jobFlags_ = 0, jobTerminated_ = true, jobFile_ = "/tmp/never-written-job.tif";
    c.arrange();
    const auto begin = Clock::now();
    EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDCANCEL);
    // Twenty seconds lies below both the minute's wait for a name and Drive's own limit of 30
    // seconds, so a failure noticed only by running out of time is caught here.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(20)) << "waited for a time-out";
    EXPECT_EQ(results_.size(), 1u);
    EXPECT_EQ(results_.begin()->second, kGeneratePrintFailed);
    EXPECT_TRUE(Shown(32955));
    EXPECT_EQ(current_, "Office");
    EXPECT_EQ(Marker(), "");
  }
}

TEST_F(GenerateDialog, NoFileNameWithinAMinuteOfTheClockFailsTheDocument) {
  vx::kernel::ManualClock clock;
  // Must be in place before the worker starts its wait, so that the wait is measured on this clock
  // and the test need not last a real minute.
  vx::kernel::SetClockForTesting(&clock);
  clock_ = &clock;
  monitor_ = Monitor::Silent;
  EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDCANCEL);
  // The clock is a local object, so it is taken out again before it goes out of scope.
  vx::kernel::SetClockForTesting(nullptr);
  // Shows that the failure came after the print call and with the clock moved, not from an earlier
  // refusal.
  EXPECT_TRUE(advanced_);
  EXPECT_TRUE(Shown(32955));
  EXPECT_EQ(current_, "Office");
}

TEST_F(GenerateDialog, CancelWhileWaitingForTheJobPurgesTheQueueAndEndsTheWorker) {
  monitor_ = Monitor::NamesOnly;
  cancelAfterName_ = true;
  // The file the monitor named exists already, as the event window makes it.
  jobFile_ = HostFilePath(GetPrinterFolder()) + "/named.tif";
  std::ofstream(jobFile_) << "x";
  const auto begin = Clock::now();
  EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDCANCEL);
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(20));
  // The queue is purged once, although the cancel comes while the worker still waits for a job
  // that is never reported.
  EXPECT_EQ(purged_, 1);
  EXPECT_EQ(current_, "Office");
  EXPECT_TRUE(shown_.empty()) << "a cancelled run reports no failure";
  EXPECT_FALSE(std::filesystem::exists(jobFile_)) << "the unfinished job's file stays";
}

TEST_F(GenerateDialog, ADefaultThatCannotBeSwitchedOrRememberedRefusesThePrint) {
  struct Case {
    const char* name;
    std::string userDefault;
    bool switchable;
  };
  const Case cases[] = {
      {"switch refused", "Office", false},
      {"no default printer", "", true},
      {"name longer than the buffer", std::string(120, 'P'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    printCalls_ = 0;
    switchable_ = c.switchable;
    current_ = c.userDefault;
    EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDCANCEL);
    EXPECT_EQ(printCalls_, 0) << "printed to whatever the default was";
    EXPECT_TRUE(Shown(32921));
    EXPECT_EQ(current_, c.userDefault);
    EXPECT_EQ(Marker(), "");
  }
}

TEST_F(GenerateDialog, MissingAndLockedSourcesAreReported) {
  EXPECT_EQ(Run(AttachDoc((source_ + ".gone").c_str(), kDocUserFile)), IDCANCEL);
  EXPECT_TRUE(Shown(32961));
  EXPECT_EQ(results_.begin()->second, kGenerateSourceMissing);

  shown_.clear();
  // Share mode 0 denies every other open while the handle is held, which makes the existing file
  // unreadable for the conversion.
  HANDLE held = CreateFileA(source_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDCANCEL);
  CloseHandle(held);
  EXPECT_TRUE(Shown(307));
  // Run resets the count, so this speaks for the locked source alone.
  EXPECT_EQ(printCalls_, 0);
}

// A dialog whose results are set as two documents' would leave them.
class GenerateWithResults : public GenerateFaxFiles {
 public:
  // Puts a failure straight into the base class's results, so no document has to be converted to
  // get one.
  void Add(const char* path, LONG code) { results[path] = code; }
};

// Runs the dialog, ended at once as its worker ends it, and keeps the message it then shows.
INT_PTR EndWithResults(GenerateWithResults& dialog, std::vector<ShownMessage>& shown) {
  // Replaces the hook from SetUp. The generation dialog is sent its OK command at once; the
  // message box that follows is recorded. With failures in the results, DoModal gives IDCANCEL
  // despite that OK.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    HWND dlg = vx::user::CurrentModalDialog();
    if (GetDlgItem(dlg, kGenerateStatusText)) {
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    shown.push_back({"", Text(dlg, kMessageBoxText)});
    return IDOK;
  });
  return dialog.DoModal();
}

TEST_F(GenerateDialog, OnlyTheLastKindOfFailureIsShown) {
  struct Case {
    std::vector<std::pair<const char*, LONG>> results;
    UINT shown, hidden;
  };
  // In both cases the second entry's message wins. The first has a failed print for /a.doc and a
  // failed image for /b.png: 32957 appears and 32955 does not.
  const Case cases[] = {
      {{{"/a.doc", kGeneratePrintFailed}, {"/b.png", kGenerateImageFailed}}, 32957, 32955},
      {{{"/a.png", kGenerateImageFailed}, {"/b.doc", kGenerateSourceMissing}}, 32961, 32957},
  };
  for (const Case& c : cases) {
    shown_.clear();
    GenerateWithResults dialog;
    dialog.SetTestMode(true);
    for (auto [path, code] : c.results) dialog.Add(path, code);
    EXPECT_EQ(EndWithResults(dialog, shown_), IDCANCEL);
    EXPECT_TRUE(Shown(c.shown));
    EXPECT_FALSE(Shown(c.hidden));
  }
}

class RecordingMainWindow : public GeneratingFaxFilesIF {
 public:
  void SetGeneratingFaxFiles(bool generating) override { calls.push_back(generating); }
  std::vector<bool> calls;
};

TEST_F(GenerateDialog, ConvertingStopsAtTheFirstFailedDocument) {
  AttachDocList list;
  list.AddDocument(source_.c_str(), kDocUserFile);
  list.AddDocument((source_ + ".gone").c_str(), kDocUserFile);
  list.AddDocument(source_.c_str(), kDocUserFile);
  RecordingMainWindow main;
  EXPECT_FALSE(list.ConvertDocuments(&main, 7));
  // The window is told that generating has ended even though the conversion failed; without the
  // second call it would stay in the generating state.
  EXPECT_EQ(main.calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.GetAt(0).needsConversion, 0);
  EXPECT_FALSE(list.GetAt(0).workPath.IsEmpty()) << "the first was not converted";
  // The failed document and the one never reached both keep their mark, so they still count as
  // unconverted.
  EXPECT_EQ(list.GetAt(1).needsConversion, 1);
  EXPECT_EQ(list.GetAt(2).needsConversion, 1);
  EXPECT_TRUE(list.GetAt(2).workPath.IsEmpty()) << "the third was converted";
  EXPECT_TRUE(Shown(32961));
}

TEST_F(GenerateDialog, ALeftSwitchedDefaultIsPutBackBeforeTheNextConversion) {
  // Recreates what an interrupted run leaves: the marker names the user's printer while the fax
  // printer is still the default.
  app_.WriteProfileString("Printing", "SwitchedFromPrinter", "Office");
  current_ = "VendrixFax";
  EXPECT_EQ(Run(AttachDoc(source_.c_str(), kDocUserFile)), IDOK);
  // Three changes are needed: Office put back from the marker, the switch to the fax printer for
  // this job, and Office again at the end.
  ASSERT_GE(defaultsSet_.size(), 3u);
  EXPECT_EQ(defaultsSet_.front(), "Office");
  EXPECT_EQ(current_, "Office");
  EXPECT_EQ(Marker(), "");
}

// The client dies (SIGKILL) while "VendrixFax" is the default: the next conversion puts the
// user's printer back before it does anything else. The default lives in a file here, as it lives
// in the user's lpoptions outside the client.
TEST_F(GenerateDialog, AClientKilledDuringTheWaitLeavesItsDefaultToBePutBack) {
  const std::string store = vx::test::Root() + "/tmp/default-printer";
  std::ofstream(store) << "Office";
  FaxPrinterAccess stored;
  stored.getDefault = [store](LPSTR buffer, DWORD* size) {
    const std::string name = Slurp(store);
    if (name.empty() || *size <= name.size()) return FALSE;
    std::strcpy(buffer, name.c_str());
    return TRUE;
  };
  stored.setDefault = [store](LPCSTR name) {
    std::ofstream(store) << name;
    return TRUE;
  };
  // Takes the place of the fixture's access_. The store is a file because fork gives the child its
  // own copy of memory, and a change to current_ there would never reach the parent.
  SetFaxPrinterAccessForTesting(&stored);
  const pid_t child = fork();
  if (child == 0) {
    FaxPrinterDefault held;
    held.Switch();
    // Keeps held alive, so its destructor cannot restore the printer; SIGKILL then ends the
    // process without running any destructor.
    for (;;) pause();
  }
  ASSERT_GT(child, 0);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Slurp(store) != kFaxPrinterName && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The kill may follow as soon as the store shows the fax printer, so the marker must already be
  // recorded when the default changes. Writing it afterwards would leave a gap in which the user's
  // printer is forgotten.
  ASSERT_EQ(Slurp(store), kFaxPrinterName);
  kill(child, SIGKILL);
  // Reaps the child, so it is surely gone before the parent repairs the default.
  waitpid(child, nullptr, 0);

  AttachDocList nothingToConvert;
  // Even an empty list with no main window puts the printer back, so the repair does not depend on
  // there being a document to convert.
  EXPECT_TRUE(nothingToConvert.ConvertDocuments(nullptr, 0));
  EXPECT_EQ(Slurp(store), "Office");
  EXPECT_EQ(Marker(), "");
}

TEST_F(GenerateDialog, TestCasesShowThePathAndTheCancellingState) {
  for (int testCase : {int(kGenerateFaxFilesTemplate), kGenerateCancellingCase}) {
    GenerateFaxFiles dialog;
    dialog.SetTestMode(true);
    dialog.SetTestCase(testCase);
    dialog.SetDocument(AttachDoc("/home/user/Documents/quarterly report.pdf", kDocUserFile));
    std::string status;
    // Starts as true, so the check below fails if the hook never ran.
    bool okShown = true;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      HWND dlg = vx::user::CurrentModalDialog();
      PumpMessages();
      status = Text(dlg, kGenerateStatusText);
      okShown = IsWindowVisible(GetDlgItem(dlg, IDOK));
      SaveArtefact(dlg, "generate_fax_files_" + std::to_string(testCase) + ".png");
      return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(okShown);
    if (testCase == kGenerateCancellingCase)
      EXPECT_EQ(status, std::string(LoadResourceString(32956)));
    else
      EXPECT_NE(status.find("/home/user/Documents/quarterly report.pdf"), std::string::npos) << status;
  }
}

// The data folders' names hold the system's backslashes (a document printed to the fax printer
// lies in "...Application Data\\Halvyn\\printer\\"). The box and the failure message show such a
// path as the host writes it: pixel for pixel what the same path written with slashes shows.
TEST_F(GenerateDialog, AStoredPathIsShownAsTheHostWritesIt) {
  const std::string host = "/home/ada/.config/vendrix/Application Data/Halvyn/printer/41_7f3a.tif";
  const std::string stored = "/home/ada/.config/vendrix/Application Data\\Halvyn\\printer\\41_7f3a.tif";
  std::string status[2];
  std::vector<uint32_t> pixels[2];
  for (int i = 0; i < 2; ++i) {
    GenerateFaxFiles dialog;
    dialog.SetTestMode(true);
    // Round 0 shows the path with backslashes and round 1 the same path with slashes; all else is
    // equal, so any difference in the pictures comes from the path.
    dialog.SetDocument(AttachDoc((i == 0 ? stored : host).c_str(), kDocPrinted));
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      HWND dlg = vx::user::CurrentModalDialog();
      PumpMessages();
      status[i] = Text(dlg, kGenerateStatusText);
      RECT all{0, 0, 4000, 4000};
      EXPECT_TRUE(vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(dlg), &all, &pixels[i]));
      if (i == 0) SaveArtefact(dlg, "generate_fax_files_stored_path.png");
      return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_NE(status[0].find(host), std::string::npos) << status[0];
  EXPECT_EQ(status[0], status[1]);
  // Two empty pictures would compare equal, so the comparison below means something only once this
  // holds.
  EXPECT_FALSE(pixels[0].empty());
  EXPECT_TRUE(pixels[0] == pixels[1]) << "the box draws the stored path otherwise than the host's";

  GenerateWithResults failed;
  failed.SetTestMode(true);
  failed.Add(stored.c_str(), kGenerateSourceMissing);
  EXPECT_EQ(EndWithResults(failed, shown_), IDCANCEL);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].text.find(host), std::string::npos) << shown_[0].text;
  EXPECT_EQ(shown_[0].text.find('\\'), std::string::npos) << shown_[0].text;
}

}  // namespace
}  // namespace vx::client::testing
