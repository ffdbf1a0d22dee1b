// The host's side of the emulated modem in tests: opens COM<port> through the serial-port map,
// as the engine does, in raw mode, and talks to it.
#pragma once

#include <string>

namespace c2sim {

class Host {
 public:
  explicit Host(int port);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  void Send(const std::string& bytes);
  // Reads until `end` has arrived (or the time is up); returns everything read.
  std::string ReadUntil(const std::string& end, int timeout_ms = 10000);
  bool ReadByte(char* c, int timeout_ms);
  // A command and the modem's answer up to `end`.
  std::string At(const std::string& command, const std::string& end = "OK\r\n");

 private:
  int fd_ = -1;
};

}  // namespace c2sim
