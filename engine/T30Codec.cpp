#include "engine/T30Codec.h"

#include <array>

#include "platform/imaging/mh_codec.h"

namespace vx::engine::t30 {
namespace {

// CRC-16 of HDLC (reflected generator 0x1021) one byte at a time.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint16_t c = uint16_t(v);
    for (int i = 0; i < 8; ++i) c = (c & 1) ? uint16_t((c >> 1) ^ 0x8408) : uint16_t(c >> 1);
    t[size_t(v)] = c;
  }
  return t;
}
constexpr auto kCrc = MakeCrcTable();

// Codes of the frame table that carry X set (commands of the calling side); all others with an X
// bit are listed with X clear.
bool TableHasXSet(int code) {
  switch (code) {
    case kDCS: case kTSI: case kCTC: case kDCN: case kEOM: case kMPS: case kEOP:
    case kPRI_EOM: case kPRI_MPS: case kPRI_EOP: case kPPS:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint8_t Reverse(uint8_t b) { return imaging::ReverseByte(b); }

uint16_t FrameCheck(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = uint16_t((crc >> 8) ^ kCrc[(crc ^ data[i]) & 0xFF]);
  crc = uint16_t(~crc);
  return uint16_t((crc & 0xFF) << 8 | crc >> 8);
}

bool HasXBit(int code) {
  switch (code & 0x7F) {
    case kDIS: case kCSI: case kNSF:
      return false;
    default:
      return true;
  }
}

int CanonicalCode(int received_fcf) {
  int code = received_fcf & 0xFF;
  if (!HasXBit(code)) return code;
  int bare = code & 0x7F;
  return TableHasXSet(bare | kXBit) ? (bare | kXBit) : bare;
}

int WireCode(int code, bool calling) {
  if (!HasXBit(code)) return code & 0xFF;
  return calling ? ((code & 0x7F) | kXBit) : (code & 0x7F);
}

}  // namespace vx::engine::t30
