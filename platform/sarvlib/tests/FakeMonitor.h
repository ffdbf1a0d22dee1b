// The print monitor played on a thread of the test exactly as the monitor talks to the client's
// peer window: connect, the message in the pieces given, then a poll for the bare answer.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/user.h"
#include "shared/ChannelEndpoint.h"
#include "shared/MonitorMessages.h"

namespace vx::sarvlib::testing {

// One monitor conversation on its own thread: the messages it writes, in the pieces it writes
// them, and the answer it read (when it waited for one).
class FakeMonitor {
 public:
  FakeMonitor(std::vector<std::vector<uint8_t>> pieces, bool wait_for_answer)
      : thread_([this, pieces, wait_for_answer] { Run(pieces, wait_for_answer); }) {}
  ~FakeMonitor() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool connected() const { return connected_; }
  const std::string& answer() const { return answer_; }
  bool done() const { return done_; }

 private:
  void Run(const std::vector<std::vector<uint8_t>>& pieces, bool wait_for_answer) {
    shared::ChannelEndpoint stream(GetModuleHandleA(nullptr), std::string(shared::monitor::kOwnWindowClass),
                                   std::string(shared::monitor::kOwnWindowTitle), true);
    connected_ = stream.Connect(shared::monitor::kClientAddress) != 0;
    if (connected_) {
      for (const auto& piece : pieces) stream.Write(piece.data(), int32_t(piece.size()));
      const uint64_t deadline = kernel::NowMonotonicMs() + 5000;
      while (wait_for_answer && kernel::NowMonotonicMs() < deadline) {
        vx::user::PumpPendingMessages();
        int32_t n = stream.Read(nullptr, 0);
        if (n > 0) {
          std::string bytes(size_t(n), '\0');
          stream.Read(bytes.data(), n);
          answer_ = bytes;
          break;
        }
        Sleep(5);
      }
      stream.Disconnect();
    }
    done_ = true;
  }

  std::atomic<bool> connected_{false};
  std::atomic<bool> done_{false};
  std::string answer_;
  std::thread thread_;
};

// The header of a monitor message with a body of `body` bytes.
inline std::vector<uint8_t> MonitorHeader(uint32_t type, size_t body) {
  return shared::monitor::EncodeHeader(
      {shared::monitor::kMonitorMagic, uint32_t(shared::monitor::kMonitorHeaderSize + body), type});
}

}  // namespace vx::sarvlib::testing
