/*
 * Gives the emulated modem a serial port made from a pseudo-terminal: the modem holds the master,
 * and a symbolic link leads the host to the slave. Reading waits with poll and hands out bytes
 * from a buffer kept between calls. Writing retries until the terminal has taken everything or has
 * stalled too long. An absent host counts as a reason to wait, not as an error.
 */
#include "tools/c2sim/ModemPty.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace c2sim {

ModemPty::ModemPty(const std::string& root, int port) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("c2sim: no pseudo-terminal");
  termios t;
  tcgetattr(master_, &t);
  // With echo on, the modem's own answers would come back to it as if the host had typed them; raw
  // mode also keeps CR, LF, XON and XOFF as plain bytes.
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  // Write counts failed tries to notice a stall, which works only if a full terminal makes write
  // return at once.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slave_ = ptsname(master_);
  std::string dir = root + "/machine";
  mkdir(dir.c_str(), 0755);
  dir += "/serial";
  mkdir(dir.c_str(), 0755);
  link_ = dir + "/COM" + std::to_string(port);
  // symlink fails if the name exists, so a link left by an earlier run goes first.
  unlink(link_.c_str());
  if (symlink(slave_.c_str(), link_.c_str()) != 0)
    throw std::runtime_error("c2sim: cannot map " + link_);
  // Open the slave once: until a slave has been open the master reports a hang-up.
  int keep = open(slave_.c_str(), O_RDWR | O_NOCTTY);
  if (keep >= 0) close(keep);
}

ModemPty::~ModemPty() {
  if (master_ >= 0) close(master_);
  if (!link_.empty()) unlink(link_.c_str());
}

int ModemPty::ReadByte(char* c, int timeout_ms) {
  if (taken_ < buffered_) {
    *c = buffer_[taken_++];
    return 1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    // A time-out of 0 still polls once, so bytes already waiting are found.
    int r = poll(&p, 1, int(left > 0 ? left : 0));
    if (r > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buffer_, sizeof buffer_);
      if (n > 0) {
        buffered_ = int(n);
        // Byte 0 is returned right here; after a read of 5 bytes the next four calls take bytes 1
        // to 4 without a system call.
        taken_ = 1;
        *c = buffer_[0];
        return 1;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return -1;
    }
    // No host on the slave (closed, or not opened yet) shows as POLLHUP/EIO: wait for one.
    if (r > 0 && !(p.revents & POLLIN)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (left <= 0) return 0;
  }
}

bool ModemPty::Write(const std::string& bytes) {
  size_t done = 0;
  int idle = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      // Progress resets the count, so the limit applies to one stall and not to a long page as a
      // whole.
      idle = 0;
    } else {
      if (++idle > 1000) return false;  // nobody has read for 5 s
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

}  // namespace c2sim
