// Host HDLC framing for the high-speed data of error-corrected pages: flags, bit stuffing, the
// FCS, and frames sent back to back that share the partial byte between them.
//
// Bits are taken from each byte least significant first and written least significant first,
// the order in which the modem sends the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vx::engine {

class HdlcEncoder {
 public:
  explicit HdlcEncoder(size_t capacity) : capacity_(capacity) {}

  // Appends `count` flag octets at the current bit position. False when the buffer is full.
  bool FillFlags(int count);
  // Appends the frame (which already ends in its FCS) bit-stuffed. False when the buffer is full.
  bool EncodeHDLC(const uint8_t* data, size_t length);
  // Moves the finished bytes out. With `flush_partial` the partly written last byte goes too
  // (its unused high bits are 1s, which the receiver takes as idle line); otherwise it stays to
  // be continued by the next frame.
  std::vector<uint8_t> Take(bool flush_partial);
  int BitPosition() const { return bits_; }

 private:
  bool PutBit(int bit);

  size_t capacity_;
  std::vector<uint8_t> out_;
  uint8_t partial_ = 0;
  int bits_ = 0;   // bits used in partial_
  int ones_ = 0;   // 1 bits in a row inside the frame
};

// Finds frames in a received bit stream: removes stuffed bits, recognises flags and aborts
// (seven 1 bits in a row), and hands each frame with its FCS verdict to the handler.
// The first bit offset from `start` to `end` (inclusive, at most 8) at which the 16-bit window
// holds a flag: bits offset..offset+7 read 0111 1110. Bit 0 of the window is the earliest bit on
// the line. -1 when there is none.
int FindFlag(uint16_t window, int start, int end);

class HdlcDecoder {
 public:
  // frame without its FCS, length, FCS good
  using Handler = std::function<void(const uint8_t*, size_t, bool)>;
  explicit HdlcDecoder(Handler handler, size_t max_frame = 4096)
      : handler_(std::move(handler)), max_frame_(max_frame) {}

  void Put(const uint8_t* data, size_t length);
  void Reset();
  // Aborts seen (the line sent seven or more 1 bits where a frame was open).
  int Aborts() const { return aborts_; }
  // Runs of seven or more 1 bits seen anywhere (aborts, or a line idling in marks).
  int SevenOnes() const { return seven_ones_; }

 private:
  void PutBit(int bit);
  void Commit(int bit);
  void EndFrame();
  void DropFrame();

  Handler handler_;
  size_t max_frame_;
  std::vector<uint8_t> frame_;
  uint8_t byte_ = 0;
  int byte_bits_ = 0;
  // The last seven data bits are held back: if they turn out to be the start of a flag they
  // were never frame data.
  uint32_t held_ = 0;
  int held_count_ = 0;
  int ones_ = 0;
  uint16_t window_ = 0;  // the last 16 bits on the line, the newest in bit 15
  bool synced_ = false;
  bool overflow_ = false;
  int aborts_ = 0;
  int seven_ones_ = 0;
};

}  // namespace vx::engine
