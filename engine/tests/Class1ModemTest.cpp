// The class 1 and class 1.0 scripts against a scripted modem on a pseudo-terminal: a whole send
// call through phases A to E, the modem quirks the scripts tolerate, failures and a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/FaxModem.h"
#include "platform/kernel/clock.h"
#include "engine/tests/support/Class1DataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "engine/tests/support/PtyModem.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;
namespace fsr = shared::fsr;

constexpr int kPort = 4;
const std::string OK = "\r\nOK\r\n";
const std::string CONNECT = "\r\nCONNECT\r\n";

class OnePageSource : public PageImageSource {
 public:
  int Open(const std::string&, int* handle) override {
    *handle = 1;
    return 0;
  }
  int GetInfo(int, Info* info) override {
    info->fax_type = true;
    info->pages = 1;
    return 0;
  }
  void Close(int) override {}
};

class CountingEvents : public SessionEvents {
 public:
  void PostChanged(const shared::FaxSendRecord& r) override { fs.push_back(r.Get(fsr::kFs)); }
  std::vector<int> fs;
};

std::string RemoteCsi() {
  std::string id = "           987654321";  // right-aligned in 20, sent last character first
  return std::string(id.rbegin(), id.rend());
}

std::vector<ModemStep> ModemSetup(const char* fclass) {
  return {Cmd("AT", OK), Cmd("AT&F", OK), Cmd("ATE0V1", OK), Cmd(fclass, OK),
          Cmd("AT+FTM=?", "\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n" + OK)};
}

std::vector<ModemStep> FullSend(const char* fclass, bool quirks) {
  std::vector<ModemStep> s = ModemSetup(fclass);
  std::vector<ModemStep> call = {
      Cmd("ATDT555-1234", (quirks ? OK : "") + CONNECT + ModemFrame(2, false, RemoteCsi())),
      Cmd("AT+FRH=3", CONNECT + (quirks ? CONNECT : "") + ModemFrame(1, true, std::string("\x00\x6e\xf8\x00", 4))),
      Cmd("AT+FTH=3", (quirks ? OK : "") + CONNECT),
      FrameStep(194, CONNECT),  // TSI
      FrameStep(193, OK),       // DCS
      Cmd("AT+FTS=8", OK),
      Cmd("AT+FTM=96", CONNECT),
      DataStep(OK),             // training check
      Cmd("AT+FRH=3", CONNECT + ModemFrame(33, true)),  // CFR
      Cmd("AT+FTM=96", CONNECT),
      DataStep(OK),             // the page
      Cmd("AT+FTS=8", OK),
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(244, OK),       // EOP
      Cmd("AT+FRH=3", CONNECT + ModemFrame(49, true)),  // MCF
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(223, OK),       // DCN
      Cmd("ATH0", OK),
  };
  s.insert(s.end(), call.begin(), call.end());
  return s;
}

class Class1CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptResourceLookup(BuiltScript);
    seams_.log = &log_;
    seams_.events = &events_;
    seams_.pages = &pages_;
    seams_.location = &location_;
    seams_.export_filter_available = [] { return true; };
    seams_.data_path = [](FaxModem& m) { return std::make_unique<Class1DataPath>(m); };
  }
  void TearDown() override { SetScriptResourceLookup(nullptr); }

  SessionSetup SendSetup(int fax_class) {
    SessionSetup s;
    auto& r = s.record;
    r.SetText(shared::FaxText::kDestFax, "555-1234");
    r.SetText(shared::FaxText::kFileList, "page.tif");
    r.SetChars(fsr::kLocalID, "12345");
    r.Set(fsr::kPort, kPort);
    r.Set(fsr::kFaxClass, int16_t(fax_class));
    r.Set(fsr::kRetries, 3);
    return s;
  }

  CollectingLog log_;
  CountingEvents events_;
  OnePageSource pages_;
  SimpleDialingLocation location_{"1", "212", "1", "011"};
  FaxModemSeams seams_;
};

struct CallCase {
  int fax_class;
  const char* fclass;
  bool quirks;
};

class FullCallTest : public Class1CallTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(FullCallTest, SendsOnePageAndHangsUpCleanly) {
  const CallCase c = GetParam();
  PtyModem modem(kPort);
  modem.Start(FullSend(c.fclass, c.quirks));
  int result;
  {
    FaxModem session(seams_);
    ASSERT_EQ(session.InitFaxSend(SendSetup(c.fax_class)), 0);
    result = session.RunFaxScript();
    auto& rec = session.GetFaxRecord();
    EXPECT_EQ(rec.Get(fsr::kPagesSent), 1);
    EXPECT_EQ(rec.GetChars(fsr::kRemoteID), "           987654321");
    EXPECT_EQ(rec.Get(fsr::kFs), 18);
    // Class 0 runs the class 1 script, which reports class 1.
    EXPECT_EQ(rec.Get(fsr::kFaxClass), c.fax_class == 0 ? 1 : c.fax_class);
    EXPECT_GT(rec.GetTime(fsr::kSentTime).year, 2000);
  }
  EXPECT_EQ(result, 0) << modem.Transcript();
  EXPECT_TRUE(modem.WaitDone(5000));
  EXPECT_EQ(modem.Error(), "") << modem.Transcript();
  EXPECT_EQ(modem.StepsDone(), FullSend(c.fclass, c.quirks).size());
  EXPECT_TRUE(modem.WaitHangUp(2000));
  ASSERT_FALSE(events_.fs.empty());
  EXPECT_EQ(events_.fs.back(), 16);  // the session's last event
}

INSTANTIATE_TEST_SUITE_P(Scripts, FullCallTest,
                         ::testing::Values(CallCase{1, "AT+FCLASS=1", false},
                                           CallCase{4, "AT+FCLASS=1.0", false},
                                           CallCase{1, "AT+FCLASS=1", true},
                                           CallCase{0, "AT+FCLASS=1", false}),
                         [](const ::testing::TestParamInfo<CallCase>& p) {
                           return "class" + std::to_string(p.param.fax_class) +
                                  (p.param.quirks ? "_quirks" : "");
                         });

TEST_F(Class1CallTest, FailuresEndWithTheirResultAfterHangingUp) {
  struct Case {
    std::vector<ModemStep> tail;
    int result;
  } cases[] = {
      {{Cmd("ATDT", "\r\nBUSY\r\n"), Cmd("ATH0", OK)}, 21},
      {{Cmd("ATDT", "\r\nNO DIALTONE\r\n"), Cmd("ATH0", OK)}, 22},
      {{Cmd("ATDT", "\r\nNO CARRIER\r\n"), Cmd("ATH0", OK)}, 23},
      {{Cmd("ATDT", CONNECT + ModemFrame(1, true, std::string("\x00\x6e\xf8\x00", 4))),
        Cmd("AT+FTH=3", CONNECT), FrameStep(194, CONNECT), FrameStep(193, OK), Cmd("AT+FTS=8", OK),
        Cmd("AT+FTM=96", CONNECT), DataStep(OK), Cmd("AT+FRH=3", "\r\nNO CARRIER\r\n"), Cmd("ATH0", OK)},
       24},
  };
  for (auto& c : cases) {
    PtyModem modem(kPort);
    std::vector<ModemStep> steps = ModemSetup("AT+FCLASS=1");
    steps.insert(steps.end(), c.tail.begin(), c.tail.end());
    modem.Start(steps);
    FaxModem session(seams_);
    ASSERT_EQ(session.InitFaxSend(SendSetup(1)), 0);
    EXPECT_EQ(session.RunFaxScript(), c.result) << modem.Transcript();
    EXPECT_TRUE(modem.WaitDone(5000));
    EXPECT_EQ(modem.Error(), "") << modem.Transcript();
    EXPECT_TRUE(modem.WaitHangUp(2000));
  }
}

// No answer to DCS and training: after each T4 the receive command still waiting for its carrier
// is ended first (a modem drops the line that aborts it), DCS and training go again, and after
// the third try the call ends with DCN: the far end may be there and only unheard.
TEST_F(Class1CallTest, UnansweredTrainingIsTriedThreeTimesThenTheCallEndsWithDcn) {
  PtyModem modem(kPort);
  std::vector<ModemStep> steps = ModemSetup("AT+FCLASS=1");
  steps.push_back(Cmd("ATDT", CONNECT + ModemFrame(1, true, std::string("\x00\x6e\xf8\x00", 4))));
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<ModemStep> tries = {Cmd("AT+FTH=3", CONNECT), FrameStep(194, CONNECT), FrameStep(193, OK),
                                    Cmd("AT+FTS=8", OK),     Cmd("AT+FTM=96", CONNECT), DataStep(OK),
                                    Cmd("AT+FRH=3", ""),     Cmd("AT", OK)};
    steps.insert(steps.end(), tries.begin(), tries.end());
  }
  for (ModemStep step : {Cmd("AT+FTH=3", CONNECT), FrameStep(223, OK), Cmd("ATH0", OK)}) steps.push_back(step);
  modem.Start(steps);
  FaxModem session(seams_);
  ASSERT_EQ(session.InitFaxSend(SendSetup(1)), 0);
  EXPECT_EQ(session.RunFaxScript(), 27) << modem.Transcript();
  EXPECT_TRUE(modem.WaitDone(5000));
  EXPECT_EQ(modem.Error(), "") << modem.Transcript();
  EXPECT_EQ(modem.StepsDone(), steps.size());
}

TEST_F(Class1CallTest, CancelDuringTheDialEndsCancelledAndHangsUp) {
  PtyModem modem(kPort);
  std::vector<ModemStep> steps = ModemSetup("AT+FCLASS=1");
  steps.push_back(Cmd("ATDT", ""));  // the remote never answers
  steps.push_back(Cmd("ATH0", OK));
  modem.Start(steps);
  FaxModem session(seams_);
  ASSERT_EQ(session.InitFaxSend(SendSetup(1)), 0);
  std::thread canceller([&] {
    while (modem.StepsDone() < steps.size() - 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.CancelFax();
  });
  auto start = std::chrono::steady_clock::now();
  int result = session.RunFaxScript();
  canceller.join();
  EXPECT_EQ(result, 14);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(modem.WaitDone(5000));
  EXPECT_EQ(modem.Error(), "") << modem.Transcript();
  EXPECT_EQ(session.GetFaxRecord().Get(fsr::kPagesSent), 0);
}

TEST_F(Class1CallTest, InitRefusesBadNumbersPagesAndPorts) {
  {
    FaxModem session(seams_);
    SessionSetup s = SendSetup(1);
    s.record.SetText(shared::FaxText::kDestFax, "555\rATS0=1");
    EXPECT_EQ(session.InitFaxSend(std::move(s)), 3);
    EXPECT_EQ(session.GetFaxRecord().Get(fsr::kRetries), 0);
    EXPECT_TRUE(log_.Contains("Refused the number to dial"));
  }
  {
    FaxModem session(seams_);
    SessionSetup s = SendSetup(1);
    s.record.SetText(shared::FaxText::kFileList, "");  // a job without pages is refused here, at send time
    EXPECT_EQ(session.InitFaxSend(std::move(s)), 19);
    EXPECT_EQ(session.GetFaxRecord().Get(fsr::kRetries), 0);
    EXPECT_TRUE(log_.Contains("Error - No szFileList or Cover Page!\r"));
  }
  {
    FaxModem session(seams_);  // no pty mapped for the port: it cannot open
    SessionSetup s = SendSetup(1);
    s.record.Set(fsr::kPort, 7);
    std::filesystem::create_directories(vx::test::Root() + "/machine/serial");
    std::string link = vx::test::Root() + "/machine/serial/COM7";
    ASSERT_EQ(symlink("/nonexistent/tty", link.c_str()), 0);
    EXPECT_EQ(session.InitFaxSend(std::move(s)), 3);
    EXPECT_EQ(session.GetFaxRecord().Get(fsr::kFe), 25);
  }
  {
    PtyModem modem(kPort);
    FaxModem holder(seams_);
    ASSERT_EQ(holder.InitFaxReceive(SendSetup(1)), 0);
    FaxModem second(seams_);  // the port is held: a receive fails before any script runs
    EXPECT_EQ(second.InitFaxReceive(SendSetup(1)), 25);
  }
}

TEST_F(Class1CallTest, SentTimeAndDurationFollowTheClock) {
  kernel::ManualClock clock(1'700'000'000'000);  // 2023-11-14 22:13:20 UTC
  kernel::SetClockForTesting(&clock);
  FaxModem session(seams_);
  session.MarkTime();
  shared::FaxTime sent = session.GetFaxRecord().GetTime(fsr::kSentTime);
  EXPECT_EQ(sent, (shared::FaxTime{2023, 11, 14, 22, 13, 20}));
  clock.Advance(3'725'000);  // across the hour: 1 h 2 min 5 s
  session.UpdateDuration();
  EXPECT_EQ(session.GetFaxRecord().Get(fsr::kDuration), 3725);
  kernel::SetClockForTesting(nullptr);
}

class FileCover : public CoverRenderer {
 public:
  bool Render(const shared::FaxSendRecord&, const std::string& out_path) override {
    path = out_path;
    std::ofstream(out_path) << "cover";
    return ok;
  }
  bool ok = true;
  std::string path;
};

// A cover page that cannot be drawn fails the job before it dials, with the cause in the log: it
// is never sent without the cover it asks for.
TEST_F(Class1CallTest, ACoverPageGoesFirstAndItsFileIsRemovedAfterwardsOrTheJobFails) {
  for (bool renders : {true, false}) {
    FileCover cover;
    cover.ok = renders;
    seams_.cover = &cover;
    PtyModem modem(kPort);
    std::string path;
    {
      FaxModem session(seams_);
      SessionSetup s = SendSetup(1);
      s.record.SetText(shared::FaxText::kCoverFile, "cover.pg");
      s.record.SetText(shared::FaxText::kFileList, "a.tif+b.tif");
      const int result = session.InitFaxSend(std::move(s));
      path = cover.path;
      EXPECT_NE(path.find("TXC"), std::string::npos);
      if (renders) {
        ASSERT_EQ(result, 0);
        ASSERT_EQ(session.Pages().size(), 3u);
        EXPECT_EQ(session.Pages().front().file, path);
        EXPECT_EQ(session.GetFaxRecord().Get(fsr::kTotalPages), 3);
      } else {
        EXPECT_EQ(result, 19);
        EXPECT_EQ(session.GetFaxRecord().Get(fsr::kRetries), 0);
        EXPECT_TRUE(log_.Contains("Error - Cover Page cover.pg cannot be drawn!\r"));
        EXPECT_EQ(modem.Transcript(), "") << "the modem was spoken to";
      }
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << renders;
  }
}

// With a place to keep it, the cover page as rendered for the call stays there under the job's
// ID, replacing an earlier attempt's; the temporary file goes either way.
TEST_F(Class1CallTest, TheCoverPageAsSentIsKeptForTheJob) {
  FileCover cover;
  seams_.cover = &cover;
  const std::string kept = (std::filesystem::temp_directory_path() / ("sent-cover-" + std::to_string(getpid()) + ".tif")).string();
  std::ofstream(kept) << "earlier attempt";
  int32_t asked = 0;
  seams_.sent_cover_path = [&](int32_t job) {
    asked = job;
    return kept;
  };
  PtyModem modem(kPort);
  std::string path;
  {
    FaxModem session(seams_);
    SessionSetup s = SendSetup(1);
    s.record.Set(fsr::kID, int32_t(77));
    s.record.SetText(shared::FaxText::kCoverFile, "cover.pg");
    s.record.SetText(shared::FaxText::kFileList, "a.tif");
    ASSERT_EQ(session.InitFaxSend(std::move(s)), 0);
    path = cover.path;
  }
  EXPECT_EQ(asked, 77);
  EXPECT_FALSE(std::filesystem::exists(path));
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "cover");
  std::filesystem::remove(kept);
}

}  // namespace
}  // namespace vx::engine

namespace vx::engine {
namespace {

// The answering side: rings counted against the ring count, CSI and DIS out, TSI and DCS in, the
// training judged, one page received and confirmed, and the caller's DCN.
class Class1ReceiveTest : public Class1CallTest {
 protected:
  void TearDown() override {
    FaxModem::SetRingCount(0);
    FaxModem::SetAnswerMode(0);
    Class1CallTest::TearDown();
  }
  static std::string HighSpeed(const std::string& raw) {
    return CONNECT + Class1DataPath::Stuff(raw) + "\r\nNO CARRIER\r\n";
  }

  // From ATA on: the caller's TSI (with a control character that arrives as a blank), DCS,
  // training, one page, EOP and DCN.
  static std::vector<ModemStep> AnsweredOnePageCall() {
    std::string tsi = "        5550001\r4321";
    return {
      Cmd("ATA", CONNECT),
      FrameStep(2, CONNECT),  // CSI
      FrameStep(1, OK),       // DIS
      Cmd("AT+FRH=3", CONNECT + ModemFrame(194, false, std::string(tsi.rbegin(), tsi.rend()))),
      Cmd("AT+FRH=3", CONNECT + ModemFrame(193, true, std::string("\x00\x46\xf8\x00", 4))),
      Cmd("AT+FRM=96", HighSpeed(std::string(1800, '\0'))),
      Cmd("AT+FTS=8", OK),    // the answer waits for silence after the training check
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(33, OK),      // CFR
      Cmd("AT+FRM=96", HighSpeed(std::string("\x00\x80\xb2\x59\x01\x10\x00\x08\x80", 9))),
      Cmd("AT+FRH=3", CONNECT + ModemFrame(244, true)),  // EOP
      Cmd("AT+FTS=8", OK),
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(49, OK),      // MCF
      Cmd("AT+FRH=3", CONNECT + ModemFrame(223, true)),  // DCN
      Cmd("ATH0", OK),
    };
  }
};

TEST_F(Class1ReceiveTest, AnswersOnTheRingCountAndReceivesOnePage) {
  const std::string ring = "\r\nRING\r\n";
  std::vector<ModemStep> plain = ModemSetup("AT+FCLASS=1");
  plain.push_back(Say(ring));
  plain.push_back(Say(ring));
  // A call that rings in while the port is set up: between a command and its OK, and before the
  // modem's speed list. The set-up goes on, and the next ring answers.
  std::vector<ModemStep> ringing_setup = {
      Cmd("AT", OK), Cmd("AT&F", ring + OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=1", ring + OK),
      Cmd("AT+FTM=?", ring + "\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n" + OK), Say(ring)};
  struct Case {
    const char* name;
    int ring_count;
    std::vector<ModemStep> before_answer;
  } cases[] = {{"on the second ring", 2, plain}, {"rings during the set-up", 1, ringing_setup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.fs.clear();
    FaxModem::SetRingCount(c.ring_count);
    FaxModem::SetAnswerMode(1);
    std::vector<ModemStep> steps = c.before_answer;
    std::vector<ModemStep> call = AnsweredOnePageCall();
    steps.insert(steps.end(), call.begin(), call.end());
    PtyModem modem(kPort);
    modem.Start(steps);
    int result;
    {
      FaxModem session(seams_);
      ASSERT_EQ(session.InitFaxReceive(SendSetup(1)), 0);
      result = session.RunFaxScript();
      auto& rec = session.GetFaxRecord();
      EXPECT_EQ(rec.Get(fsr::kPagesSent), 1);
      EXPECT_EQ(rec.Get(fsr::kLog), 16);
      EXPECT_EQ(rec.GetChars(fsr::kRemoteID), "        5550001 4321");
    }
    EXPECT_EQ(result, 0) << modem.Transcript();
    EXPECT_TRUE(modem.WaitDone(5000));
    EXPECT_EQ(modem.Error(), "") << modem.Transcript();
    EXPECT_EQ(modem.StepsDone(), steps.size());
    EXPECT_TRUE(modem.WaitHangUp(2000));
    // Idle, waiting, answering, training, data: the states the scheduler watches.
    for (int fs : {19, 20, 23})
      EXPECT_NE(std::find(events_.fs.begin(), events_.fs.end(), fs), events_.fs.end()) << fs;
  }
}

TEST_F(Class1ReceiveTest, AnswerNowAnswersBeforeTheRingCountAndStopFreesThePort) {
  FaxModem::SetRingCount(5);
  FaxModem::SetAnswerMode(1);
  std::vector<ModemStep> steps = ModemSetup("AT+FCLASS=1");
  steps.push_back(Say("\r\nRING\r\n"));
  steps.push_back(Cmd("ATA", "\r\nNO CARRIER\r\n"));
  steps.push_back(Cmd("ATH0", OK));
  {
    PtyModem modem(kPort);
    modem.Start(steps);
    FaxModem session(seams_);
    ASSERT_EQ(session.InitFaxReceive(SendSetup(1)), 0);
    std::thread answer([&] {
      while (modem.StepsDone() < steps.size() - 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      session.AnswerNow();
    });
    EXPECT_EQ(session.RunFaxScript(), 24) << modem.Transcript();  // the call had no carrier
    answer.join();
    EXPECT_TRUE(modem.WaitDone(5000));
    EXPECT_EQ(modem.Error(), "") << modem.Transcript();
  }
  {
    PtyModem modem(kPort);
    modem.Start(ModemSetup("AT+FCLASS=1"));
    FaxModem session(seams_);
    ASSERT_EQ(session.InitFaxReceive(SendSetup(1)), 0);
    std::thread stopper([&] {
      modem.WaitDone(5000);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      session.StopWaiting();
    });
    EXPECT_EQ(session.RunFaxScript(), 26);
    stopper.join();
    EXPECT_TRUE(modem.WaitHangUp(2000));  // the port is free for a send
  }
}

}  // namespace
}  // namespace vx::engine
