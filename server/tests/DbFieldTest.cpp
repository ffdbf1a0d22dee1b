// The column layer: padding, right-aligned numbers, binary memos, the lock check and misuse.
#include <gtest/gtest.h>

#include "server/DbField.h"
#include "server/FaxLogSchema.h"
#include "server/tests/FaxDbTestSupport.h"

namespace vx::server {
namespace {

class DbFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(code4init(&cb_), 0);
    cb_.lockEnforce = 1;
    data_ = d4create(&cb_, testing::TablePath().c_str(), kFaxLogColumns, kFaxLogTags);
    ASSERT_NE(data_, nullptr) << error4text(&cb_);
    ASSERT_EQ(d4appendBlank(data_), 0);  // appended rows come locked
  }
  void TearDown() override { code4initUndo(&cb_); }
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
  EXPECT_EQ(app.Raw(), "abc" + std::string(18, ' '));
  EXPECT_EQ(app.Text(), "abc");
  ASSERT_EQ(app.AssignText(std::string(30, 'x')), 0);
  EXPECT_EQ(app.Raw(), std::string(21, 'x'));
  // A two-byte character that would straddle the width is left out whole.
  ASSERT_EQ(app.AssignText(std::string(20, 'y') + "\xC3\xA9"), 0);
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
  const std::string memo("a+b\0banner\0\0cover text\0opts\0", 29);
  ASSERT_EQ(extra.AssignBytes(memo), 0);
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4go(data_, 1), 0);
  EXPECT_EQ(extra.Bytes(), memo);
}

TEST_F(DbFieldTest, UnlockedRowsAndMisuseAreReported) {
  DbField dest = Bound("DestName");
  ASSERT_EQ(d4flush(data_), 0);
  ASSERT_EQ(d4unlock(data_), 0);
  EXPECT_EQ(dest.AssignText("x"), e4lock);
  EXPECT_EQ(cb_.errorLocation, kLocationAssignUnlocked);
  EXPECT_EQ(dest.Text(), "");

  DbField none;
  EXPECT_EQ(none.Bind(&cb_, data_, "NoSuchColumn"), -1);
  EXPECT_FALSE(none.IsBound());
  EXPECT_EQ(none.AssignLong(1), e4parmNull);
  EXPECT_EQ(cb_.errorLocation, kLocFieldUnbound);
  EXPECT_EQ(dest.AssignText(static_cast<const char*>(nullptr)), e4parmNull);
  EXPECT_EQ(cb_.errorLocation, kLocFieldNullText);
  EXPECT_EQ(dest.AssignBytes("x"), e4parmNull);  // not a memo column
}

}  // namespace
}  // namespace vx::server
