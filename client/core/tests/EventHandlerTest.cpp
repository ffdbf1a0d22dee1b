/*
 * Drives the client's event window with the notification messages the fax server would send and
 * checks what comes of each one. A test subscribes one or more recording listeners, sends a code
 * with a record or buffer, and compares the shared call log with the expected operations; the
 * window's own busy flags, current job id and kept receive record are read straight from the
 * handler. Listeners find that window through a global pointer, so it must be published before
 * they subscribe. SendMessage returns only after the event is handled, so results can be read at
 * once, except for print jobs that waited for a listener, which need the message queue pumped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/EventHandler.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/LinkMessages.h"
#include "client/core/UserDefinedData.h"
#include "client/core/tests/RecordFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using Calls = std::vector<std::string>;

// Implements every interface and writes each call as "<tag>.<operation>".
class Recorder : public PrintingEventsIF, public LoggingEventsIF, public SendReceiveEventsIF,
                 public ConfigurationEventsIF {
 public:
  // Keeps a reference to the log, not a copy, so several recorders can write to one log and their
  // entries show the order among them. The log has to outlive the recorder.
  Recorder(Calls& calls, std::string tag) : calls_(calls), tag_(std::move(tag)) {}
  // The object has four listener bases, and the cast names one of them to subscribe by. That
  // single registration also brings the events of the other three, which
  // OneSubscriptionCoversEveryInterfaceOfTheObject relies on.
  void Subscribe() override { SubscribeToEvents(static_cast<LoggingEventsIF*>(this)); }
  void Unsubscribe() override { UnsubscribeFromEvents(static_cast<LoggingEventsIF*>(this)); }
  std::function<void()> during;  // runs inside every call, before it is recorded
  CString lastName;
  std::string lastUserData;

// The operation's name is turned into the logged text, so the tables below can name the expected
// method as a string. Operations that look at their argument, or take none, are written out by
// hand further down.
#define VX_REC(op) \
  void op(LPVOID) override { Note(#op); }
  VX_REC(OnPendingAdded) VX_REC(OnSendingAdded) VX_REC(OnCompletedAdded) VX_REC(OnFailedAdded)
  VX_REC(OnCompletedRemoved) VX_REC(OnFailedRemoved) VX_REC(OnPendingRemoved)
  VX_REC(OnReceivedRemoved) VX_REC(OnSendingRemoved)
  VX_REC(OnSendStatus2) VX_REC(OnSendStatus4) VX_REC(OnSendStatus5) VX_REC(OnSendStatus6)
  VX_REC(OnSendStatus9) VX_REC(OnSendStatus13) VX_REC(OnSendStatus14) VX_REC(OnSendStatus15)
  VX_REC(OnSendStatus7) VX_REC(OnReceiveStatus19) VX_REC(OnReceiveStatus20) VX_REC(OnReceiveStatus21)
  VX_REC(OnReceiveStatus22) VX_REC(OnReceiveStatus23) VX_REC(OnReceiveStatus24)
  VX_REC(OnReceiveStatus25) VX_REC(OnSessionStatus18) VX_REC(OnSessionStatus16)
  VX_REC(OnSettingChanged) VX_REC(OnDeviceChanged)
#undef VX_REC
  void OnReceivedAdded(LPVOID record) override {
    // The text is copied out during the call, because the tests read it after the dispatch, when
    // the record handed to the listener may be gone.
    lastUserData = RecordText(record, FaxText::kOptionText).GetString();
    Note("OnReceivedAdded");
  }
  void OnPrintJobDone(LPVOID job) override {
    // A job event can arrive without a block, as when a test sends code 1 with a null pointer; it
    // is still logged, but adds no file.
    if (job) jobFiles.push_back(static_cast<const PrintJobBlock*>(job)->fileName);
    Note("OnPrintJobDone");
  }
  std::vector<std::string> jobFiles;  // the file of every job done heard
  void OnPrintFileName(const CString* name) override {
    lastName = *name;
    Note("OnPrintFileName");
  }
  void OnDeviceListEmpty() override { Note("OnDeviceListEmpty"); }

 private:
  void Note(const char* op) {
    // The hook runs before the entry is written. A listener that unsubscribes itself in its hook
    // therefore still logs the current call, and entries made by events sent from inside the hook
    // would come before this one.
    if (during) during();
    calls_.push_back(tag_ + "." + op);
  }
  Calls& calls_;
  std::string tag_;
};

// Gives each test a live event window on top of the record services of the base fixture, and an
// empty call log.
class Events : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    ASSERT_TRUE(handler_.Create());
    // Published only once its window exists, since subscribing goes through this pointer.
    SetEventHandler(&handler_);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp. The handler is a member and is destroyed after
    // TearDown, so the global pointer must be cleared here or it would outlive its object.
    SetEventHandler(nullptr);
    RecordFixture::TearDown();
  }
  // Runs the window procedure to its end before returning, so the data needs to live only as long
  // as the call.
  void Send(WPARAM code, LPVOID data) {
    ::SendMessageA(handler_.GetSafeHwnd(), WM_FAXSERVER_NOTIFY, code, reinterpret_cast<LPARAM>(data));
  }
  void Send(WPARAM code, const JobSpec& spec) {
    // The record is held just for this one message. Anything the handler still shows afterwards,
    // such as the last receive record, must be its own copy.
    HeldRecord r(MakeJob(spec));
    Send(code, r.get());
  }

  EventHandler handler_;
  // Recorders are locals of the test bodies, so they are gone before this log and before TearDown
  // withdraws the handler.
  Calls calls_;
};

TEST_F(Events, WindowIsHiddenOneByOneWithItsTitle) {
  HWND hwnd = handler_.GetSafeHwnd();
  char title[64] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  EXPECT_STREQ(title, "QVEVENTHANDLER03");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 1);
  EXPECT_EQ(rc.bottom - rc.top, 1);
  // With a null class the search goes by title alone, so the title is what other code can find
  // this window by.
  EXPECT_EQ(FindWindowA(nullptr, "QVEVENTHANDLER03"), hwnd);
}

// --- job progress ---------------------------------------------------------------------------------

struct ProgressCase {
  // The record's log and status fields. The number at the end of an operation's name is the status
  // that calls it.
  int log, fs;
  const char* op;  // "" = none
  bool sendBusy, receiveBusy;
};

class JobProgress : public Events, public ::testing::WithParamInterface<ProgressCase> {};

// Sends one progress event to an idle handler and checks the whole outcome: the exact calls, both
// flags, the job id and the kept copy.
TEST_P(JobProgress, OneOperationAndTheBusyFlags) {
  const ProgressCase& c = GetParam();
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(0, JobSpec{.id = 7, .log = c.log, .fs = c.fs});
  // Compares the whole log, so a second operation called for the same event fails the test as
  // well. An empty name expects no call at all.
  EXPECT_EQ(calls_, c.op[0] ? Calls{std::string("r.") + c.op} : Calls{});
  EXPECT_EQ(bool(handler_.IsSendBusy()), c.sendBusy);
  EXPECT_EQ(bool(handler_.IsReceiveBusy()), c.receiveBusy);
  // The id 7 differs from the 0 that stands for no job, so a missing id and an idle line can't be
  // confused.
  EXPECT_EQ(handler_.GetCurrentJobId(), c.sendBusy || c.receiveBusy ? 7 : 0);
  // A receive in progress keeps a copy of the record of its own.
  EXPECT_EQ(handler_.GetLastReceiveRecord() != nullptr, c.receiveBusy);
  if (c.receiveBusy) EXPECT_EQ(RecordGet(handler_.GetLastReceiveRecord(), fsr::kID), 7);
}

// The log picks the side: 16 is a receive, while 1, 2 and 8 count as a send. Status 16 ends either
// side, but 19 and 20 end only a receive: log 16 with 19 leaves the line idle, whereas log 2 with
// 19 stays busy and calls nobody. Busy and called are separate matters, as log 16 with 0 shows:
// busy, yet no operation.
INSTANTIATE_TEST_SUITE_P(
    Table, JobProgress,
    ::testing::Values(
        ProgressCase{16, 0, "", false, true}, ProgressCase{16, 1, "", false, true},
        ProgressCase{16, 16, "OnSessionStatus16", false, false},
        ProgressCase{16, 18, "OnSessionStatus18", false, true},
        ProgressCase{16, 19, "OnReceiveStatus19", false, false},
        ProgressCase{16, 20, "OnReceiveStatus20", false, false},
        ProgressCase{16, 21, "OnReceiveStatus21", false, true}, ProgressCase{16, 22, "OnReceiveStatus22", false, true},
        ProgressCase{16, 23, "OnReceiveStatus23", false, true}, ProgressCase{16, 24, "OnReceiveStatus24", false, true},
        ProgressCase{16, 25, "OnReceiveStatus25", false, true},
        ProgressCase{16, 5, "", false, false},  // a send-side status on a received record
        ProgressCase{2, 2, "OnSendStatus2", true, false}, ProgressCase{2, 4, "OnSendStatus4", true, false},
        ProgressCase{2, 5, "OnSendStatus5", true, false}, ProgressCase{2, 6, "OnSendStatus6", true, false},
        ProgressCase{2, 7, "OnSendStatus7", true, false}, ProgressCase{2, 9, "OnSendStatus9", true, false},
        ProgressCase{1, 13, "OnSendStatus13", true, false}, ProgressCase{2, 14, "OnSendStatus14", true, false},
        ProgressCase{2, 15, "OnSendStatus15", true, false},
        ProgressCase{2, 16, "OnSessionStatus16", false, false},
        ProgressCase{2, 18, "OnSessionStatus18", true, false}, ProgressCase{2, 19, "", true, false},
        ProgressCase{8, 3, "", true, false}));

// The state of the line is known with no one listening: a window that subscribes later (or
// asks, as the cancel button does) finds the calls that run.
TEST_F(Events, TheLineIsFollowedWithoutAnyListener) {
  Send(0, JobSpec{.id = 3, .log = 2, .fs = 2});
  Send(0, JobSpec{.id = 4, .log = 16, .fs = 21});
  EXPECT_TRUE(handler_.IsSendBusy());
  EXPECT_TRUE(handler_.IsReceiveBusy());
  // With both directions running, the id is that of the call that came last.
  EXPECT_EQ(handler_.GetCurrentJobId(), 4);
  ASSERT_NE(handler_.GetLastReceiveRecord(), nullptr);
  Send(0, JobSpec{.id = 4, .log = 16, .fs = 16});
  // Ending the receive falls back to the id of the call still running, not to 0.
  EXPECT_EQ(handler_.GetCurrentJobId(), 3) << "the send still runs";
  Send(0, JobSpec{.id = 3, .log = 2, .fs = 16});
  EXPECT_FALSE(handler_.IsBusy());
  EXPECT_EQ(handler_.GetCurrentJobId(), 0);
  EXPECT_EQ(handler_.GetLastReceiveRecord(), nullptr);
}

TEST_F(Events, ReceiveEndingWithoutASendFreesTheKeptRecord) {
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(0, JobSpec{.id = 5, .log = 16, .fs = 21});
  ASSERT_NE(handler_.GetLastReceiveRecord(), nullptr);
  // One progress event makes exactly one copy of the record.
  ASSERT_EQ(fake_.Count("_FaxCopy@4"), 1);
  Send(0, JobSpec{.id = 5, .log = 16, .fs = 16});
  EXPECT_FALSE(handler_.IsBusy());
  EXPECT_EQ(handler_.GetLastReceiveRecord(), nullptr);
  EXPECT_EQ(handler_.GetCurrentJobId(), 0);
  // Reaches zero only if the handler has freed its copy, as the record held by Send is already
  // released.
  EXPECT_EQ(fake_.OutstandingRecords(), 0);
}

// A waiting receive session on another line reports itself idle while a send runs: the fax to
// cancel is still the send.
TEST_F(Events, ASendInProgressKeepsItsJobIdWhenAReceiveEnds) {
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(0, JobSpec{.id = 1, .log = 2, .fs = 4});
  // Status 19 clears the receive side only. Job 2 must not take over the current id, nor reset it
  // to 0.
  Send(0, JobSpec{.id = 2, .log = 16, .fs = 19});
  EXPECT_TRUE(handler_.IsSendBusy());
  EXPECT_EQ(handler_.GetCurrentJobId(), 1);
}

// A call that comes in while a send runs on another line: the kept record is the fax being
// received throughout, and it goes when that fax is in, though the send goes on.
TEST_F(Events, TheKeptRecordIsTheReceivedFaxWhileASendRuns) {
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(0, JobSpec{.id = 1, .log = 2, .fs = 4});
  EXPECT_EQ(handler_.GetLastReceiveRecord(), nullptr) << "a send keeps no record";
  Send(0, JobSpec{.id = 2, .log = 16, .fs = 21});
  // A send status arriving in the middle of the receive must leave the kept record alone; the
  // checks below still find job 2 with log 16.
  Send(0, JobSpec{.id = 1, .log = 2, .fs = 5});
  ASSERT_NE(handler_.GetLastReceiveRecord(), nullptr);
  EXPECT_EQ(RecordGet(handler_.GetLastReceiveRecord(), fsr::kID), 2);
  EXPECT_EQ(RecordGet(handler_.GetLastReceiveRecord(), fsr::kLog), 16);
  // A further status of the same receive renews the copy, so its status moves from 21 to 22.
  Send(0, JobSpec{.id = 2, .log = 16, .fs = 22});
  EXPECT_EQ(RecordGet(handler_.GetLastReceiveRecord(), fsr::kFs), 22);

  // Both ways a receive can end here. Each pass starts with status 21 to make the line busy again,
  // so the second pass does not merely find the first one's cleared state.
  for (int end : {16, 19}) {
    SCOPED_TRACE(end);
    Send(0, JobSpec{.id = 2, .log = 16, .fs = 21});
    Send(0, JobSpec{.id = 2, .log = 16, .fs = end});
    EXPECT_TRUE(handler_.IsSendBusy());
    EXPECT_FALSE(handler_.IsReceiveBusy());
    EXPECT_EQ(handler_.GetLastReceiveRecord(), nullptr) << "the finished fax is no longer shown as arriving";
    // The send's next status must not bring a record back.
    Send(0, JobSpec{.id = 1, .log = 2, .fs = 6});
    EXPECT_EQ(handler_.GetLastReceiveRecord(), nullptr);
  }
  Send(0, JobSpec{.id = 1, .log = 2, .fs = 16});
  EXPECT_FALSE(handler_.IsBusy());
  EXPECT_EQ(fake_.OutstandingRecords(), 0);
}

// --- log, print and configuration events ----------------------------------------------------------

struct CodeCase {
  // The message code, and the log of the record sent with it. For codes 3 and 4 the log selects
  // the operation.
  WPARAM code;
  int log;
  const char* op;
};

class OtherCodes : public Events, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OtherCodes, ReachTheOneOperation) {
  const CodeCase& c = GetParam();
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(c.code, JobSpec{.id = 9, .log = c.log});
  EXPECT_EQ(calls_, c.op[0] ? Calls{std::string("r.") + c.op} : Calls{});
  // The codes in this table announce changes, not progress, so the line must stay idle after each
  // of them.
  EXPECT_FALSE(handler_.IsBusy());
}

// The log is matched as a whole value, not bit by bit: code 3 with log 3, which is 1 and 2
// together, calls nothing. Codes 5 and 9 have no operation. Code 2 is absent because its data is a
// buffer to fill, not a record; the file name tests cover it.
INSTANTIATE_TEST_SUITE_P(
    Table, OtherCodes,
    ::testing::Values(CodeCase{1, 1, "OnPrintJobDone"}, CodeCase{3, 1, "OnPendingAdded"},
                      CodeCase{3, 2, "OnSendingAdded"}, CodeCase{3, 4, "OnCompletedAdded"},
                      CodeCase{3, 8, "OnFailedAdded"}, CodeCase{3, 16, "OnReceivedAdded"}, CodeCase{3, 3, ""},
                      CodeCase{4, 4, "OnCompletedRemoved"}, CodeCase{4, 8, "OnFailedRemoved"},
                      CodeCase{4, 1, "OnPendingRemoved"}, CodeCase{4, 16, "OnReceivedRemoved"},
                      CodeCase{4, 2, "OnSendingRemoved"}, CodeCase{4, 32, ""}, CodeCase{5, 2, ""},
                      CodeCase{6, 1, "OnDeviceChanged"}, CodeCase{7, 1, "OnSettingChanged"},
                      CodeCase{8, 1, "OnDeviceListEmpty"}, CodeCase{9, 2, ""}));

TEST_F(Events, ReceivedRecordIsWrittenBackWithItsSizeAndTheSendersRecordStays) {
  // The file's length, 1234 bytes, is the size expected in the record later on.
  const std::string fax = Touch(std::string(GetReceivedFolder().GetString()) + "in.tif", std::string(1234, 'x'));
  JobSpec spec{.id = 11, .log = 16, .fileList = fax};
  // The same record is put in the store, so that the handler's update has job 11 to write to.
  fake_.Store(MakeJob(spec));
  HeldRecord sent(MakeJob(spec));
  // A byte copy taken before sending, to prove that the handler works on a record of its own and
  // leaves the sender's as it was.
  const std::vector<uint8_t> before(static_cast<uint8_t*>(sent.get()),
                                    static_cast<uint8_t*>(sent.get()) + MakeJob(spec).Size());
  Recorder r(calls_, "r");
  r.Subscribe();
  Send(3, sent.get());
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(sent.get()), static_cast<uint8_t*>(sent.get()) + before.size()),
            before);
  ASSERT_EQ(fake_.Count("_FaxUpdate@8"), 1);
  UserDefinedData stored;
  stored.Parse(std::string(fake_.Find(11)->Text(FaxText::kOptionText)).c_str(), kLastUserDataField);
  EXPECT_EQ(stored.GetFaxSize(), 1234);
  // The listener saw the rewritten record, not the sender's.
  UserDefinedData seen;
  // Parsed from what the listener read during the event, so the size must have been filled in
  // before the listener was called.
  seen.Parse(r.lastUserData.c_str(), kLastUserDataField);
  EXPECT_EQ(seen.GetFaxSize(), 1234);
  EXPECT_EQ(fake_.OutstandingRecords(), 0);
}

// --- print-to-fax file names ----------------------------------------------------------------------

TEST_F(Events, FileNameFillsTheBufferBeforeAnyListener) {
  char buffer[MAX_PATH + 1];
  // Leaves no terminating null in the buffer, so the string reads below depend on the handler
  // writing both the name and its end.
  std::memset(buffer, '#', sizeof buffer);
  Recorder r(calls_, "r");
  r.Subscribe();
  std::string seenInBuffer;
  // Copies the buffer while the listener is being called. It equals the final name only if the
  // handler filled it beforehand.
  r.during = [&] { seenInBuffer = buffer; };
  Send(2, buffer);
  const std::string name = buffer;
  EXPECT_EQ(seenInBuffer, name);
  EXPECT_EQ(calls_, Calls{"r.OnPrintFileName"});
  EXPECT_EQ(std::string(r.lastName.GetString()), name);
  // Searching backwards from position 0 can match only at the start, so this checks that the name
  // begins with the printer folder.
  EXPECT_EQ(name.rfind(GetPrinterFolder().GetString(), 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".tif");
  EXPECT_LT(name.size(), 128u);
  // A second request gets another name.
  char second[MAX_PATH + 1] = {};
  Send(2, second);
  EXPECT_NE(std::string(second), name);
  // The name comes with a file on disk, which is still there after a second name was given out.
  EXPECT_TRUE(Exists(name));
}

// The sender needs its answer in any case, so filling the buffer must not hang on somebody being
// subscribed.
TEST_F(Events, FileNameFillsTheBufferWithoutListeners) {
  char buffer[MAX_PATH + 1] = {};
  Send(2, buffer);
  EXPECT_GT(std::strlen(buffer), 0u);
}

// Documents printed before anyone listens (the client's first start, before its main window) wait
// for the first printing listener, each as an event of its own, oldest first and once only.
TEST_F(Events, PrintedBeforeAnyListenerReachTheFirstOne) {
  auto job = [](const char* file) {
    PrintJobBlock b;
    b.pageCount = 1;
    b.kind = 2;
    std::strncpy(b.fileName, file, sizeof b.fileName - 1);
    return b;
  };
  for (const char* file : {"one.tif", "two.tif"}) {
    // The block goes out of scope with each pass, well before anyone hears of the job. The names
    // found later prove that the handler kept its own copies.
    PrintJobBlock b = job(file);
    Send(1, &b);
  }
  PumpMessages();
  EXPECT_TRUE(calls_.empty());
  Recorder first(calls_, "first");
  // What the listener posts for the first job (the main window: the wizard's hand-over) comes
  // before the second job.
  bool posted = false;
  // Posts code 8 once, during the first job, as a marker. The flag keeps later jobs from posting
  // it again.
  first.during = [&] {
    if (!posted) posted = ::PostMessageA(handler_.GetSafeHwnd(), WM_FAXSERVER_NOTIFY, 8, 0);
  };
  first.Subscribe();
  EXPECT_TRUE(calls_.empty()) << "handed over only once the listener is set up";
  PumpMessages();
  EXPECT_EQ(first.jobFiles, (std::vector<std::string>{"one.tif", "two.tif"}));
  // The marker lands between the two jobs, which is possible only if the handler lets the message
  // queue run after each waiting job instead of delivering them all in one go.
  EXPECT_EQ(calls_, (Calls{"first.OnPrintJobDone", "first.OnDeviceListEmpty", "first.OnPrintJobDone"}));
  calls_.clear();
  Recorder later(calls_, "later");
  later.Subscribe();
  PumpMessages();
  // The waiting jobs were used up by the first listener, so a later one gets none of them.
  EXPECT_TRUE(calls_.empty());
  // With a listener, a job goes straight to it.
  PrintJobBlock b = job("three.tif");
  // No pumping this time: with a listener present, the job is delivered inside the send.
  Send(1, &b);
  EXPECT_EQ(later.jobFiles, std::vector<std::string>{"three.tif"});
}

// The printer folder of a user whose profile path is long: the monitor's record could not carry
// the name, so the answer is empty and no listener is told of a file that will never come.
class LongProfile : public DataFolderSystem {
 public:
  explicit LongProfile(CString folder) : folder_(std::move(folder)) {}
  bool LoadShellFolders() override { return true; }
  // Answers every folder id with the same long path, whichever one is asked for.
  bool GetFolderPath(int, CString& path) override {
    path = folder_;
    return true;
  }
  void FreeShellFolders() override {}
  CString GetLoggedOnUserName() override { return "user"; }
  // The Windows and program folders stay the real ones; only the user's own folders are replaced.
  CString GetWindowsFolder() override { return SystemDataFolders().GetWindowsFolder(); }
  CString GetProgramFolder() override { return SystemDataFolders().GetProgramFolder(); }
  DWORD GetAttributes(const CString& path) override { return GetFileAttributesA(path); }
  CString GetShellAppDataFolder() override { return folder_; }

 private:
  CString folder_;
};

TEST_F(Events, NameTooLongForTheMonitorIsRefused) {
  // The separator and the 110 letters take 111 characters even before the root is counted. The
  // earlier test allows names of at most 127, so no more than 16 are left for the data folders and
  // the file name.
  const std::string folder = vx::test::Root() + "/" + std::string(110, 'p');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  LongProfile system(folder.c_str());
  ASSERT_TRUE(InitDataFolders(system));
  CreateDirectoryA(GetDataRootFolder(), nullptr);
  CreateDataFolders();
  // Makes sure the folder really exists, so that an empty answer below comes from the length of
  // the name and not from a missing folder.
  ASSERT_NE(GetFileAttributesA(GetPrinterFolder()), INVALID_FILE_ATTRIBUTES);
  Recorder r(calls_, "r");
  r.Subscribe();
  char buffer[MAX_PATH + 1];
  // The buffer starts out non-empty, so the null found at its start must have been written by the
  // handler.
  std::memset(buffer, '#', sizeof buffer);
  Send(2, buffer);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_TRUE(calls_.empty());
}

// --- subscriptions --------------------------------------------------------------------------------

class Listeners : public Events {
 protected:
  // The smallest progress event of a send; by the table above it calls OnSendStatus2 and nothing
  // else.
  void Progress() { Send(0, JobSpec{.id = 1, .log = 2, .fs = 2}); }
};

// Registrations are not merged: two of them give two calls for one event. A single removal takes
// both away, and a null listener is ignored.
TEST_F(Listeners, AddedTwiceIsCalledTwiceAndRemovedTwice) {
  Recorder a(calls_, "a");
  handler_.AddSendReceiveListener(&a);
  handler_.AddSendReceiveListener(&a);
  handler_.AddSendReceiveListener(nullptr);
  Progress();
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "a.OnSendStatus2"}));
  handler_.RemoveSendReceiveListener(&a);
  calls_.clear();
  Progress();
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Listeners, OneSubscriptionCoversEveryInterfaceOfTheObject) {
  Recorder a(calls_, "a");
  a.Subscribe();
  Progress();
  Send(3, JobSpec{.log = 4});
  Send(8, nullptr);
  // A null block is still delivered as a finished job.
  Send(1, nullptr);
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "a.OnCompletedAdded", "a.OnDeviceListEmpty", "a.OnPrintJobDone"}));
  a.Unsubscribe();
  calls_.clear();
  Progress();
  Send(3, JobSpec{.log = 4});
  Send(8, nullptr);
  Send(1, nullptr);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Listeners, ADestroyedListenerIsNoLongerCalled) {
  {
    // Leaves its scope without unsubscribing, so destruction alone has to take it off the lists.
    // Otherwise the next event would call through a dangling pointer.
    Recorder gone(calls_, "gone");
    gone.Subscribe();
  }
  Recorder stays(calls_, "stays");
  stays.Subscribe();
  Progress();
  Send(7, nullptr);
  EXPECT_EQ(calls_, (Calls{"stays.OnSendStatus2", "stays.OnSettingChanged"}));
}

TEST_F(Listeners, UnsubscribingItselfAndItsNeighbourDuringDispatch) {
  Recorder a(calls_, "a"), b(calls_, "b"), c(calls_, "c");
  a.Subscribe();
  b.Subscribe();
  c.Subscribe();
  // Listeners are called in the order they subscribed, so b's turn is still ahead when it is
  // removed. It must be skipped, and c must not be lost although two entries before it went away.
  a.during = [&] {
    a.Unsubscribe();
    b.Unsubscribe();
  };
  Progress();
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "c.OnSendStatus2"}));
  calls_.clear();
  Progress();
  EXPECT_EQ(calls_, Calls{"c.OnSendStatus2"});
}

TEST_F(Listeners, DeletingAnotherDuringDispatch) {
  Recorder a(calls_, "a");
  // On the heap, so that it can be destroyed in the middle of a dispatch, while it is still due to
  // be called.
  auto* b = new Recorder(calls_, "b");
  Recorder c(calls_, "c");
  a.Subscribe();
  b->Subscribe();
  c.Subscribe();
  a.during = [&] {
    delete b;
    b = nullptr;
  };
  Progress();
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "c.OnSendStatus2"}));
  // The second event shows that the listener lists are still sound after the deletion, this time
  // without the hook.
  a.during = nullptr;
  calls_.clear();
  Progress();
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "c.OnSendStatus2"}));
}

TEST_F(Listeners, SubscribedDuringDispatchHearsTheNextEvent) {
  Recorder a(calls_, "a"), late(calls_, "late");
  a.Subscribe();
  a.during = [&] {
    late.Subscribe();
    // Clearing the hook keeps a from subscribing the late listener again on the second event,
    // which would make it heard twice afterwards.
    a.during = nullptr;
  };
  Progress();
  EXPECT_EQ(calls_, Calls{"a.OnSendStatus2"});
  calls_.clear();
  Progress();
  EXPECT_EQ(calls_, (Calls{"a.OnSendStatus2", "late.OnSendStatus2"}));
}

TEST_F(Listeners, WithoutTheEventWindowSubscribingDoesNothing) {
  // With no handler published, a subscription is dropped and not kept for later: publishing the
  // handler again brings no calls.
  SetEventHandler(nullptr);
  Recorder a(calls_, "a");
  a.Subscribe();
  SetEventHandler(&handler_);
  Progress();
  EXPECT_TRUE(calls_.empty());
  a.Subscribe();
  SetEventHandler(nullptr);
  // Unsubscribing without a handler has no effect either. The handler still holds the earlier
  // registration and calls it once it is published again.
  a.Unsubscribe();
  SetEventHandler(&handler_);
  Progress();
  EXPECT_EQ(calls_, Calls{"a.OnSendStatus2"});
}

// --- link messages --------------------------------------------------------------------------------

TEST(LinkMessages, OnlyCallbacksAimedAtTheWindowOrEveryWindow) {
  // No windows stand behind these handles; they only have to differ from each other.
  HWND self = reinterpret_cast<HWND>(0x1234), other = reinterpret_cast<HWND>(0x5678);
  struct Case {
    UINT action;
    HWND target;
    bool mine;
  } cases[] = {{WKLINK_CALLBACK, self, true},     {WKLINK_CALLBACK, HWND_BROADCAST, true},
               {WKLINK_CALLBACK, other, false},   {WKLINK_CALLBACK, nullptr, false},
               {WKLINK_OPEN, self, false},        {WKLINK_NOTHING, HWND_BROADCAST, false}};
  // Both conditions must hold: the callback action, and a target that is this window or the
  // broadcast handle. A callback with a null target belongs to nobody, and an open action aimed at
  // this very window is still refused.
  for (const Case& c : cases) {
    CWKHyperLinkAction link;
    link.m_nAction = c.action;
    link.m_hCallbackWindow = c.target;
    EXPECT_EQ(IsLinkMessageForWindow(self, 0, reinterpret_cast<LPARAM>(&link)), c.mine)
        << c.action << " " << c.target;
  }
  // A message without a link object is answered with false, not read through the null pointer.
  EXPECT_FALSE(IsLinkMessageForWindow(self, 0, 0));
}

}  // namespace
}  // namespace vx::client::testing
