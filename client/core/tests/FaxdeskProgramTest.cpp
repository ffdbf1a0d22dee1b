// The faxdesk program itself, started as the port monitor and a user start it: the monitor's idle
// event is set on the way out when another copy runs, registration runs end at once, and the
// command word the monitor passes as the whole command line is understood.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "classlib/controls/WKInstanceManager.h"
#include "client/core/VendrixFaxApp.h"
#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

extern char** environ;

namespace vx::client::testing {
namespace {

std::string Faxdesk() { return vx::test::ProgramPath("faxdesk"); }

// Runs faxdesk with `argv` (argv[0] as given) and waits up to 60 s; its exit code, -1 on time-out.
int RunFaxdesk(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, Faxdesk().c_str(), nullptr, nullptr, args.data(), environ) != 0) return -2;
  for (int i = 0; i < 600; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// A copy already runs: the one the monitor starts declines and still releases the monitor's wait,
// whether the word comes as an argument or as the whole command line.
TEST(FaxdeskProgram, ASecondCopyStartedByTheMonitorSetsTheIdleEvent) {
  CWKInstanceManager running("Halvyn");
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{Faxdesk(), "InvokeAppFromPrnMon"}, std::vector<std::string>{"InvokeAppFromPrnMon"}}) {
    HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, kIdleEventName);
    EXPECT_EQ(RunFaxdesk(argv), 0) << argv[0];
    EXPECT_TRUE(IsSet(idle)) << argv[0];
    CloseHandle(idle);
  }
  // Started by a user, a second copy leaves the monitor's event alone.
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, kIdleEventName);
  EXPECT_EQ(RunFaxdesk({Faxdesk()}), 0);
  EXPECT_FALSE(IsSet(idle));
  CloseHandle(idle);
}

TEST(FaxdeskProgram, RegistrationAndForegroundRunsEndAtOnce) {
  EXPECT_EQ(RunFaxdesk({Faxdesk(), "/RegServer"}), 0);
  EXPECT_EQ(RunFaxdesk({Faxdesk(), "/unregserver"}), 0);
  HANDLE foreground = CreateEventA(nullptr, TRUE, FALSE, kForegroundEventName);
  EXPECT_EQ(RunFaxdesk({Faxdesk(), "InvokeForeGround"}), 0);
  EXPECT_TRUE(IsSet(foreground));
  CloseHandle(foreground);
}

}  // namespace
}  // namespace vx::client::testing
