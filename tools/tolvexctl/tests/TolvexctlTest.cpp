// The server and the channel tool as two processes: settings, the device list, events, close.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"

namespace {

using Clock = std::chrono::steady_clock;

using vx::server::testing::ReadFile;

pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& out_path) {
  return vx::server::testing::StartProgram(program, args, out_path, true);
}

// Runs tolvexctl to its end; its output.
std::string Ctl(const std::vector<std::string>& args, int* code = nullptr) {
  const std::string out = vx::test::Root() + "/tmp/ctl.out";
  int rc = vx::test::WaitChild(Start(vx::test::ProgramPath("tolvexctl"), args, out), 30000);
  if (code) *code = rc;
  return ReadFile(out);
}

// Kills the programs a test started that still run when it ends early (a stopped watch would
// stay for ever).
struct Reaper {
  std::vector<pid_t> pids;
  ~Reaper() {
    for (pid_t pid : pids) {
      if (waitpid(pid, nullptr, WNOHANG) != 0) continue;  // ended and reaped, or not ours
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

bool WaitFor(const std::string& path, const std::string& text) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Help and mistakes are answered by the tool itself, whether a server runs or not (none does here).
TEST(ToolUsage, HelpAndUnknownCommandsNeedNoServer) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {{{"--help"}, 0}, {{"help"}, 0}, {{"frobnicate"}, 2}, {{"detect"}, 2}, {{"set", "only-a-key"}, 2}, {{}, 2}};
  for (const Case& c : cases) {
    int code = -1;
    const std::string out = Ctl(c.args, &code);
    SCOPED_TRACE(c.args.empty() ? "no command" : c.args[0]);
    EXPECT_EQ(code, c.code) << out;
    EXPECT_NE(out.find("usage: tolvexctl"), std::string::npos) << out;
    EXPECT_NE(out.find("tolvexctl schedule TO FILES"), std::string::npos) << out;
    EXPECT_EQ(out.find("no server is running"), std::string::npos) << out;
  }
}

TEST(ServerAndTool, SettingsDevicesAndEventsAcrossProcesses) {
  const std::string server_out = vx::test::Root() + "/tmp/server.out";
  pid_t server = Start(vx::test::ProgramPath("sarvane"), {"/H"}, server_out);
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!FindWindowA(nullptr, "Tolvex-3.0") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(FindWindowA(nullptr, "Tolvex-3.0"), nullptr) << ReadFile(server_out);

  const std::string watch_out = vx::test::Root() + "/tmp/watch.out";
  pid_t watcher = Start(vx::test::ProgramPath("tolvexctl"), {"watch", "30", "1"}, watch_out);
  ASSERT_TRUE(WaitFor(watch_out, "{\"subscribed\":true}")) << ReadFile(watch_out);

  int code = -1;
  EXPECT_EQ(Ctl({"set", "RingCount", "3"}, &code), "{\"command\":10,\"result\":1,\"length\":8,\"payload\":\"\"}\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Ctl({"get", "RingCount"}), "{\"command\":4,\"result\":1,\"length\":10,\"payload\":\"3300\",\"text\":\"3\"}\n");
  std::string devices = Ctl({"devices"});
  EXPECT_NE(devices.find("\"command\":5,\"result\":0,\"length\":272,"), std::string::npos) << devices;
  EXPECT_NE(devices.find("\"devices\":[],\"zero_terminated\":true"), std::string::npos) << devices;

  EXPECT_EQ(vx::test::WaitChild(watcher, 30000), 0);
  EXPECT_NE(ReadFile(watch_out).find(
                "{\"list\":128,\"operation\":7,\"length\":20,\"payload\":\"52696e67436f756e74003300\","
                "\"key\":\"RingCount\",\"value\":\"3\"}"),
            std::string::npos)
      << ReadFile(watch_out);

  // A frame with a bad magic, then a request of no command with a body: the server goes on.
  EXPECT_EQ(Ctl({"raw", "55555555100000000000000010000000"}, &code), "");
  EXPECT_EQ(code, 0);
  Ctl({"request", "13", "0", "0e0000000000"});
  EXPECT_NE(Ctl({"get", "RingCount"}).find("\"text\":\"3\""), std::string::npos);

  // Many requests in one call: the reply to every one of them is printed.
  const std::string count_pending = "1aa10000160000000000000010000000" "1000" "01000000";  // framed command 16
  std::string frames;
  for (int i = 0; i < 250; ++i) frames += count_pending;
  const std::string replies = Ctl({"raw", frames}, &code);
  EXPECT_EQ(code, 0) << replies;
  size_t lines = 0;
  for (size_t at = replies.find("{\"command\":16,"); at != std::string::npos; at = replies.find("{\"command\":16,", at + 1))
    ++lines;
  EXPECT_EQ(lines, 250u) << replies.substr(0, 2000);

  EXPECT_EQ(Ctl({"close"}), "{\"command\":14,\"result\":1,\"length\":8,\"payload\":\"\"}\n");
  EXPECT_EQ(vx::test::WaitChild(server, 30000), 0) << ReadFile(server_out);
  EXPECT_EQ(Ctl({"get", "RingCount"}, &code), "tolvexctl: no server is running (or it is full)\n");
  EXPECT_EQ(code, 3);
}

// Two watches: one is stopped while the server sends it an event, so the server drops it; once it
// runs again it says so and ends with 4. The other ends with 3 when the server does.
TEST(ServerAndTool, AWatchSaysWhenTheServerDropsItAndEndsWithTheServer) {
  const std::string server_out = vx::test::Root() + "/tmp/server.out";
  const std::string server_log = vx::test::Root() + "/tmp/server.log";
  pid_t server = Start(vx::test::ProgramPath("sarvane"), {"/D", "/L", server_log, "/H"}, server_out);
  Reaper reaper{{server}};
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!FindWindowA(nullptr, "Tolvex-3.0") && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(FindWindowA(nullptr, "Tolvex-3.0"), nullptr) << ReadFile(server_out);

  const std::string stopped_out = vx::test::Root() + "/tmp/stopped.out";
  const std::string running_out = vx::test::Root() + "/tmp/running.out";
  pid_t stopped = vx::server::testing::StartProgram(vx::test::ProgramPath("tolvexctl"), {"watch", "120"}, stopped_out,
                                                    true, "", true);
  pid_t running = Start(vx::test::ProgramPath("tolvexctl"), {"watch", "120"}, running_out);
  reaper.pids = {server, stopped, running};
  ASSERT_TRUE(WaitFor(stopped_out, "{\"subscribed\":true}")) << ReadFile(stopped_out);
  ASSERT_TRUE(WaitFor(running_out, "{\"subscribed\":true}")) << ReadFile(running_out);
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
  ASSERT_TRUE(WIFSTOPPED(status));

  EXPECT_EQ(Ctl({"set", "RingCount", "4"}), "{\"command\":10,\"result\":1,\"length\":8,\"payload\":\"\"}\n");
  const std::string event = "\"key\":\"RingCount\",\"value\":\"4\"";
  EXPECT_TRUE(WaitFor(running_out, event)) << ReadFile(running_out);
  EXPECT_TRUE(WaitFor(server_log, "Client took no data in time")) << ReadFile(server_log);
  kill(stopped, SIGCONT);
  EXPECT_EQ(vx::test::WaitChild(stopped, 30000), 4);
  const std::string dropped = ReadFile(stopped_out);
  // The event it was sent before the drop comes first.
  EXPECT_NE(dropped.find(event), std::string::npos) << dropped;
  EXPECT_NE(dropped.find("tolvexctl: the server dropped this client after 1 event "), std::string::npos) << dropped;

  EXPECT_EQ(Ctl({"close"}), "{\"command\":14,\"result\":1,\"length\":8,\"payload\":\"\"}\n");
  EXPECT_EQ(vx::test::WaitChild(server, 30000), 0) << ReadFile(server_out);
  EXPECT_EQ(vx::test::WaitChild(running, 30000), 3);
  EXPECT_NE(ReadFile(running_out).find("tolvexctl: the server ended after 1 event\n"), std::string::npos)
      << ReadFile(running_out);
}

}  // namespace
