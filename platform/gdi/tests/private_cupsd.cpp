/*
 * Builds a throwaway CUPS server: the constructor writes the queue and server configuration into a
 * temporary folder, forks cupsd on it and waits for its socket. Only then does it point this
 * process's CUPS environment at that socket. Failures it detects end up in error_, so callers
 * check error() before using the queues. The destructor stops the server before deleting its
 * folder.
 */
#include "platform/gdi/tests/private_cupsd.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vx::gdi::testing {

namespace fs = std::filesystem;

PrivateCupsd::PrivateCupsd(const std::vector<Queue>& queues) {
  char pattern[] = "/tmp/vxcupsd.XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern)) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = pattern;
  // mkdtemp creates the folder with mode 0700, which would keep lp from reaching the subfolders.
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"/spool", "/tmp", "/cache", "/state", "/out", "/ppd", "/home"}) {
    fs::create_directories(dir_ + sub);
    chmod((dir_ + sub).c_str(), 0777);  // the scheduler and its filters write as lp
  }
  const char* ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
  std::ofstream printers(dir_ + "/printers.conf");
  for (const Queue& q : queues) {
    fs::copy_file(ppd, dir_ + "/ppd/" + q.name + ".ppd", fs::copy_options::overwrite_existing);
    // A queue without a description has no Info line at all.
    printers << (q.is_default ? "<DefaultPrinter " : "<Printer ") << q.name << ">\n"
             << (q.info.empty() ? "" : "Info " + q.info + "\n")
             << "MakeModel Generic PDF Printer\nDeviceURI file://" << Output(q.name)
             << "\nState Idle\nAccepting Yes\n" << (q.is_default ? "</DefaultPrinter>\n" : "</Printer>\n");
  }
  // Flushes the queue list to disk before cupsd starts and reads it.
  printers.close();
  const std::string socket = dir_ + "/cups.sock";
  std::ofstream(dir_ + "/cupsd.conf")
      << "Listen " << socket << "\nBrowsing No\nDefaultAuthType None\nWebInterface No\nLogLevel info\n"
      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  std::ofstream(dir_ + "/cups-files.conf")
      << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nTempDir " << dir_ << "/tmp\nCacheDir "
      << dir_ << "/cache\nStateDir " << dir_ << "/state\nErrorLog " << dir_ << "/error_log\nAccessLog "
      << dir_ << "/access_log\nPageLog " << dir_ << "/page_log\nFileDevice Yes\n";
  // The -f flag keeps cupsd in the foreground, so pid_ stays the server's own process for the
  // destructor to stop.
  pid_ = fork();
  if (pid_ == 0) {
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
          (dir_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // Waits up to 400 × 50 ms, about 20 seconds.
  for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(socket)) {
    error_ = "cupsd did not start: " + ErrorLog();
    return;
  }
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("CUPS_SERVERROOT", dir_.c_str(), 1);
  setenv("HOME", (dir_ + "/home").c_str(), 1);
  // Either variable could otherwise override the server's default queue.
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

PrivateCupsd::~PrivateCupsd() {
  // pid_ stays -1 if setup ended before the fork, and kill(-1) would signal every process it may.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsetenv("CUPS_SERVER");
  unsetenv("CUPS_SERVERROOT");
  if (!dir_.empty() && !std::getenv("VX_KEEP_ROOT")) {
    // The error_code overload reports failure without throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string PrivateCupsd::ErrorLog() const {
  std::ifstream in(dir_ + "/error_log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vx::gdi::testing
