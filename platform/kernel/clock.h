// The one clock for logic that spans seconds or minutes (retries, re-arming, auto-shutdown,
// detection, the database's DATE() and TIME()). It runs in real time unless a test drives it.
#pragma once

#include <cstdint>

namespace vx::kernel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a steady scale (never goes back).
  virtual uint64_t MonotonicMs() = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual int64_t UnixMs() = 0;
};

// The clock in force: the test's clock when one is set, else real time.
Clock& CurrentClock();
inline uint64_t NowMonotonicMs() { return CurrentClock().MonotonicMs(); }
inline int64_t NowUnixMs() { return CurrentClock().UnixMs(); }

// Installs a clock for a test (nullptr restores real time). The caller keeps ownership.
void SetClockForTesting(Clock* clock);

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t unix_ms = 1'700'000'000'000, uint64_t monotonic_ms = 1'000'000)
      : unix_ms_(unix_ms), monotonic_ms_(monotonic_ms) {}
  uint64_t MonotonicMs() override;
  int64_t UnixMs() override;
  void Advance(int64_t ms);
  void SetUnixMs(int64_t unix_ms);

 private:
  int64_t unix_ms_;
  uint64_t monotonic_ms_;
};

}  // namespace vx::kernel
