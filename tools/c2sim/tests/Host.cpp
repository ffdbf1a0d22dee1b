/*
 * Plays the host on the slave end of the emulated serial line. Commands go out with a closing CR,
 * and answers are collected a byte at a time until an expected text shows up. The modem's port
 * must exist first, because the constructor opens the link that ModemPty creates.
 */
#include "tools/c2sim/tests/Host.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "tools/testmain/vx_test.h"

namespace c2sim {

Host::Host(int port) {
  fd_ = open((vx::test::Root() + "/machine/serial/COM" + std::to_string(port)).c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(fd_, 0);
  termios t;
  tcgetattr(fd_, &t);
  cfmakeraw(&t);  // no IXON: the test sees XON and XOFF as bytes
  tcsetattr(fd_, TCSANOW, &t);
}

Host::~Host() { close(fd_); }

void Host::Send(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += size_t(n);
  }
}

std::string Host::ReadUntil(const std::string& end, int timeout_ms) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The search covers all the text so far, so an end that arrives in pieces is still found. On a
  // time-out the caller gets the partial text and must check it.
  while (got.find(end) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char c;
    // Short waits let the loop look at the deadline about every 50 ms on a silent line.
    if (ReadByte(&c, 50)) got += c;
  }
  return got;
}

bool Host::ReadByte(char* c, int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && read(fd_, c, 1) == 1;
}

std::string Host::At(const std::string& command, const std::string& end) {
  Send(command + "\r");
  return ReadUntil(end);
}

}  // namespace c2sim
