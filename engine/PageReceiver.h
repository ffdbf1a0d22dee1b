// Phase C reception of one page: finds the first EOL, keeps the coded lines, counts them,
// recognises RTC, and undoes the modem's DLE escaping. The bytes it keeps start with the page's
// first EOL and are in transmission order (first bit in the least significant bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::engine {

class PageReceiver {
 public:
  enum class Step { kMore, kPageEnd };

  // `reverse`: the modem hands the bytes over with the first bit in the most significant bit
  // (class 2), so they are turned round before use.
  explicit PageReceiver(bool reverse = false) : reverse_(reverse) {}

  void Start();
  // One byte as read from the modem (still DLE-escaped). kPageEnd after DLE ETX.
  Step Put(uint8_t byte);
  // Bytes handed in from memory (an error-corrected page): no escaping; the page ends with them.
  void PutUnescaped(const uint8_t* data, size_t length);

  const std::vector<uint8_t>& Coded() const { return out_; }
  std::vector<uint8_t> TakeCoded();
  int Lines() const { return lines_; }
  bool RtcSeen() const { return rtc_; }
  // Odd DLE sequences met (logged by the caller).
  int OddDleSequences() const { return odd_dle_; }
  int Overflows() const { return overflows_; }

 private:
  void Data(uint8_t byte);

  enum class State { kHunting, kData, kAfterDle };
  bool reverse_;
  State state_ = State::kHunting;
  std::vector<uint8_t> out_;
  int lines_ = 0;
  int eols_in_row_ = 0;
  int zeros_ = 0;
  bool rtc_ = false;
  int odd_dle_ = 0;
  int overflows_ = 0;
};

}  // namespace vx::engine
