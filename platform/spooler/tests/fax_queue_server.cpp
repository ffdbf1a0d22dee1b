#include "platform/spooler/tests/fax_queue_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/kernel/text.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tests/bitmap_compare.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler::testing {

namespace fs = std::filesystem;

std::string FaxQueueServer::Start() {
  // cupsd runs its filters as lp: its folders live outside the test's private root.
  char pattern[] = "/tmp/vxcups.XXXXXX";
  if (!mkdtemp(pattern)) return "mkdtemp failed";
  server_ = pattern;
  cupsd_ = std::make_unique<PrivateCupsd>(server_, "");
  fs::create_directories(server_ + "/home");
  // A backend that is not world-executable runs as root, so it can reach the user's root.
  const std::string backend = cupsd_->BackendDir() + "/peltrane";
  fs::copy_file(backend_, backend);
  chmod(backend.c_str(), 0700);
  const char* modules = std::getenv("VX_MODULE_PATH");
  // The clients the backend starts are headless, as the test's own programs are.
  if (!cupsd_->Start("SetEnv VENDRIX_ROOT " + vx::test::Root() + "\nSetEnv VX_MODULE_PATH " +
                         (modules ? modules : "") + "\nSetEnv VX_DISPLAY none\n",
                     false))
    return "cupsd: " + ErrorLog();
  // The client side: this server, and lpoptions (root's live in the server root) kept inside it.
  setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
  setenv("CUPS_SERVERROOT", server_.c_str(), 1);
  setenv("HOME", (server_ + "/home").c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");

  MonitorHost host;
  if (!host.Load("PELTRANE")) return host.error();
  if (host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", WideInput(u"FAX1"), 0).code != 0) return "AddPort failed";
  if (host.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication", WideInput(vx::kernel::Utf8ToUtf16(faxpeer_)), 4)
          .code != 0)
    return "SetPortApplication failed";
  log_ = vx::test::Root() + "/tmp/faxpeer.log";
  // The stand-in must outlive the longest test that uses it (ctest's limit for the print road's
  // end-to-end test, 600 s); the destructor ends it, and the lifetime only bounds a stray left
  // by a test that was killed. When it ended first, the monitor started a stand-in of its own
  // that logged nowhere, and a job that went through looked lost.
  peer_ = fork();
  if (peer_ == 0) {
    execl(faxpeer_.c_str(), faxpeer_.c_str(), "--log", log_.c_str(), "--lifetime", "600000",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!WaitFor([&] { return PeerLog().find("ready") != std::string::npos; }, 10000)) return "faxpeer: " + PeerLog();
  return "";
}

std::string FaxQueueServer::InstallQueue() {
  const std::string out = vx::test::Root() + "/tmp/install.log";
  const std::string command =
      vx::test::SourcePath("tools/faxqueue/install-queue") + " " + filter_ + " FAX1 > " + out + " 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : Slurp(out);
}

FaxQueueServer::~FaxQueueServer() {
  if (peer_ > 0) {
    kill(peer_, SIGTERM);
    waitpid(peer_, nullptr, 0);
  }
  cupsd_.reset();
  unsetenv("CUPS_SERVER");
  unsetenv("CUPS_SERVERROOT");
  std::error_code ec;
  if (!server_.empty()) fs::remove_all(server_, ec);
}

std::string FaxQueueServer::ErrorLog() const { return cupsd_ ? Slurp(cupsd_->ErrorLog()) : ""; }
std::string FaxQueueServer::PeerLog() const { return Slurp(log_); }

std::vector<FaxNotice> FaxQueueServer::Notices() const {
  std::vector<FaxNotice> out;
  std::istringstream lines(PeerLog());
  for (std::string line; std::getline(lines, line);) {
    char path[512] = {};
    FaxNotice n;
    if (std::sscanf(line.c_str(), "notice pages=%d flags=%d path=%511[^\n]", &n.pages, &n.flags, path) == 3) {
      n.path = path;
      out.push_back(n);
    }
  }
  return out;
}

void ExpectPagesLike(const std::string& fax_file, const std::string& pdf, int pages) {
  auto fax = vx::imaging::testing::LibtiffReadPages(fax_file);
  ASSERT_EQ(fax.size(), size_t(pages)) << fax_file;
  const std::string oracle_prefix = pdf + ".oracle";
  const std::string command = "pdftoppm -r 200 -mono " + pdf + " " + oracle_prefix;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (int p = 0; p < pages; ++p) {
    const Bitmap oracle = ReadPbm(oracle_prefix + "-" + std::to_string(p + 1) + ".pbm");
    ASSERT_EQ(fax[p].width, oracle.width);
    ASSERT_EQ(fax[p].height, oracle.height);
    const auto& page = fax[p];
    auto [differ, inked] = CompareBlocks(
        [&](int x, int y) { return bool((page.row(y)[x / 8] >> (7 - x % 8)) & 1); }, oracle);
    EXPECT_GT(inked, 100) << "page " << p;
    EXPECT_LE(differ, inked / 20) << "page " << p << ": " << differ << " of " << inked << " blocks differ";
  }
}

bool FaxQueueServer::WaitForJob(int id, int timeout_ms) const {
  WaitFor([&] { return !cupsd_->JobEnd(id).empty(); }, timeout_ms);
  return cupsd_->JobEnd(id) == "completed";
}

}  // namespace vx::spooler::testing
