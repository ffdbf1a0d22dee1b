// A scripted modem on a pseudo-terminal: the engine opens "COMn" through the serial-port map and
// talks to a table of exchanges. Each step expects a command line (by prefix, case ignored), an
// HDLC frame with a given code (up to DLE ETX), or any data up to DLE ETX, and answers with its
// reply bytes, or speaks unasked. The first mismatch stops the modem and is reported.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::engine::testing {

struct ModemStep {
  enum Kind { kCommand, kFrame, kData, kSay } kind;
  std::string command;  // kCommand: the expected prefix
  int frame_code = 0;   // kFrame: the expected code
  std::string reply;
};

ModemStep Cmd(const std::string& prefix, const std::string& reply);
ModemStep FrameStep(int code, const std::string& reply);
ModemStep DataStep(const std::string& reply);
// The modem speaks unasked (RING), after checking that the host has said nothing meanwhile.
ModemStep Say(const std::string& text);
// A frame as a class 1 modem delivers it: FF, control, reversed code, FIF, two check bytes,
// DLE ETX, then "OK".
std::string ModemFrame(int code, bool final_frame, const std::string& fif = "");

class PtyModem {
 public:
  // Creates the pty and maps COM<port> to it under the system root.
  explicit PtyModem(int port);
  ~PtyModem();
  void Start(std::vector<ModemStep> steps);
  // Waits until every step ran (or a mismatch); false on time-out.
  bool WaitDone(int timeout_ms);
  // Waits until the engine closed its side (the hang-up).
  bool WaitHangUp(int timeout_ms);
  size_t StepsDone() const { return done_; }
  std::string Error() const;
  std::string Transcript() const;
  int MasterFd() const { return master_; }

 private:
  void Loop();
  bool ReadByte(unsigned char* c, int timeout_ms);
  void Write(const std::string& bytes);

  int master_ = -1;
  std::string link_;
  std::vector<ModemStep> steps_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> done_{0};
  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  std::string error_;
  std::string transcript_;
};

}  // namespace vx::engine::testing
