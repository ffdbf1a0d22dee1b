// A modem on a pseudo-terminal, mapped as COMn of the test's system root: it answers "ati3" with
// its name as a modem does (echo, name line, OK), or stays silent.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vx::client::testing {

// Points COMn of the test's root at `device`.
inline void MapComPort(int port, const std::string& device) {
  const std::string dir = std::string(getenv("VENDRIX_ROOT")) + "/machine/serial";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/COM" + std::to_string(port)) << device << "\n";
}

class PtyModem {
 public:
  // An empty name: the modem never answers.
  PtyModem(int port, std::string name) : name_(std::move(name)) {
    char path[256] = {};
    if (openpty(&master_, &slave_, path, nullptr, nullptr) != 0) return;
    MapComPort(port, path);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PtyModem() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

 private:
  void Serve() {
    std::string line;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      line.append(buffer, size_t(n));
      if (line.find("ati3\r") == std::string::npos || name_.empty()) continue;
      const std::string reply = "ati3\r\r\n" + name_ + "\r\n\r\nOK\r\n";
      if (write(master_, reply.data(), reply.size()) < 0) return;
      line.clear();
    }
  }

  std::string name_;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::client::testing
