// A cupsd of the test's own: a server root under /tmp (cupsd runs its filters as lp, so it lives
// outside the test's private root) on a local socket, with the peltrane backend installed and the
// test's system root and module path passed on to it. CUPS_SERVER points at it while it runs.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tools/testmain/vx_test.h"

namespace vx::spooler::testing {

inline std::string SlurpFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    if (done()) return true;
  return done();
}

class CupsServer {
 public:
  // Starts cupsd with `backend` installed as "peltrane"; false when it does not come up.
  bool Start(const std::string& backend) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vxcups.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    root_ = pattern;
    chmod(root_.c_str(), 0755);
    for (const char* d : {"bin/backend", "spool", "cache", "state", "tmp", "log"}) fs::create_directories(root_ + "/" + d);
    chmod((root_ + "/tmp").c_str(), 01777);
    for (const char* d : {"daemon", "filter", "driver", "notifier"})
      fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, root_ + "/bin/" + d);
    // A backend that is not world-executable runs as root, so it can reach the user's root.
    const std::string installed = root_ + "/bin/backend/peltrane";
    fs::copy_file(backend, installed);
    chmod(installed.c_str(), 0700);
    const char* modules = std::getenv("VX_MODULE_PATH");
    std::ofstream(root_ + "/cupsd.conf") << "Listen " << Socket() << "\nLogLevel info\nBrowsing Off\n"
                                         << "DefaultAuthType None\nWebInterface No\n"
                                         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         << "</Policy>\n";
    std::ofstream(root_ + "/cups-files.conf")
        << "ServerBin " << root_ << "/bin\nServerRoot " << root_ << "\nRequestRoot " << root_
        << "/spool\nCacheDir " << root_ << "/cache\nStateDir " << root_ << "/state\nTempDir " << root_
        << "/tmp\nErrorLog " << ErrorLog() << "\nAccessLog " << root_ << "/log/access_log\n"
        << "PageLog " << root_ << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
        << "SetEnv VENDRIX_ROOT " << vx::test::Root() << "\nSetEnv VX_MODULE_PATH " << (modules ? modules : "")
        << "\n";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root_ + "/cupsd.conf").c_str(), "-s",
            (root_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!WaitUntil([&] { return fs::exists(Socket()); }, 20000)) return false;
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    return true;
  }
  ~CupsServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("CUPS_SERVER");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  std::string Socket() const { return root_ + "/cups.sock"; }
  std::string ErrorLog() const { return root_ + "/log/error_log"; }
  // Waits until job 1 has ended; whether it completed.
  bool FirstJobCompleted(int ms) const {
    WaitUntil([&] {
      const std::string log = SlurpFile(ErrorLog());
      return log.find("[Job 1] Job completed") != std::string::npos ||
             log.find("[Job 1] Job aborted") != std::string::npos || log.find("[Job 1] Job stopped") != std::string::npos;
    }, ms);
    return SlurpFile(ErrorLog()).find("[Job 1] Job completed") != std::string::npos;
  }

 private:
  std::string root_;
  pid_t pid_ = -1;
};

}  // namespace vx::spooler::testing
