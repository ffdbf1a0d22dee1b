// Independent readers agree with the engine: python3-dbfread reads the rows and memos, Perl's
// XBase::Index (index_dump) lists each tag's keys in the engine's order.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rqsdb/tests/faxlog_fixture.h"
#include "tools/testmain/vx_test.h"

using namespace vx::rqsdb::testing;

namespace {

using vx::test::Hex;
using vx::test::RunCommand;

// Each test starts from a newly created, empty fax log. The path is kept without its extension
// because the outside readers need the .dbf in one test and the .cdx in the other.
class Oracle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(code4init(&cb_), 0);
    base_ = vx::test::Root() + "/user/faxlog32";
    d_ = d4create(&cb_, (base_ + ".dbf").c_str(), kFaxLogFields, kFaxLogTags);
    ASSERT_NE(d_, nullptr) << error4text(&cb_);
  }
  // Runs even if SetUp or the test stopped early, and also after a test that has closed its files
  // itself.
  void TearDown() override { code4initUndo(&cb_); }
  CODE4 cb_;
  DATA4* d_ = nullptr;
  std::string base_;
};

TEST_F(Oracle, DbfreadReadsAllColumnsRowsAndMemos) {
  std::string expected_columns;
  for (const FIELD4INFO* f = kFaxLogFields; f->name; ++f) {
    std::string upper = f->name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Builds the line the Python script is expected to print first, such as "F_STR_REV:N:2
    // F_STR_SIZE:N:5", in table order.
    expected_columns += (expected_columns.empty() ? "" : " ") + upper + ":" + char(f->type) + ":" + std::to_string(f->len);
  }
  std::string expected_rows;
  for (int row = 1; row <= 4; ++row) {
    ASSERT_EQ(d4appendBlank(d_), 0);
    std::string lines;
    for (const FIELD4INFO* f = kFaxLogFields; f->name; ++f) {
      FIELD4* field = d4field(d_, f->name);
      std::string upper = f4name(field);
      std::string value;
      switch (f->type) {
        case 'C':
          // The name is cut to leave room for the row digit and a trailing blank: SendTime, 8
          // wide, holds SendTi1 in row 1. One-byte columns get a single letter on the next line
          // instead.
          value = std::string(f->name).substr(0, size_t(f->len) - 2) + char('0' + row);
          if (f->len == 1) value = row % 2 ? "H" : "L";
          if (std::string(f->name) == "DestName") value = "Zo\xC3\xAB " + std::to_string(row);  // UTF-8
          f4assign(field, value.c_str());
          break;
        case 'N': {
          // The remainder is at most 96, so it fits even the two-digit columns. Row 1 of a 10-wide
          // column gets 37 + 10 = 47.
          long v = (row * 37 + f->len) % 97;
          f4assignLong(field, v);
          value = std::to_string(v);
          break;
        }
        case 'D':
          value = "2005071" + std::to_string(row);
          f4assign(field, value.c_str());
          break;
        case 'M': {
          // Explicit lengths are needed because the memo contains zero bytes. The 24 also takes in
          // the literal's closing zero, so a zero stands between "text " and the row number. The
          // expected value is in hex to keep those bytes visible.
          std::string memo = std::string("list\0banner\0cover\0text ", 24) + std::to_string(row) +
                             std::string("\0opts\0", 6);
          f4memoAssignN(field, memo.data(), unsigned(memo.size()));
          value = Hex(memo);
          break;
        }
      }
      lines += upper + "=" + value + "\n";
    }
    if (row == 3) d4delete(d_);
    ASSERT_EQ(d4flush(d_), 0) << error4text(&cb_);
    // Row 3 is deleted, so the reader must leave it out of the rows and report it only in the
    // final "deleted 1" line.
    if (row != 3) expected_rows += lines + "\n";
  }
  // Closing first makes the files complete before another process opens them.
  ASSERT_EQ(code4close(&cb_), 0);
  int status = 0;
  std::string out = RunCommand(
      "/usr/bin/python3 " + vx::test::SourcePath("platform/rqsdb/tests/read_dbf.py") + " " + base_ + ".dbf", status);
  ASSERT_EQ(status, 0) << "python3-dbfread (scripts/setup installs it) failed:\n" << out;
  EXPECT_EQ(out, expected_columns + "\n" + expected_rows + "deleted 1\n");
}

TEST_F(Oracle, IndexDumpListsTagKeysInTheEnginesOrder) {
  for (long id = 1; id <= 400; ++id) {
    Job j;
    // 7919 shares no factor with 1000, so the 400 IDs are all different, as the unique ID tag
    // needs, yet jump about: the first two are 920 and 839.
    j.id = (id * 7919) % 1000 + 1;  // IDs out of row order
    j.log = id % 5 == 0 ? 4 : 1;
    // Queues 0 to 10 mix one and two digits, so a key without left padding would sort wrongly.
    j.queue = int(id % 11);
    j.priority = int(id % 3) * 10 + 5;
    j.send_date = id % 4 ? "2005071" + std::to_string(id % 9 + 1) : "        ";
    j.send_time = "1" + std::to_string(id % 10) + ":00:00";
    ASSERT_EQ(AppendJob(d_, j), 0) << error4text(&cb_);
  }
  for (long recno : {5, 50, 77}) {  // deleted rows leave the Pending tag
    // In a new table the record number equals the loop's id. Rows 5 and 50 have log 4 and row 77
    // has log 1, so Completed loses two keys and Pending one; ID loses all three.
    ASSERT_EQ(d4go(d_, recno), 0);
    d4delete(d_);
    ASSERT_EQ(d4flush(d_), 0);
  }
  struct TagCase { const char* tag; const char* type; };
  for (TagCase tc : {TagCase{"Pending", "char"}, TagCase{"ID", "num"}, TagCase{"Completed", "char"}}) {
    // The engine's order and keys.
    d4tagSelect(d_, d4tag(d_, tc.tag));
    std::vector<std::pair<std::string, long>> engine;
    for (int r = d4top(d_); r == 0; r = d4skip(d_, 1)) {
      std::string key;
      if (std::string(tc.tag) == "Pending") {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%4ld", long(f4long(d4field(d_, "Queue"))));
        // The key is put together by hand from the columns instead of by the tag's expression, so
        // a mistake in the evaluator would show. Row 1 gives "   1", "20050712", "11:00:00" and
        // "15".
        key = buf + std::string(f4ptr(d4field(d_, "SendDate")), 8) + std::string(f4ptr(d4field(d_, "SendTime")), 8);
        std::snprintf(buf, sizeof buf, "%2ld", long(f4long(d4field(d_, "Priority"))));
        key += buf;
      } else if (std::string(tc.tag) == "ID") {
        key = std::to_string(f4long(d4field(d_, "ID")));
      } else {
        // All these jobs keep the default sent date and time, so their keys are equal and the
        // comparison rests on the order of record numbers.
        key = std::string(f4ptr(d4field(d_, "SentDate")), 8) + std::string(f4ptr(d4field(d_, "SentTime")), 8);
      }
      engine.emplace_back(key, d4recNo(d_));
    }
    ASSERT_GT(engine.size(), 50u) << tc.tag;
    int status = 0;
    std::string tag_name = tc.tag;
    for (char& c : tag_name) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The table is still open here, so the dump depends on the flush after each change having
    // written the index.
    std::string out = RunCommand(std::string("/usr/bin/index_dump --type ") + tc.type + " " + base_ + ".cdx " + tag_name, status);
    ASSERT_EQ(status, 0) << "index_dump (libdbd-xbase-perl, installed by scripts/setup) failed:\n" << out;
    std::vector<std::pair<std::string, long>> dumped;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      // Keys contain blanks themselves, so only the last blank on the line separates the key from
      // the record number.
      size_t space = line.find_last_of(' ');
      ASSERT_NE(space, std::string::npos) << line;
      dumped.emplace_back(line.substr(0, space), std::stol(line.substr(space + 1)));
    }
    EXPECT_EQ(dumped, engine) << tc.tag;
  }
  int status = 0;
  std::string tags = RunCommand("/usr/bin/index_dump --type char " + base_ + ".cdx", status);
  // Without a tag name the tool lists the tags, which are stored in upper case and sorted by name,
  // not in the order they were created.
  EXPECT_EQ(tags, "COMPLETED\nDELETED\nFAILED\nID\nPENDING\nRECEIVED\nSENDABLE\nSENDING\n");
}

}  // namespace
