// The scheduler on a driven clock with scripted sessions: retries, the job's events, the port
// hand-over between receives and sends, re-arming, auto-shutdown and stopping.
#include "server/JobOutcome.h"
#include "server/tests/FaxListFixture.h"

namespace vx::server::testing {
namespace {

namespace fsr = shared::fsr;
using shared::FaxTime;

constexpr int64_t kSecond = 1000;

class Scheduler : public FaxListFixture {
 protected:
  int CountFe30(int32_t id) {
    int n = 0;
    for (const PostedEvent& e : JobEvents(id)) n += e.fe == 30;
    return n;
  }
  // Waits until the job's events include `count` "added" to `list` and its worker has finished.
  bool WaitAdded(int32_t id, int16_t list, size_t count = 1) {
    return PollUntil([&] {
      if (!list_->IsIdle()) return false;
      size_t n = 0;
      for (const PostedEvent& e : JobEvents(id)) n += e.list == list && e.operation == kEventAdded;
      return n >= count;
    });
  }
};

TEST_F(Scheduler, FailingSessionsAreRetriedAfterTheWholeDelayThenFail) {
  AddPort(3);
  factory_.default_script.run_result = 5;
  Start();
  const int32_t id = QueueJob({}, /*retries=*/2, /*retry_delay=*/3700);

  ASSERT_TRUE(WaitAdded(id, shared::kLogPending));
  shared::FaxSendRecord r = Stored(id);
  EXPECT_EQ(r.Get(fsr::kLog), shared::kLogPending);
  EXPECT_EQ(r.Get(fsr::kRetryCount), 1);
  EXPECT_EQ(r.Get(fsr::kFe), 0);
  EXPECT_EQ(r.GetTime(fsr::kSendTime), (FaxTime{2026, 3, 10, 10, 1, 40}));  // 1 h 1 min 40 s later

  // Not due before its time, although the port is free again and scans go on.
  Advance(3 * kSecond);
  Advance(3600 * kSecond);
  EXPECT_EQ(factory_.Created(), 1u);
  Advance((3700 - 3600 - 3) * kSecond);
  ASSERT_TRUE(WaitAdded(id, shared::kLogPending, 4));
  EXPECT_EQ(Stored(id).Get(fsr::kRetryCount), 2);
  EXPECT_EQ(Stored(id).GetTime(fsr::kSendTime), (FaxTime{2026, 3, 10, 11, 3, 20}));

  Advance(3 * kSecond);
  Advance((3700 - 3) * kSecond);
  ASSERT_TRUE(WaitAdded(id, shared::kLogFailed));
  r = Stored(id);
  EXPECT_EQ(r.Get(fsr::kLog), shared::kLogFailed);
  EXPECT_EQ(r.Get(fsr::kFe), 5);
  EXPECT_EQ(factory_.Created(), 3u);
  // Clients saw "retry later" after each reschedule and not with the final failure.
  EXPECT_EQ(CountFe30(id), 2);
}

TEST_F(Scheduler, ResultFourteenIsNeverRetried) {
  AddPort(3);
  factory_.default_script.run_result = 14;
  Start();
  const int32_t id = QueueJob({}, 3, 60);
  ASSERT_TRUE(WaitAdded(id, shared::kLogFailed));
  EXPECT_EQ(Stored(id).Get(fsr::kRetryCount), 0);
  EXPECT_EQ(Stored(id).Get(fsr::kFe), 14);
}

TEST_F(Scheduler, FailedStartRetriesAfterMinutesAndSecondsOrFailsWithItsCause) {
  struct Case {
    int retries;
    uint16_t log;
    int16_t fe;
    int16_t retry_count;
    FaxTime send;
  };
  const Case cases[] = {
      {1, shared::kLogPending, 0, 1, {2026, 3, 10, 9, 1, 40}},   // 3700 s: only 1 min 40 s
      {0, shared::kLogFailed, 19, 0, {2026, 3, 10, 9, 0, 0}},    // the cause kept, sent "now"
  };
  AddPort(3);
  factory_.default_script.init_result = 19;
  Start();
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retries);
    const int32_t id = QueueJob({}, c.retries, 3700);
    if (first) list_->SchedulePoll();  // the first poll scans at once, at 09:00:00
    else Advance(15 * kSecond);
    first = false;
    const shared::FaxSendRecord r = Stored(id);
    EXPECT_EQ(r.Get(fsr::kLog), c.log);
    EXPECT_EQ(r.Get(fsr::kFe), c.fe);
    EXPECT_EQ(r.Get(fsr::kRetryCount), c.retry_count);
    if (c.log == shared::kLogPending) EXPECT_EQ(r.GetTime(fsr::kSendTime), c.send);
    // Each event once; the one that adds the job carries the "rescheduled" mark.
    EXPECT_EQ(JobEvents(id), (std::vector<PostedEvent>{{shared::kLogPending, kEventRemoved, id, 0, shared::kLogPending},
                                                       {int16_t(c.log), kEventAdded, id, 30, c.log}}));
    EXPECT_EQ(PortFlags(3) & shared::kDeviceBusyFlags, 0);
  }
  EXPECT_NE(log_.Text().find("Error: fax file(s) not queued!"), std::string::npos);
}

// A record that is not "TLVX" version 1 is taken and stored; its start fails with 20, never
// retried, and its client sees it Failed.
TEST_F(Scheduler, AJobWhoseRecordIsNotOursIsStoredThenFailsWithTwentyAtItsStart) {
  AddPort(3);
  Start();
  const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> spoils[] = {
      {"version 2", [](std::vector<uint8_t>& b) { b[4] = 2; }},
      {"another magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
  };
  bool first = true;
  for (const auto& [name, spoil] : spoils) {
    SCOPED_TRACE(name);
    shared::FaxSendRecord job = MakeJob({});
    job.SetText(shared::FaxText::kCoverFile, "cover.pg");
    job.Set(fsr::kRetries, 3);
    std::vector<uint8_t> bytes = job.Bytes();
    spoil(bytes);
    shared::FaxSendRecord odd;
    ASSERT_EQ(shared::FaxSendRecord::FromPacked(bytes.data(), bytes.size(), &odd), shared::RecordError::kOk);
    ASSERT_FALSE(odd.HasValidSignature());
    const int32_t id = list_->ScheduleFax(odd);
    ASSERT_NE(id, 0);
    EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogPending);
    if (first) list_->SchedulePoll();
    else Advance(15 * kSecond);
    first = false;
    const shared::FaxSendRecord r = Stored(id);
    EXPECT_EQ(r.Get(fsr::kLog), shared::kLogFailed);
    EXPECT_EQ(r.Get(fsr::kFe), 20);
    EXPECT_EQ(r.Get(fsr::kRetryCount), 0);
    const auto events = JobEvents(id);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().list, shared::kLogFailed);
    EXPECT_EQ(events.back().operation, kEventAdded);
  }
  EXPECT_EQ(factory_.Created(), 0u) << "no session for a record that is not ours";
}

TEST_F(Scheduler, FastSessionsEndCompletedBecauseSendingIsStoredFirst) {
  AddPort(3);
  Start();
  for (int i = 0; i < 5; ++i) {
    const int32_t id = QueueJob({});
    clock_.Advance(15 * kSecond);  // the next scan is due
    ASSERT_TRUE(WaitAdded(id, shared::kLogCompleted));
    EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogCompleted);
    EXPECT_EQ(JobEvents(id), (std::vector<PostedEvent>{{shared::kLogPending, kEventRemoved, id, 0, shared::kLogPending},
                                                       {shared::kLogSending, kEventAdded, id, 0, shared::kLogSending},
                                                       {shared::kLogSending, kEventRemoved, id, 0, shared::kLogSending},
                                                       {shared::kLogCompleted, kEventAdded, id, 0, shared::kLogCompleted}}));
    Advance(3 * kSecond);  // the port is free again
  }
}

TEST_F(Scheduler, CancelByIdEndsOnlyThatSession) {
  AddPort(3);
  factory_.default_script.wait = true;
  Start();
  const int32_t id = QueueJob({});
  list_->SchedulePoll();
  ASSERT_EQ(factory_.Created(), 1u);
  FakeSession* session = factory_.Session(0);
  EXPECT_FALSE(list_->CancelById(id + 100));
  EXPECT_FALSE(session->Cancelled());
  EXPECT_TRUE(list_->CancelById(id));
  ASSERT_TRUE(WaitAdded(id, shared::kLogFailed));
  EXPECT_EQ(Stored(id).Get(fsr::kFe), 5);
  EXPECT_FALSE(list_->CancelById(id));  // it has ended
}

TEST_F(Scheduler, ReceiveIsStoredWhenACallCameAndReArmedThreeSecondsAfterThePortIsFree) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  SetProfile("FaxGeneral", "ReceiveID", "+1 555 0100");
  AddPort(4, /*send=*/false, /*receive=*/true);
  factory_.default_script.wait = true;
  Start();
  ASSERT_EQ(factory_.Created(), 1u);
  FakeSession* receive = factory_.Session(0);
  ASSERT_TRUE(receive->IsReceive());
  const int32_t id = receive->Setup().record.Get(fsr::kID);
  EXPECT_NE(id, 0);
  EXPECT_EQ(receive->Setup().record.GetChars(fsr::kLocalID), "+1 555 0100");
  EXPECT_EQ(PortFlags(4) & shared::kDeviceBusyReceiving, shared::kDeviceBusyReceiving);
  ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));
  EXPECT_TRUE(list_->SessionsIdle());

  receive->Record().Set(fsr::kPagesSent, 1);
  receive->Release();  // a call came in and ended well, with a page
  ASSERT_TRUE(WaitAdded(id, shared::kLogReceived));
  EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogReceived);

  Advance(2999);
  EXPECT_NE(PortFlags(4) & shared::kDeviceBusyReceiving, 0);  // the port is held 3 s
  Advance(1);
  EXPECT_EQ(PortFlags(4) & shared::kDeviceBusyReceiving, 0);
  Advance(2999);
  EXPECT_EQ(factory_.Created(), 1u);
  Advance(1);
  ASSERT_EQ(factory_.Created(), 2u);
  EXPECT_TRUE(factory_.Session(1)->IsReceive());
}

// A call that brought no page ends as a Failed row; the clients hear at once that the receive is
// over (an end event under Received, before the row's own), not after the port's hold, and the
// session's own record stays a receive's for the event it sends when it is freed.
TEST_F(Scheduler, AReceiveThatEndsWithoutAPageTellsTheClientsAtOnceThatItIsOver) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(4, false, true);
  factory_.default_script.wait = true;
  factory_.default_script.run_result = 12;  // the call failed before any page
  Start();
  FakeSession* receive = factory_.Session(0);
  const int32_t id = receive->Setup().record.Get(fsr::kID);
  ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));
  receive->Release();
  ASSERT_TRUE(WaitAdded(id, shared::kLogFailed));
  const std::vector<PostedEvent> events = JobEvents(id);
  auto at = [&](int16_t list, int16_t operation) {
    return std::find_if(events.begin(), events.end(),
                        [&](const PostedEvent& e) { return e.list == list && e.operation == operation; });
  };
  const auto ended = at(shared::kLogReceived, kEventRecordChanged);
  ASSERT_NE(ended, events.end()) << "no end of the receive was told";
  EXPECT_EQ(ended->log, shared::kLogReceived);
  EXPECT_LT(ended - events.begin(), at(shared::kLogFailed, kEventAdded) - events.begin());
  EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogFailed);
  EXPECT_EQ(receive->Record().Get(fsr::kLog), shared::kLogReceived);
}

TEST_F(Scheduler, ReceiveWithoutACallLeavesNoRecord) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(4, false, true);
  factory_.default_script.wait = true;
  factory_.default_script.status_after = 20;  // still waiting when it ended
  Start();
  const int32_t id = factory_.Session(0)->Setup().record.Get(shared::fsr::kID);
  factory_.Session(0)->Release();
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  shared::FaxSendRecord r;
  EXPECT_EQ(database_.Find(id, &r), kDbNotFound);
  EXPECT_TRUE(JobEvents(id).empty());
}

TEST_F(Scheduler, DueSendStopsTheWaitingReceiveAndTakesThePortWhenItIsFree) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(3, true, true);
  SessionScript waiting;
  waiting.wait = true;
  factory_.default_script = waiting;  // receives wait for calls
  Start();
  ASSERT_EQ(factory_.Created(), 1u);
  FakeSession* receive = factory_.Session(0);
  factory_.Queue(SessionScript{});  // the send ends at once
  ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));

  const int32_t id = QueueJob({});
  Advance(15 * kSecond);
  EXPECT_TRUE(receive->Stopped());
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  EXPECT_EQ(factory_.Created(), 1u);  // the send waits for the port, the poll did not
  Advance(3 * kSecond);                // the receive's port hold ends
  list_->SchedulePoll();                       // the send goes at once, not at the next 15 s scan
  ASSERT_EQ(factory_.Created(), 2u);
  EXPECT_FALSE(factory_.Session(1) && factory_.Session(1)->IsReceive());
  ASSERT_TRUE(WaitAdded(id, shared::kLogCompleted));

  // The stopped receive was not re-armed; the port's receive comes back 3 s after the send.
  Advance(3 * kSecond);
  Advance(2999);
  EXPECT_EQ(factory_.Created(), 2u);
  Advance(1);
  ASSERT_EQ(factory_.Created(), 3u);
  EXPECT_TRUE(factory_.Session(2)->IsReceive());
}

TEST_F(Scheduler, AReceiveStoppedForASendThatCannotStartComesBack) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(3, true, true);
  factory_.default_script.wait = true;
  Start();
  FakeSession* receive = factory_.Session(0);
  ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));
  SessionScript refused;
  refused.init_result = 19;
  factory_.Queue(refused);

  const int32_t id = QueueJob({});
  Advance(15 * kSecond);
  ASSERT_TRUE(receive->Stopped());
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  Advance(3 * kSecond);
  list_->SchedulePoll();  // the send could not start
  EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogFailed);
  EXPECT_EQ(factory_.Created(), 2u);
  Advance(3 * kSecond);
  ASSERT_EQ(factory_.Created(), 3u);  // the port's receive is back
  EXPECT_TRUE(factory_.Session(2)->IsReceive());
  EXPECT_NE(PortFlags(3) & shared::kDeviceBusyReceiving, 0);
}

// A client that switches a port's receiving off (to open the port itself) gets the port as soon
// as the receive that waited on it has ended: no hold, no re-arm. A call under way, or a port
// that still receives, keeps its session.
TEST_F(Scheduler, SwitchingReceivingOffFreesAPortThatOnlyWaitsForCalls) {
  constexpr uint16_t kSendOnly = shared::kDeviceSendEnabled | shared::kDeviceClass1;
  constexpr uint16_t kSendAndReceive = kSendOnly | shared::kDeviceReceiveEnabled;
  const struct Case {
    const char* name;
    int status;  // the receive's `fs` when the client's change arrives
    uint16_t flags;
    bool freed;
  } cases[] = {
      {"waiting, receiving off", kStatusReceiveWaiting, kSendOnly, true},
      {"setting the modem up, receiving off", kStatusReceiveIdle, kSendOnly, true},
      {"call under way, receiving off", 22, kSendOnly, false},
      {"waiting, still receiving", kStatusReceiveWaiting, kSendAndReceive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProfile("FaxGeneral", "AutoReceive", "ON");
    AddPort(3, true, true);
    factory_.default_script.wait = true;
    factory_.default_script.status_while_running = c.status;
    const size_t made = factory_.Created();
    Start();
    ASSERT_EQ(factory_.Created(), made + 1);
    FakeSession* receive = factory_.Session(made);
    ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));

    shared::DeviceRecord change = list_->ListDevices().front();
    change.SetFlags(c.flags);
    ASSERT_TRUE(list_->ConfigureDevice(change));
    EXPECT_EQ(receive->Stopped(), c.freed);
    EXPECT_FALSE(receive->Cancelled());
    if (c.freed) {
      // Freed on a poll with the clock standing still, and the clients are told.
      ASSERT_TRUE(PollUntil([&] { return !(PortFlags(3) & shared::kDeviceBusyFlags); }));
      const PostedEvent last = Events().back();
      EXPECT_EQ(last.list, kEventListDevices);
      EXPECT_EQ(last.device_flags, kSendOnly);
      Advance(10 * kSecond);
      EXPECT_EQ(factory_.Created(), made + 1) << "a port that no longer receives is not re-armed";
    } else {
      Advance(10 * kSecond);
      EXPECT_NE(PortFlags(3) & shared::kDeviceBusyReceiving, 0);
    }
    EXPECT_EQ(PortFlags(3) & ~shared::kDeviceBusyFlags, c.flags);
    list_->StopAll();
    list_.reset();
  }
}

TEST_F(Scheduler, StopAllCancelsAndJoinsEveryWorker) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(3, true, false);
  AddPort(4, false, true);
  factory_.default_script.wait = true;
  Start();
  const int32_t id = QueueJob({});
  list_->SchedulePoll();
  ASSERT_EQ(factory_.Created(), 2u);
  EXPECT_FALSE(list_->SessionsIdle());
  EXPECT_FALSE(list_->IsIdle());

  list_->StopAll();
  // Both workers have ended: their sessions are gone and the send's outcome is stored, without a
  // further poll.
  EXPECT_EQ(factory_.Session(0), nullptr);
  EXPECT_EQ(factory_.Session(1), nullptr);
  EXPECT_TRUE(HasEvent(shared::kLogSending, kEventRemoved, id));
  EXPECT_EQ(Stored(id).Get(fsr::kLog), shared::kLogFailed);
  EXPECT_TRUE(list_->IsIdle());
  EXPECT_EQ(PortFlags(3) | PortFlags(4), shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled | shared::kDeviceClass1);
  EXPECT_EQ(list_->BeginReceive(4), kReceiveStopping);
  Advance(60 * kSecond);
  EXPECT_EQ(factory_.Created(), 2u);  // nothing re-armed, nothing sent
}

TEST_F(Scheduler, AutoShutDownAfterSixtyIdleSeconds) {
  struct Case {
    bool pending_job;
    int closes;
  };
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.pending_job);
    SetProfile("FaxGeneral", "AutoShutDown", "ON");
    if (c.pending_job) QueueJob({.send = {2027, 1, 1, 0, 0, 0}});
    close_requests_ = 0;
    Start();
    Advance(60 * kSecond);
    EXPECT_EQ(close_requests_, 0);
    Advance(1);
    Advance(10 * kSecond);
    EXPECT_EQ(close_requests_, c.closes);  // asked once
  }
}

TEST_F(Scheduler, TurningAutoReceiveOffCancelsWaitingReceivesWithoutWaitingForThem) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(4, false, true);
  factory_.default_script.wait = true;
  factory_.default_script.ignore_cancel = true;  // slow to end
  Start();
  FakeSession* receive = factory_.Session(0);
  ASSERT_TRUE(PollUntil([&] { return receive->Running(); }));

  EXPECT_TRUE(list_->SetSetting("AutoReceive", "OFF"));
  EXPECT_TRUE(receive->Cancelled());
  EXPECT_FALSE(receive->RunReturned());  // the setting did not wait for it
  EXPECT_EQ(list_->GetSetting("AutoReceive"), "OFF");

  receive->Release();
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  Advance(3 * kSecond);
  Advance(10 * kSecond);
  EXPECT_EQ(factory_.Created(), 1u);
  EXPECT_EQ(PortFlags(4) & shared::kDeviceBusyFlags, 0);

  factory_.default_script.ignore_cancel = false;
  EXPECT_TRUE(list_->SetSetting("AutoReceive", "on"));
  EXPECT_EQ(factory_.Created(), 2u);
}

// A receive still setting its modem up (no status yet, or idle) is cancelled as a waiting one is.
TEST_F(Scheduler, TurningAutoReceiveOffCancelsAReceiveStillSettingItsModemUp) {
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(4, false, true);
  AddPort(5, false, true);
  SessionScript setting_up;
  setting_up.wait = true;
  setting_up.status_while_running = kStatusReceiveIdle;
  factory_.Queue(setting_up);
  setting_up.status_while_running = 0;  // its script has set no status yet
  factory_.Queue(setting_up);
  Start();
  ASSERT_EQ(factory_.Created(), 2u);
  for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(PollUntil([&] { return factory_.Session(i)->Running(); }));

  EXPECT_TRUE(list_->SetSetting("AutoReceive", "OFF"));
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(factory_.Session(i)->Cancelled()) << i;
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  Advance(13 * kSecond);
  EXPECT_EQ(factory_.Created(), 2u) << "a receive was armed again";
  EXPECT_EQ((PortFlags(4) | PortFlags(5)) & shared::kDeviceBusyFlags, 0) << "a port stayed held";
}

TEST_F(Scheduler, AnswerSettingsReachWaitingReceivesAndLaterSessions) {
  SetProfile("FaxGeneral", "RingCount", "3");
  SetProfile("FaxGeneral", "AnswerMode", "MANUAL");
  SetProfile("FaxGeneral", "AutoReceive", "ON");
  AddPort(3, true, false);
  AddPort(4, false, true);
  factory_.default_script.wait = true;
  Start();
  EXPECT_EQ(factory_.ring_count, 3);
  EXPECT_EQ(factory_.answer_mode, 1);

  QueueJob({});
  list_->SchedulePoll();
  ASSERT_EQ(factory_.Created(), 2u);
  FakeSession* receive = factory_.Session(0);
  FakeSession* send = factory_.Session(1);
  ASSERT_TRUE(PollUntil([&] { return receive->Running() && send->Running(); }));
  ASSERT_TRUE(receive->IsReceive());
  EXPECT_FALSE(list_->SessionsIdle());

  list_->SetSetting("AnswerNow", "1");
  EXPECT_EQ(receive->AnswerNowCalls(), 1);
  EXPECT_EQ(send->AnswerNowCalls(), 0);

  const struct {
    const char* key;
    const char* value;
    int ring_count;
    int answer_mode;
  } settings[] = {
      {"RingCount", "5", 5, 1}, {"RingCount", "-2", 5, 1}, {"RingCount", "x", 5, 1},
      {"AnswerMode", "AUTO", 5, 0}, {"AnswerMode", "sometimes", 5, 0}, {"AnswerMode", "MANUAL", 5, 1},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(std::string(s.key) + "=" + s.value);
    EXPECT_TRUE(list_->SetSetting(s.key, s.value));
    EXPECT_EQ(factory_.ring_count, s.ring_count);
    EXPECT_EQ(factory_.answer_mode, s.answer_mode);
  }
  list_->StopAll();
}

TEST_F(Scheduler, ModemTextsReachTheSessionWithOneCarriageReturn) {
  SetProfile("Port3", "Reset", "ATZ\\r");
  SetProfile("Port3", "Init", "AT&F");
  AddPort(3);
  Start();
  QueueJob({});
  list_->SchedulePoll();
  ASSERT_EQ(factory_.Created(), 1u);
  // The setup is inspected while the session lives: it ends at once, but is deleted only after
  // the port hold.
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  ASSERT_NE(factory_.Session(0), nullptr);
  EXPECT_EQ(factory_.Session(0)->Setup().reset_text, "ATZ\r");
  EXPECT_EQ(factory_.Session(0)->Setup().init_text, "AT&F\r");
  EXPECT_EQ(factory_.Session(0)->Setup().record.Get(fsr::kPort), 3);
  EXPECT_EQ(factory_.Session(0)->Setup().record.Get(fsr::kFaxClass), shared::kFaxClass1);

  shared::DeviceRecord device = list_->ListDevices().front();
  device.SetResetText("ATZ\r");
  device.SetInitText("AT&F1");
  ASSERT_TRUE(list_->ConfigureDevice(device));
  Advance(3 * kSecond);
  QueueJob({});
  Advance(15 * kSecond);
  ASSERT_EQ(factory_.Created(), 2u);
  ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
  EXPECT_EQ(factory_.Session(1)->Setup().reset_text, "ATZ\r");
  EXPECT_EQ(factory_.Session(1)->Setup().init_text, "AT&F1\r");
}

}  // namespace
}  // namespace vx::server::testing
