/*
 * Probes a COM port for a fax modem by a short command dialogue, advanced one step per call to
 * Step. The first step opens the port; each later one lets Collect gather waiting bytes into lines
 * and HandleLine move the state on, then sends the next command or checks the reply time. Finish
 * stores the result and closes the port, and further calls just return that result.
 */
#include "server/ModemDetection.h"

#include "engine/CommPort.h"
#include "platform/kernel/clock.h"
#include "server/LogSink.h"
#include "shared/DeviceRecord.h"

namespace vx::server {

namespace {
constexpr int kPortOpened = 1;
}

uint16_t ClassFlagsOfReply(const std::string& reply) {
  uint16_t flags = 0;
  size_t start = 0;
  // The bound includes size() so that a reply ending in a comma yields a last empty token, which
  // matches no class.
  while (start <= reply.size()) {
    size_t comma = reply.find(',', start);
    std::string token = reply.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (token == "1") flags |= shared::kDeviceClass1;
    else if (token == "1.0") flags |= shared::kDeviceClass10;
    else if (token == "2") flags |= shared::kDeviceClass2;
    else if (token == "2.0") flags |= shared::kDeviceClass20;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return flags;
}

ModemDetection::ModemDetection(int port, engine::LogSink* log) : port_(port), log_(log) {}

// Defined here, where CCommPort is a complete type, because the unique_ptr has to delete it.
ModemDetection::~ModemDetection() = default;

int ModemDetection::Finish(int result) {
  result_ = result;
  comm_.reset();  // the port is free again as soon as the job has ended
  return result;
}

void ModemDetection::Send(const char* command, State next) {
  comm_->SendString(command);
  sent_ms_ = kernel::NowMonotonicMs();
  state_ = next;
}

int ModemDetection::Step() {
  if (result_ != kDetectRunning) return result_;
  if (state_ == kOpen) {
    comm_ = std::make_unique<engine::CCommPort>();
    comm_->SetLogSink(log_);
    engine::Log(log_, kLogCatFaxlist, engine::Format("Attempting to open COM%d\r", port_));
    int status = comm_->Open(engine::Format("\\\\.\\COM%d:2400,n,8,1", port_).c_str(), 1000, 1000, FALSE);
    if (status == kPortOpened) status = comm_->CheckCommError();
    // A status equal to kDetectRunning would make the ended job look unfinished, so it is reported
    // as kDetectBadReply.
    if (status != kPortOpened) return Finish(status == kDetectRunning ? kDetectBadReply : status);
    comm_->SetReadTimeout(kDetectReplyTimeoutMs);
    comm_->Flush(0);
    comm_->Flush(1);
    state_ = kSendAt;
    return kDetectRunning;
  }
  if (int r = Collect(); r != kDetectRunning) return Finish(r);
  switch (state_) {
    case kSendAt: Send("AT\r", kWaitAt); break;
    case kSendEcho: Send("ATE0V1\r", kWaitEcho); break;
    case kSendQuery: Send("AT+FCLASS=?\r", kWaitQuery); break;
    default:
      if (kernel::NowMonotonicMs() - sent_ms_ > uint64_t(kDetectReplyTimeoutMs)) return Finish(kDetectTimedOut);
      break;
  }
  return kDetectRunning;
}

int ModemDetection::Collect() {
  DWORD counts[2] = {};
  comm_->GetQueueCounts(counts);
  for (DWORD i = 0; i < counts[0]; ++i) {
    BYTE c = comm_->GetChar();
    if (comm_->Status() != kPortOpened) return kDetectBadReply;
    if (c == '\r' || c == '\n') {
      if (line_.empty()) continue;
      std::string line;
      line.swap(line_);
      sent_ms_ = kernel::NowMonotonicMs();  // a line restarts the reply time
      if (int r = HandleLine(line); r != kDetectRunning) return r;
      // Stops once a command is due; bytes still waiting are left for the next step.
      if (state_ == kSendAt || state_ == kSendEcho || state_ == kSendQuery) return kDetectRunning;
    } else if (c >= 0x20 && c < 0x7F) {
      line_ += char(c);
      if (line_.size() >= kDetectLineLimit) return kDetectBadReply;
    } else {
      return kDetectBadReply;
    }
  }
  return kDetectRunning;
}

int ModemDetection::HandleLine(const std::string& line) {
  switch (state_) {
    case kWaitAt:
    case kWaitEcho:
      if (line == (state_ == kWaitAt ? "AT" : "ATE0V1")) return kDetectRunning;  // the modem's echo
      // "0" is the numeric form of "OK", which a modem sends until V1 has switched it to words.
      if (line != "OK" && line != "0") return kDetectBadReply;
      state_ = state_ == kWaitAt ? kSendEcho : kSendQuery;
      return kDetectRunning;
    case kWaitQuery:
      if (line == "AT+FCLASS=?") return kDetectRunning;
      if (line == "ERROR") return kDetectBadReply;
      class_flags_ = ClassFlagsOfReply(line);
      if (class_flags_ != 0) return kDetectFound;
      // Starting from 4, three replies without a known class each cause another query, and the
      // fourth brings the count to 0 and ends the job.
      if (--queries_left_ <= 0) return kDetectBadReply;
      state_ = kSendQuery;
      return kDetectRunning;
    default:
      return kDetectRunning;  // between a reply and the next command: nothing is expected
  }
}

}  // namespace vx::server
