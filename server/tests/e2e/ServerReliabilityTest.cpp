// The server keeps its promises under faults, in real-time calls through modemsim to spandsp's
// fax terminal: a crash in the middle of a send, line noise, a far end that hangs up, and a
// queue shared by two modems. The channel client, python3-dbfread and libtiff are the judges.
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/tests/e2e/ServerOnModems.h"

namespace vx::server {
namespace {

using Clock = std::chrono::steady_clock;
using engine::testing::ReadTextFile;
using engine::testing::ReadWithLibtiff;
using testing::ReadFile;
using testing::JsonNumber;
using testing::kBusyFlags;
using testing::kCompleted;
using testing::kFailed;
using testing::kPending;
using testing::kSending;

class ServerReliability : public testing::ServerOnModems {};

TEST_F(ServerReliability, AServerKilledInMidSendRepairsTheJobRetriesItAndLosesNothingQueued) {
  SendPort(1);
  imaging::BilevelPage page;
  const std::string tall = PageFile("tall.tif", 1100, 1, &page);
  const std::string other = PageFile("other.tif", 120, 2);
  Modem(1, {"--calls", "2", "--modems", "v27,v29", "--min-scan", "20"});
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_TRUE(WatchEvents());
  const long job = Schedule(tall, {"retries=2"});
  // Queued for a port that has no modem: it waits, Pending, through the crash.
  const long waiting = Schedule(other, {"port=2", "subject=Queued before the crash"});
  ASSERT_GT(job, 0);
  ASSERT_GT(waiting, 0);

  // Killed once the page is well under way, as the changed events show it.
  std::string under_way = WaitEvent(90, [job](const std::string& e) {
    return e.rfind("{\"list\":2,\"operation\":0,", 0) == 0 && JsonNumber(e, "id") == job &&
           JsonNumber(e, "progress") >= 20;
  });
  ASSERT_NE(under_way, "") << ReadFile(events_) << Transcript();
  EXPECT_EQ(JsonNumber(Find(job), "log"), kSending);
  StopServer(SIGKILL);

  ASSERT_TRUE(StartServer()) << Transcript();
  std::string done = WaitJobEnds(job, 150);
  EXPECT_EQ(JsonNumber(done, "log"), kCompleted) << done << Transcript();
  EXPECT_EQ(JsonNumber(done, "retry_count"), 1) << "the interrupted attempt counts as one: " << done;
  EXPECT_EQ(JsonNumber(done, "pages_sent"), 1) << done;
  EXPECT_EQ(JsonNumber(done, "fe"), 0) << done;
  std::string kept = Find(waiting);
  EXPECT_EQ(JsonNumber(kept, "log"), kPending) << kept;
  EXPECT_NE(kept.find("\"files\":\"" + other + "\""), std::string::npos) << kept;
  EXPECT_EQ(CloseServer(), 0) << Transcript();

  bool readable = false;
  auto rows = LogRows(&readable);
  ASSERT_TRUE(readable) << "python3-dbfread refuses the fax log";
  std::string all_rows;
  for (auto& row : rows) all_rows += "ID " + row["ID"] + " LOG " + row["LOG"] + " FE " + row["FE"] + "\n";
  ASSERT_EQ(rows.size(), 2u) << all_rows;
  for (auto& row : rows) {
    if (row["ID"] == std::to_string(job)) {
      EXPECT_EQ(row["LOG"], "4");
      EXPECT_EQ(row["RETRYCOUNT"], "1");
      EXPECT_EQ(row["PAGESSENT"], "1");
    } else {
      EXPECT_EQ(row["ID"], std::to_string(waiting));
      EXPECT_EQ(row["LOG"], "1");
      EXPECT_EQ(row["SUBJECT"], "Queued before the crash");
      EXPECT_EQ(row["DESTFAX"], "555-1234");
    }
  }
  // The far end saw the interrupted call and then the whole page.
  ASSERT_EQ(sims_[0]->Wait(30), 0);
  std::string json = ReadTextFile(Result(1));
  EXPECT_NE(json.find("\"calls\":2,\"status\":0,"), std::string::npos) << json;
  auto got = ReadWithLibtiff(Received(1));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].rows == page.rows) << "the page that arrived differs from the one sent";
}

// Line noise from none to more than any modem can bear. Whatever the level, a job ends either
// Completed with its page intact at the far end or Failed with a cause; at the extremes the
// outcome is known.
struct NoiseCase {
  const char* name;
  const char* dbm0;  // modemsim's --noise; "" for a clean line
  int must_end;      // kCompleted or kFailed; 0 when either is sound
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class NoisyLine : public ServerReliability, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoisyLine, EndsCompletedWithAnIntactPageOrFailedWithACause) {
  const NoiseCase& c = GetParam();
  SendPort(1);
  imaging::BilevelPage page;
  const std::string file = PageFile("page.tif", 200, 3, &page);
  std::vector<std::string> line;
  if (*c.dbm0) line = {"--noise", c.dbm0};
  Modem(1, line);
  ASSERT_TRUE(StartServer()) << Transcript();
  const long job = Schedule(file, {"retries=0"});
  ASSERT_GT(job, 0);
  std::string done = WaitJobEnds(job, 200);
  const long log = JsonNumber(done, "log");
  std::cerr << c.name << ": " << done;
  ASSERT_TRUE(log == kCompleted || log == kFailed) << done << Transcript();
  if (c.must_end) EXPECT_EQ(log, c.must_end) << done;
  ASSERT_EQ(sims_[0]->Wait(60), 0);
  std::string far_end = ReadTextFile(Result(1));
  if (log == kCompleted) {
    EXPECT_EQ(JsonNumber(done, "pages_sent"), 1) << done;
    EXPECT_EQ(JsonNumber(done, "fe"), 0) << done;
    EXPECT_NE(far_end.find("\"status\":0,"), std::string::npos) << far_end;
    auto got = ReadWithLibtiff(Received(1));
    ASSERT_EQ(got.size(), 1u) << far_end;
    EXPECT_TRUE(got[0].rows == page.rows) << "Completed, but the page that arrived is damaged";
  } else {
    EXPECT_NE(JsonNumber(done, "fe"), 0) << "Failed without a cause: " << done;
    EXPECT_LT(JsonNumber(done, "pages_sent"), 1) << done;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, NoisyLine,
                         ::testing::Values(NoiseCase{"clean", "", kCompleted}, NoiseCase{"faint", "-45", 0},
                                           NoiseCase{"loud", "-30", 0}, NoiseCase{"severe", "-22", 0},
                                           NoiseCase{"unusable", "-5", kFailed}),
                         [](const ::testing::TestParamInfo<NoiseCase>& i) { return std::string(i.param.name); });

// A far end that hangs up at each phase of a send: the job ends Failed with the session's cause,
// and the port is free again once the hold after a session (3 s) is over.
class FarEndHangsUp : public ServerReliability, public ::testing::WithParamInterface<const char*> {};

TEST_P(FarEndHangsUp, TheJobFailsWithItsCauseAndThePortIsFreeAfterTheHold) {
  const std::string phase = GetParam();
  SendPort(1);
  const std::string file = PageFile("page.tif", phase == "mid-page" ? 1100 : 120, 4);
  Modem(1, {"--hangup", phase, "--modems", "v27,v29", "--min-scan", "20"});
  ASSERT_TRUE(StartServer()) << Transcript();
  const long job = Schedule(file, {"retries=0"});
  ASSERT_GT(job, 0);
  std::string done = WaitJobEnds(job, 150);
  const auto ended = Clock::now();
  std::cerr << phase << ": " << done;
  EXPECT_EQ(JsonNumber(done, "log"), kFailed) << done << Transcript();
  EXPECT_GT(JsonNumber(done, "fe"), 0) << done;
  EXPECT_NE(JsonNumber(done, "fe"), 14) << "reported as a cancel: " << done;
  EXPECT_EQ(JsonNumber(done, "hang_code"), JsonNumber(done, "fe")) << done << Transcript();
  EXPECT_EQ(JsonNumber(done, "pages_sent"), 0) << done;

  long flags = PortFlags(1);
  while ((flags & kBusyFlags) && Clock::now() - ended < std::chrono::seconds(8)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    flags = PortFlags(1);
  }
  EXPECT_EQ(flags & kBusyFlags, 0) << "port still busy " << flags;
  // The hold is 3 s; the slack covers a loaded two-processor machine (5.1 s was seen there when
  // each look started a program), and still tells the hold from a port kept until the next scan
  // of the queue (15 s).
  EXPECT_LT(Clock::now() - ended, std::chrono::milliseconds(3000 + 4000)) << "held longer than the hold time";
  EXPECT_EQ(CloseServer(), 0) << Transcript();
  std::string far_end = ReadTextFile(Result(1));
  EXPECT_NE(far_end.find("\"hangup\":\"" + phase + "\""), std::string::npos) << far_end;
}

INSTANTIATE_TEST_SUITE_P(Phases, FarEndHangsUp, ::testing::Values("before-dis", "after-dcs", "mid-page", "before-mcf"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

TEST_F(ServerReliability, EightJobsOnTwoPortsAllCompleteWithBothPortsBusyAtOnce) {
  SendPort(1);
  SendPort(2);
  Modem(1, {"--calls", "8"});
  Modem(2, {"--calls", "8"});
  ASSERT_TRUE(StartServer()) << Transcript();
  std::vector<long> jobs;
  for (int i = 0; i < 8; ++i) {
    jobs.push_back(Schedule(PageFile("page" + std::to_string(i) + ".tif", 120, 10 + i)));
    ASSERT_GT(jobs.back(), 0);
  }
  // The ports are looked at four times a second, from one list of the devices, and the jobs not
  // yet ended once a second.
  bool both_busy = false;
  auto deadline = Clock::now() + std::chrono::seconds(300);
  std::vector<long> open = jobs;
  for (int look = 0; !open.empty() && Clock::now() < deadline; ++look) {
    const std::string devices = testing::Tolvexctl({"devices"});
    both_busy |= (PortFlags(devices, 1) & 0x04) && (PortFlags(devices, 2) & 0x04);
    if (look % 4 == 3)
      std::erase_if(open, [&](long id) {
        const long log = JsonNumber(Find(id), "log");
        return log == kCompleted || log == kFailed;
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::set<long> ports;
  for (long id : jobs) {
    std::string r = Find(id);
    EXPECT_EQ(JsonNumber(r, "log"), kCompleted) << r << Transcript();
    EXPECT_EQ(JsonNumber(r, "pages_sent"), 1) << r;
    ports.insert(JsonNumber(r, "port"));
  }
  EXPECT_EQ(ports, (std::set<long>{1, 2}));
  EXPECT_TRUE(both_busy) << "the two ports never sent at the same time";
  EXPECT_EQ(CloseServer(), 0) << Transcript();
}

}  // namespace
}  // namespace vx::server
