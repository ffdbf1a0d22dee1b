// A server storing and updating jobs is killed at random moments; after each kill the log opens,
// every job whose store had returned is there exactly once, every tag holds exactly the rows its
// filter selects, and the count of each state is the number of its rows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "server/FaxDatabase.h"
#include "platform/rqsdb/table.h"
#include "server/tests/FaxDbTestSupport.h"
#include "server/tests/LogReaders.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using shared::FaxSendRecord;

// The tags that hold the rows of one state.
constexpr std::pair<const char*, int> kStateTags[] = {
    {"Pending", shared::kLogPending}, {"Sending", shared::kLogSending}, {"Completed", shared::kLogCompleted},
    {"Failed", shared::kLogFailed},   {"Received", shared::kLogReceived}};

std::string ProgressPath() { return vx::test::Root() + "/tmp/progress"; }

// Appends one line with a single write, so a kill never leaves half a line.
void Report(int fd, const std::string& line) {
  std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
}

// Stores new jobs and moves every third one of them to Completed, reporting each after it returned.
// Runs in a forked child (cheaper than a new process, so the rounds stay quick).
[[noreturn]] void WriteJobsUntilKilled() {
  int fd = ::open(ProgressPath().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  FaxDatabase db;
  if (fd < 0 || db.Open(testing::TablePath()) != kDbOk) ::_exit(2);
  Report(fd, "open");
  for (;;) {
    int32_t id = 0;
    if (db.NewID(&id) != kDbOk) ::_exit(3);
    FaxSendRecord r = testing::MakeJob({.id = id, .queue = id % 7, .priority = id % 90, .dest_name = "job" + std::to_string(id)});
    if (db.Store(r) != kDbOk) ::_exit(4);
    Report(fd, "s " + std::to_string(id));
    if (id % 3 == 0) {
      r.Set(fsr::kLog, shared::kLogCompleted);
      if (db.Update(r) != kDbOk) ::_exit(5);
      Report(fd, "u " + std::to_string(id));
    }
  }
}

// Lines written past `from` bytes: the parent polls this while the writer starts, so it reads only
// what the writer added in this round, not the whole file every poll.
size_t LinesSince(std::streamoff from) {
  std::ifstream in(ProgressPath(), std::ios::binary);
  in.seekg(from);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

std::streamoff ProgressSize() {
  std::ifstream in(ProgressPath(), std::ios::binary | std::ios::ate);
  return in ? std::streamoff(in.tellg()) : 0;
}

TEST(FaxDatabaseKill, FlushedJobsSurviveEveryKill) {
  {
    FaxDatabase db;
    ASSERT_EQ(db.Open(testing::TablePath()), kDbOk);
  }
  std::mt19937 rng(12345);
  std::set<int32_t> maybe_updated;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 100; ++round) {
    const std::streamoff before = ProgressSize();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteJobsUntilKilled();
    // Let it start writing, then kill it somewhere in the middle of its work.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LinesSince(before) < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer stopped on its own: " << WEXITSTATUS(status);

    std::map<int32_t, int> expected_log;  // the state each reported job must have
    std::ifstream in(ProgressPath());
    std::string op;
    int32_t id = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      words >> op >> id;
      if (op == "s") expected_log[id] = shared::kLogPending;
      if (op == "u") expected_log[id] = shared::kLogCompleted;
    }
    // The writer's last reported job may have been updated without the update being reported.
    if (op == "s" && id % 3 == 0) maybe_updated.insert(id);

    FaxDatabase db;
    ASSERT_EQ(db.Open(testing::TablePath()), kDbOk) << "round " << round;
    DATA4* d = db.Table();
    // One read lock for the whole check: no writer runs now, and a lock for every step of the
    // walks below cost more than the steps.
    shared::DbReadHold hold(d);
    ASSERT_EQ(hold.code(), 0);
    // Every row, as the filters see it.
    std::map<int32_t, int> live_rows_per_id;
    std::map<std::string, std::set<long>> by_filter;
    FIELD4* id_field = d4field(d, "ID");
    FIELD4* log_field = d4field(d, "Log");
    for (long recno = 1; recno <= d4recCount(d); ++recno) {
      ASSERT_EQ(d4go(d, recno), 0);
      long id = f4long(id_field), log = f4long(log_field);
      bool deleted = d4deleted(d) != 0;
      if (deleted) by_filter["Deleted"].insert(recno);
      if (deleted) continue;
      if (id > 0) {
        by_filter["ID"].insert(recno);
        ++live_rows_per_id[int32_t(id)];
      }
      for (auto [tag, state] : kStateTags)
        if (log == state) by_filter[tag].insert(recno);
      if (log == 1) by_filter["Sendable"].insert(recno);
    }
    for (const TAG4INFO* t = kFaxLogTags; t->name; ++t) {
      std::set<long> in_tag;
      d4tagSelect(d, d4tag(d, t->name));
      for (int r = d4top(d); r == 0; r = d4skip(d, 1)) ASSERT_TRUE(in_tag.insert(d4recNo(d)).second) << t->name;
      EXPECT_EQ(in_tag, by_filter[t->name]) << "tag " << t->name << " round " << round;
    }
    // The counts the reopened log gives are those of the rows it holds, whatever the kill cut.
    for (auto [tag, state] : kStateTags) {
      int32_t count = -1;
      ASSERT_EQ(db.Count(state, &count), kDbOk);
      EXPECT_EQ(size_t(count), by_filter[tag].size()) << "jobs " << tag << " round " << round;
    }
    for (auto [id, log] : expected_log) {
      ASSERT_EQ(live_rows_per_id[id], 1) << "job " << id << " round " << round;
      FaxSendRecord r;
      ASSERT_EQ(db.Find(id, &r), kDbOk);
      // An update may have been flushed just before the kill, before it could be reported.
      bool update_in_flight = log == shared::kLogPending && maybe_updated.count(id);
      if (!update_in_flight) EXPECT_EQ(r.Get(fsr::kLog), log) << "job " << id;
      else EXPECT_TRUE(r.Get(fsr::kLog) == shared::kLogPending || r.Get(fsr::kLog) == shared::kLogCompleted);
      EXPECT_EQ(r.Text(shared::FaxText::kDestName), "job" + std::to_string(id));
    }
    if (HasFailure()) return;
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("100 kills in %.1f s\n", seconds);
}

// A writer stopped by the engine's hook after its new row is written but before the table counts
// it, then killed; and a counted blank row an earlier version left behind. After the next open
// every reader lists exactly the stored jobs: no blank row and no row past the count.
TEST(FaxDatabaseKill, AKillBetweenTheRowAndItsCountLeavesNoRowAReaderSees) {
  const std::string path = testing::TablePath();
  {
    FaxDatabase db;
    ASSERT_EQ(db.Open(path), kDbOk);
    for (int i = 0; i < 3; ++i) {
      int32_t id = 0;
      ASSERT_EQ(db.NewID(&id), kDbOk);
      ASSERT_EQ(db.Store(testing::MakeJob({.id = id, .dest_name = "Müller 様"})), kDbOk);
    }
  }
  auto header = [&] {
    std::string bytes = testing::ReadFile(path);
    struct {
      uint32_t count, header_len, record_len;
      size_t size;
    } h{};
    h.count = uint32_t(uint8_t(bytes[4])) | uint32_t(uint8_t(bytes[5])) << 8 | uint32_t(uint8_t(bytes[6])) << 16;
    h.header_len = uint32_t(uint8_t(bytes[8])) | uint32_t(uint8_t(bytes[9])) << 8;
    h.record_len = uint32_t(uint8_t(bytes[10])) | uint32_t(uint8_t(bytes[11])) << 8;
    h.size = bytes.size();
    return h;
  };
  {
    // What a kill between adding a blank row and writing its job left before: a counted blank row.
    auto h = header();
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(h.header_len + h.count * h.record_len));
    f << std::string(h.record_len, ' ') << '\x1A';
    const uint32_t count = h.count + 1;
    f.seekp(4);
    f.put(char(count & 0xFF)).put(char(count >> 8 & 0xFF)).put(char(count >> 16 & 0xFF)).put(char(count >> 24));
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FaxDatabase db;
    if (db.Open(path) != kDbOk) ::_exit(2);
    // The first job takes the retired blank row (deleted rows are filled first); the second is
    // appended, and its writer stops before the count.
    int32_t id = 0;
    if (db.NewID(&id) != kDbOk || db.Store(testing::MakeJob({.id = id, .dest_name = "in the old blank row"})) != kDbOk)
      ::_exit(3);
    rqsdb::SetAppendHookForTesting([] { ::raise(SIGSTOP); });
    if (db.NewID(&id) != kDbOk) ::_exit(3);
    db.Store(testing::MakeJob({.id = id, .dest_name = "never counted"}));
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended before its row was counted";
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  {
    auto h = header();
    ASSERT_GT(h.size, h.header_len + h.count * h.record_len + 1) << "the row was not written before the count";
  }

  {
    FaxDatabase db;
    ASSERT_EQ(db.Open(path), kDbOk);
    int32_t pending = 0;
    EXPECT_EQ(db.Count(shared::kLogPending, &pending), kDbOk);
    EXPECT_EQ(pending, 4);
  }
  auto h = header();
  EXPECT_EQ(h.size, h.header_len + h.count * h.record_len + 1) << "the torn tail stayed";
  std::vector<std::string> rows = testing::ExpectReadersAgree(path);
  ASSERT_EQ(rows.size(), 5u) << "the counter row and four jobs";
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(testing::RowField(rows[i], "ID"), std::to_string(i)) << rows[i];
    EXPECT_EQ(testing::RowField(rows[i], "DESTNAME"), "Müller 様") << rows[i];
  }
  EXPECT_EQ(testing::RowField(rows[4], "DESTNAME"), "in the old blank row") << rows[4];
}

}  // namespace
}  // namespace vx::server
