#include "platform/kernel/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace vx::kernel {
namespace {

class RealClock : public Clock {
 public:
  uint64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t UnixMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// Never destroyed: a worker thread may still ask the time while the program's statics go away.
RealClock& Real() {
  static RealClock* const real = new RealClock;
  return *real;
}
std::atomic<Clock*> g_current{nullptr};
std::mutex g_manual_mutex;  // ManualClock may be advanced from a test thread while others read it

}  // namespace

Clock& CurrentClock() {
  Clock* c = g_current.load(std::memory_order_acquire);
  return c ? *c : Real();
}

void SetClockForTesting(Clock* clock) { g_current.store(clock, std::memory_order_release); }

uint64_t ManualClock::MonotonicMs() {
  std::lock_guard<std::mutex> lock(g_manual_mutex);
  return monotonic_ms_;
}

int64_t ManualClock::UnixMs() {
  std::lock_guard<std::mutex> lock(g_manual_mutex);
  return unix_ms_;
}

void ManualClock::Advance(int64_t ms) {
  std::lock_guard<std::mutex> lock(g_manual_mutex);
  unix_ms_ += ms;
  monotonic_ms_ += ms;
}

void ManualClock::SetUnixMs(int64_t unix_ms) {
  std::lock_guard<std::mutex> lock(g_manual_mutex);
  unix_ms_ = unix_ms;
}

}  // namespace vx::kernel
