// The server program as a process: single instance, the start switches, a missing filter.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "server/ServerApp.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using Clock = std::chrono::steady_clock;

using testing::ReadFile;

// Only standard error goes to `stderr_path`, since `with_stdout` is false. The result is fork's,
// so the caller must wait for the child.
pid_t Start(const std::vector<std::string>& args, const std::string& stderr_path, const std::string& module_path = "") {
  return testing::StartProgram(vx::test::ProgramPath("sarvane"), args, stderr_path, false, module_path);
}

struct ProgramRun {
  // As the parent sees it, so only the low eight bits remain: a program that ends with -1 gives
  // 255 here.
  int code;
  double seconds;
  std::string errors;
};

ProgramRun RunToEnd(const std::vector<std::string>& args, const std::string& module_path = "") {
  // Each run truncates and reuses this one file, so two runs must not overlap. It is read only
  // after the child has been waited for.
  const std::string err = vx::test::Root() + "/tmp/sarvane.err";
  auto start = Clock::now();
  pid_t pid = Start(args, err, module_path);
  int code = vx::test::WaitChild(pid, 60000);
  return {code, std::chrono::duration<double>(Clock::now() - start).count(), ReadFile(err)};
}

// Looks for the window by its title alone, so no other server may be up. Null means that the
// process ended first, in which case waitpid has already reaped it, or that 30 seconds passed.
HWND WaitForServerWindow(pid_t pid) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (HWND w = FindWindowA(nullptr, kServerWindowTitle)) return w;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

TEST(Sarvane, ASecondServerEndsWithMinusOneAndTheFirstClosesOnRequest) {
  pid_t first = Start({"/H"}, vx::test::Root() + "/tmp/first.err");
  HWND window = WaitForServerWindow(first);
  ASSERT_NE(window, nullptr) << ReadFile(vx::test::Root() + "/tmp/first.err");
  // The second server starts only once the first one's window exists, which settles which of the
  // two is the second.
  ProgramRun second = RunToEnd({"/H"});
  EXPECT_EQ(second.code, 255);
  ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(vx::test::WaitChild(first, 30000), 0);
}

TEST(Sarvane, DebugLogFileGetsTheVersionLineAndSWithoutPendingJobsEndsAtOnce) {
  const std::string log = vx::test::Root() + "/tmp/Server Logs";
  ASSERT_EQ(system(("mkdir -p '" + log + "'").c_str()), 0);
  const std::string path = log + "/Debug.Log";
  // The path holds a space but goes through execv as one argument, so it needs no quotes; the
  // mkdir above goes through a shell and does.
  ProgramRun run = RunToEnd({"/d", "/L", path, "/s"});
  EXPECT_EQ(run.code, 255) << run.errors;
  EXPECT_LT(run.seconds, 20.0);
  std::string text = ReadFile(path);
  EXPECT_NE(text.find("Version 1.00 (Build: 0004, Jul 12 2005)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/Halvyn\n\r\n"), std::string::npos) << text;  // the data folder, then a CR line
}

TEST(Sarvane, AMissingImportFilterEndsTheStartWithAClearMessage) {
  const std::string empty = vx::test::Root() + "/tmp/no-modules";
  ASSERT_EQ(system(("mkdir -p '" + empty + "'").c_str()), 0);
  // The empty folder replaces the module path for this child only, as StartProgram sets the
  // variable after the fork.
  ProgramRun run = RunToEnd({"/H"}, empty);
  EXPECT_EQ(run.code, kServerStartFailed);
  EXPECT_NE(run.errors.find("PX32FAX.DIL Not Found"), std::string::npos) << run.errors;
  EXPECT_EQ(FindWindowA(nullptr, kServerWindowTitle), nullptr);
}

}  // namespace
}  // namespace vx::server
