// A cupsd of a test's own: its server root in a scratch folder, listening on a socket there, with
// the system's filters and a backend folder the test chooses; and the test's print job.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace vx::spooler::testing {

// Two letter pages in PostScript: a bar and a disc; then a frame of 1-pt lines and a bar.
extern const char kTwoLetterPages[];

std::string Slurp(const std::string& path);
bool WaitFor(const std::function<bool()>& done, int ms);
// True once a cupsd listening on `socket` takes a connection, within `ms`. Its socket file appears
// when it binds, a moment before it listens: a client that comes in between sees no printers.
bool WaitUntilAccepting(const std::string& socket, int ms);

class PrivateCupsd {
 public:
  // Lays out the server root in `dir` (made 0755: cupsd runs filters as lp). Its backend folder is
  // a link to `backends`, or a folder of its own when that is empty.
  PrivateCupsd(std::string dir, const std::string& backends);
  ~PrivateCupsd() { Stop(); }

  // Starts cupsd with `files_conf` added to its cups-files.conf, and our environment or, with
  // `clean_environment`, only PATH and LANG. False when its socket does not appear.
  bool Start(const std::string& files_conf, bool clean_environment);
  void Stop();

  std::string BackendDir() const { return dir_ + "/bin/backend"; }
  std::string Socket() const { return dir_ + "/cups.sock"; }
  std::string ErrorLog() const { return dir_ + "/log/error_log"; }
  pid_t pid() const { return pid_; }
  // How job `job` ended as cupsd logs it ("completed", "aborted", ...), "" while it has not.
  std::string JobEnd(int job) const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

}  // namespace vx::spooler::testing
