// Tables through the call interface: tag order and filters against a plain model, unique tags,
// memos, column assignment, navigation results, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/rqsdb/row_journal.h"
#include "platform/rqsdb/tests/faxlog_fixture.h"
#include "tools/testmain/vx_test.h"

using namespace vx::rqsdb::testing;

namespace {

class FaxLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(code4init(&cb_), 0);
    path_ = vx::test::Root() + "/user/faxlog32.dbf";
    base_ = vx::test::Root() + "/user/faxlog32";
    d_ = d4create(&cb_, path_.c_str(), kFaxLogFields, kFaxLogTags);
    ASSERT_NE(d_, nullptr) << error4text(&cb_);
  }
  void TearDown() override { code4initUndo(&cb_); }

  void Reopen() {
    ASSERT_EQ(code4close(&cb_), 0);
    d_ = d4open(&cb_, path_.c_str());
    ASSERT_NE(d_, nullptr) << error4text(&cb_);
  }

  // Record numbers in a tag's order (or record order for a null name), walking forward.
  std::vector<long> Walk(const char* tag) {
    d4tagSelect(d_, tag ? d4tag(d_, tag) : nullptr);
    std::vector<long> out;
    int r = d4top(d_);
    while (r == 0) {
      out.push_back(d4recNo(d_));
      r = d4skip(d_, 1);
    }
    EXPECT_EQ(r, r4eof) << tag;
    return out;
  }

  std::vector<long> WalkBack(const char* tag) {
    d4tagSelect(d_, d4tag(d_, tag));
    std::vector<long> out;
    int r = d4bottom(d_);
    while (r == 0) {
      out.insert(out.begin(), d4recNo(d_));
      r = d4skip(d_, -1);
    }
    EXPECT_EQ(r, r4bof) << tag;
    return out;
  }

  void Patch(const std::string& file, long offset, const std::string& bytes) {
    FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  CODE4 cb_;
  DATA4* d_ = nullptr;
  std::string path_, base_;
};

struct ModelRow {
  Job job;
  bool deleted = false;
};

char Buf[64];
std::string Fmt(const char* f, int v) {
  std::snprintf(Buf, sizeof Buf, f, v);
  return Buf;
}

// Expected order of a tag, computed from plain values (not through the engine's expressions).
std::vector<long> Expected(const std::vector<ModelRow>& rows, const std::string& tag) {
  std::vector<std::pair<std::string, long>> keyed;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Job& j = rows[i].job;
    bool del = rows[i].deleted;
    long recno = long(i) + 1;
    char idkey[32];
    std::snprintf(idkey, sizeof idkey, "%020ld", j.id);
    if (tag == "ID" && !del && j.id > 0) keyed.push_back({idkey, recno});
    if (tag == "Deleted" && del) keyed.push_back({idkey, recno});
    if (tag == "Pending" && !del && j.log == 1)
      keyed.push_back({Fmt("%4d", j.queue) + j.send_date + j.send_time + Fmt("%2d", j.priority), recno});
    if (tag == "Sendable" && !del && j.log == 1)
      keyed.push_back({Fmt("%3d", j.queue) + Fmt("%3d", j.port) + Fmt("%2d", j.priority), recno});
    if (tag == "Completed" && !del && j.log == 4) keyed.push_back({j.sent_date + j.sent_time, recno});
    if (tag == "Failed" && !del && j.log == 8) keyed.push_back({j.sent_date + j.sent_time, recno});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<long> out;
  for (auto& k : keyed) out.push_back(k.second);
  return out;
}

TEST_F(FaxLog, TagOrderAndFiltersFollowInsertsUpdatesDeletesAndRecalls) {
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const char* dates[] = {"20050712", "20050711", "20041231", "        ", "20050801"};
  const char* times[] = {"10:00:00", "09:59:59", "23:59:59", "00:00:00"};
  const int logs[] = {1, 1, 2, 4, 8, 16};
  std::vector<ModelRow> model;
  long next_id = 1;
  auto random_job = [&](Job& j) {
    j.log = logs[pick(6)];
    j.queue = pick(4);
    j.port = pick(3);
    j.priority = pick(3) * 25;
    j.send_date = dates[pick(5)];
    j.send_time = times[pick(4)];
    j.sent_date = dates[pick(5)];
    j.sent_time = times[pick(4)];
  };
  const char* tags[] = {"ID", "Deleted", "Pending", "Sendable", "Completed", "Failed"};
  auto check = [&](const char* when) {
    for (const char* t : tags) ASSERT_EQ(Walk(t), Expected(model, t)) << t << " " << when;
    ASSERT_EQ(WalkBack("Pending"), Expected(model, "Pending")) << when;
  };
  for (int op = 0; op < 700; ++op) {
    int kind = model.size() < 20 ? 0 : pick(4);
    if (kind == 0) {
      Job j;
      j.id = next_id++;
      random_job(j);
      ASSERT_EQ(AppendJob(d_, j), 0) << error4text(&cb_);
      model.push_back({j, false});
    } else {
      long recno = pick(int(model.size())) + 1;
      ModelRow& m = model[size_t(recno - 1)];
      ASSERT_EQ(d4go(d_, recno), 0);
      ASSERT_EQ(d4lock(d_, recno), 0);
      if (kind == 1) {
        random_job(m.job);
        PutJob(d_, m.job);
      } else if (kind == 2) {
        d4delete(d_);
        m.deleted = true;
      } else {
        d4recall(d_);
        m.deleted = false;
      }
      ASSERT_EQ(d4unlock(d_), 0) << error4text(&cb_);
    }
    if (op % 100 == 99) check("during the run");
  }
  Reopen();
  check("after reopening");
}

TEST_F(FaxLog, UniqueTagsRefuseDuplicatesWithCode20) {
  Job a, b;
  a.id = 5;
  b.id = 6;
  ASSERT_EQ(AppendJob(d_, a), 0);
  ASSERT_EQ(AppendJob(d_, b), 0);
  // A new row claiming ID 5 is refused and nothing of it is written.
  ASSERT_EQ(d4appendBlank(d_), 0);
  long third = d4recNo(d_);
  f4assignLong(d4field(d_, "ID"), 5);
  EXPECT_EQ(d4flush(d_), r4unique);
  EXPECT_EQ(d4recCount(d_), 2);
  EXPECT_EQ(d4go(d_, third), r4entry);
  // Renumbering row 2 onto 5 is refused too; row 2 keeps 6.
  ASSERT_EQ(d4go(d_, 2), 0);
  f4assignLong(d4field(d_, "ID"), 5);
  EXPECT_EQ(d4flush(d_), r4unique);
  ASSERT_EQ(d4go(d_, 2), 0);
  EXPECT_EQ(f4long(d4field(d_, "ID")), 6);
  EXPECT_EQ(Walk("ID"), (std::vector<long>{1, 2}));
  // Deleting row 1 moves ID 5 to the Deleted tag; now another row may take ID 5.
  ASSERT_EQ(d4go(d_, 1), 0);
  d4delete(d_);
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4appendBlank(d_), 0);
  f4assignLong(d4field(d_, "ID"), 5);
  EXPECT_EQ(d4flush(d_), 0);
  EXPECT_EQ(d4recNo(d_), third);
  EXPECT_EQ(Walk("ID"), (std::vector<long>{third, 2}));  // IDs 5 and 6
  EXPECT_EQ(Walk("Deleted"), (std::vector<long>{1}));
  // Recalling row 1 would put ID 5 twice into the ID tag: refused.
  ASSERT_EQ(d4go(d_, 1), 0);
  d4recall(d_);
  EXPECT_EQ(d4flush(d_), r4unique);
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_TRUE(d4deleted(d_));
}

TEST_F(FaxLog, SeekTopSkipResults) {
  d4tagSelect(d_, d4tag(d_, "ID"));
  EXPECT_NE(d4top(d_), 0);  // empty tag
  EXPECT_TRUE(d4eof(d_));
  for (long id : {10, 20, 30}) {
    Job j;
    j.id = id;
    ASSERT_EQ(AppendJob(d_, j), 0);
  }
  d4tagSelect(d_, d4tag(d_, "ID"));
  EXPECT_EQ(d4seekDouble(d_, 20), 0);
  EXPECT_EQ(d4recNo(d_), 2);
  EXPECT_EQ(d4seekDouble(d_, 25), r4after);
  EXPECT_EQ(d4recNo(d_), 3);
  EXPECT_EQ(d4seekDouble(d_, 99), r4eof);
  EXPECT_EQ(d4top(d_), 0);
  EXPECT_EQ(d4skip(d_, 2), 0);
  EXPECT_EQ(d4recNo(d_), 3);
  EXPECT_NE(d4skip(d_, 1), 0);
  EXPECT_EQ(d4skip(d_, -1), 0);  // back from the end to the last row
  EXPECT_EQ(d4recNo(d_), 3);
  d4tagSelect(d_, d4tag(d_, "Pending"));
  EXPECT_EQ(d4seek(d_, "   0"), 0);  // a leading part of a character key
  EXPECT_EQ(d4seek(d_, "   1"), r4eof);
  // Tag handles
  EXPECT_STREQ(t4alias(d4tagSelected(d_)), "PENDING");
  int n = 0;
  for (TAG4* t = d4tagNext(d_, nullptr); t; t = d4tagNext(d_, t)) ++n;
  EXPECT_EQ(n, 8);
  EXPECT_EQ(d4tag(d_, "nosuch"), nullptr);
  EXPECT_EQ(d4field(d_, "nosuch"), nullptr);
  EXPECT_NE(d4field(d_, "sendtime"), nullptr);  // any case
}

TEST_F(FaxLog, QueriesFollowTheSelectedOrder) {
  // Sendable order is Queue, Port, Priority.
  const int rows[][4] = {{/*queue*/ 2, /*port*/ 1, /*prio*/ 50, /*reqport*/ 3},
                         {1, 2, 50, 3},
                         {1, 1, 90, 0},
                         {0, 1, 50, 4}};
  long id = 1;
  for (auto& r : rows) {
    Job j;
    j.id = id++;
    j.queue = r[0];
    j.port = r[1];
    j.priority = r[2];
    j.req_port = r[3];
    ASSERT_EQ(AppendJob(d_, j), 0);
  }
  RELATE4* rel = relate4init(d_);
  ASSERT_NE(rel, nullptr);
  d4tagSelect(d_, d4tag(d_, "Sendable"));
  ASSERT_EQ(relate4querySet(rel, "ReqPort = 3 .AND. Log = 1"), 0);
  ASSERT_EQ(relate4top(rel), 0);
  EXPECT_EQ(d4recNo(d_), 2);  // queue 1 sorts before queue 2
  ASSERT_EQ(relate4skip(rel, 1), 0);
  EXPECT_EQ(d4recNo(d_), 1);
  EXPECT_NE(relate4skip(rel, 1), 0);
  EXPECT_EQ(relate4skip(rel, -1), e4parm);  // a query is walked forward only
  ASSERT_EQ(relate4querySet(rel, "ReqPort = 9"), 0);
  EXPECT_NE(relate4top(rel), 0);
  EXPECT_EQ(relate4querySet(rel, "ReqPort = "), e4expr);
  EXPECT_EQ(error4code(&cb_), e4expr);
  EXPECT_EQ(relate4querySet(rel, "ReqPort + 1"), e4expr);  // not a condition
  ASSERT_EQ(relate4querySet(rel, nullptr), 0);
  ASSERT_EQ(relate4top(rel), 0);
  EXPECT_EQ(d4recNo(d_), 4);
  // A walk goes on from a row that has just left the tag (it moved to Completed).
  ASSERT_EQ(relate4querySet(rel, "Log = 1"), 0);
  ASSERT_EQ(relate4top(rel), 0);
  ASSERT_EQ(d4recNo(d_), 4);
  ASSERT_EQ(d4lock(d_, 4), 0);
  f4assignLong(d4field(d_, "Log"), 4);
  ASSERT_EQ(d4unlock(d_), 0);
  ASSERT_EQ(relate4skip(rel, 1), 0);
  EXPECT_EQ(d4recNo(d_), 3);
  ASSERT_EQ(relate4skip(rel, 1), 0);
  EXPECT_EQ(d4recNo(d_), 2);
  // Record order when no tag is selected.
  d4tagSelect(d_, nullptr);
  ASSERT_EQ(relate4querySet(rel, "Queue = 1"), 0);
  ASSERT_EQ(relate4top(rel), 0);
  EXPECT_EQ(d4recNo(d_), 2);
  relate4free(rel, 0);
}

TEST_F(FaxLog, ColumnAssignmentPadsCutsAndChecksLocks) {
  ASSERT_EQ(d4appendBlank(d_), 0);
  FIELD4* local = d4field(d_, "LocalID");
  f4assign(local, "abc");
  EXPECT_EQ(std::string(f4str(local)), "abc" + std::string(18, ' '));
  f4assign(local, std::string(30, 'x').c_str());
  EXPECT_EQ(std::string(f4str(local)), std::string(21, 'x'));
  f4assign(local, (std::string(20, 'x') + "\xC3\xA9").c_str());  // a 2-byte character at 21
  EXPECT_EQ(std::string(f4str(local)), std::string(20, 'x') + " ");
  f4assignLong(d4field(d_, "Retries"), 7);
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "Retries")), 5), "    7");
  EXPECT_EQ(f4len(d4field(d_, "Subject")), 128u);
  EXPECT_EQ(f4decimals(d4field(d_, "Log")), 0);
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4unlock(d_), 0);

  cb_.lockEnforce = 1;
  ASSERT_EQ(d4go(d_, 1), 0);
  f4assignLong(d4field(d_, "Retries"), 9);
  EXPECT_EQ(error4code(&cb_), e4lock);
  EXPECT_EQ(cb_.errorLocation, kLocationAssignUnlocked);
  EXPECT_EQ(f4long(d4field(d_, "Retries")), 7);
  EXPECT_EQ(d4lockTest(d_, 1), 0);
  ASSERT_EQ(d4lock(d_, 1), 0);
  EXPECT_EQ(d4lockTest(d_, 1), 1);
  error4set(&cb_, 0);
  f4assignLong(d4field(d_, "Retries"), 9);
  EXPECT_EQ(error4code(&cb_), 0);
  ASSERT_EQ(d4unlock(d_), 0);
  f4assign(local, nullptr);
  EXPECT_EQ(error4code(&cb_), e4parmNull);
  Reopen();
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(f4long(d4field(d_, "Retries")), 9);
}

TEST_F(FaxLog, BinaryMemosKeepTheirBytesAndReuseSpace) {
  const std::string five("a.txf+b.tif\0Banner\0cover.cov\0Cover text\0opt=1\0", 47);
  Job j;
  j.id = 1;
  j.extra = five;
  ASSERT_EQ(AppendJob(d_, j), 0);
  Job k;
  k.id = 2;
  ASSERT_EQ(AppendJob(d_, k), 0);  // no memo
  Reopen();
  FIELD4* memo = d4field(d_, "F_EXTRA");
  ASSERT_EQ(d4go(d_, 1), 0);
  ASSERT_EQ(f4memoLen(memo), five.size());
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), five);
  ASSERT_EQ(d4go(d_, 2), 0);
  EXPECT_EQ(f4memoLen(memo), 0u);
  // Resizing keeps the bytes.
  ASSERT_EQ(d4go(d_, 1), 0);
  ASSERT_EQ(f4memoSetLen(memo, 60), 0);
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), five + std::string(13, '\0'));
  ASSERT_EQ(f4memoSetLen(memo, 11), 0);
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), five.substr(0, 11));
  // Rewriting a memo again and again reuses the blocks it gave up.
  std::string fpt = base_ + ".fpt";
  auto size_of = [&] { std::ifstream f(fpt, std::ios::binary | std::ios::ate); return long(f.tellg()); };
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(f4memoAssignN(memo, five.data(), unsigned(five.size())), 0);
    ASSERT_EQ(d4flush(d_), 0);
  }
  long settled = size_of();
  for (int i = 0; i < 50; ++i) {
    std::string v = five + std::to_string(i % 10);
    ASSERT_EQ(f4memoAssignN(memo, v.data(), unsigned(v.size())), 0);
    ASSERT_EQ(d4flush(d_), 0);
  }
  EXPECT_LE(size_of(), settled + 128);
  // A memo longer than one read of the memo file, NULs throughout.
  std::string long_memo;
  for (int i = 0; i < 700; ++i) long_memo += std::string("page") + char('0' + i % 10) + '\0';
  ASSERT_EQ(f4memoAssignN(memo, long_memo.data(), unsigned(long_memo.size())), 0);
  ASSERT_EQ(d4flush(d_), 0);
  Reopen();
  memo = d4field(d_, "F_EXTRA");
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), long_memo);
  // Writing through the pointer after a resize, as the server's memo object does.
  ASSERT_EQ(f4memoSetLen(memo, 3), 0);
  std::memcpy(f4memoPtr(memo), "x\0y", 3);
  ASSERT_EQ(d4flush(d_), 0);
  Reopen();
  ASSERT_EQ(d4go(d_, 1), 0);
  memo = d4field(d_, "F_EXTRA");
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), std::string("x\0y", 3));
}

TEST_F(FaxLog, AReadHoldKeepsWritersOutUntilItsRelease) {
  Job first;
  first.id = 1;
  first.extra = "first memo";
  ASSERT_EQ(AppendJob(d_, first), 0);
  CODE4 other;
  ASSERT_EQ(code4init(&other), 0);
  DATA4* writer = d4open(&other, path_.c_str());
  ASSERT_NE(writer, nullptr) << error4text(&other);

  ASSERT_EQ(d4readHold(d_), 0);
  EXPECT_EQ(d4readHold(d_), e4parm);  // holds do not nest
  // The holder's own change is refused while it holds.
  ASSERT_EQ(d4go(d_, 1), 0);
  f4assignLong(d4field(d_, "Log"), 8);
  EXPECT_EQ(d4flush(d_), e4parm);
  // Another handle's append waits for the release; meanwhile the holder sees the table unchanged.
  std::atomic<int> appended{-1};
  std::thread append([&] {
    Job second;
    second.id = 2;
    second.extra = std::string(3000, 'm');  // past what the memo file held when the hold began
    appended = AppendJob(writer, second);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(appended.load(), -1);
  EXPECT_EQ(d4recCount(d_), 1);
  EXPECT_EQ(d4readRelease(d_), 0);
  append.join();
  EXPECT_EQ(appended.load(), 0);
  // After the release every call sees the other handle's row and memo again.
  EXPECT_EQ(d4recCount(d_), 2);
  ASSERT_EQ(d4go(d_, 2), 0);
  FIELD4* memo = d4field(d_, "F_EXTRA");
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), std::string(3000, 'm'));
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(std::string(f4memoPtr(memo), f4memoLen(memo)), "first memo");
  code4initUndo(&other);
}

// Memos read one after another are read a run of the memo file at a time: a memo longer than
// the run, and a memo another handle rewrote in place since, must come back as they are in the
// file.
TEST_F(FaxLog, MemosReadInRunsSeeLongMemosAndAnotherHandlesRewrites) {
  std::string long_memo;
  for (int i = 0; i < 12000; ++i) long_memo += std::string("page") + char('0' + i % 10) + '\0';
  const std::vector<std::string> memos = {"one", "two", long_memo};
  for (size_t i = 0; i < memos.size(); ++i) {
    Job j;
    j.id = long(i) + 1;
    j.extra = memos[i];
    ASSERT_EQ(AppendJob(d_, j), 0);
  }
  CODE4 other;
  ASSERT_EQ(code4init(&other), 0);
  DATA4* reader = d4open(&other, path_.c_str());
  ASSERT_NE(reader, nullptr) << error4text(&other);
  FIELD4* read_memo = d4field(reader, "F_EXTRA");
  auto memo_of = [&](long recno) {
    EXPECT_EQ(d4go(reader, recno), 0);
    return std::string(f4memoPtr(read_memo), f4memoLen(read_memo));
  };
  // Row 2's memo follows row 1's: its run holds it and the start of the long memo.
  for (size_t i = 0; i < memos.size(); ++i) EXPECT_EQ(memo_of(long(i) + 1), memos[i]) << "row " << i + 1;
  // The second rewrite takes the blocks the first gave up: the very bytes of the reader's run.
  FIELD4* write_memo = d4field(d_, "F_EXTRA");
  ASSERT_EQ(d4go(d_, 2), 0);
  for (const char* text : {"dos", "TWO"}) {
    ASSERT_EQ(f4memoAssign(write_memo, text), 0);
    ASSERT_EQ(d4flush(d_), 0);
  }
  EXPECT_EQ(memo_of(2), "TWO");
  EXPECT_EQ(memo_of(3), long_memo);
  code4initUndo(&other);
}

// A query in record order reads rows ahead in runs; a step after another handle's change, or the
// query's own handle's, sees the rows as they are then.
TEST_F(FaxLog, ARecordOrderQueryStepSeesRowsChangedSinceTheLastStep) {
  for (long id = 1; id <= 6; ++id) {
    Job j;
    j.id = id;
    ASSERT_EQ(AppendJob(d_, j), 0);
  }
  CODE4 other;
  ASSERT_EQ(code4init(&other), 0);
  DATA4* writer = d4open(&other, path_.c_str());
  ASSERT_NE(writer, nullptr) << error4text(&other);
  d4tagSelect(d_, nullptr);
  RELATE4* rel = relate4init(d_);
  ASSERT_EQ(relate4querySet(rel, "Log = 1"), 0);
  ASSERT_EQ(relate4top(rel), 0);
  EXPECT_EQ(d4recNo(d_), 1);
  ASSERT_EQ(d4go(writer, 2), 0);  // another handle takes row 2 out of the query
  f4assignLong(d4field(writer, "Log"), 4);
  ASSERT_EQ(d4flush(writer), 0);
  ASSERT_EQ(relate4skip(rel, 1), 0);
  EXPECT_EQ(d4recNo(d_), 3);
  f4assignLong(d4field(d_, "Log"), 4);  // the query's own handle takes row 3 out, then row 4
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4go(d_, 4), 0);
  f4assignLong(d4field(d_, "Log"), 4);
  ASSERT_EQ(d4flush(d_), 0);
  ASSERT_EQ(d4go(d_, 3), 0);
  ASSERT_EQ(relate4skip(rel, 1), 0);
  EXPECT_EQ(d4recNo(d_), 5);
  code4initUndo(&other);
}

TEST_F(FaxLog, IndexNotMatchingItsTableIsRebuiltOnOpen) {
  std::vector<ModelRow> model;
  for (long id = 1; id <= 300; ++id) {
    Job j;
    j.id = id;
    j.log = id % 3 == 0 ? 4 : 1;
    j.queue = int(id % 5);
    ASSERT_EQ(AppendJob(d_, j), 0);
    model.push_back({j, false});
  }
  ASSERT_EQ(code4close(&cb_), 0);
  // A writer that died mid-change leaves the table's stamp ahead of the index's, and may have
  // left index pages half written.
  Patch(path_, 20, std::string("\x77\x77\x77\x77", 4));
  Patch(base_ + ".cdx", 1024 + 512 + 1024, std::string(512, '\xEE'));
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  for (const char* t : {"ID", "Pending", "Sendable", "Completed"}) EXPECT_EQ(Walk(t), Expected(model, t)) << t;
}

TEST_F(FaxLog, ReadOnlyReaderRepairsAStaleIndexButChangesNoRow) {
  std::vector<ModelRow> model;
  for (long id = 1; id <= 50; ++id) {
    Job j;
    j.id = id;
    ASSERT_EQ(AppendJob(d_, j), 0);
    model.push_back({j, false});
  }
  ASSERT_EQ(code4close(&cb_), 0);
  Patch(path_, 20, std::string("\x66\x66\x66\x66", 4));
  cb_.readOnly = 1;
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  EXPECT_EQ(Walk("ID"), Expected(model, "ID"));
  EXPECT_EQ(d4appendBlank(d_), e4write);
  ASSERT_EQ(d4go(d_, 1), 0);
  d4delete(d_);
  EXPECT_EQ(d4flush(d_), e4write);
  EXPECT_EQ(d4recCount(d_), 50);
}

// The first byte of a file.
int VersionByte(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.get();
}

TEST_F(FaxLog, TablesCarryTheFoxPro2MarkAndAnOldMarkIsRewrittenOnlyByAWriter) {
  EXPECT_EQ(VersionByte(path_), 0xF5);  // memo columns
  const FIELD4INFO plain[] = {{"NAME", 'C', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const std::string plain_path = vx::test::Root() + "/user/plain.dbf";
  ASSERT_NE(d4create(&cb_, plain_path.c_str(), plain, nullptr), nullptr) << error4text(&cb_);
  EXPECT_EQ(VersionByte(plain_path), 0x03);

  // The old mark, with unset dates as they were written ("   00000") and one that names no day.
  Job unset;
  unset.id = 1;
  unset.log = 4;
  unset.sent_date = "        ";
  unset.extra = std::string("a.txf\0b\0", 8);
  Job real;
  real.id = 2;
  ASSERT_EQ(AppendJob(d_, unset), 0);
  ASSERT_EQ(AppendJob(d_, real), 0);
  ASSERT_EQ(code4close(&cb_), 0);
  Patch(path_, 0, "\x30");
  const long header = 32 + 37 * 32 + 1, len = 702, sent_date = 1 + 2 + 5 + 21 + 5 + 5 + 8 + 8 + 1 + 21 + 21 + 5 +
                                                                     1 + 4 + 4 + 10 + 4 + 4 + 4 + 5;
  Patch(path_, header + sent_date, "   00000");
  Patch(path_, header + len + sent_date, "20051301");

  cb_.readOnly = 1;
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(date4long(std::string(f4ptr(d4field(d_, "SentDate")), 8).c_str()), 0);  // reads as unset
  ASSERT_EQ(code4close(&cb_), 0);
  EXPECT_EQ(VersionByte(path_), 0x30) << "a reader rewrote the table";

  cb_.readOnly = 0;
  Reopen();
  EXPECT_EQ(VersionByte(path_), 0xF5);
  ASSERT_EQ(d4go(d_, 1), 0);
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "SentDate")), 8), "        ");
  EXPECT_EQ(std::string(f4memoPtr(d4field(d_, "F_EXTRA")), f4memoLen(d4field(d_, "F_EXTRA"))), unset.extra);
  ASSERT_EQ(d4go(d_, 2), 0);
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "SentDate")), 8), "        ");  // named no day
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "SendDate")), 8), "20050712");
  EXPECT_EQ(Walk("ID"), (std::vector<long>{1, 2}));
  EXPECT_EQ(Walk("Completed"), (std::vector<long>{1}));
}

// A table of the earlier layout, with 263 bytes after its column list: a reader reads it as it
// is and changes nothing; a writer's open writes it anew without them, every row, memo and tag
// as before.
TEST_F(FaxLog, ATableWithTheOldAreaAfterItsColumnsIsWrittenAnewByAWriter) {
  std::vector<ModelRow> model;
  for (long id = 1; id <= 30; ++id) {
    Job j;
    j.id = id;
    j.log = id % 3 ? 1 : 4;
    j.dest_name = "M\xC3\xBCller " + std::to_string(id);
    j.extra = std::string("a.tif\0cover\0", 13);
    ASSERT_EQ(AppendJob(d_, j), 0);
    model.push_back({j, false});
  }
  ASSERT_EQ(code4close(&cb_), 0);
  const long header = 32 + 37 * 32 + 1;
  std::string bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string current = bytes;
  bytes.insert(size_t(header), std::string(263, '\0'));
  bytes[8] = char((header + 263) & 0xFF);
  bytes[9] = char((header + 263) >> 8);
  { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

  cb_.readOnly = 1;
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  EXPECT_EQ(Walk("ID"), Expected(model, "ID"));
  ASSERT_EQ(code4close(&cb_), 0);
  EXPECT_EQ(std::filesystem::file_size(path_), bytes.size()) << "a reader rewrote the table";

  cb_.readOnly = 0;
  Reopen();
  for (const char* t : {"ID", "Pending", "Completed", "Sendable"}) EXPECT_EQ(Walk(t), Expected(model, t)) << t;
  ASSERT_EQ(d4go(d_, 30), 0);
  EXPECT_EQ(std::string(f4str(d4field(d_, "DestName"))).substr(0, 10), "M\xC3\xBCller 30");
  EXPECT_EQ(std::string(f4memoPtr(d4field(d_, "F_EXTRA")), f4memoLen(d4field(d_, "F_EXTRA"))), model[29].job.extra);
  ASSERT_EQ(code4close(&cb_), 0);
  std::string now;
  {
    std::ifstream in(path_, std::ios::binary);
    now.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The same bytes as a table written in this layout, but for the date of the last change.
  ASSERT_EQ(now.size(), current.size());
  EXPECT_EQ(now.substr(4), current.substr(4));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(FaxLog, RowTornByADeadWriterIsRolledBack) {
  for (long id = 1; id <= 20; ++id) {
    Job j;
    j.id = id;
    j.dest_name = "dest" + std::to_string(id);
    ASSERT_EQ(AppendJob(d_, j), 0);
  }
  ASSERT_EQ(code4close(&cb_), 0);
  const long header = 32 + 37 * 32 + 1, len = 702;
  auto read_at = [&](long offset, long n) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset);
    std::string out(size_t(n), '\0');
    in.read(out.data(), n);
    return out;
  };
  auto stamp_of = [&] {
    std::string b = read_at(20, 4);
    return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16 | uint32_t(uint8_t(b[3])) << 24;
  };
  auto set_stamp = [&](uint32_t s) { Patch(path_, 20, std::string(reinterpret_cast<const char*>(&s), 4)); };
  std::string row5 = read_at(header + 4 * len, len);
  std::string row6 = read_at(header + 5 * len, len);
  vx::rqsdb::RowJournal journal;
  std::string err;
  ASSERT_TRUE(journal.Open(path_, err)) << err;
  // A writer saved row 5, bumped the stamp, and died half way through rewriting the row.
  uint32_t stamp = stamp_of() + 1;
  ASSERT_TRUE(journal.Write(stamp, 5, row5.data(), row5.size()));
  set_stamp(stamp);
  Patch(path_, header + 4 * len, std::string(400, 'X'));
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  ASSERT_EQ(d4go(d_, 5), 0);
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "F_STR_REV")) - 1, size_t(len)), row5);
  EXPECT_EQ(d4recCount(d_), 20);
  ASSERT_EQ(code4close(&cb_), 0);
  // An entry of a change that completed is never applied, even when a later one dies.
  ASSERT_TRUE(journal.Write(stamp_of() - 3, 6, row5.data(), row5.size()));
  set_stamp(stamp_of() + 1);
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr) << error4text(&cb_);
  ASSERT_EQ(d4go(d_, 6), 0);
  EXPECT_EQ(std::string(f4ptr(d4field(d_, "F_STR_REV")) - 1, size_t(len)), row6);
  std::vector<ModelRow> model;
  for (long id = 1; id <= 20; ++id) model.push_back({Job{}, false}), model.back().job.id = id;
  EXPECT_EQ(Walk("ID"), Expected(model, "ID"));
}

TEST_F(FaxLog, DamagedIndexPageIsAnErrorUntilReindexed) {
  std::vector<ModelRow> model;
  for (long id = 1; id <= 400; ++id) {
    Job j;
    j.id = id;
    ASSERT_EQ(AppendJob(d_, j), 0);
    model.push_back({j, false});
  }
  ASSERT_EQ(code4close(&cb_), 0);
  // Garbage over every page after the headers, stamp left intact.
  std::ifstream in(base_ + ".cdx", std::ios::binary | std::ios::ate);
  long size = long(in.tellg());
  for (long at = 1024 + 512 + 8 * 1536; at + 512 <= size; at += 512) Patch(base_ + ".cdx", at, std::string(512, '\xFF'));
  d_ = d4open(&cb_, path_.c_str());
  ASSERT_NE(d_, nullptr);
  d4tagSelect(d_, d4tag(d_, "ID"));
  EXPECT_LT(d4seekDouble(d_, 200), 0);
  EXPECT_EQ(error4code(&cb_), e4index);
  EXPECT_NE(std::string(error4text(&cb_)), "");
  ASSERT_EQ(d4reindex(d_), 0) << error4text(&cb_);
  EXPECT_EQ(Walk("ID"), Expected(model, "ID"));
}

TEST_F(FaxLog, DamagedFilesGiveClearErrors) {
  Job j;
  j.id = 1;
  j.extra = "memo";
  ASSERT_EQ(AppendJob(d_, j), 0);
  ASSERT_EQ(code4close(&cb_), 0);
  std::ifstream in(path_, std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  cb_.errOpen = 1;
  struct Case { const char* what; long offset; std::string bytes; bool truncate; };
  const Case cases[] = {
      {"short header", 0, "", true},
      {"unknown column type", 32 + 11, "X", false},
      {"record length does not match", 10, std::string("\x05\x00", 2), false},
      {"header length too small", 8, std::string("\x10\x00", 2), false},
      {"no terminator", 32 + 37 * 32, "A", false},
      {"column name not terminated", 32, std::string(11, 'A'), false},
      {"not a table", 0, "\x7F", false},
  };
  for (const Case& c : cases) {
    std::string bytes = c.truncate ? good.substr(0, 10) : good;
    if (!c.truncate) bytes.replace(size_t(c.offset), c.bytes.size(), c.bytes);
    if (c.offset == 32 + 37 * 32) {
      // Replace the terminator and everything after the descriptors with more descriptor bytes.
      bytes.replace(32 + 37 * 32, 264, std::string(264, 'A'));
    }
    { std::ofstream out(path_, std::ios::binary | std::ios::trunc); out << bytes; }
    error4set(&cb_, 0);
    EXPECT_EQ(d4open(&cb_, path_.c_str()), nullptr) << c.what;
    EXPECT_LT(error4code(&cb_), 0) << c.what;
    EXPECT_NE(std::string(error4text(&cb_)), "") << c.what;
  }
  // Damaged memos are errors, never reads out of bounds: a pointer past the end of the memo file,
  // and lengths that run past its end (row 1's memo sits at 512).
  struct MemoDamage { std::string file; long offset; std::string bytes; };
  const long memo_col = 32 + 37 * 32 + 1 + 701 - 10;  // header, then row 1's last column
  const MemoDamage damages[] = {{path_, memo_col, "    999999"},
                                {path_, memo_col, "4444444444"},  // no block number at all
                                {base_ + ".fpt", 512 + 4, std::string("\x00\x00\x03\xE8", 4)},
                                {base_ + ".fpt", 512 + 4, "\x7F\xFF\xFF\xFF"}};
  for (const MemoDamage& m : damages) {
    { std::ofstream out(path_, std::ios::binary | std::ios::trunc); out << good; }
    Patch(m.file, m.offset, m.bytes);
    d_ = d4open(&cb_, path_.c_str());
    ASSERT_NE(d_, nullptr) << error4text(&cb_);
    ASSERT_EQ(d4go(d_, 1), 0);
    error4set(&cb_, 0);
    EXPECT_EQ(f4memoLen(d4field(d_, "F_EXTRA")), 0u) << m.file << " " << m.offset;
    EXPECT_EQ(error4code(&cb_), e4data) << m.file << " " << m.offset;
    ASSERT_EQ(code4close(&cb_), 0);
  }
  // A table is never silently replaced by a create.
  ASSERT_EQ(code4close(&cb_), 0);
  error4set(&cb_, 0);
  EXPECT_EQ(d4create(&cb_, path_.c_str(), kFaxLogFields, kFaxLogTags), nullptr);
  EXPECT_EQ(error4code(&cb_), e4create);
}

TEST_F(FaxLog, SeekByTextOnNumericAndDateTagsAndDescendingOrder) {
  std::string other = vx::test::Root() + "/user/small.dbf";
  const FIELD4INFO fields[] = {{"NAME", 'C', 6, 0, 0}, {"N", 'N', 5, 0, 0}, {"D", 'D', 8, 0, 0},
                               {nullptr, 0, 0, 0, 0}};
  const TAG4INFO tags[] = {{"BYNAME", "UPPER(NAME)", nullptr, 0, 1},
                           {"BYNUM", "N", nullptr, 0, 0},
                           {"BYDATE", "D", nullptr, 0, 0},
                           {nullptr, nullptr, nullptr, 0, 0}};
  DATA4* d = d4create(&cb_, other.c_str(), fields, tags);
  ASSERT_NE(d, nullptr) << error4text(&cb_);
  const char* names[] = {"bob", "Al", "cy", "dee"};
  const char* dates[] = {"20050712", "19991231", "        ", "20050101"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(d4appendBlank(d), 0);
    f4assign(d4field(d, "NAME"), names[i]);
    f4assignLong(d4field(d, "N"), (i + 1) * -10 + 25);  // 15, 5, -5, -15
    f4assign(d4field(d, "D"), dates[i]);
    ASSERT_EQ(d4flush(d), 0);
  }
  auto walk = [&](const char* tag) {
    d4tagSelect(d, d4tag(d, tag));
    std::vector<long> out;
    for (int r = d4top(d); r == 0; r = d4skip(d, 1)) out.push_back(d4recNo(d));
    return out;
  };
  EXPECT_EQ(walk("BYNAME"), (std::vector<long>{4, 3, 1, 2}));  // descending: DEE CY BOB AL
  EXPECT_EQ(walk("BYNUM"), (std::vector<long>{4, 3, 2, 1}));   // -15 -5 5 15
  EXPECT_EQ(walk("BYDATE"), (std::vector<long>{3, 2, 4, 1}));  // blank first
  d4tagSelect(d, d4tag(d, "BYNUM"));
  EXPECT_EQ(d4seek(d, "  -5"), 0);
  EXPECT_EQ(d4recNo(d), 3);
  EXPECT_EQ(d4seekDouble(d, 5), 0);
  EXPECT_EQ(d4recNo(d), 2);
  d4tagSelect(d, d4tag(d, "BYDATE"));
  EXPECT_EQ(d4seek(d, "20050101"), 0);
  EXPECT_EQ(d4recNo(d), 4);
  EXPECT_EQ(d4seek(d, "20050102"), r4after);
  EXPECT_EQ(d4recNo(d), 1);
}

TEST_F(FaxLog, CreateRejectsBadDefinitions) {
  std::string other = vx::test::Root() + "/user/other.dbf";
  const FIELD4INFO bad_type[] = {{"A", 'Q', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const FIELD4INFO ok[] = {{"A", 'C', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
  const TAG4INFO bad_key[] = {{"T", "A +", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  const TAG4INFO bad_filter[] = {{"T", "A", "A", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  EXPECT_EQ(d4create(&cb_, other.c_str(), bad_type, nullptr), nullptr);
  EXPECT_EQ(d4create(&cb_, other.c_str(), ok, bad_key), nullptr);
  EXPECT_EQ(error4code(&cb_), e4expr);
  EXPECT_EQ(d4create(&cb_, other.c_str(), ok, bad_filter), nullptr);
  EXPECT_NE(d4create(&cb_, other.c_str(), ok, nullptr), nullptr);
}

}  // namespace
