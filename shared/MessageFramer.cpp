/*
 * Turns a byte stream into separate messages and back. Reading is a two-state cycle: a header sets
 * how many payload bytes are expected, and the read that uses up the last of them returns the
 * framer to waiting for a header. Read, TakeMessage and SkipRestOfMessage share that state, so
 * each continues where another stopped. Writing touches none of it and holds a lock only around
 * the stream write.
 */
#include "shared/MessageFramer.h"

#include <algorithm>
#include <vector>

#include "shared/ByteOrder.h"

namespace vx::shared {

const char* FrameErrorText(FrameError error) {
  switch (error) {
    case FrameError::kBadMagic: return "frame header without the magic 0xA11A";
    case FrameError::kShortLength: return "frame length below the 16-byte header";
    case FrameError::kTooLong: return "frame length above the limit";
  }
  return "unknown frame error";
}

void EncodeFrameHeader(uint8_t* header, uint32_t payload_size) {
  StoreU16(header, kFrameMagic);
  StoreU16(header + 2, 0);
  StoreU32(header + 4, payload_size + uint32_t(kFrameHeaderSize));
  StoreU32(header + 8, 0);
  StoreU32(header + 12, uint32_t(kFrameHeaderSize));
}

// A limit below 16 is raised to 16, so a frame with an empty payload still passes.
MessageFramer::MessageFramer(ChannelStream* stream, uint32_t max_frame_length)
    : ChannelFramer(stream), max_frame_length_(std::max<uint32_t>(max_frame_length, kFrameHeaderSize)) {}

// A total of 20 moves to state 1 with 4 bytes expected. An empty message stays in state 0, so
// expected_ is never 0 inside a payload.
void MessageFramer::TakeHeader() {
  if (stream_->Read(header_, int32_t(kFrameHeaderSize)) != int32_t(kFrameHeaderSize)) return;
  uint32_t total = LoadU32(header_ + 4);
  FrameError error;
  if (LoadU16(header_) != kFrameMagic) {
    error = FrameError::kBadMagic;
  } else if (total < kFrameHeaderSize) {
    error = FrameError::kShortLength;
  } else if (total > max_frame_length_) {
    error = FrameError::kTooLong;
  } else {
    // An empty message has nothing to deliver: stay ready for the next header.
    if (total > kFrameHeaderSize) {
      state_ = 1;
      expected_ = total - uint32_t(kFrameHeaderSize);
    }
    return;
  }
  ++protocol_errors_;
  if (on_error_) on_error_(error, header_);
}

int32_t MessageFramer::Read(void* buffer, int32_t count) {
  if (state_ == 0) {
    if (stream_->Read(nullptr, 0) >= int32_t(kFrameHeaderSize)) TakeHeader();
    return 0;
  }
  if (count == 0) return stream_->Read(nullptr, 0);
  if (count < 0 || !buffer) return 0;
  // With 10 bytes expected, a read of 4 waits for all 10, returns 4 and leaves 6 for the next
  // call.
  if (uint32_t(stream_->Read(nullptr, 0)) < expected_) return 0;
  // Capped at expected_, since the pending bytes may already include the next frame's header.
  int32_t n = stream_->Read(buffer, int32_t(std::min<uint32_t>(uint32_t(count), expected_)));
  if (n <= 0) return 0;
  expected_ -= uint32_t(n);
  if (expected_ == 0) {
    state_ = 0;
    expected_ = kFrameHeaderSize;
  }
  return n;
}

bool MessageFramer::SkipRestOfMessage() {
  if (state_ == 0) return true;
  if (uint32_t(stream_->Read(nullptr, 0)) < expected_) return false;
  std::vector<uint8_t> sink(expected_);
  stream_->Read(sink.data(), int32_t(expected_));
  state_ = 0;
  expected_ = kFrameHeaderSize;
  return true;
}

bool MessageFramer::TakeMessage(std::vector<uint8_t>* message) {
  for (;;) {
    if (state_ == 0) {
      if (stream_->Read(nullptr, 0) < int32_t(kFrameHeaderSize)) return false;
      TakeHeader();
      // Go round again: the header may have been dropped or have announced an empty message, and
      // another may be pending.
      continue;
    }
    if (uint32_t(stream_->Read(nullptr, 0)) < expected_) return false;
    message->resize(expected_);
    return Read(message->data(), int32_t(message->size())) == int32_t(message->size());
  }
}

std::vector<uint8_t> EncodeFrame(const void* payload, uint32_t payload_size) {
  std::vector<uint8_t> frame(kFrameHeaderSize + size_t(payload_size));
  EncodeFrameHeader(frame.data(), payload_size);
  if (payload_size) std::copy_n(static_cast<const uint8_t*>(payload), payload_size, frame.data() + kFrameHeaderSize);
  return frame;
}

int32_t MessageFramer::Write(const void* buffer, int32_t count) {
  if (count < 0 || (count > 0 && !buffer)) return 0;
  if (uint64_t(count) + kFrameHeaderSize > max_frame_length_) return 0;  // the peer would drop it
  // Header and payload share one buffer, so a single stream write carries both.
  std::vector<uint8_t> frame = EncodeFrame(buffer, uint32_t(count));
  std::lock_guard<std::recursive_mutex> lock(write_lock_);
  int32_t written = stream_->Write(frame.data(), int32_t(frame.size()));
  return written == int32_t(frame.size()) ? written : 0;
}

}  // namespace vx::shared
