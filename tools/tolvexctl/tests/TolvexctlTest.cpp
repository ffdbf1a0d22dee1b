// The server and the channel tool as two processes: settings, the device list, events, close.
#include <gtest/gtest.h>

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
  Ctl({"raw", "55555555100000000000000010000000"});
  Ctl({"request", "13", "0", "0e0000000000"});
  EXPECT_NE(Ctl({"get", "RingCount"}).find("\"text\":\"3\""), std::string::npos);

  EXPECT_EQ(Ctl({"close"}), "{\"command\":14,\"result\":1,\"length\":8,\"payload\":\"\"}\n");
  EXPECT_EQ(vx::test::WaitChild(server, 30000), 0) << ReadFile(server_out);
  EXPECT_EQ(Ctl({"get", "RingCount"}, &code), "tolvexctl: no server is running (or it is full)\n");
  EXPECT_EQ(code, 3);
}

}  // namespace
