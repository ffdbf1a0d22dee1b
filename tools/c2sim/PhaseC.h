// Page data as it crosses the serial line: DLE stuffing and the bit order of each byte.
#pragma once

#include <cstdint>
#include <string>

namespace c2sim {

constexpr char kDle = 0x10, kEtx = 0x03, kDc2 = 0x12, kXon = 0x11, kXoff = 0x13;

uint8_t ReverseBits(uint8_t b);
std::string ReverseBits(const std::string& bytes);
// Doubles every DLE.
std::string DleStuff(const std::string& bytes);

}  // namespace c2sim
