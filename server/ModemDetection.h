// Finding out whether a COM port has a fax modem and which fax classes it offers: "AT", then
// "ATE0V1", then "AT+FCLASS=?", each answered within 2 s. The job is a state machine that does one
// short step per server poll and never waits for the modem, so the server stays responsive while
// a slow or silent port is probed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/LogSink.h"

namespace vx::engine {
class CCommPort;
}

namespace vx::server {

inline constexpr int kDetectReplyTimeoutMs = 2000;
inline constexpr int kDetectClassQueries = 4;  // the class query is asked this often in all
inline constexpr size_t kDetectLineLimit = 200;

// Results of a finished job.
enum DetectionResult : int {
  kDetectRunning = 0,
  kDetectFound = 9,
  kDetectTimedOut = 2,
  kDetectBadReply = 7,
  // anything else: the port's open status
};

class ModemDetection {
 public:
  ModemDetection(int port, engine::LogSink* log);
  ~ModemDetection();

  int Port() const { return port_; }
  // One step. kDetectRunning while the job goes on, else its result.
  int Step();
  // The fax class flags found (0x10, 0x20, 0x40, 0x100); valid after kDetectFound.
  uint16_t ClassFlags() const { return class_flags_; }

 private:
  enum State { kOpen, kSendAt, kWaitAt, kSendEcho, kWaitEcho, kSendQuery, kWaitQuery };
  int Finish(int result);
  void Send(const char* command, State next);
  // Reads what the port has waiting; handles each complete line. Non-zero ends the job.
  int Collect();
  int HandleLine(const std::string& line);

  int port_;
  engine::LogSink* log_;
  std::unique_ptr<engine::CCommPort> comm_;
  State state_ = kOpen;
  std::string line_;
  uint64_t sent_ms_ = 0;
  int queries_left_ = kDetectClassQueries;
  uint16_t class_flags_ = 0;
  int result_ = kDetectRunning;
};

// The class flags named by a reply to "AT+FCLASS=?" ("0,1,2" gives 0x30).
uint16_t ClassFlagsOfReply(const std::string& reply);

}  // namespace vx::server
