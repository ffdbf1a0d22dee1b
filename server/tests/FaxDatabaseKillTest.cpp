// A server storing and updating jobs is killed at random moments; after each kill the log opens,
// every job whose store had returned is there exactly once, and every tag holds exactly the rows
// its filter selects.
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
#include "server/tests/FaxDbTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using shared::FaxSendRecord;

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

size_t LineCount() {
  std::ifstream in(ProgressPath());
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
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
    size_t before = LineCount();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteJobsUntilKilled();
    // Let it start writing, then kill it somewhere in the middle of its work.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LineCount() < before + 2 && std::chrono::steady_clock::now() < deadline)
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
      const std::pair<const char*, long> states[] = {{"Pending", 1}, {"Sending", 2}, {"Completed", 4},
                                                     {"Failed", 8}, {"Received", 16}};
      for (auto [tag, state] : states)
        if (log == state) by_filter[tag].insert(recno);
      if (log == 1) by_filter["Sendable"].insert(recno);
    }
    for (const TAG4INFO* t = kFaxLogTags; t->name; ++t) {
      std::set<long> in_tag;
      d4tagSelect(d, d4tag(d, t->name));
      for (int r = d4top(d); r == 0; r = d4skip(d, 1)) ASSERT_TRUE(in_tag.insert(d4recNo(d)).second) << t->name;
      EXPECT_EQ(in_tag, by_filter[t->name]) << "tag " << t->name << " round " << round;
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

}  // namespace
}  // namespace vx::server
