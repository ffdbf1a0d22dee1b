// Two processes on one table at once, and a writer killed at random moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/rqsdb/tests/faxlog_fixture.h"
#include "tools/testmain/vx_test.h"

using namespace vx::rqsdb::testing;

namespace {

std::string TablePath() { return vx::test::Root() + "/user/faxlog32.dbf"; }

std::string MemoFor(long id) { return "m" + std::to_string(id) + std::string("\0files\0", 7) + std::string(size_t(id % 300), 'z'); }
// A rewritten memo: longer, so it needs other blocks than the first one.
std::string RewrittenMemoFor(long id) { return MemoFor(id) + std::string(200, 'u') + std::string(1, '\0'); }

Job JobFor(long id) {
  Job j;
  j.id = id;
  j.log = 1;
  j.queue = int(id % 4);
  j.dest_name = "job" + std::to_string(id);
  j.extra = MemoFor(id);
  return j;
}

// The current row is whole: its columns and memo all belong to its ID (the memo as first written,
// or rewritten; only the rewritten one when `rewritten`).
::testing::AssertionResult RowIsWhole(DATA4* d, bool rewritten = false) {
  long id = f4long(d4field(d, "ID"));
  std::string name = f4str(d4field(d, "DestName"));
  name.erase(name.find_last_not_of(' ') + 1);
  FIELD4* memo = d4field(d, "F_EXTRA");
  std::string m(f4memoPtr(memo), f4memoLen(memo));
  if (name != "job" + std::to_string(id)) return ::testing::AssertionFailure() << "row " << d4recNo(d) << " id " << id << " name " << name;
  bool first = m == MemoFor(id), second = m == RewrittenMemoFor(id);
  if (!second && (rewritten || !first))
    return ::testing::AssertionFailure() << "row " << d4recNo(d) << " id " << id << " has a foreign or stale memo";
  return ::testing::AssertionSuccess();
}

void CreateTable() {
  CODE4 cb;
  ASSERT_EQ(code4init(&cb), 0);
  ASSERT_NE(d4create(&cb, TablePath().c_str(), kFaxLogFields, kFaxLogTags), nullptr) << error4text(&cb);
  code4initUndo(&cb);
}

VX_CHILD(rqsdb_writer) {
  long first = std::stol(args.at(0));
  long count = std::stol(args.at(1));
  CODE4 cb;
  code4init(&cb);
  DATA4* d = d4open(&cb, TablePath().c_str());
  if (!d) return 2;
  for (long id = first; id < first + count; ++id) {
    if (AppendJob(d, JobFor(id)) != 0) return 3;
    if (id % 7 == 0) {
      // Move an earlier row of ours to Completed.
      d4tagSelect(d, d4tag(d, "ID"));
      if (d4seekDouble(d, double(id - 3)) == 0 && d4lock(d, d4recNo(d)) == 0) {
        f4assignLong(d4field(d, "Log"), 4);
        if (d4unlock(d) != 0) return 4;
      }
    }
  }
  code4initUndo(&cb);
  return 0;
}

TEST(TwoProcesses, WriteAndReadAtOnce) {
  CreateTable();
  pid_t child = vx::test::SpawnChild("rqsdb_writer", {"100000", "300"});
  CODE4 cb;
  ASSERT_EQ(code4init(&cb), 0);
  DATA4* d = d4open(&cb, TablePath().c_str());
  ASSERT_NE(d, nullptr) << error4text(&cb);
  size_t seen_before = 0;
  for (long id = 1; id <= 200; ++id) {
    ASSERT_EQ(AppendJob(d, JobFor(id)), 0) << error4text(&cb);
    if (id % 10 != 0) continue;
    // Walk everything the other process has written so far.
    d4tagSelect(d, d4tag(d, "ID"));
    size_t seen = 0;
    long last = 0;
    for (int r = d4top(d); r == 0; r = d4skip(d, 1)) {
      long cur = f4long(d4field(d, "ID"));
      ASSERT_GT(cur, last) << "ID order";
      last = cur;
      ASSERT_TRUE(RowIsWhole(d));
      seen += cur >= 100000;
    }
    EXPECT_GE(seen, seen_before);
    seen_before = seen;
  }
  ASSERT_EQ(vx::test::WaitChild(child, 60000), 0);
  d4tagSelect(d, d4tag(d, "ID"));
  std::vector<long> ids;
  for (int r = d4top(d); r == 0; r = d4skip(d, 1)) {
    ASSERT_TRUE(RowIsWhole(d));
    ids.push_back(f4long(d4field(d, "ID")));
  }
  ASSERT_EQ(ids.size(), 500u);
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 100299);
  // The other process's state changes reached the tags this process reads.
  d4tagSelect(d, d4tag(d, "Completed"));
  int completed = 0;
  for (int r = d4top(d); r == 0; r = d4skip(d, 1)) {
    EXPECT_EQ(f4long(d4field(d, "Log")), 4);
    ++completed;
  }
  int expected = 0;
  for (long id = 100000; id < 100300; ++id) expected += id % 7 == 0 && id - 3 >= 100000;
  EXPECT_EQ(completed, expected);
  code4initUndo(&cb);
}

VX_CHILD(rqsdb_lock_row) {
  CODE4 cb;
  code4init(&cb);
  cb.lockWaitMs = 200;
  DATA4* d = d4open(&cb, TablePath().c_str());
  if (!d) return 2;
  int r = d4lock(d, std::stol(args.at(0)));
  code4initUndo(&cb);
  return r;
}

TEST(TwoProcesses, RecordLocksAreSeenByTheOtherProcess) {
  CreateTable();
  CODE4 cb;
  ASSERT_EQ(code4init(&cb), 0);
  DATA4* d = d4open(&cb, TablePath().c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(AppendJob(d, JobFor(1)), 0);
  ASSERT_EQ(AppendJob(d, JobFor(2)), 0);
  ASSERT_EQ(d4lock(d, 1), 0);
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("rqsdb_lock_row", {"1"})), r4locked);
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("rqsdb_lock_row", {"2"})), 0);
  ASSERT_EQ(d4unlock(d), 0);
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("rqsdb_lock_row", {"1"})), 0);
  code4initUndo(&cb);
}

VX_CHILD(rqsdb_reader) {
  CODE4 cb;
  code4init(&cb);
  DATA4* d = d4open(&cb, TablePath().c_str());
  if (!d) return 2;
  d4tagSelect(d, d4tag(d, "ID"));
  long n = 0;
  for (int r = d4top(d); r == 0; r = d4skip(d, 1)) {
    if (!RowIsWhole(d)) return 3;
    ++n;
  }
  code4initUndo(&cb);
  return n == std::stol(args.at(0)) ? 0 : 4;
}

TEST(TwoProcesses, ReadersRacingToRepairAStaleIndexBothFinish) {
  CreateTable();
  {
    CODE4 cb;
    ASSERT_EQ(code4init(&cb), 0);
    DATA4* d = d4open(&cb, TablePath().c_str());
    ASSERT_NE(d, nullptr);
    for (long id = 1; id <= 300; ++id) ASSERT_EQ(AppendJob(d, JobFor(id)), 0);
    code4initUndo(&cb);
  }
  // As if a writer died after bumping the table's stamp.
  int fd = ::open(TablePath().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "\x55\x55\x55\x55", 4, 20), 4);
  ::close(fd);
  pid_t a = vx::test::SpawnChild("rqsdb_reader", {"300"});
  pid_t b = vx::test::SpawnChild("rqsdb_reader", {"300"});
  EXPECT_EQ(vx::test::WaitChild(a, 60000), 0);
  EXPECT_EQ(vx::test::WaitChild(b, 60000), 0);
}

// Forks a child running `body(ready_fd)` (its result is the exit code), waits until the child
// writes a byte to ready_fd, lets it run `delay_us` longer and kills it. Fails when the child ended
// on its own with an error, or before it was ready.
template <class Body>
::testing::AssertionResult KillWhileRunning(Body body, unsigned delay_us, bool* finished = nullptr) {
  int ready[2];
  if (::pipe(ready) != 0) return ::testing::AssertionFailure() << "no pipe";
  pid_t pid = ::fork();
  if (pid < 0) return ::testing::AssertionFailure() << "no fork";
  if (pid == 0) {
    ::close(ready[0]);
    _exit(body(ready[1]));
  }
  ::close(ready[1]);
  char byte = 0;
  bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (started) std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  bool clean_exit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (finished) *finished = clean_exit;
  if (!started) return ::testing::AssertionFailure() << "the child ended before it was ready";
  if (WIFSIGNALED(status) || clean_exit) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the child failed with " << WEXITSTATUS(status);
}

// Appends rows without end, noting each flushed ID in a side file after its flush returned, and
// rewrites the memo of every third row once the next row is in. Tells the parent through `ready`
// once the first row and its rewrite are in, so every kill lands while writing and every round has
// a rewrite to check however slowly the writer runs.
[[noreturn]] void WriteUntilKilled(long first, const std::string& side, int ready) {
  int fd = ::open(side.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  CODE4 cb;
  code4init(&cb);
  DATA4* d = d4open(&cb, TablePath().c_str());
  if (!d || fd < 0) _exit(2);
  for (long id = first;; ++id) {
    if (AppendJob(d, JobFor(id)) != 0) _exit(3);
    std::string line = std::to_string(id) + "\n";
    if ((id - first) % 3 == 1) {
      // Rewrite the memo of the row before; note it once the flush has returned.
      long earlier = id - 1;
      d4tagSelect(d, d4tag(d, "ID"));
      if (d4seekDouble(d, double(earlier)) != 0 || d4lock(d, d4recNo(d)) != 0) _exit(6);
      std::string memo = RewrittenMemoFor(earlier);
      f4memoAssignN(d4field(d, "F_EXTRA"), memo.data(), unsigned(memo.size()));
      if (d4unlock(d) != 0) _exit(7);
      line += "u" + std::to_string(earlier) + "\n";
    }
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) _exit(4);
    if (id == first + 1 && ::write(ready, "r", 1) != 1) _exit(5);
  }
}

// IDs whose row was flushed, and (negated) IDs whose memo rewrite was flushed.
std::vector<long> FlushedIds(const std::string& side) {
  std::ifstream in(side);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  text.erase(text.find_last_of('\n') + 1);  // a line cut by the kill does not count
  std::vector<long> ids;
  std::istringstream lines(text);
  for (std::string word; lines >> word;) ids.push_back(word[0] == 'u' ? -std::stol(word.substr(1)) : std::stol(word));
  return ids;
}

// A hundred kills: each lands somewhere in an append or a memo rewrite (the writer is killed up
// to 4 ms after its first rewrite, a few rows in), and the faults these rounds are for show early:
// a repair that rolls back a change that had completed fails within the first ten rounds, and
// an index left stale after a kill by the first full check below.
TEST(Crash, KilledWriterLosesNothingFlushed) {
  constexpr int kRounds = 100;
  CreateTable();
  std::string side = vx::test::Root() + "/user/flushed.txt";
  std::mt19937 rng(4242);
  size_t checked = 0;
  long rewrites = 0;
  for (int round = 0; round < kRounds; ++round) {
    long first = long(round + 1) * 1000000;
    ASSERT_TRUE(KillWhileRunning([&](int ready) -> int { WriteUntilKilled(first, side, ready); }, unsigned(rng() % 4000)))
        << "round " << round;

    CODE4 cb;
    ASSERT_EQ(code4init(&cb), 0);
    DATA4* d = d4open(&cb, TablePath().c_str());
    ASSERT_NE(d, nullptr) << "round " << round << ": " << error4text(&cb);
    std::vector<long> ids = FlushedIds(side);
    d4tagSelect(d, d4tag(d, "ID"));
    for (; checked < ids.size(); ++checked) {
      long id = ids[checked] < 0 ? -ids[checked] : ids[checked];
      rewrites += ids[checked] < 0;
      ASSERT_EQ(d4seekDouble(d, double(id)), 0) << "round " << round << " lost " << id;
      ASSERT_TRUE(RowIsWhole(d, ids[checked] < 0)) << "round " << round;
    }
    if (round % 20 == 19 || round == kRounds - 1) {
      // The index holds exactly the table's live rows.
      long live = 0;
      d4tagSelect(d, nullptr);
      for (int r = d4top(d); r == 0; r = d4skip(d, 1)) live += !d4deleted(d) && f4long(d4field(d, "ID")) > 0;
      long indexed = 0;
      d4tagSelect(d, d4tag(d, "ID"));
      for (int r = d4top(d); r == 0; r = d4skip(d, 1)) ++indexed;
      ASSERT_EQ(indexed, live) << "round " << round;
    }
    code4initUndo(&cb);
  }
  EXPECT_GE(checked, 3u * kRounds);  // at least the first two rows and one rewrite of every writer
  EXPECT_GE(rewrites, kRounds);
}

}  // namespace

namespace {

TEST(Crash, KilledWhileRepairingTheIndexStillOpens) {
  CreateTable();
  {
    CODE4 cb;
    ASSERT_EQ(code4init(&cb), 0);
    DATA4* d = d4open(&cb, TablePath().c_str());
    ASSERT_NE(d, nullptr);
    for (long id = 1; id <= 1500; ++id) ASSERT_EQ(AppendJob(d, JobFor(id)), 0);
    code4initUndo(&cb);
  }
  std::mt19937 rng(77);
  int repaired = 0;
  for (int round = 0; round < 30; ++round) {
    // A stale stamp makes the next opener rebuild the index; that opener dies at some point.
    int fd = ::open(TablePath().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    uint32_t stamp = 0x10000 + uint32_t(round);
    ASSERT_EQ(::pwrite(fd, &stamp, 4, 20), 4);
    ::close(fd);
    auto open = [](int ready) {
      CODE4 cb;
      code4init(&cb);
      if (::write(ready, "r", 1) != 1) return 3;
      return d4open(&cb, TablePath().c_str()) ? 0 : 2;
    };
    bool finished = false;
    ASSERT_TRUE(KillWhileRunning(open, unsigned(rng() % 60000), &finished)) << "round " << round;
    repaired += finished;
  }
  CODE4 cb;
  ASSERT_EQ(code4init(&cb), 0);
  DATA4* d = d4open(&cb, TablePath().c_str());
  ASSERT_NE(d, nullptr) << error4text(&cb);
  d4tagSelect(d, d4tag(d, "ID"));
  long n = 0;
  for (int r = d4top(d); r == 0; r = d4skip(d, 1)) {
    ASSERT_EQ(f4long(d4field(d, "ID")), ++n);
    ASSERT_TRUE(RowIsWhole(d));
  }
  EXPECT_EQ(n, 1500);
  code4initUndo(&cb);
  std::printf("%d of 30 repairs finished before the kill\n", repaired);
}

TEST(Crash, KilledWhileCreatingLeavesATableOrNone) {
  std::mt19937 rng(99);
  int opened = 0, absent = 0;
  for (int round = 0; round < 40; ++round) {
    std::remove(TablePath().c_str());  // what an earlier round left beside it stays
    auto create = [](int ready) {
      CODE4 cb;
      code4init(&cb);
      if (::write(ready, "r", 1) != 1) return 3;
      return d4create(&cb, TablePath().c_str(), kFaxLogFields, kFaxLogTags) ? 0 : 2;
    };
    ASSERT_TRUE(KillWhileRunning(create, unsigned(rng() % 60000))) << "round " << round;
    CODE4 cb;
    ASSERT_EQ(code4init(&cb), 0);
    DATA4* d = d4open(&cb, TablePath().c_str());
    if (d) {
      ++opened;
    } else {
      // No table at all, so it can be created afresh.
      ++absent;
      ASSERT_NE(::access(TablePath().c_str(), F_OK), 0) << "round " << round << ": a table that does not open";
      error4set(&cb, 0);
      d = d4create(&cb, TablePath().c_str(), kFaxLogFields, kFaxLogTags);
      ASSERT_NE(d, nullptr) << "round " << round << ": " << error4text(&cb);
    }
    ASSERT_EQ(AppendJob(d, JobFor(1)), 0) << "round " << round;
    d4tagSelect(d, d4tag(d, "ID"));
    ASSERT_EQ(d4seekDouble(d, 1), 0);
    ASSERT_TRUE(RowIsWhole(d));
    code4initUndo(&cb);
  }
  std::printf("%d creates finished before the kill, %d did not\n", opened, absent);
}

}  // namespace
