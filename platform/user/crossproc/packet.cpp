/*
 * Turns a Packet into the bytes sent over a socket and back, low byte first whatever the host's
 * own order. Encode works out the full length before writing, because the header carries it ahead
 * of the body. On the receiving side DecodeHeader needs just the first 16 bytes and tells how many
 * to wait for; Decode then takes exactly that many, repeats the header check and tests the body
 * before it fills its output. CarriesPointer is a separate test for callers to make, as neither
 * direction applies it.
 */
#include "platform/user/crossproc/packet.h"

#include <cstring>

namespace vx::user::wire {
namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened to unsigned first; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// Returns false so that a check can record its reason and leave in one statement. `error` may be
// null.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// WM_COPYDATA is not listed, because its bytes travel as the payload. Any message not listed
// counts as plain numbers.
bool CarriesPointer(uint32_t msg) {
  switch (msg) {
    case 0x0001:  // WM_CREATE
    case 0x000C:  // WM_SETTEXT
    case 0x000D:  // WM_GETTEXT
    case 0x001A:  // WM_SETTINGCHANGE
    case 0x0024:  // WM_GETMINMAXINFO
    case 0x002B:  // WM_DRAWITEM
    case 0x002C:  // WM_MEASUREITEM
    case 0x002D:  // WM_DELETEITEM
    case 0x0039:  // WM_COMPAREITEM
    case 0x0046:  // WM_WINDOWPOSCHANGING
    case 0x0047:  // WM_WINDOWPOSCHANGED
    case 0x004E:  // WM_NOTIFY
    case 0x0053:  // WM_HELP
    case 0x007C:  // WM_STYLECHANGING
    case 0x007D:  // WM_STYLECHANGED
    case 0x0081:  // WM_NCCREATE
    case 0x0083:  // WM_NCCALCSIZE
    case 0x0210:  // WM_PARENTNOTIFY (child create/destroy carry a window, not a pointer, but
                  // button presses carry points; both are local matters)
      return true;
    default: return false;
  }
}

std::vector<uint8_t> Encode(const Packet& p) {
  std::vector<uint8_t> b;
  // A reply takes 16 bytes after the header. A message takes 40, and with a 5-byte payload 40 + 12
  // + 5 = 57, which makes a packet of 73.
  size_t body = p.kind == Kind::Reply
                    ? kReplyBodySize
                    : kMessageBodySize + (p.has_copydata ? kCopyDataHeadSize + p.payload.size() : 0);
  b.reserve(kHeaderSize + body);
  Put32(b, kMagic);
  Put16(b, kVersion);
  Put16(b, static_cast<uint16_t>(p.kind));
  Put32(b, static_cast<uint32_t>(kHeaderSize + body));
  Put32(b, p.seq);
  if (p.kind == Kind::Reply) {
    Put64(b, static_cast<uint64_t>(p.result));
    Put32(b, p.error);
    Put32(b, p.status);
    return b;
  }
  Put32(b, p.hwnd);
  Put32(b, p.msg);
  Put64(b, p.wparam);
  Put64(b, p.lparam);
  Put32(b, p.sender_pid);
  Put32(b, p.sender_tid);
  Put32(b, p.has_copydata ? 1 : 0);
  // Reserved: Decode refuses a packet in which this is not zero.
  Put32(b, 0);
  if (p.has_copydata) {
    Put64(b, p.copydata_data);
    Put32(b, static_cast<uint32_t>(p.payload.size()));
    b.insert(b.end(), p.payload.begin(), p.payload.end());
  }
  return b;
}

bool DecodeHeader(const uint8_t* data, size_t size, uint32_t* total_length, std::string* error) {
  if (!data || size < kHeaderSize) return Fail(error, "short header");
  if (Get32(data) != kMagic) return Fail(error, "bad magic");
  if (Get16(data + 4) != kVersion) return Fail(error, "unknown version");
  uint16_t kind = Get16(data + 6);
  uint32_t length = Get32(data + 8);
  // An unlisted number is still a valid value of Kind, whose underlying type is fixed, and falls
  // to the default case.
  switch (static_cast<Kind>(kind)) {
    case Kind::Reply:
      if (length != kHeaderSize + kReplyBodySize) return Fail(error, "bad reply length");
      break;
    case Kind::Send:
    case Kind::Post:
      if (length < kHeaderSize + kMessageBodySize) return Fail(error, "message too short");
      if (length > kMaxPacket) return Fail(error, "message too long");
      break;
    default: return Fail(error, "unknown kind");
  }
  *total_length = length;
  return true;
}

bool Decode(const uint8_t* data, size_t size, Packet* out, std::string* error) {
  uint32_t length;
  if (!DecodeHeader(data, size, &length, error)) return false;
  // From here the buffer is known to hold the whole fixed body of its kind, so the reads below
  // stay inside it.
  if (size != length) return Fail(error, "length does not match");
  Packet p;
  p.kind = static_cast<Kind>(Get16(data + 6));
  p.seq = Get32(data + 12);
  const uint8_t* b = data + kHeaderSize;
  if (p.kind == Kind::Reply) {
    p.result = static_cast<int64_t>(Get64(b));
    p.error = Get32(b + 8);
    p.status = Get32(b + 12);
    if (p.status > kNoSuchWindow) return Fail(error, "unknown reply status");
    *out = std::move(p);
    return true;
  }
  p.hwnd = Get32(b);
  p.msg = Get32(b + 4);
  p.wparam = Get64(b + 8);
  p.lparam = Get64(b + 16);
  p.sender_pid = Get32(b + 24);
  p.sender_tid = Get32(b + 28);
  uint32_t flags = Get32(b + 32);
  if (flags & ~1u) return Fail(error, "unknown flags");
  if (Get32(b + 36) != 0) return Fail(error, "reserved field set");
  // Cannot go below zero, as DecodeHeader demanded at least 56 bytes. The 73-byte packet leaves
  // 17: a 12-byte head and 5 bytes of payload.
  size_t rest = length - kHeaderSize - kMessageBodySize;
  p.has_copydata = flags & 1;
  if (!p.has_copydata) {
    if (rest != 0) return Fail(error, "trailing bytes");
  } else {
    if (rest < kCopyDataHeadSize) return Fail(error, "copy-data head missing");
    const uint8_t* c = b + kMessageBodySize;
    p.copydata_data = Get64(c);
    uint32_t count = Get32(c + 8);
    if (count > kMaxPayload) return Fail(error, "payload too long");
    // The count must account for each remaining byte, so the copy below neither runs past the
    // packet nor leaves a tail unread.
    if (count != rest - kCopyDataHeadSize) return Fail(error, "payload length does not match");
    p.payload.assign(c + kCopyDataHeadSize, c + kCopyDataHeadSize + count);
  }
  if (p.kind == Kind::Post && p.has_copydata) return Fail(error, "posted copy-data");
  *out = std::move(p);
  return true;
}

}  // namespace vx::user::wire
