// The DTE side of an emulated modem: a pseudo-terminal linked into the system root's serial-port
// map as COM<port>, what the DTE does with it, and writes to it that wait rather than drop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The links a terminating signal removes, in plain arrays that live as long as the process: the
// signal can come while the program exits, when its own objects are gone (a sanitizer build's leak
// check runs for seconds then, and a handler that read a dead string hung the process there).
inline char g_dte_links[2][512];

// Removes a link OpenDtePty made, and forgets it for the signal handler.
inline void RemoveDteLink(const std::string& link) {
  for (auto& slot : g_dte_links)
    if (link == slot) slot[0] = 0;
  unlink(link.c_str());
}

// The handler for SIGTERM and SIGINT: removes the links still made and ends the program.
inline void RemoveDteLinksAndExit(int) {
  for (const auto& slot : g_dte_links)
    if (slot[0]) unlink(slot);
  _exit(3);
}

// Opens the terminal and links <root>/machine/serial/COM<port> to it. False on failure.
inline bool OpenDtePty(const std::string& root, int port, int* master, std::string* link) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return false;
  termios t;
  tcgetattr(*master, &t);
  cfmakeraw(&t);
  tcsetattr(*master, TCSANOW, &t);
  const char* slave = ptsname(*master);
  std::string dir = root + "/machine";
  mkdir(dir.c_str(), 0755);
  dir += "/serial";
  mkdir(dir.c_str(), 0755);
  *link = dir + "/COM" + std::to_string(port);
  std::string tmp = *link + ".new";
  unlink(tmp.c_str());
  for (auto& slot : g_dte_links) {
    if (slot[0] || link->size() >= sizeof slot) continue;
    memcpy(slot, link->c_str(), link->size() + 1);
    break;
  }
  if (symlink(slave, tmp.c_str()) != 0 || rename(tmp.c_str(), link->c_str()) != 0) return false;
  // Opened once so the master reads EIO (no DTE) rather than blocking until the first open.
  int keep = open(slave, O_RDWR | O_NOCTTY);
  if (keep >= 0) close(keep);
  return true;
}

// The DTE's state: 0 nobody has the port open, 1 open, 2 open with the line speed 0 (DTR
// dropped).
inline int DteState(int master) {
  termios t;
  if (tcgetattr(master, &t) != 0) return 0;
  pollfd p{master, 0, 0};
  poll(&p, 1, 0);
  if (p.revents & POLLHUP) return 0;
  return cfgetospeed(&t) == B0 ? 2 : 1;
}

// Writes everything, waiting while the terminal is full; stops when the DTE is gone.
inline void WriteAll(int fd, const uint8_t* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, buf + done, len - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    } else {
      break;
    }
  }
}
