/*
 * Creates a table, appends 500 rows and finds each again by number through the ID tag, all on one
 * open handle.
 */
#include <gtest/gtest.h>

#include "platform/rqsdb/tests/faxlog_fixture.h"
#include "tools/testmain/vx_test.h"

using namespace vx::rqsdb::testing;

TEST(Smoke, CreateAppendSeek) {
  CODE4 cb;
  ASSERT_EQ(code4init(&cb), 0);
  std::string path = vx::test::Root() + "/user/faxlog32.dbf";
  DATA4* d = d4create(&cb, path.c_str(), kFaxLogFields, kFaxLogTags);
  ASSERT_NE(d, nullptr) << error4text(&cb);
  for (int i = 1; i <= 500; ++i) {
    Job j;
    j.id = i;
    // Cycles through five single bits: row 4 gets 16, row 5 gets 1 again.
    j.log = 1 << (i % 5);
    j.queue = i % 7;
    // The explicit length 5 keeps the bytes after the first NUL.
    j.extra = std::string("a\0b\0c", 5) + std::to_string(i);
    ASSERT_EQ(AppendJob(d, j), 0) << error4text(&cb);
  }
  d4tagSelect(d, d4tag(d, "ID"));
  for (int i = 1; i <= 500; ++i) {
    ASSERT_EQ(d4seekDouble(d, i), 0) << i;
    EXPECT_EQ(f4long(d4field(d, "ID")), i);
  }
  code4initUndo(&cb);
}
