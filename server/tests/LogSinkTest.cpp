/*
 * Pins down what happens to a log line between its writer and the place it ends up. A line passes
 * a category check, is formatted and bounded, and then goes to the kept window text or, while a
 * log file is open, to that file instead. The fixture gives its tests a fresh sink with three
 * registered but disabled categories, so a test must enable what it wants to see. The two free
 * functions that cut and format text are tested without a sink, and the later tests cover size
 * limits, per-port child sinks and concurrent writers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/LogSink.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using testing::ReadFile;

class LogSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_.RegisterCategory("General Dbug Msg", kLogCatGeneral);
    sink_.RegisterCategory("Transmitted Chars", kLogCatTransmittedChars, "-->> %s\r");
    sink_.RegisterCategory("Faxlist Class", kLogCatFaxlist);
  }
  std::string Path(const char* name) { return vx::test::Root() + "/tmp/" + name; }
  LogTextSink sink_;
};

TEST_F(LogSinkTest, OnlyRegisteredEnabledCategoriesWrite) {
  EXPECT_FALSE(sink_.RegisterCategory("too far", kLogCategoryCount));
  EXPECT_FALSE(sink_.IsEnabled(kLogCatGeneral));  // registered categories start disabled
  sink_.Write(kLogCatGeneral, "disabled\r");
  sink_.Write(3, "unregistered\r");
  sink_.Write(-1, "negative\r");
  sink_.Write(kLogCategoryCount, "out of range\r");
  EXPECT_EQ(sink_.Text(), "");

  // EnableAll reaches registered categories only, so category 3 stays off and its next line is
  // dropped as before.
  sink_.EnableAll(true);
  EXPECT_FALSE(sink_.IsEnabled(3));
  sink_.Write(3, "still unregistered\r");
  sink_.Write(kLogCatTransmittedChars, "ATZ");
  sink_.Enable(kLogCatGeneral, false);
  sink_.Write(kLogCatGeneral, "off again\r");
  sink_.Write(kLogCatFaxlist, "Fax in Process Cancelled by Client!\r");
  EXPECT_EQ(sink_.Text(), "-->> ATZ\r\nFax in Process Cancelled by Client!\r\n");
  EXPECT_EQ(sink_.Categories(), (std::vector<int>{1, 5, 10}));
  EXPECT_EQ(sink_.CategoryName(kLogCatFaxlist), "Faxlist Class");
}

// A run of line breaks counts as one and comes out as "\r\n", so "x\n\ny" gives two pieces with no
// blank line between them. A piece cut for length gets no break: 250 characters become 100, 100
// and 50, and a final "\r" turns into "\r\n" on the last piece alone.
TEST(LogWindowPieces, CutsAtBreaksAndEveryHundredCharacters) {
  const std::string a250(250, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a\r\nb", {"a\r\n", "b"}},
      {"-->> ATZ\r", {"-->> ATZ\r\n"}},
      {a250, {a250.substr(0, 100), a250.substr(0, 100), a250.substr(0, 50)}},
      {a250 + "\r", {a250.substr(0, 100), a250.substr(0, 100), a250.substr(0, 50) + "\r\n"}},
      {"\n", {"\r\n"}},
      {"x\n\ny", {"x\r\n", "y"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LogWindowPieces(c.text), c.pieces) << c.text;
}

TEST(FormatLogLine, SubstitutesAndBoundsEveryLine) {
  std::string format = "<<-- %s\r";
  EXPECT_EQ(FormatLogLine(&format, "OK"), "<<-- OK\r");
  std::string percent = "100%% %s %s";
  EXPECT_EQ(FormatLogLine(&percent, "x"), "100% x %s");  // one text, later %s left as typed
  // The prefix, 5000 characters and the final "\r" far exceed the limit, so the text is shortened
  // while the prefix and the line end survive.
  std::string line = FormatLogLine(&format, std::string(5000, 'R'));
  ASSERT_EQ(line.size(), kLogLineLimit);
  EXPECT_EQ(line.substr(0, 5), "<<-- ");
  EXPECT_EQ(line.back(), '\r');  // the cut line still ends its line
  EXPECT_EQ(FormatLogLine(nullptr, std::string(300, 'x')).size(), kLogLineLimit);
}

TEST_F(LogSinkTest, FileTakesLinesWhileOpenAndStartsWithTheWindowText) {
  sink_.EnableAll(true);
  sink_.Write(kLogCatGeneral, "before\r");
  const std::string path = Path("log.log");
  // Opening the file first copies the window text into it, which is why "before" heads the file
  // although it was written earlier.
  ASSERT_TRUE(sink_.OpenLogFile(path, false));
  sink_.Write(kLogCatGeneral, "in file\r");
  sink_.Write(kLogCatTransmittedChars, "AT");
  EXPECT_EQ(sink_.Text(), "before\r\n");  // the window keeps what it showed
  sink_.CloseLogFile();
  sink_.Write(kLogCatGeneral, "after\r");
  EXPECT_EQ(ReadFile(path), "before\r\nin file\r\n-->> AT\r\n");
  EXPECT_EQ(sink_.Text(), "before\r\nafter\r\n");

  // A failed open must leave no file attached, or the next line would be lost instead of reaching
  // the window.
  EXPECT_FALSE(sink_.OpenLogFile(Path("no/such/dir/x.log"), false));
  EXPECT_FALSE(sink_.HasLogFile());
  sink_.Write(kLogCatGeneral, "window again\r");
  EXPECT_EQ(sink_.Text(), "before\r\nafter\r\nwindow again\r\n");
}

TEST_F(LogSinkTest, AppendKeepsAFileBelowTheLimitAndRestartsOneAtIt) {
  sink_.EnableAll(true);
  // With the window text empty, opening the file adds nothing of its own, so the file shows only
  // the append behaviour.
  sink_.Clear();
  const std::string path = Path("append.log");
  std::ofstream(path) << "old\n";
  ASSERT_TRUE(sink_.OpenLogFile(path, true));
  sink_.Write(kLogCatGeneral, "new");
  sink_.CloseLogFile();
  EXPECT_EQ(ReadFile(path), "old\nnew\n");

  // The file now holds 8 bytes, "old\nnew\n", which is past the limit of 4, so opening it for
  // append starts it afresh.
  sink_.SetSizeLimit(4);
  ASSERT_TRUE(sink_.OpenLogFile(path, true));
  sink_.Write(kLogCatGeneral, "fresh");
  sink_.CloseLogFile();
  EXPECT_EQ(ReadFile(path), "fresh\n");
}

TEST_F(LogSinkTest, WriteCharEmptiesTheFileAtTheLimitAndZeroMeansNoLimit) {
  sink_.EnableAll(true);
  const std::string path = Path("chars.log");
  EXPECT_EQ(sink_.SetSizeLimit(3), kDefaultLogSizeLimit);
  ASSERT_TRUE(sink_.OpenLogFile(path, false));
  // With a limit of 3, "abc" fills the file; "d" finds it full and empties it first, then "e"
  // follows, leaving "de".
  for (char c : std::string("abcde")) sink_.WriteChar(c, kLogCatGeneral);
  sink_.WriteChar('z', 3);  // unregistered: nothing
  sink_.CloseLogFile();
  EXPECT_EQ(ReadFile(path), "de");

  sink_.SetSizeLimit(0);
  ASSERT_TRUE(sink_.OpenLogFile(path, false));
  for (char c : std::string("abcde")) sink_.WriteChar(c, kLogCatGeneral);
  sink_.CloseLogFile();
  EXPECT_EQ(ReadFile(path), "abcde");

  // With no file open, characters go to the window text; the earlier ones went to the file and do
  // not show up here.
  sink_.WriteChar('q', kLogCatGeneral);
  EXPECT_EQ(sink_.Text(), "q");
}

TEST_F(LogSinkTest, ChildSinksShareCategoriesAndWriteTheirOwnFiles) {
  EXPECT_EQ(sink_.ChildSink(0), nullptr);
  EXPECT_EQ(sink_.ChildSink(67), nullptr);
  LogSink* com3 = sink_.ChildSink(3);
  ASSERT_NE(com3, nullptr);
  // Asking again for the same port yields the same sink, so an open file stays attached to it. A
  // child has no children of its own.
  EXPECT_EQ(sink_.ChildSink(3), com3);
  EXPECT_EQ(com3->Port(), 3);
  EXPECT_EQ(com3->ChildSink(4), nullptr);
  const std::string path = Path("Port3.log");
  ASSERT_TRUE(com3->OpenLogFile(path, false));
  com3->Write(kLogCatTransmittedChars, "ATZ");  // the parent's category is still off
  sink_.Enable(kLogCatTransmittedChars, true);
  com3->Write(kLogCatTransmittedChars, "ATE0");
  sink_.Write(kLogCatTransmittedChars, "parent");
  // The child's file is read while still open, so a line must have reached it by the time Write
  // returns.
  EXPECT_EQ(ReadFile(path), "-->> ATE0\r\n");
  EXPECT_EQ(sink_.Text(), "-->> parent\r\n");
}

TEST_F(LogSinkTest, LinesFromManyThreadsArriveWhole) {
  sink_.EnableAll(true);
  const std::string path = Path("threads.log");
  ASSERT_TRUE(sink_.OpenLogFile(path, false));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 300; ++i) sink_.Write(kLogCatTransmittedChars, std::string(250, char('a' + t)));
    });
  }
  for (auto& th : threads) th.join();
  sink_.CloseLogFile();
  std::istringstream lines(ReadFile(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.size(), kLogLineLimit);
    ASSERT_EQ(line.substr(0, 5), "-->> ");
    ASSERT_EQ(line.back(), '\r');
    // Each thread repeats one letter, so the first character that differs from the one at index 5
    // must be the closing "\r" in the last place. Any other position means two threads' lines got
    // mixed.
    EXPECT_EQ(line.find_first_not_of(line[5], 5), kLogLineLimit - 1) << "torn line";
    ++count;
  }
  EXPECT_EQ(count, 6 * 300);
}

}  // namespace
}  // namespace vx::server
