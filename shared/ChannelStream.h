// A channel stream: one end of a byte stream between processes, carried by WM_COPYDATA messages
// between hidden windows. The server accepts many streams through one listening window; the port
// monitor and the client library each hold one. A framer on a stream turns the bytes into whole
// messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/kernel/types.h"
#include "shared/ChannelQueue.h"

namespace vx::shared {

class ChannelFramer;

// Control messages travel with dwData 0 and a 6-byte payload: a 16-bit code and a 32-bit value.
inline constexpr uint16_t kChannelConnect = 1;     // value: the sender's identifier
inline constexpr uint16_t kChannelDisconnect = 2;  // value: the receiver's identifier
inline constexpr size_t kControlMessageSize = 6;

struct ControlMessage {
  uint16_t code = 0;
  uint32_t value = 0;
};
std::array<uint8_t, kControlMessageSize> EncodeControlMessage(uint16_t code, uint32_t value);
// Exactly six bytes make a control message; anything else is refused.
bool DecodeControlMessage(const void* data, size_t size, ControlMessage* out);

class ChannelStream {
 public:
  ChannelStream() = default;
  ChannelStream(const ChannelStream&) = delete;
  ChannelStream& operator=(const ChannelStream&) = delete;
  virtual ~ChannelStream();

  // Connects to the window named by `target`: "class,title" (split at the first comma) or a bare
  // title. Returns non-zero when connected.
  virtual BOOL Connect(const char* target) = 0;
  // Tells the peer (when one is known), forgets it and clears the connected flag. Returns 1.
  virtual BOOL Disconnect() = 0;
  // Through the framer when one is attached, else straight to Read and Write.
  int32_t FilteredRead(void* buffer, int32_t count);
  int32_t FilteredWrite(const void* buffer, int32_t count);
  // Count 0 returns the bytes pending; otherwise copies up to `count` of them.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Sends the bytes to the peer; returns `count` when the peer took them, else 0.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;

  // Attaches a framer (the stream owns it); nullptr removes the current one.
  void AttachFramer(std::unique_ptr<ChannelFramer> framer);
  ChannelFramer* Framer() const { return framer_.get(); }

  bool IsConnected() const { return connected_ != 0; }
  uint32_t RemoteId() const { return remote_id_; }
  HWND PeerWindow() const { return peer_window_; }
  HWND OwnWindow() const { return own_window_; }

 protected:
  BOOL connected_ = 0;
  std::unique_ptr<ChannelFramer> framer_;
  uint32_t remote_id_ = 0;
  HWND peer_window_ = nullptr;
  HWND own_window_ = nullptr;
  ReceiveQueue queue_;
};

// The framing layer's base: passes reads and writes straight through to its stream.
class ChannelFramer {
 public:
  explicit ChannelFramer(ChannelStream* stream) : stream_(stream) {}
  virtual ~ChannelFramer() = default;
  virtual int32_t Read(void* buffer, int32_t count) { return stream_->Read(buffer, count); }
  virtual int32_t Write(const void* buffer, int32_t count) { return stream_->Write(buffer, count); }

 protected:
  ChannelStream* stream_;
};

}  // namespace vx::shared
