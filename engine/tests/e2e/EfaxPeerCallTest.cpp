// efax, a fax program of its own T.30 on another class 1 modem, as the far end: our engine sends
// it a page through modempair, and efax's first MCF is lost on the line. We must send EOP again
// after T4; efax answers the repeat, keeps the page once, and both sides end without error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

#include "engine/FaxEngine.h"
#include "engine/tests/e2e/CallSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using namespace testing;

// Starts efax receiving into `prefix`.001... on the modem `device`; its log goes to `log`.
pid_t StartEfax(const std::string& device, const std::string& prefix, const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execlp("efax", "efax", "-d", device.c_str(), "-o1", "-r", prefix.c_str(), "-v", "ewinchamr", nullptr);
    _exit(127);
  }
  return pid;
}

TEST(EfaxPeerTest, LostMcfToOurEopIsAskedForAgainAndThePageKeptOnce) {
  SetScriptResourceLookup(BuiltScript);
  const int send_port = 25, efax_port = 26;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/send.tif", prefix = dir + "/efax-rx", efax_log = dir + "/efax.log";
  const auto page = MakeFaxPage(100, 60);
  WriteFaxTiff(source, {page}, false);
  ModemSim pair(vx::test::ProgramPath("modempair"), send_port,
                {"--ports", std::to_string(send_port) + "," + std::to_string(efax_port), "--drop-commands", "mcf:1"},
                false);
  ASSERT_TRUE(pair.WaitReady());
  // The pair links its second port a moment after its first.
  char device[PATH_MAX] = {};
  const std::string link = dir + "/machine/serial/COM" + std::to_string(efax_port);
  for (int i = 0; i < 200 && readlink(link.c_str(), device, sizeof device - 1) <= 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(device[0], 0) << link;

  // efax answers at once when it starts, so it starts once our call rings.
  pid_t efax = -1;
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    efax = StartEfax(device, prefix, efax_log);
  });
  SendResult sent = RunSend(send_port, source, 4, nullptr);
  answer.join();
  SetScriptResourceLookup(nullptr);
  ASSERT_GT(efax, 0);
  const int efax_exit = vx::test::WaitChild(efax, 20000);
  const std::string efax_says = ReadTextFile(efax_log);

  EXPECT_EQ(sent.run, 0) << sent.log << efax_says;
  EXPECT_EQ(sent.pages_sent, 1);
  EXPECT_NE(sent.log.find("Enter Timeout Handler"), std::string::npos) << "no MCF was lost\n" << sent.log;
  EXPECT_EQ(efax_exit, 0) << efax_says;
  auto got = ReadWithLibtiff(prefix + ".001");
  ASSERT_EQ(got.size(), 1u) << efax_says;
  EXPECT_TRUE(got[0].rows == page.rows);
  EXPECT_EQ(access((prefix + ".002").c_str(), F_OK), -1) << "efax kept the page twice";
  EXPECT_EQ(pair.Wait(20), 0);
}

}  // namespace
}  // namespace vx::engine
