/*
 * Turns frames into a bit-stuffed stream and back. The encoder keeps its partial byte across
 * calls, so flags and frames join without padding until Take hands the bytes out. The decoder
 * passes each bit through a 16-bit window and a count of 1s, then a short hold queue, and calls
 * the handler when a closing flag arrives. Its state also lasts between calls, so input may be cut
 * anywhere.
 */
#include "engine/Hdlc.h"

#include "engine/T30Codec.h"

namespace vx::engine {

bool HdlcEncoder::PutBit(int bit) {
  if (bit) partial_ = uint8_t(partial_ | (1 << bits_));
  if (++bits_ == 8) {
    if (out_.size() >= capacity_) return false;
    out_.push_back(partial_);
    partial_ = 0;
    bits_ = 0;
  }
  return true;
}

// Bypasses stuffing: the six 1s of 0x7E must reach the line unbroken, as that run is what tells a
// flag from data.
bool HdlcEncoder::FillFlags(int count) {
  for (int n = 0; n < count; ++n)
    for (int i = 0; i < 8; ++i)
      if (!PutBit((0x7E >> i) & 1)) return false;
  ones_ = 0;
  return true;
}

bool HdlcEncoder::EncodeHDLC(const uint8_t* data, size_t length) {
  ones_ = 0;
  for (size_t k = 0; k < length; ++k) {
    for (int i = 0; i < 8; ++i) {
      int bit = (data[k] >> i) & 1;
      if (!PutBit(bit)) return false;
      ones_ = bit ? ones_ + 1 : 0;
      // Data 0xFF goes out as 11111 0 111, nine bits, so a frame can end inside a byte.
      if (ones_ == 5) {
        if (!PutBit(0)) return false;
        ones_ = 0;
      }
    }
  }
  return true;
}

std::vector<uint8_t> HdlcEncoder::Take(bool flush_partial) {
  std::vector<uint8_t> done;
  done.swap(out_);
  if (flush_partial && bits_ > 0) {
    // With three bits used and partial_ 0x05, the byte sent is 0xFD.
    done.push_back(uint8_t(partial_ | (0xFF << bits_)));
    partial_ = 0;
    bits_ = 0;
  }
  return done;
}

int FindFlag(uint16_t window, int start, int end) {
  for (int at = start < 0 ? 0 : start; at <= end && at <= 8; ++at)
    if (((window >> at) & 0xFF) == 0x7E) return at;
  return -1;
}

void HdlcDecoder::Reset() {
  DropFrame();
  window_ = 0;
  ones_ = 0;
  synced_ = false;
}

void HdlcDecoder::Put(const uint8_t* data, size_t length) {
  for (size_t k = 0; k < length; ++k)
    for (int i = 0; i < 8; ++i) PutBit((data[k] >> i) & 1);
}

void HdlcDecoder::Commit(int bit) {
  if (bit) byte_ = uint8_t(byte_ | (1 << byte_bits_));
  if (++byte_bits_ == 8) {
    // The 2 extra bytes leave room for the FCS; a longer frame is dropped whole at its closing
    // flag.
    if (frame_.size() < max_frame_ + 2)
      frame_.push_back(byte_);
    else
      overflow_ = true;
    byte_ = 0;
    byte_bits_ = 0;
  }
}

void HdlcDecoder::EndFrame() {
  // Frames shorter than address, control and FCS are flag fill or noise, not frames.
  if (byte_bits_ == 0 && frame_.size() >= 4 && !overflow_) {
    size_t n = frame_.size() - 2;
    uint16_t fcs = uint16_t(frame_[n] << 8 | frame_[n + 1]);
    // The FCS is read high byte first. A bad frame is still delivered, with false. The pointer is
    // valid only during the call, since DropFrame then clears the buffer.
    handler_(frame_.data(), n, t30::FrameCheck(frame_.data(), n) == fcs);
  }
  DropFrame();
}

void HdlcDecoder::DropFrame() {
  frame_.clear();
  byte_ = 0;
  byte_bits_ = 0;
  held_ = 0;
  held_count_ = 0;
  overflow_ = false;
}

void HdlcDecoder::PutBit(int bit) {
  window_ = uint16_t((window_ >> 1) | (bit << 15));
  if (bit) {
    if (++ones_ == 7) {
      ++seven_ones_;
      // Abort or idle line: whatever frame was open is lost.
      if (synced_ && (!frame_.empty() || byte_bits_ > 0)) ++aborts_;
      synced_ = false;
      DropFrame();
    }
    if (ones_ >= 7) return;
  } else {
    if (ones_ == 5) {  // a stuffed 0
      ones_ = 0;
      return;
    }
    // A closing flag also opens the next frame, so one flag between two frames is enough.
    if (FindFlag(window_, 8, 8) == 8) {  // the newest eight bits are a flag
      ones_ = 0;
      if (synced_) EndFrame();
      synced_ = true;
      held_ = 0;
      held_count_ = 0;
      return;
    }
    ones_ = 0;
  }
  if (!synced_) return;
  // When a flag's last 0 arrives, the queue holds exactly its first seven bits, which are
  // discarded uncommitted.
  held_ |= uint32_t(bit) << held_count_;
  if (++held_count_ > 7) {
    Commit(int(held_ & 1));
    held_ >>= 1;
    --held_count_;
  }
}

}  // namespace vx::engine
