/*
 * Mirrors the bits of each byte and doubles DLE bytes, so that a lone DLE in the stream can
 * introduce a control code.
 */
#include "tools/c2sim/PhaseC.h"

namespace c2sim {

uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  // Bit i moves to bit 7 - i: 0x01 becomes 0x80.
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r |= uint8_t(0x80u >> i);
  return r;
}

std::string ReverseBits(const std::string& bytes) {
  std::string out(bytes);
  for (char& c : out) c = char(ReverseBits(uint8_t(c)));
  return out;
}

std::string DleStuff(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    out += c;
    if (c == kDle) out += kDle;
  }
  return out;
}

}  // namespace c2sim
