// The run-length code words of one-dimensional fax coding (white and black terminating codes for
// runs 0-63, make-up codes for multiples of 64 up to 1728, and the make-up codes shared by both
// colours from 1792 to 2560) and the mode codes of two-dimensional coding.
#pragma once

#include <cstdint>

namespace vx::imaging::mh {

struct CodeWord {
  uint16_t bits;  // right-aligned, most significant bit sent first
  uint8_t length;
};

// Terminating codes, indexed by run length 0-63.
extern const CodeWord kWhiteTerminating[64];
extern const CodeWord kBlackTerminating[64];
// Make-up codes, indexed by run / 64 for runs 64-1728 (index 0 unused).
extern const CodeWord kWhiteMakeUp[28];
extern const CodeWord kBlackMakeUp[28];
// Make-up codes shared by both colours, indexed by (run - 1792) / 64 for runs 1792-2560.
extern const CodeWord kSharedMakeUp[13];

constexpr CodeWord kEol{0x001, 12};
constexpr int kMaxMakeUp = 2560;

// Two-dimensional mode codes.
constexpr CodeWord kPass{0x1, 4};        // 0001
constexpr CodeWord kHorizontal{0x1, 3};  // 001
// Vertical modes, indexed by (a1 - b1) + 3.
extern const CodeWord kVertical[7];

}  // namespace vx::imaging::mh
