// Damages the host-framed data a DTE sends after AT+FTM: in the first `bursts` bursts that carry
// flag octets (error-corrected frames, not the training check), past each burst's first 600 bytes,
// every 97th byte gets a bit flipped, at most `bytes` a burst; DLE escapes stay intact. The far
// end then finds frames with bad check sequences and asks for them again.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

class EcmDamage {
 public:
  EcmDamage(int bytes, int bursts) : bytes_(bytes), bursts_(bursts) {}

  bool Enabled() const { return bytes_ > 0; }
  int Damaged() const { return damaged_; }

  // The DTE's bytes in the order it sent them (commands and data), damaged in place.
  void Take(uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (in_data_) {
        Data(data[i]);
        continue;
      }
      char c = char(data[i]);
      if (c != '\r') {
        if (command_.size() < 64) command_ += char(toupper(static_cast<unsigned char>(c)));
        continue;
      }
      // The data follows once the modem has said CONNECT; the DTE waits for it.
      if (command_.rfind("AT+FTM=", 0) == 0 && command_ != "AT+FTM=?") {
        in_data_ = true;
        dle_ = false;
        has_flag_ = false;
        burst_bytes_ = 0;
        in_burst_ = 0;
      }
      command_.clear();
    }
  }

 private:
  void Data(uint8_t& b) {
    if (dle_) {
      dle_ = false;
      if (b == 0x03) {  // DLE ETX: the burst ends
        in_data_ = false;
        if (has_flag_ && in_burst_ > 0) ++bursts_done_;
      }
      return;
    }
    if (b == 0x10) {
      dle_ = true;
      return;
    }
    if (b == 0x7E) has_flag_ = true;
    ++burst_bytes_;
    const uint8_t flipped = uint8_t(b ^ 0x01);
    if (has_flag_ && bursts_done_ < bursts_ && in_burst_ < bytes_ && burst_bytes_ > 600 && burst_bytes_ % 97 == 0 &&
        flipped != 0x10 && flipped != 0x11 && flipped != 0x13) {
      b = flipped;
      ++damaged_;
      ++in_burst_;
    }
  }

  int bytes_, bursts_;
  std::string command_;
  bool in_data_ = false;  // after AT+FTM's CONNECT, up to DLE ETX
  bool dle_ = false;      // the last data byte was a DLE
  bool has_flag_ = false;
  long burst_bytes_ = 0;
  int in_burst_ = 0;
  int bursts_done_ = 0;
  int damaged_ = 0;
};
