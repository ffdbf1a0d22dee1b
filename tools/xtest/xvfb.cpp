#include "tools/xtest/xvfb.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace vx::xtest {
namespace {

// Display numbers the tests take turns on, clear of the low ones a desktop or CI uses. Left to
// choose for itself (-displayfd alone), Xvfb probes the numbers in use one after the other, and a
// probe takes the socket file of the server already there away; with many tests starting at once
// the claims below keep every test's server on a number of its own instead.
constexpr int kFirstDisplay = 200;
constexpr int kDisplays = 400;
constexpr const char* kClaims = "/tmp/.vx-xvfb";

// An exclusive claim on a display number among the processes of the test suite, or -1 when
// another test holds it. The lock goes with the process, so a crashed test frees its number.
int Claim(int number) {
  // Open to every user like /tmp itself, whatever the umask, so tests run as another user claim too.
  if (mkdir(kClaims, 01777) == 0) chmod(kClaims, 01777);
  std::string path = std::string(kClaims) + "/" + std::to_string(number);
  int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool Xvfb::Start(std::string* why) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    *why = "Xvfb is not installed (package xvfb)";
    return false;
  }
  const int first = int(getpid() % kDisplays);
  for (int i = 0; i < kDisplays; ++i) {
    const int number = kFirstDisplay + (first + i) % kDisplays;
    claim_ = Claim(number);
    if (claim_ < 0) continue;
    if (StartOn(number)) {
      display_ = ":" + std::to_string(number);
      setenv("DISPLAY", display_.c_str(), 1);
      return true;
    }
    Stop();  // a server from outside the suite has that number: try the next
  }
  *why = "Xvfb did not start on any display number";
  return false;
}

bool Xvfb::StartOn(int number) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid_ == 0) {
    // The server ends with the test even when the test dies without cleaning up.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    int out = dup(fds[1]);  // without close-on-exec, for Xvfb to write to
    std::string fd = std::to_string(out);
    std::string display = ":" + std::to_string(number);
    // -noreset: the server keeps its state when its last client leaves for a moment.
    execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
          "-nolisten", "tcp", "-noreset", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients, and nothing when it gives up.
  std::string written;
  char c;
  for (;;) {
    ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    written += c;
  }
  close(fds[0]);
  return written == std::to_string(number);
}

void Xvfb::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  if (claim_ >= 0) close(claim_);
  claim_ = -1;
}

Xvfb::~Xvfb() { Stop(); }

}  // namespace vx::xtest
