// The fax log: IDs and row reuse, conversions, counts, deletion with page files, the scheduler's
// query and the repair of interrupted jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/kernel/clock.h"
#include "server/FaxDatabase.h"
#include "server/tests/FaxDbTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using shared::FaxSendRecord;
using shared::FaxText;
using testing::JobSpec;
using testing::MakeJob;

class FaxDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk); }
  int32_t StoreNew(JobSpec spec) {
    int32_t id = 0;
    EXPECT_EQ(db_.NewID(&id), kDbOk);
    spec.id = id;
    EXPECT_EQ(db_.Store(MakeJob(spec)), kDbOk);
    return id;
  }
  FaxDatabase db_;
};

TEST_F(FaxDatabaseTest, IdsCountUpAndADeletedRowIsReused) {
  EXPECT_EQ(db_.IsOpen(), 0);
  EXPECT_EQ(StoreNew({}), 1);
  EXPECT_EQ(StoreNew({}), 2);
  ASSERT_EQ(db_.Delete(1), kDbOk);
  EXPECT_EQ(db_.Find(1, nullptr), kDbNotFound);
  EXPECT_EQ(db_.Delete(1), kDbNotFound);
  EXPECT_EQ(StoreNew({.dest_name = "Third"}), 3);
  // The counter row and two job rows: job 3 took job 1's row.
  EXPECT_EQ(d4recCount(db_.Table()), 3);
  FaxSendRecord r;
  ASSERT_EQ(db_.Find(3, &r), kDbOk);
  EXPECT_EQ(r.Text(FaxText::kDestName), "Third");
  ASSERT_EQ(db_.Find(2, &r), kDbOk);

  // A job deleted while its session ran is stored again when the session ends; it takes back
  // its own row, so it can be deleted again.
  EXPECT_EQ(StoreNew({}), 4);
  ASSERT_EQ(db_.Delete(2), kDbOk);
  ASSERT_EQ(db_.Delete(4), kDbOk);
  ASSERT_EQ(db_.Store(MakeJob({.id = 4, .log = shared::kLogCompleted})), kDbOk);
  EXPECT_EQ(db_.Find(4, nullptr), kDbOk);
  ASSERT_EQ(db_.Delete(4), kDbOk);
  EXPECT_EQ(db_.Find(4, nullptr), kDbNotFound);
  EXPECT_EQ(d4recCount(db_.Table()), 4);

  // IDs carry on after a restart.
  ASSERT_EQ(db_.Close(), kDbOk);
  ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
  EXPECT_EQ(StoreNew({}), 5);
}

TEST_F(FaxDatabaseTest, RecordRoundTripsThroughTheRow) {
  FaxSendRecord in = MakeJob({.id = 7, .log = shared::kLogSending, .queue = 12, .port = 3, .req_port = 3,
                              .priority = 9, .send = {2026, 12, 31, 23, 59, 59}});
  in.SetChars(fsr::kLocalID, "+49 30 1234");
  in.SetChars(fsr::kAppName, "Mailer");
  in.Set(fsr::kRetries, 3);
  in.Set(fsr::kRetryDelay, 120);
  in.Set(fsr::kSendRes, 1);
  in.Set(fsr::kSpeed, 14400);
  in.Set(fsr::kTotalPages, 4);
  in.Set(fsr::kPagesSent, 2);
  in.Set(fsr::kHangCode, 11);
  in.Set(fsr::kRetryCount, 1);
  in.SetTime(fsr::kSentTime, {2027, 1, 1, 0, 0, 1});
  in.Set(fsr::kDuration, 95);
  in.Set(fsr::kFaxClass, 4);
  in.Set(fsr::kFs, 5);
  in.Set(fsr::kFe, 14);
  FaxSendRecord::Texts texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = "text " + std::to_string(i);
  texts[size_t(FaxText::kSubject)] = std::string(200, 's');  // wider than its column
  texts[size_t(FaxText::kOptionText)] = "1,0,0,0,a+b,1,0";
  ASSERT_EQ(in.SetTexts(texts), shared::RecordError::kOk);
  ASSERT_EQ(db_.Store(in), kDbOk);

  FaxSendRecord out;
  ASSERT_EQ(db_.Find(7, &out), kDbOk);
  // Cut to its column, and the three id texts come back blank-padded.
  texts[size_t(FaxText::kSubject)] = std::string(128, 's');
  FaxSendRecord expected = in;
  ASSERT_EQ(expected.SetTexts(texts), shared::RecordError::kOk);
  expected.SetChars(fsr::kLocalID, "+49 30 1234         ");
  expected.SetChars(fsr::kRemoteID, std::string(20, ' '));
  expected.SetChars(fsr::kAppName, "Mailer" + std::string(15, ' '));
  EXPECT_EQ(out.Bytes(), expected.Bytes());

  // fs is kept only while Sending.
  in.Set(fsr::kLog, shared::kLogCompleted);
  ASSERT_EQ(db_.Update(in), kDbOk);
  ASSERT_EQ(db_.Find(7, &out), kDbOk);
  EXPECT_EQ(out.Get(fsr::kFs), 0);
  EXPECT_EQ(out.Get(fsr::kLog), shared::kLogCompleted);
}

TEST_F(FaxDatabaseTest, CountsFollowStatesAndOddStatesCountNothing) {
  for (int log : {1, 1, 2, 4, 4, 4, 8, 16}) StoreNew({.log = log});
  auto count = [&](int state) {
    int32_t n = -1;
    EXPECT_EQ(db_.Count(state, &n), kDbOk);
    return n;
  };
  EXPECT_EQ(count(1), 2);
  EXPECT_EQ(count(2), 1);
  EXPECT_EQ(count(4), 3);
  EXPECT_EQ(count(8), 1);
  EXPECT_EQ(count(16), 1);
  for (int odd : {0, 3, 17, 32, 33, -1, -100000, 1 << 20}) EXPECT_EQ(count(odd), 0) << odd;

  // A record whose Log is no state is refused and changes no count.
  EXPECT_EQ(db_.Store(MakeJob({.id = 50, .log = 3})), kDbBadRecord);
  EXPECT_EQ(db_.Store(MakeJob({.id = 50, .log = 40000})), kDbBadRecord);
  EXPECT_EQ(db_.Update(MakeJob({.id = 1, .log = 0})), kDbBadRecord);
  EXPECT_EQ(db_.Store(MakeJob({.id = 51, .queue = -1})), kDbBadRecord);
  EXPECT_EQ(db_.Store(MakeJob({.id = 52, .priority = 100})), kDbBadRecord);
  EXPECT_EQ(db_.Find(50, nullptr), kDbNotFound);

  // Moves between states, a delete, an update of an absent job, and the counts after a restart.
  FaxSendRecord r;
  ASSERT_EQ(db_.Find(1, &r), kDbOk);
  r.Set(fsr::kLog, shared::kLogFailed);
  ASSERT_EQ(db_.Update(r), kDbOk);
  ASSERT_EQ(db_.Delete(4), kDbOk);
  EXPECT_EQ(db_.Update(MakeJob({.id = 99, .log = 4})), kDbNotFound);
  EXPECT_EQ(db_.Find(99, nullptr), kDbNotFound);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(8), 2);
  EXPECT_EQ(count(4), 2);
  EXPECT_EQ(db_.AnyPending(), 1);
  ASSERT_EQ(db_.Close(), kDbOk);
  ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
  // Job 3 was Sending: repaired to Failed (no retries).
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(count(4), 2);
  EXPECT_EQ(count(8), 3);
  EXPECT_EQ(count(16), 1);
  std::string path;
  ASSERT_EQ(db_.Path(&path), kDbOk);
  EXPECT_EQ(path, testing::TablePath());
}

TEST_F(FaxDatabaseTest, AnyPendingIgnoresDeletedRows) {
  EXPECT_EQ(db_.AnyPending(), 0);
  int32_t id = StoreNew({.log = shared::kLogPending});
  StoreNew({.log = shared::kLogCompleted});
  EXPECT_EQ(db_.AnyPending(), 1);
  ASSERT_EQ(db_.Delete(id), kDbOk);
  EXPECT_EQ(db_.AnyPending(), 0);
}

TEST_F(FaxDatabaseTest, StartUpRepairsJobsLeftSending) {
  struct Case {
    int retries, retry_count;
    int log_after, retry_count_after;
  };
  const Case cases[] = {{0, 0, shared::kLogFailed, 0},
                        {3, 1, shared::kLogPending, 2},
                        {3, 3, shared::kLogFailed, 3},
                        {1, 0, shared::kLogPending, 1}};
  std::vector<int32_t> ids;
  for (const Case& c : cases) {
    FaxSendRecord r = MakeJob({.id = int32_t(ids.size() + 1), .log = shared::kLogSending});
    r.Set(fsr::kRetries, int16_t(c.retries));
    r.Set(fsr::kRetryCount, int16_t(c.retry_count));
    r.Set(fsr::kFs, 7);
    ASSERT_EQ(db_.Store(r), kDbOk);
    ids.push_back(r.Get(fsr::kID));
  }
  ASSERT_EQ(db_.Store(MakeJob({.id = 10, .log = shared::kLogCompleted})), kDbOk);
  ASSERT_EQ(db_.Close(), kDbOk);
  ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
  for (size_t i = 0; i < ids.size(); ++i) {
    FaxSendRecord r;
    ASSERT_EQ(db_.Find(ids[i], &r), kDbOk);
    EXPECT_EQ(r.Get(fsr::kLog), cases[i].log_after) << i;
    EXPECT_EQ(r.Get(fsr::kRetryCount), cases[i].retry_count_after) << i;
    EXPECT_EQ(r.Get(fsr::kFe), shared::kFeInterrupted) << i;
    EXPECT_EQ(r.Get(fsr::kFs), 0) << i;
  }
  FaxSendRecord done;
  ASSERT_EQ(db_.Find(10, &done), kDbOk);
  EXPECT_EQ(done.Get(fsr::kFe), 0);
  int32_t pending = 0;
  db_.Count(shared::kLogPending, &pending);
  EXPECT_EQ(pending, 2);
}

TEST_F(FaxDatabaseTest, DeleteRemovesOnlyTheJobsOwnPageFilesInsideTheSystem) {
  namespace fs = std::filesystem;
  const fs::path user = kernel::RootDir(kernel::RootArea::User);
  fs::create_directories(user / "pages");
  const fs::path outside_dir = fs::temp_directory_path() / ("vx-outside-" + std::to_string(::getpid()));
  fs::create_directories(outside_dir);
  auto touch = [](const fs::path& p) { std::ofstream(p) << "page"; };
  const fs::path own_upper = user / "pages" / "FAX00A1.TXF";
  const fs::path own_lower = user / "pages" / "fax00a2.txf";
  const fs::path tiff = user / "pages" / "scan.tif";
  const fs::path outside = outside_dir / "victim.txf";
  const fs::path link = user / "pages" / "link.txf";
  for (const auto& p : {own_upper, own_lower, tiff, outside}) touch(p);
  fs::create_symlink(outside, link);
  const fs::path escape = user / "pages" / ".." / ".." / ".." / outside.lexically_relative("/");

  int32_t id = StoreNew({.file_list = own_upper.string() + "+" + own_lower.string() + "+" + tiff.string() +
                                      "+" + outside.string() + "+" + link.string() + "+" + escape.string()});
  int32_t without_files = StoreNew({});
  ASSERT_EQ(db_.Delete(id), kDbOk);
  EXPECT_FALSE(fs::exists(own_upper));
  EXPECT_FALSE(fs::exists(own_lower));
  EXPECT_TRUE(fs::exists(tiff));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(db_.Delete(without_files), kDbOk);
  fs::remove_all(outside_dir);
}

// A session thread stores while the channel thread finds, counts and asks for the path: each
// works on the one current row in turn, so no job is written into another's row and every find
// reads a whole job.
TEST_F(FaxDatabaseTest, FindCountAndPathWaitForAStoreInProgress) {
  constexpr int kJobs = 300;
  std::atomic<int32_t> stored{0};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kJobs; ++i) {
      int32_t id = 0;
      if (db_.NewID(&id) != kDbOk) break;
      FaxSendRecord r = MakeJob({.id = id, .queue = id % 5, .dest_name = "job" + std::to_string(id)});
      if (db_.Store(r) != kDbOk) break;
      r.Set(fsr::kLog, shared::kLogCompleted);
      if (db_.Update(r) != kDbOk) break;
      stored = id;
    }
    done = true;
  });
  int finds = 0;
  while ((!done || finds == 0) && !HasFailure()) {
    int32_t last = stored;
    if (last == 0) continue;
    int32_t id = 1 + finds % last;
    FaxSendRecord r;
    EXPECT_EQ(db_.Find(id, &r), kDbOk) << id;
    EXPECT_EQ(r.Get(fsr::kID), id);
    EXPECT_EQ(r.Text(FaxText::kDestName), "job" + std::to_string(id));
    // Each job is Pending only between its store and its update.
    int32_t pending = -1, completed = -1;
    EXPECT_EQ(db_.Count(shared::kLogPending, &pending), kDbOk);
    EXPECT_EQ(db_.Count(shared::kLogCompleted, &completed), kDbOk);
    EXPECT_TRUE(pending == 0 || pending == 1) << pending;
    EXPECT_GE(completed, last);
    std::string path;
    EXPECT_EQ(db_.Path(&path), kDbOk);
    EXPECT_EQ(path, testing::TablePath());
    ++finds;
  }
  writer.join();
  ASSERT_EQ(stored, kJobs);
  for (int32_t id = 1; id <= kJobs; ++id) {
    FaxSendRecord r;
    ASSERT_EQ(db_.Find(id, &r), kDbOk);
    EXPECT_EQ(r.Text(FaxText::kDestName), "job" + std::to_string(id));
    EXPECT_EQ(r.Get(fsr::kLog), shared::kLogCompleted);
  }
}

TEST(FaxDatabaseOpen, ADamagedTableIsNeverReplaced) {
  const std::string damaged = "not a table, but someone's jobs may still be read from it";
  std::ofstream(testing::TablePath(), std::ios::binary) << damaged;
  FaxDatabase db;
  EXPECT_EQ(db.Open(testing::TablePath()), kDbOpenFailed);
  EXPECT_NE(db.IsOpen(), 0);
  int32_t id = 0;
  EXPECT_EQ(db.NewID(&id), kDbNotOpen);
  std::ifstream in(testing::TablePath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

// The scheduler's question over a table of jobs, with the clock driven around midnight.
TEST_F(FaxDatabaseTest, NextSendableOrderAroundMidnight) {
  kernel::ManualClock clock;
  kernel::SetClockForTesting(&clock);
  // 2026-03-10 23:59:58 UTC (the tests run with TZ=UTC).
  clock.SetUnixMs(1773187198000LL);
  const shared::FaxTime yesterday_late{2026, 3, 9, 23, 59, 59};
  const shared::FaxTime today_last_second{2026, 3, 10, 23, 59, 59};
  const shared::FaxTime today_early{2026, 3, 10, 0, 0, 0};
  const shared::FaxTime tomorrow{2026, 3, 11, 0, 0, 0};
  const JobSpec jobs[] = {
      {.id = 1, .req_port = 2, .priority = 50, .send = yesterday_late},
      {.id = 2, .req_port = 2, .priority = 10, .send = today_last_second},  // due only at midnight's eve
      {.id = 3, .queue = 5, .priority = 30, .send = today_early},
      {.id = 4, .queue = 5, .priority = 20, .send = today_early},
      {.id = 5, .queue = 5, .priority = 5, .send = tomorrow},
      {.id = 6, .priority = 40, .send = today_early},
      {.id = 7, .priority = 30, .send = today_last_second},
      {.id = 8, .log = shared::kLogCompleted, .send = today_early},
      {.id = 9, .queue = 1500, .req_port = 7, .send = today_early},  // four-digit queues
      {.id = 10, .queue = 150, .req_port = 7, .send = today_early},
      {.id = 11, .queue = 1500, .priority = 10, .send = today_early},
      {.id = 12, .port = 1200, .req_port = 8, .priority = 1, .send = today_early},  // four-digit port
      {.id = 13, .port = 200, .req_port = 8, .priority = 90, .send = today_early},
      {.id = 14, .queue = 5, .priority = 1, .send = today_early},  // deleted below
  };
  for (const JobSpec& j : jobs) ASSERT_EQ(db_.Store(MakeJob(j)), kDbOk) << j.id;
  ASSERT_EQ(db_.Delete(14), kDbOk);

  struct Case {
    int queue, port;
    int32_t before, at_last_second;  // 0: none
  };
  const Case cases[] = {
      {0, 2, 1, 2},       // its own jobs first, by priority once both are due
      {5, 3, 4, 4},       // then its queue, lowest priority first; tomorrow's not yet
      {0, 3, 6, 7},       // then the jobs that asked for nothing
      {9, 3, 6, 7},       // a queue with no jobs falls through
      {0, 7, 10, 10},     // queue 150 before queue 1500, though "***" sorts first in the key
      {1500, 4, 11, 11},  // a four-digit queue is served
      {0, 8, 13, 13},     // port 200 before port 1200
  };
  for (const Case& c : cases) {
    FaxSendRecord r;
    bool found = true;
    ASSERT_EQ(db_.NextSendable(&r, &found, c.queue, c.port), kDbOk);
    ASSERT_TRUE(found) << c.queue << "/" << c.port;
    EXPECT_EQ(r.Get(fsr::kID), c.before) << c.queue << "/" << c.port;
  }
  clock.Advance(1000);  // 23:59:59
  for (const Case& c : cases) {
    FaxSendRecord r;
    bool found = false;
    ASSERT_EQ(db_.NextSendable(&r, &found, c.queue, c.port), kDbOk);
    ASSERT_TRUE(found);
    EXPECT_EQ(r.Get(fsr::kID), c.at_last_second) << c.queue << "/" << c.port;
  }
  // Nothing due: none.
  for (int id : {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13}) ASSERT_EQ(db_.Delete(id), kDbOk);
  bool found = true;
  FaxSendRecord r;
  ASSERT_EQ(db_.NextSendable(&r, &found, 5, 3), kDbOk);
  EXPECT_FALSE(found);
  clock.Advance(1000);  // midnight: tomorrow's job is due
  ASSERT_EQ(db_.NextSendable(&r, &found, 5, 3), kDbOk);
  ASSERT_TRUE(found);
  EXPECT_EQ(r.Get(fsr::kID), 5);
  kernel::SetClockForTesting(nullptr);
}

}  // namespace
}  // namespace vx::server
