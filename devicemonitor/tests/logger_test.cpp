// The monitor's file logger: options from the registry, the line format, trace scopes, and many
// writers in several processes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/RegistryKey.h"
#include "devicemonitor/Logger.h"
#include "tools/testmain/vx_test.h"

namespace {

const std::string kConfig = "SOFTWARE\\Vendrix";
const std::string kProduct = "K31";
// Joined from the same two strings that MakeScanLogger hands to the ScanLogger, so options stored
// by a test land in the key that logger reads: SOFTWARE\Vendrix\K31\Scan\logger.
const std::string kLoggerKey = kConfig + "\\" + kProduct + "\\Scan\\logger";

// A file that cannot be opened gives an empty list, just like an empty file, so a test that
// expects no lines does not depend on the file's existence.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LogPath(const std::string& name) { return vx::test::Root() + "/machine/" + name; }

// Writes the options of the scan logger before it starts.
void SetOptions(const std::map<std::string, DWORD>& options) {
  RegistryKey key(kLoggerKey, true);
  for (const auto& [name, value] : options) key.setValue(name, value);
}

DWORD Option(const std::string& name) {
  RegistryKey key(kLoggerKey, false);
  // A failed read must not return 0, because the first test expects exactly 0 for startLog and
  // would then see a plausible value.
  DWORD value = 0xDEAD;
  EXPECT_TRUE(key.getValue(name, value)) << name;
  return value;
}

// The inner braces close the Scan key before the logger is built. The two strings go in by
// address, and as namespace-scope constants they outlive every logger made here.
std::unique_ptr<ScanLogger> MakeScanLogger() {
  { RegistryKey base(kConfig + "\\" + kProduct + "\\Scan", true); }
  return std::make_unique<ScanLogger>("kest", &kConfig, &kProduct);
}

}  // namespace

TEST(ScanLogger, WithoutOptionsOnlyErrorsAreWrittenAndStartLogIsStored) {
  auto logger = MakeScanLogger();
  EXPECT_EQ(logger->logFilePath(), LogPath("kestscan.log"));
  // The caller asks isEnabled before each log call, so the single line found below shows that only
  // kLogError, whose value is 1, passed.
  for (int level : {kLogError, kLogTrace, kLogInfo})
    if (logger->isEnabled(LogMON, level)) logger->log(LogMON, level, "level " + std::to_string(level));
  EXPECT_EQ(Option("startLog"), 0u);
  auto lines = Lines(logger->logFilePath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("level 1"), std::string::npos);
}

TEST(ScanLogger, StartLogWithoutAGlobalMaskWritesEveryLevelAndStoresMinusOne) {
  SetOptions({{"startLog", 1}});
  auto logger = MakeScanLogger();
  for (int level : {kLogError, kLogTrace, kLogInfo})
    if (logger->isEnabled(LogDDS, level)) logger->log(LogDDS, level, "level " + std::to_string(level));
  EXPECT_EQ(Lines(logger->logFilePath()).size(), 3u);
  EXPECT_EQ(Option("All"), 0xFFFFFFFFu);
  // The category keeps its own narrower mask. The trace line was written because the global mask
  // has all bits set.
  EXPECT_EQ(Option("DDS"), static_cast<DWORD>(kLogInfo));
}

TEST(ScanLogger, CategoryMasksFilterWhenTheGlobalMaskIsNarrow) {
  // With All at 0 the category masks decide. MON then takes trace but not info, while SCW by
  // default takes info but not trace, so neither level includes the other.
  SetOptions({{"startLog", 1}, {"All", 0}, {"MON", kLogTrace}});
  auto logger = MakeScanLogger();
  EXPECT_TRUE(logger->isEnabled(LogMON, kLogTrace));
  EXPECT_FALSE(logger->isEnabled(LogMON, kLogInfo));
  EXPECT_TRUE(logger->isEnabled(LogSCW, kLogInfo));  // its default mask
  EXPECT_FALSE(logger->isEnabled(LogSCW, kLogTrace));
  EXPECT_TRUE(logger->isEnabled(LogSCW, kLogError));
}

TEST(ScanLogger, LinesFollowTheHeaderOptions) {
  struct Case {
    DWORD clock, process, thread;
  };
  for (Case c : {Case{1, 0, 0}, Case{1, 1, 1}, Case{0, 1, 0}, Case{0, 0, 0}}) {
    // All three header options are written on each pass because registry values outlive the
    // logger. The third case, for example, must set the thread id back to 0 after the second case
    // set it to 1.
    SetOptions({{"startLog", 1}, {"Clocktime_In_Header", c.clock}, {"Proc_Id_In_Header", c.process},
                {"Thread_Id_In_Header", c.thread}});
    auto logger = MakeScanLogger();
    // Every pass logs to the same kestscan.log. Without the delete, the second pass would find two
    // lines and fail the size check.
    logger->deleteFile();
    logger->log(LogMON, kLogInfo, "hello there");
    std::string pattern = "^";
    if (c.clock) pattern += R"(\d{4}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2}\.\d{3} )";
    // Ids are lower-case hex with at least four digits; an id above ffff needs more.
    if (c.process) pattern += "pid=[0-9a-f]{4,} ";
    if (c.thread) pattern += "tid=[0-9a-f]{4,} ";
    // The category fills 25 columns, here three letters and 22 blanks, and one more blank
    // separates it from the text.
    pattern += "MON {22} hello there$";
    auto lines = Lines(logger->logFilePath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(pattern))) << lines[0] << " / " << pattern;
  }
}

TEST(BasicLogger, ScopesIndentTheirOwnThreadOnly) {
  // The clock is switched off so that whole lines can be compared with fixed strings.
  SetOptions({{"startLog", 1}, {"Clocktime_In_Header", 0}});
  auto logger = MakeScanLogger();
  {
    // A scope writes its + line when it is built and its - line when it is destroyed, so the
    // braces decide where the exit lines fall.
    LogScope outer(*logger, LogMON, "Outer()", kLogTrace);
    {
      LogScope inner(*logger, LogMON, "Inner()", kLogTrace);
      inner.setResult(3);
      logger->log(LogMON, kLogInfo, "deep");
      // The join comes before the inner scope ends, which fixes this line's place between "deep"
      // and "-Inner()". Its text is not indented, although two scopes are open on the test's
      // thread.
      std::thread([&] { logger->log(LogMON, kLogInfo, "other thread"); }).join();
    }
    // The result only has to be set before the scope ends, since it is written as rc= on the exit
    // line.
    outer.setResult("done");
  }
  const std::string pad(25, ' ');
  auto lines = Lines(logger->logFilePath());
  // After the 25-column category come one blank at depth 0, two inside Outer() and three inside
  // Inner(). An exit line has the indent of its own entry line.
  const std::vector<std::string> expected = {
      "MON" + std::string(22, ' ') + " +Outer()",   "MON" + std::string(22, ' ') + "  +Inner()",
      "MON" + std::string(22, ' ') + "   deep",     "MON" + std::string(22, ' ') + " other thread",
      "MON" + std::string(22, ' ') + "  -Inner() rc=3", "MON" + std::string(22, ' ') + " -Outer() rc=done"};
  EXPECT_EQ(lines, expected);
}

TEST(BasicLogger, WithoutAnInstanceGetInstanceThrows) {
  // An instance left by an earlier test in this process would keep getInstance from throwing.
  BasicLogger::destroyInstance();
  try {
    BasicLogger::getInstance();
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
    FAIL();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.getMessage(), "BasicLogger::getInstance()");
    EXPECT_EQ(e.getCode(), 1);
  }
  BasicLogger::setInstance(std::make_unique<BasicLogger>("plain.log"));
  EXPECT_EQ(BasicLogger::getInstance().logFilePath(), LogPath("plain.log"));
  // A plain logger starts logging once its file exists.
  EXPECT_FALSE(BasicLogger::getInstance().isEnabled(LogMON, kLogInfo));
  BasicLogger::getInstance().log(LogMON, kLogError, "first");
  EXPECT_TRUE(BasicLogger::getInstance().isEnabled(LogMON, kLogInfo));
  // The instance is shared by the whole process, so it is removed before the next test runs.
  BasicLogger::destroyInstance();
}

TEST(BasicLogger, TheLogFileIsNeverWritableByOthers) {
  // With an empty umask the mode bits come from the logger alone. The old mask is put back before
  // the first ASSERT, which could leave the test early.
  const mode_t old = umask(0);
  BasicLogger logger("modes.log");
  logger.log(LogMON, kLogError, "x");
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(logger.logFilePath().c_str(), &st), 0);
  // 022 covers the write bits of the group and of all others.
  EXPECT_EQ(st.st_mode & 022, 0u);
}

TEST(BasicLogger, HexDump) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(hexDump(bytes, 3, false), "00ab7f");
  // With the flag set, a blank follows each byte, the last one included.
  EXPECT_EQ(hexDump(bytes, 3, true), "00 ab 7f ");
  LogText text;
  // A null text adds nothing, so the pieces join as "a", "-5" and "7".
  text.append("a").append(static_cast<const char*>(nullptr)).append(-5LL).append(7ULL);
  EXPECT_EQ(text.str(), "a-57");
}

// Many threads in two processes append to one log: every line arrives whole. Sixteen writers
// contend for the log's lock on every line, so 250 lines each make 4000 turns at the one lock
// of the two processes; they start writing together, so they contend from the first line.
namespace {
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 250;

// Waits until the writers of both processes have started.
bool BothStarted(const std::string& tag) {
  const std::string dir = vx::test::Root() + "/tmp/";
  // The temporary stream closes at the end of the statement, so this process's marker exists
  // before it starts polling for both, for about a minute at most.
  std::ofstream(dir + "started-" + tag) << "1";
  for (int i = 0; i < 60000; ++i) {
    if (access((dir + "started-A").c_str(), F_OK) == 0 && access((dir + "started-B").c_str(), F_OK) == 0) return true;
    usleep(1000);
  }
  return false;
}

int WriteMany(const std::string& tag) {
  BasicLogger logger("shared.log");
  if (!BothStarted(tag)) return 2;
  std::vector<std::thread> threads;
  // The thread number is captured by value because the loop goes on changing t. Everything else is
  // captured by reference, which holds because the threads are joined before this function
  // returns.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Tag, thread and line number make every text unique, as in "A 3 17", and the forty x at the
      // end expose a line that was cut or mixed with another.
      for (int i = 0; i < kLinesPerThread; ++i)
        logger.log(LogMON, kLogError, tag + " " + std::to_string(t) + " " + std::to_string(i) +
                                          " " + std::string(40, 'x'));
    });
  for (auto& thread : threads) thread.join();
  return 0;
}
}  // namespace

VX_CHILD(log_writer) { return WriteMany(args.at(0)); }

TEST(BasicLogger, WritersInTwoProcessesLoseAndMixNoLine) {
  // The child has to be running before WriteMany is called here, since each side waits for the
  // other's marker.
  pid_t child = vx::test::SpawnChild("log_writer", {"B"});
  ASSERT_EQ(WriteMany("A"), 0);
  ASSERT_EQ(vx::test::WaitChild(child, 240000), 0);
  std::map<std::string, int> seen;
  const std::regex line(R"(^\S+ MON {22} ([AB] \d+ \d+) x{40}$)");
  // A writer that waited out its bounded wait (a loaded machine, sixteen writers) drops its line
  // and the next line it logs counts the loss: a line is either whole in the log or counted.
  const std::regex lost(R"(^\S+ MON +(\d+) line\(s\) not logged: the log stayed locked$)");
  size_t count = 0, dropped = 0;
  for (const std::string& text : Lines(LogPath("shared.log"))) {
    std::smatch match;
    // Loss reports are sorted out first, because they would fail the pattern for ordinary lines.
    // One report can stand for several lines, so its number is added.
    if (std::regex_match(text, match, lost)) {
      dropped += std::stoul(match[1]);
      continue;
    }
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    ++seen[match[1]];
    ++count;
  }
  EXPECT_EQ(count + dropped, 2u * kThreads * kLinesPerThread);
  // The limit is 8 * 250 / 100 = 20, so at most 19 of the 4000 lines may be dropped.
  EXPECT_LT(dropped, size_t(kThreads * kLinesPerThread / 100)) << "most lines wait their turn";
  // The map holds one entry per text, so its size falls below the count as soon as a line appears
  // twice.
  EXPECT_EQ(seen.size(), count) << "no line twice";
}

// A process that stops while it holds the log does not freeze the others.
VX_CHILD(lock_holder) {
  // The name is QVLOG_ followed by the log's file name; the test below needs it to be the lock of
  // a logger on stuck.log.
  Mutex lock(false, "QVLOG_stuck.log", true);
  if (!lock.acquire(5000)) return 2;
  // The marker is written only once the lock is held, so the parent cannot stop this process too
  // early.
  std::ofstream(vx::test::Root() + "/tmp/holding") << "1";
  sleep(30);
  return 0;
}

TEST(BasicLogger, AStoppedHolderCostsOneBoundedWaitAndTheLossIsReported) {
  pid_t child = vx::test::SpawnChild("lock_holder");
  for (int i = 0; i < 500 && access((vx::test::Root() + "/tmp/holding").c_str(), F_OK) != 0; ++i)
    usleep(10000);
  // A stopped process is still alive and keeps its lock, unlike one that has exited.
  kill(child, SIGSTOP);
  BasicLogger logger("stuck.log");
  const auto start = std::chrono::steady_clock::now();
  logger.log(LogMON, kLogError, "while stuck");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(6));
  EXPECT_TRUE(Lines(logger.logFilePath()).empty());
  // The holder goes away; the next line gets through and says one line was lost.
  kill(child, SIGKILL);
  // Waiting for the child makes sure the holder is gone before the next line asks for the lock.
  vx::test::WaitChild(child, 5000);
  logger.log(LogMON, kLogError, "afterwards");
  auto lines = Lines(logger.logFilePath());
  // The one call writes two lines: first the count of lost lines, then its own text.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("1 line(s) not logged"), std::string::npos);
  EXPECT_NE(lines[1].find("afterwards"), std::string::npos);
}
