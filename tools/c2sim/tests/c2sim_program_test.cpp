// The c2sim_modem program beside a host: it maps COM<port>, takes a page and saves it on exit.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tools/c2sim/PhaseC.h"
#include "tools/c2sim/tests/Host.h"
#include "tools/testmain/vx_test.h"

namespace c2sim {
namespace {

// Forks, runs the modem program in the child on port 7, and plays the host in the parent through
// one class 2 call with a single page. The serial link must exist before the host opens the port.
// The page must be answered before SIGTERM goes out, because the saved file is compared only after
// the child has exited with status 0.
TEST(C2simProgram, TakesAPageAsConfiguredAndSavesItOnExit) {
  const std::string root = vx::test::Root(), dir = root + "/tmp", modem = vx::test::ProgramPath("c2sim_modem");
  pid_t pid = fork();
  if (pid == 0) {
    execl(modem.c_str(), "c2sim_modem", "--port", "7", "--root", root.c_str(), "--classes", "0,2", "--results", "2",
          "--save", dir.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit ends the child without running the test framework's
    // cleanup that fork copied.
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const std::string link = root + "/machine/serial/COM7";
  for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    Host h(7);
    EXPECT_EQ(h.At("AT+FCLASS=?"), "AT+FCLASS=?\r\r\n0,2\r\n\r\nOK\r\n");
    h.At("ATE0");
    EXPECT_NE(h.At("AT+FCLASS=2.0", "ERROR\r\n").find("ERROR"), std::string::npos);
    h.At("AT+FCLASS=2");
    h.At("ATD1");
    h.At("AT+FDT", "CONNECT\r\n");
    // The explicit length 11 covers four letters, DLE, a space, four letters and ETX, so both
    // control bytes sit inside the data.
    const std::string page = std::string("page\x10 data\x03", 11);
    h.Send(DleStuff(page) + kDle + kEtx);
    h.ReadUntil("OK\r\n");
    EXPECT_EQ(h.At("AT+FET=2"), "\r\n+FPTS:2\r\nOK\r\n");  // the far machine's RTN
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(dir + "/page-1.t4", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), page);
  }
  EXPECT_NE(access(link.c_str(), F_OK), 0) << "the serial-port map still names the modem";
}

}  // namespace
}  // namespace c2sim
