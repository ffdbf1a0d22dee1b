// The message framer: puts a 16-byte header before each message written to a stream, and reads
// whole messages back.
//
// Header, little-endian: u16 magic 0xA11A, u16 0, u32 total length (payload + 16), u32 reserved
// (ignored), u32 header length 16.
//
// A reader first takes a header (that call returns 0), then the payload once all of it has
// arrived; a payload not read to its end is delivered by the next reads as if it began the next
// message. A header that cannot start a frame (another magic, a total length below 16 or above
// the limit) is dropped, counted and reported, and the next 16 bytes are tried: the stream never
// waits for a payload no peer will send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "shared/ChannelStream.h"

namespace vx::shared {

inline constexpr uint16_t kFrameMagic = 0xA11A;
inline constexpr size_t kFrameHeaderSize = 16;
// Larger than any message of the channel (a record is at most 64 KiB, a device list 17 KiB).
inline constexpr uint32_t kDefaultMaxFrameLength = 1u << 20;

enum class FrameError {
  kBadMagic,     // the header does not start with 0xA11A
  kShortLength,  // total length below the header's own 16 bytes
  kTooLong,      // total length above the framer's limit
};
const char* FrameErrorText(FrameError error);

// Fills a frame header for a payload of `payload_size` bytes.
void EncodeFrameHeader(uint8_t* header, uint32_t payload_size);
// A whole frame: the header, then the payload.
std::vector<uint8_t> EncodeFrame(const void* payload, uint32_t payload_size);

class MessageFramer : public ChannelFramer {
 public:
  using ErrorHandler = std::function<void(FrameError error, const uint8_t* header)>;

  explicit MessageFramer(ChannelStream* stream, uint32_t max_frame_length = kDefaultMaxFrameLength);

  // State 0 (waiting for a header): takes a header when 16 bytes are pending and returns 0.
  // State 1 (in a payload): count 0 returns the stream's pending bytes; otherwise, once the whole
  // rest of the payload has arrived, reads up to `count` of it.
  int32_t Read(void* buffer, int32_t count) override;
  // Writes header and payload as one message; returns count + 16 when the peer took them, else 0.
  // Writers on several threads are serialised.
  int32_t Write(const void* buffer, int32_t count) override;

  // Drops the unread rest of the current payload once all of it has arrived, so a reader that
  // does not understand a message never reads its tail as the next one. False while the rest is
  // still on its way (call again later).
  bool SkipRestOfMessage();

  // Takes the next whole message that has arrived (headers that start no frame are dropped on
  // the way); false when no whole message is there yet.
  bool TakeMessage(std::vector<uint8_t>* message);

  // Called on every dropped header (the handler may log it).
  void SetErrorHandler(ErrorHandler handler) { on_error_ = std::move(handler); }
  uint64_t ProtocolErrors() const { return protocol_errors_; }

  bool InPayload() const { return state_ == 1; }
  uint32_t Expected() const { return expected_; }

 private:
  void TakeHeader();

  std::recursive_mutex write_lock_;  // a writer may be re-entered while its send waits
  int state_ = 0;
  uint32_t expected_ = kFrameHeaderSize;
  uint8_t header_[kFrameHeaderSize] = {};
  uint32_t max_frame_length_;
  uint64_t protocol_errors_ = 0;
  ErrorHandler on_error_;
};

}  // namespace vx::shared
