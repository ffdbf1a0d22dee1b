// What the fax scripts see of an error-corrected page (the ECM state word) and the 256-bit map
// of frames both sides keep per block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vx::engine {

enum EcmState : int {
  kEcmIdle = 0,
  kEcmBlockReady = 1,     // sender: a block (or the frames a PPR asked for) is ready
  kEcmSendingFcd = 2,
  kEcmReceivingFcd = 3,
  kEcmBlockSent = 4,      // sender: no more frames in this block; RCP follows
  kEcmRcp = 5,            // RCP sent, or the first or second RCP received
  kEcmThirdRcp = 6,
  kEcmPpsNull = 7,        // another block of this page follows
  kEcmPpsMps = 8,
  kEcmPpsEom = 9,         // also EOS and unknown types: another page after a mode change
  kEcmBadBlock = 10,      // receiver: answer with PPR
  kEcmPpsEop = 11,
};

// One bit a frame of a block, frame i in bit i % 8 of byte i / 8: the order T.30 sends a PPR's
// map in, so the bytes go on the wire as they are.
class FrameMap {
 public:
  static constexpr int kFrames = 256;
  void Fill(bool value) { bytes_.fill(value ? 0xFF : 0x00); }
  bool Test(int i) const { return (bytes_[std::size_t(i / 8)] >> (i % 8)) & 1; }
  void Set(int i) { bytes_[std::size_t(i / 8)] = uint8_t(bytes_[std::size_t(i / 8)] | (1 << (i % 8))); }
  void Clear(int i) { bytes_[std::size_t(i / 8)] = uint8_t(bytes_[std::size_t(i / 8)] & ~(1 << (i % 8))); }
  // Clear bits among the first n frames.
  int CountClear(int n) const {
    int c = 0;
    for (int i = 0; i < n && i < kFrames; ++i) c += !Test(i);
    return c;
  }
  std::array<uint8_t, 32>& Bytes() { return bytes_; }
  const std::array<uint8_t, 32>& Bytes() const { return bytes_; }

 private:
  std::array<uint8_t, 32> bytes_{};
};

}  // namespace vx::engine
