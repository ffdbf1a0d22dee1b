// A private cupsd with the peltrane backend installed and the test's system root and module path
// passed on to it; CUPS_SERVER points at it while it runs. For tests that print through the queue.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler::testing {

class CupsServer {
 public:
  // Starts cupsd with `backend` installed as "peltrane" and `files_conf` added to its
  // cups-files.conf; false when it does not come up.
  bool Start(const std::string& backend, const std::string& files_conf = "") {
    namespace fs = std::filesystem;
    // cupsd runs its filters as lp: its folders live outside the test's private root.
    char pattern[] = "/tmp/vxcups.XXXXXX";
    if (!mkdtemp(pattern)) return false;
    root_ = pattern;
    cupsd_ = std::make_unique<PrivateCupsd>(root_, "");
    // A backend that is not world-executable runs as root, so it can reach the user's root.
    const std::string installed = cupsd_->BackendDir() + "/peltrane";
    fs::copy_file(backend, installed);
    chmod(installed.c_str(), 0700);
    const char* modules = std::getenv("VX_MODULE_PATH");
    // The clients the backend starts are headless, as the test's own programs are.
    if (!cupsd_->Start("SetEnv VENDRIX_ROOT " + vx::test::Root() + "\nSetEnv VX_MODULE_PATH " +
                           (modules ? modules : "") + "\nSetEnv VX_DISPLAY none\n" + files_conf,
                       false))
      return false;
    setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
    return true;
  }
  ~CupsServer() {
    cupsd_.reset();
    unsetenv("CUPS_SERVER");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  std::string ErrorLog() const { return cupsd_ ? cupsd_->ErrorLog() : std::string(); }
  // Waits until job 1 has ended; whether it completed.
  bool FirstJobCompleted(int ms) const {
    WaitFor([&] { return !cupsd_->JobEnd(1).empty(); }, ms);
    return cupsd_->JobEnd(1) == "completed";
  }

 private:
  std::string root_;
  std::unique_ptr<PrivateCupsd> cupsd_;
};

}  // namespace vx::spooler::testing
