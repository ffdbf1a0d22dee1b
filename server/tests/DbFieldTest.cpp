// The column layer: padding, right-aligned numbers, binary memos, the lock check and misuse.
#include <gtest/gtest.h>

#include <cstring>

#include "server/DbField.h"
#include "server/FaxLogSchema.h"
#include "server/tests/FaxDbTestSupport.h"

namespace vx::server {
namespace {

// Each test starts on a newly created table holding one blank row, which stays locked after the
// append, so the tests can assign to columns without locking first.
class DbFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(code4init(&cb_), 0);
    // Makes the library refuse changes to a row that isn't locked. The e4lock results checked
    // further down depend on it.
    cb_.lockEnforce = 1;
    data_ = d4create(&cb_, testing::TablePath().c_str(), kFaxLogColumns, kFaxLogTags);
    ASSERT_NE(data_, nullptr) << error4text(&cb_);
    ASSERT_EQ(d4appendBlank(data_), 0);  // appended rows come locked
  }
  // Undoing the CODE4 also closes the tables opened under it, so data_ needs no close of its own.
  void TearDown() override { code4initUndo(&cb_); }
  // A failed bind is reported without stopping the test, which then goes on with an unbound field.
  DbField Bound(const char* name) {
    DbField f;
    EXPECT_EQ(f.Bind(&cb_, data_, name), 0) << name;
    return f;
  }
  CODE4 cb_;
  DATA4* data_ = nullptr;
};

TEST_F(DbFieldTest, TextsArePaddedAndCutNumbersRightAligned) {
  DbField app = Bound("AppName");
  ASSERT_EQ(app.AssignText("abc"), 0);
  // The column is 21 bytes wide: 3 letters and 18 blanks. Raw() shows the blanks, Text() drops
  // them.
  EXPECT_EQ(app.Raw(), "abc" + std::string(18, ' '));
  EXPECT_EQ(app.Text(), "abc");
  ASSERT_EQ(app.AssignText(std::string(30, 'x')), 0);
  EXPECT_EQ(app.Raw(), std::string(21, 'x'));
  // A two-byte character that would straddle the width is left out whole.
  ASSERT_EQ(app.AssignText(std::string(20, 'y') + "\xC3\xA9"), 0);
  // The 20 letters leave one byte, too little for the two-byte character, so that byte becomes a
  // blank.
  EXPECT_EQ(app.Raw(), std::string(20, 'y') + " ");

  DbField retries = Bound("Retries");
  ASSERT_EQ(retries.AssignLong(7), 0);
  EXPECT_EQ(retries.Raw(), "    7");
  EXPECT_EQ(retries.AsLong(), 7);
  EXPECT_EQ(retries.Width(), 5u);
  EXPECT_EQ(retries.Decimals(), 0);
}

TEST_F(DbFieldTest, MemoKeepsItsFiveNuls) {
  DbField extra = Bound("F_EXTRA");
  // The explicit length is needed because a string built from the bare literal would end at the
  // first NUL, as "a+b".
  const std::string memo("a+b\0banner\0\0cover text\0opts\0", 29);
  ASSERT_EQ(extra.AssignBytes(memo), 0);
  // Flushing and then going to row 1 again makes the check below compare what went through the
  // table.
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4go(data_, 1), 0);
  EXPECT_EQ(extra.Bytes(), memo);
}

TEST_F(DbFieldTest, MemoResizeKeepsBytesFixedColumnsRefuse) {
  DbField extra = Bound("F_EXTRA");
  ASSERT_EQ(extra.AssignBytes(std::string("ab\0cd", 5)), 0);
  ASSERT_EQ(extra.Resize(8), 0);
  // Growing from 5 to 8 bytes adds three NULs and keeps the one in the middle.
  EXPECT_EQ(extra.Bytes(), std::string("ab\0cd\0\0\0", 8));
  ASSERT_EQ(extra.Resize(2), 0);
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4go(data_, 1), 0);
  EXPECT_EQ(extra.Bytes(), "ab");
  EXPECT_EQ(Bound("DestName").Resize(10), -1);
}

TEST_F(DbFieldTest, BytesWrittenIntoTheBufferAreKeptOnceMarked) {
  DbField dest = Bound("DestName");
  // A direct write to the row buffer goes past the library, which writes out a row on flush only
  // if it is flagged as changed; hence MarkChanged before d4flush. The six bytes carry no
  // terminator, and the blanks of the appended row follow them.
  std::memcpy(f4ptr(d4field(data_, "DestName")), "direct", 6);
  ASSERT_EQ(dest.MarkChanged(), 0);
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4unlock(data_), 0);
  ASSERT_EQ(d4go(data_, 1), 0);
  EXPECT_EQ(dest.Text(), "direct");
  EXPECT_EQ(dest.MarkChanged(), e4lock);  // the row is no longer locked
}

TEST_F(DbFieldTest, DatesThroughPicturesPartsAndDayNumbers) {
  // A year of 0 marks a case without a valid date and selects the branch at the end of the loop.
  struct Case {
    DbDate date;
    const char* stored;
    const char* formatted;  // "MM/DD/YYYY"
    int year, month, day;
  };
  const Case cases[] = {
      {DbDate::FromText(" 7/12/2005", "MM/DD/YYYY"), "20050712", "07/12/2005", 2005, 7, 12},
      {DbDate::FromText("20000229", "CCYYMMDD"), "20000229", "02/29/2000", 2000, 2, 29},
      {DbDate::FromText("02/30/2005", "MM/DD/YYYY"), "        ", "  /  /    ", 0, 0, 0},  // no such day
      {DbDate::FromParts(2026, 3, 9), "20260309", "03/09/2026", 2026, 3, 9},
      {DbDate::FromParts(0, 0, 0), "        ", "  /  /    ", 0, 0, 0},  // what the log writes for no date
      {DbDate::FromParts(2026, 2, 29), "        ", "  /  /    ", 0, 0, 0},  // no such day
      {DbDate::FromParts(99, 1, 2), "00990102", "01/02/0099", 99, 1, 2},  // zero-padded, as readers expect
      {DbDate::FromStored("   00000"), "   00000", "  /  /    ", 0, 0, 0},  // unset, as older tables hold it
      {DbDate::FromDayNumber(2451545), "20000101", "01/01/2000", 2000, 1, 1},
      {DbDate::FromDayNumber(0), "        ", "  /  /    ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date.Stored(), c.stored);
    EXPECT_EQ(c.date.Format("MM/DD/YYYY"), c.formatted) << c.stored;
    EXPECT_EQ(c.date.Year(), c.year) << c.stored;
    EXPECT_EQ(c.date.Month(), c.month) << c.stored;
    EXPECT_EQ(c.date.Day(), c.day) << c.stored;
    // A valid date must survive the trip through its day number, as 20000101 does through 2451545.
    // An unset one has day number 0.
    if (c.year) EXPECT_EQ(DbDate::FromDayNumber(c.date.DayNumber()).Stored(), c.stored);
    else EXPECT_EQ(c.date.DayNumber(), 0) << c.stored;
  }
  DbField sent = Bound("SentDate");
  ASSERT_EQ(sent.AssignDate(DbDate::FromParts(2005, 7, 12)), 0);
  EXPECT_EQ(sent.Raw(), "20050712");
  EXPECT_EQ(sent.AsDate().DayNumber(), DbDate::FromText("07/12/2005", "MM/DD/YYYY").DayNumber());
}

TEST_F(DbFieldTest, DecimalsAreWrittenRightAligned) {
  // The entry with a null name ends the column list.
  const FIELD4INFO fields[] = {{"AMOUNT", 'N', 8, 2, 0}, {nullptr, 0, 0, 0, 0}};
  DATA4* t = d4create(&cb_, (kernel::RootDir(kernel::RootArea::User) + "/amounts.dbf").c_str(), fields, nullptr);
  ASSERT_NE(t, nullptr) << error4text(&cb_);
  ASSERT_EQ(d4appendBlank(t), 0);
  DbField amount;
  // The column was created as "AMOUNT", so names are matched without regard to case.
  ASSERT_EQ(amount.Bind(&cb_, t, "amount"), 0);
  EXPECT_EQ(amount.Decimals(), 2);
  ASSERT_EQ(amount.AssignDouble(3.14159, 2), 0);
  // 3.14159 at two decimals is "3.14", moved right by four blanks to fill the width of 8.
  EXPECT_EQ(amount.Raw(), "    3.14");
  EXPECT_DOUBLE_EQ(amount.AsDouble(), 3.14);
  ASSERT_EQ(amount.AssignDouble(-12.5, 2), 0);
  EXPECT_EQ(amount.Raw(), "  -12.50");
  EXPECT_EQ(amount.AsLong(), -12);
}

TEST_F(DbFieldTest, TagLookUpByNameSelectionOrFirst) {
  // Without this check a table without tags would let the next comparison pass as null against
  // null.
  ASSERT_NE(d4tagNext(data_, nullptr), nullptr);
  EXPECT_EQ(LookUpTag(data_, nullptr), d4tagNext(data_, nullptr));  // nothing selected: the first tag
  d4tagSelect(data_, d4tag(data_, "Pending"));
  EXPECT_EQ(LookUpTag(data_, nullptr), d4tag(data_, "Pending"));
  EXPECT_EQ(LookUpTag(data_, "sendable"), d4tag(data_, "Sendable"));
  EXPECT_EQ(LookUpTag(data_, "NoSuchTag"), nullptr);
  EXPECT_EQ(LookUpTag(nullptr, "ID"), nullptr);
}

TEST_F(DbFieldTest, UnlockedRowsAndMisuseAreReported) {
  DbField dest = Bound("DestName");
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4unlock(data_), 0);
  EXPECT_EQ(dest.AssignText("x"), e4lock);
  // The error location belongs to the latest failure, so it has to be read before the next failing
  // call.
  EXPECT_EQ(cb_.errorLocation, kLocationAssignUnlocked);
  EXPECT_EQ(dest.Text(), "");

  DbField none;
  EXPECT_EQ(none.Bind(&cb_, data_, "NoSuchColumn"), -1);
  EXPECT_FALSE(none.IsBound());
  EXPECT_EQ(none.AssignLong(1), e4parmNull);
  EXPECT_EQ(cb_.errorLocation, kLocFieldUnbound);
  // The row is still unlocked here, yet the result is e4parmNull and not e4lock: bad arguments are
  // reported ahead of the lock. The same holds for the memo call on a fixed column below.
  EXPECT_EQ(dest.AssignText(static_cast<const char*>(nullptr)), e4parmNull);
  EXPECT_EQ(cb_.errorLocation, kLocFieldNullText);
  EXPECT_EQ(dest.AssignBytes("x"), e4parmNull);  // not a memo column
}

}  // namespace
}  // namespace vx::server
