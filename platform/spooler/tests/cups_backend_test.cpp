// The CUPS backend run as cupsd runs it (URI in argv[0] and DEVICE_URI, job, user, title, copies,
// options, the job's bytes on standard input or in a file), against ports set up through the
// monitor, with the fax client played by tools/faxpeer: the exit status follows the job's fate.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/held_prints.h"
#include "platform/kernel/text.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tokens.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler {
namespace {

using Ms = std::chrono::milliseconds;

// The programs under test, found before any fork.
const std::string kBackend = vx::test::ProgramPath("peltrane");
const std::string kFaxpeer = vx::test::ProgramPath("faxpeer");

// A raster stream of `pages` letter pages, each with one row of ink.
std::string Stream(int pages) {
  std::string s = "STDOC";
  for (int n = 0; n < pages; ++n) {
    s += "LTPPORTBLOCK";
    s += '\x02';
    s += '\x00';
    s += "\xFF\x0F";
    s += "ENDPG";
  }
  return s + "ENDJB";
}

struct BackendRun {
  int status = -1;
  std::string out;
};

class CupsBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = vx::test::Root() + "/tmp/faxpeer.log";
    MonitorHost host;
    ASSERT_TRUE(host.Load("PELTRANE")) << host.error();
    for (const char16_t* name : {u"FAX1", u"NOCLIENT"})
      ASSERT_EQ(host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", WideInput(name), 0).code, 0u);
    ASSERT_EQ(
        host.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication", WideInput(vx::kernel::Utf8ToUtf16(kFaxpeer)), 4)
            .code,
        0u);
  }

  void TearDown() override {
    if (peer_ > 0) {
      kill(peer_, SIGTERM);
      waitpid(peer_, nullptr, 0);
    }
  }

  void StartPeer() {
    peer_ = fork();
    if (peer_ == 0) {
      execl(kFaxpeer.c_str(), kFaxpeer.c_str(), "--log", log_.c_str(), "--lifetime", "30000",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1000 && Log().find("ready") == std::string::npos; ++i) std::this_thread::sleep_for(Ms(10));
    ASSERT_NE(Log().find("ready"), std::string::npos);
  }

  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the backend with `args` after its URI, `input` on standard input; its status and output.
  BackendRun Backend(const std::string& uri, std::vector<std::string> args, const std::string& input = "") {
    const std::string in_path = vx::test::Root() + "/tmp/in", out_path = vx::test::Root() + "/tmp/out";
    std::ofstream(in_path, std::ios::binary) << input;
    pid_t pid = fork();
    if (pid == 0) {
      if (!uri.empty()) setenv("DEVICE_URI", uri.c_str(), 1);
      setenv("PRINTER", "VendrixFax", 1);
      freopen(in_path.c_str(), "rb", stdin);
      freopen(out_path.c_str(), "wb", stdout);
      args.insert(args.begin(), uri.empty() ? kBackend : uri);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kBackend.c_str(), argv.data());
      _exit(127);
    }
    BackendRun run;
    run.status = vx::test::WaitChild(pid, 60000);
    std::ifstream out(out_path);
    run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return run;
  }

  std::string log_;
  pid_t peer_ = -1;
};

TEST_F(CupsBackendTest, WithoutArgumentsItListsThePortsForLpinfo) {
  BackendRun run = Backend("", {});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("direct peltrane:/FAX1 \"Unknown\" \""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("direct peltrane:/NOCLIENT "), std::string::npos) << run.out;
}

TEST_F(CupsBackendTest, AJobTheClientTookEndsWell) {
  StartPeer();
  const std::string user = ProcessUserName();
  BackendRun from_stdin = Backend("peltrane:/FAX1", {"12", user, "letter", "1", ""}, Stream(2));
  EXPECT_EQ(from_stdin.status, 0);
  const std::string file = vx::test::Root() + "/tmp/job.stream";
  std::ofstream(file, std::ios::binary) << Stream(1);
  BackendRun from_file = Backend("peltrane:/FAX1", {"13", user, "letter", "1", "", file});
  EXPECT_EQ(from_file.status, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("notice pages=2 flags=0 path="), std::string::npos) << log;
  EXPECT_NE(log.find("notice pages=1 flags=0 path="), std::string::npos) << log;
}

TEST_F(CupsBackendTest, TheExitStatusFollowsTheJobsFate) {
  const std::string user = ProcessUserName();
  struct Case {
    const char* what;
    std::string uri;
    std::vector<std::string> args;
    std::string input;
    int status;
  } cases[] = {
      {"a job that stops short: cancelled", "peltrane:/FAX1", {"21", user, "t", "1", ""}, "STDOCLTPPORT", 5},
      {"an unknown user: failed", "peltrane:/FAX1", {"22", "no-such-user-vx", "t", "1", ""}, Stream(1), 1},
      {"no such port: failed", "peltrane:/NOPORT", {"23", user, "t", "1", ""}, Stream(1), 1},
      {"another scheme: failed", "ipp://host/printers/x", {"24", user, "t", "1", ""}, Stream(1), 1},
      {"too few arguments: failed", "peltrane:/FAX1", {"25", user}, Stream(1), 1},
  };
  // No client runs, and the port names none to start: the document waits in the queue, held.
  EXPECT_EQ(Backend("peltrane:/NOCLIENT", {"20", user, "t", "1", ""}, Stream(1)).status, 3);
  StartPeer();
  for (const Case& c : cases) EXPECT_EQ(Backend(c.uri, c.args, c.input).status, c.status) << c.what;
  // The job that stopped short had its file named by the client, which hears that it failed and
  // why (error 13, the data ended early) instead of waiting for it; no other job reached it.
  const std::string log = Log();
  const size_t notice = log.find("notice ");
  ASSERT_NE(notice, std::string::npos) << log;
  EXPECT_EQ(log.compare(notice, 31, "notice pages=13 flags=32768 pat"), 0) << log;
  EXPECT_EQ(log.find("notice ", notice + 1), std::string::npos) << log;
}

// cupsd cancels a job by sending the backend SIGTERM: the document ends short, the monitor drops
// what it wrote of it, and the client's folder keeps nothing of the job. The whole job fits in one
// of the backend's reads (4096 bytes), so the backend must hear the cancel between its pages, not
// only between its reads: otherwise it writes every page first (seconds of work, and minutes on a
// busy machine, while cupsd waits to kill it) and the client takes the job.
TEST_F(CupsBackendTest, ATerminatedJobLeavesNoFileBehind) {
  StartPeer();
  const std::string file = vx::test::Root() + "/tmp/long.stream";
  const std::string stream = Stream(190);
  ASSERT_LE(stream.size(), 4096u);
  std::ofstream(file, std::ios::binary) << stream;
  const std::string errors = vx::test::Root() + "/tmp/long.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    freopen(errors.c_str(), "w", stderr);
    setenv("DEVICE_URI", "peltrane:/FAX1", 1);
    setenv("PRINTER", "VendrixFax", 1);
    execl(kBackend.c_str(), "peltrane:/FAX1", "31", ProcessUserName().c_str(), "long", "1", "", file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 3000 && Log().find("answer ") == std::string::npos; ++i) std::this_thread::sleep_for(Ms(10));
  ASSERT_NE(Log().find("answer "), std::string::npos) << Log();
  std::this_thread::sleep_for(Ms(300));  // pages are being written
  kill(pid, SIGTERM);
  const int status = vx::test::WaitChild(pid, 60000);
  std::ifstream said(errors);
  EXPECT_EQ(status, 5) << "the job is cancelled; the backend said:\n" << said.rdbuf();
  const std::string folder = vx::test::Root() + "/user/Application Data/Halvyn/printer";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// A job that no fax client could take is held in the queue, not dropped: the user's desktop is
// told, through the notification service on the session bus (a private bus here, with a stand-in
// for the desktop's service), the job's message says why, and a note in the user's area lets the
// fax client's next start offer it again.
TEST_F(CupsBackendTest, AJobNoClientHeardOfIsHeldAndToldToTheDesktop) {
  const std::string bus = vx::test::Root() + "/tmp/bus";
  const std::string received = vx::test::Root() + "/tmp/notices", ready = vx::test::Root() + "/tmp/service";
  const pid_t daemon = fork();
  if (daemon == 0) {
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", ("--address=unix:path=" + bus).c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 500 && !std::filesystem::exists(bus); ++i) std::this_thread::sleep_for(Ms(10));
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
  const pid_t service = fork();
  if (service == 0) {
    freopen(ready.c_str(), "w", stdout);
    execl("/usr/bin/python3", "python3", vx::test::SourcePath("platform/spooler/tests/notification_server.py").c_str(),
          received.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (int i = 0; i < 3000 && text(ready).find("ready") == std::string::npos; ++i) std::this_thread::sleep_for(Ms(10));
  const BackendRun run = Backend("peltrane:/NOCLIENT", {"40", ProcessUserName(), "Price list", "1", ""}, Stream(1));
  EXPECT_EQ(run.status, 3);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  kill(service, SIGTERM);
  kill(daemon, SIGTERM);
  vx::test::WaitChild(service, 5000);
  vx::test::WaitChild(daemon, 5000);
  ASSERT_NE(text(ready).find("ready"), std::string::npos) << "the notification service did not start";
  const std::string reason = "the fax program could not be opened on your desktop: the fax program could not be started";
  EXPECT_EQ(text(received), "Vendrix Fax\tFax waiting in the print queue\t\"Price list\" is held in the print queue: " +
                                reason + ". The fax program offers it again at its next start.\n");
  const std::vector<vx::kernel::HeldPrint> held = vx::kernel::HeldPrints();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].printer, "VendrixFax");
  EXPECT_EQ(held[0].job, 40);
  EXPECT_EQ(held[0].title, "Price list");
  EXPECT_EQ(held[0].reason, reason);
}

}  // namespace
}  // namespace vx::spooler
