// Modem detection through the running server: c2sim's class 2 / 2.0 modem on a pseudo-terminal,
// found by a client's detect command; the device record that clients then see carries the classes
// the modem named.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/tests/e2e/ServerOnModems.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using Clock = std::chrono::steady_clock;

class ServerDetection : public testing::ServerOnModems {
 protected:
  void TearDown() override {
    testing::ServerOnModems::TearDown();
    if (modem_ > 0) {
      kill(modem_, SIGTERM);
      waitpid(modem_, nullptr, 0);
    }
  }
  pid_t modem_ = -1;
};

TEST_F(ServerDetection, AClass2ModemOnAPortGetsTheClass2And20Flags) {
  modem_ = testing::StartProgram(vx::test::ProgramPath("c2sim_modem"), {"--port", "3", "--classes", "0,2,2.0"},
                                 Path("c2sim.log"), true);
  const std::string link = vx::test::Root() + "/machine/serial/COM3";
  for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(StartServer()) << Transcript();
  EXPECT_EQ(PortFlags(3), -1) << "no device before detection";
  ASSERT_NE(testing::Tolvexctl({"detect", "3"}), "");
  long flags = -1;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while ((flags = PortFlags(3)) < 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Send and receive enabled, class 2 and class 2.0; no class 1.
  EXPECT_EQ(flags, 0x01 | 0x02 | 0x20 | 0x40) << Transcript() << testing::ReadFile(Path("c2sim.log"));
  EXPECT_EQ(CloseServer(), 0) << Transcript();
  // The device is in the profile, so the next start has it without detection.
  char value[8] = {};
  GetPrivateProfileStringA("Port3", "Class20", "", value, sizeof value, profile_.c_str());
  EXPECT_STREQ(value, "1");
}

}  // namespace
}  // namespace vx::server
