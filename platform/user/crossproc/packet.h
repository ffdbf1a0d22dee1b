// The bytes that carry a window message between processes of the desktop.
//
// Every packet starts with a 16-byte header (little-endian): magic "VXWM", version 1, kind, total
// length (header included), sequence number. A send or post carries the target window, the
// message, wParam and lParam, the sender's process and thread, and for WM_COPYDATA the dwData value
// and the bytes. A reply carries the result and the receiver's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::user::wire {

constexpr uint32_t kMagic = 0x4D575856;  // "VXWM"
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMessageBodySize = 40;
constexpr size_t kCopyDataHeadSize = 12;
constexpr size_t kReplyBodySize = 16;
// A payload beyond this is refused by both ends.
constexpr uint32_t kMaxPayload = 64u << 20;
constexpr uint32_t kMaxPacket = kHeaderSize + kMessageBodySize + kCopyDataHeadSize + kMaxPayload;

enum class Kind : uint16_t { Send = 1, Post = 2, Reply = 3 };

enum ReplyStatus : uint32_t { kDelivered = 0, kNoSuchWindow = 1 };

struct Packet {
  Kind kind = Kind::Send;
  uint32_t seq = 0;
  // Send and Post.
  uint32_t hwnd = 0;
  uint32_t msg = 0;
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  uint32_t sender_pid = 0;
  uint32_t sender_tid = 0;
  bool has_copydata = false;
  uint64_t copydata_data = 0;  // COPYDATASTRUCT.dwData
  std::vector<uint8_t> payload;
  // Reply.
  int64_t result = 0;
  uint32_t error = 0;
  uint32_t status = kDelivered;
};

std::vector<uint8_t> Encode(const Packet& p);

// System messages whose wParam or lParam point into the sender's memory. Only WM_COPYDATA's bytes
// are carried across; the others cannot cross a process boundary and are refused at both ends.
bool CarriesPointer(uint32_t msg);

// Checks a header; on success gives the packet's total length (header included).
bool DecodeHeader(const uint8_t* data, size_t size, uint32_t* total_length, std::string* error);

// Decodes exactly one whole packet; false (with a reason) on any inconsistency.
bool Decode(const uint8_t* data, size_t size, Packet* out, std::string* error);

}  // namespace vx::user::wire
