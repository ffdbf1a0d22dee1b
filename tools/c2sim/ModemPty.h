// The modem's end of a pseudo-terminal, published as COM<port> in the serial-port map under a
// system root so the engine opens it like a real serial port.
#pragma once

#include <string>

namespace c2sim {

class ModemPty {
 public:
  ModemPty(const std::string& root, int port);
  ~ModemPty();
  ModemPty(const ModemPty&) = delete;
  ModemPty& operator=(const ModemPty&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slave_; }
  // Reads one byte within timeout_ms: 1 read, 0 time-out, -1 the host's side is closed. Bytes
  // come out of a buffer filled by large reads: a host that wrote ahead is drained in a few
  // system calls, so a busy machine does not make the modem read what was sent long ago late.
  int ReadByte(char* c, int timeout_ms);
  // Writes everything; false when the host's side is gone for good.
  bool Write(const std::string& bytes);

 private:
  int master_ = -1;
  char buffer_[4096];
  int buffered_ = 0, taken_ = 0;
  std::string slave_;
  std::string link_;
};

}  // namespace c2sim
