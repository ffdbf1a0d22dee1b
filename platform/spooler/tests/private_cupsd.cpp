/*
 * Runs a real cupsd out of a folder laid out for one test and reports how its jobs ended. The
 * constructor makes the folders and links that the configuration written by Start refers to, so it
 * has to come first. Start then forks the daemon and polls its socket until a connection succeeds.
 * Job results are read from the daemon's error log, and the stored pid tells Stop whether there is
 * a process to end.
 */
#include "platform/spooler/tests/private_cupsd.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vx::spooler::testing {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

const char kTwoLetterPages[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill 300 300 80 0 360 arc fill showpage
0 setgray 1 setlinewidth 100 100 400 500 rectstroke 150 400 200 30 rectfill showpage
)";

// A file that cannot be opened reads as an empty string, so a log can be polled before it exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

bool Accepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating NUL, so one that exactly fills sun_path is refused
  // too.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (auto end = std::chrono::steady_clock::now() + Ms(ms); std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(Ms(20)))
    if (done()) return true;
  // One last look after the deadline catches a condition met during the final sleep, and gives a
  // wait of 0 ms its single check.
  return done();
}

bool WaitUntilAccepting(const std::string& socket, int ms) {
  return WaitFor([&] { return Accepts(socket); }, ms);
}

PrivateCupsd::PrivateCupsd(std::string dir, const std::string& backends) : dir_(std::move(dir)) {
  fs::create_directories(dir_);
  chmod(dir_.c_str(), 0755);
  for (const char* d : {"bin", "spool", "cache", "state", "tmp", "log"}) fs::create_directories(dir_ + "/" + d);
  chmod((dir_ + "/tmp").c_str(), 01777);
  // ServerBin points at this bin folder, so the system's own helpers have to be linked in. The
  // backend folder is handled apart because the test chooses it.
  for (const char* d : {"daemon", "filter", "driver", "notifier"})
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, dir_ + "/bin/" + d);
  if (backends.empty()) fs::create_directories(BackendDir());
  else fs::create_directory_symlink(backends, BackendDir());
}

// cupsd gives its filters and backends only the environment its configuration names: the
// sanitizers' options of the tests, and the symbolizer their reports name functions with, reach
// them that way.
namespace {
std::string SanitizerEnvironment() {
  std::string lines;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH", "UBSAN_SYMBOLIZER_PATH"})
    if (const char* value = std::getenv(name); value && *value) lines += std::string("SetEnv ") + name + " " + value + "\n";
  return lines;
}
}  // namespace

bool PrivateCupsd::Start(const std::string& files_conf, bool clean_environment) {
  const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
  std::ofstream(conf) << "Listen " << Socket() << "\nLogLevel info\nBrowsing Off\n"
                      << "DefaultAuthType None\nWebInterface No\n"
                      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  // The SetEnv lines follow files_conf directly, so a non-empty files_conf has to end with a
  // newline. Both streams are temporaries, closed at the end of their statements, so the files are
  // complete before the fork.
  std::ofstream(files) << "ServerBin " << dir_ << "/bin\nServerRoot " << dir_ << "\nRequestRoot " << dir_
                       << "/spool\nCacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\nTempDir " << dir_
                       << "/tmp\nErrorLog " << ErrorLog() << "\nAccessLog " << dir_ << "/log/access_log\n"
                       << "PageLog " << dir_ << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n"
                       << files_conf << SanitizerEnvironment();
  pid_ = fork();
  if (pid_ == 0) {
    char* const clean[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                           const_cast<char*>("LANG=C.UTF-8"), nullptr};
    // With -f cupsd stays in the foreground, so pid_ is the daemon itself and Stop can signal and
    // reap it. If the exec fails, the parent notices only when the wait for the socket runs out.
    execle("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr),
           clean_environment ? clean : environ);
    _exit(127);
  }
  return WaitUntilAccepting(Socket(), 20000);
}

void PrivateCupsd::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop. It also keeps
  // -1 from kill, which would signal every process it may.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// The bracket after the number keeps job 1 from matching "[Job 12]". If the log holds several
// endings for a job, the order of this list decides, not that of the log.
std::string PrivateCupsd::JobEnd(int job) const {
  const std::string log = Slurp(ErrorLog());
  for (const char* end : {"completed", "aborted", "stopped", "canceled"})
    if (log.find("[Job " + std::to_string(job) + "] Job " + end) != std::string::npos) return end;
  return "";
}

}  // namespace vx::spooler::testing
