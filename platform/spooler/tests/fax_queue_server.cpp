#include "platform/spooler/tests/fax_queue_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/kernel/text.h"
#include "platform/spooler/tests/bitmap_compare.h"
#include "platform/spooler/monitor_host.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler::testing {
namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (auto end = std::chrono::steady_clock::now() + Ms(ms); std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(Ms(50)))
    if (done()) return true;
  return done();
}

}  // namespace

std::string FaxQueueServer::Start() {
  char pattern[] = "/tmp/vxcups.XXXXXX";
  if (!mkdtemp(pattern)) return "mkdtemp failed";
  server_ = pattern;
  chmod(server_.c_str(), 0755);
  for (const char* d : {"bin/backend", "spool", "cache", "state", "tmp", "log", "home"})
    fs::create_directories(server_ + "/" + d);
  chmod((server_ + "/tmp").c_str(), 01777);
  for (const char* d : {"daemon", "filter", "driver", "notifier"})
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, server_ + "/bin/" + d);
  // A backend that is not world-executable runs as root, so it can reach the user's root.
  const std::string backend = server_ + "/bin/backend/peltrane";
  fs::copy_file(backend_, backend);
  chmod(backend.c_str(), 0700);
  const char* modules = std::getenv("VX_MODULE_PATH");
  std::ofstream(server_ + "/cupsd.conf") << "Listen " << server_ << "/cups.sock\nLogLevel info\nBrowsing Off\n"
                                         << "DefaultAuthType None\nWebInterface No\n"
                                         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         << "</Policy>\n";
  std::ofstream(server_ + "/cups-files.conf")
      << "ServerBin " << server_ << "/bin\nServerRoot " << server_ << "\nRequestRoot " << server_
      << "/spool\nCacheDir " << server_ << "/cache\nStateDir " << server_ << "/state\nTempDir " << server_
      << "/tmp\nErrorLog " << server_ << "/log/error_log\nAccessLog " << server_ << "/log/access_log\n"
      << "PageLog " << server_ << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
      << "SetEnv VENDRIX_ROOT " << vx::test::Root() << "\nSetEnv VX_MODULE_PATH " << (modules ? modules : "")
      << "\n";
  cupsd_ = fork();
  if (cupsd_ == 0) {
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (server_ + "/cupsd.conf").c_str(), "-s",
          (server_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!WaitFor([&] { return fs::exists(server_ + "/cups.sock"); }, 20000)) return "cupsd: " + ErrorLog();
  // The client side: this server, and lpoptions (root's live in the server root) kept inside it.
  setenv("CUPS_SERVER", (server_ + "/cups.sock").c_str(), 1);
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
  peer_ = fork();
  if (peer_ == 0) {
    execl(faxpeer_.c_str(), faxpeer_.c_str(), "--log", log_.c_str(), "--lifetime", "240000",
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
  for (pid_t pid : {peer_, cupsd_})
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  unsetenv("CUPS_SERVER");
  unsetenv("CUPS_SERVERROOT");
  std::error_code ec;
  if (!server_.empty()) fs::remove_all(server_, ec);
}

std::string FaxQueueServer::ErrorLog() const { return Slurp(server_ + "/log/error_log"); }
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
  const std::string job = "[Job " + std::to_string(id) + "] Job ";
  WaitFor([&] {
    const std::string log = ErrorLog();
    return log.find(job + "completed") != std::string::npos || log.find(job + "aborted") != std::string::npos ||
           log.find(job + "stopped") != std::string::npos;
  }, timeout_ms);
  return ErrorLog().find(job + "completed") != std::string::npos;
}

}  // namespace vx::spooler::testing
