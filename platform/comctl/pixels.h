// Pixels of bitmaps as plain 0x00RRGGBB arrays, for the image lists and the controls that draw
// from them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vx::comctl {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // row after row, top first
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

// The bitmap's pixels (any depth; a mono bitmap gives black and white). False for no bitmap.
bool ReadBitmap(HBITMAP bitmap, Pixels* out);
// A 32-bit DIB section holding `pixels` (width x height); the caller deletes it.
HBITMAP MakeBitmap(const uint32_t* pixels, int width, int height);
// A 1-bit bitmap, 1 where `bits` is non-zero; the caller deletes it.
HBITMAP MakeMonoBitmap(const uint8_t* bits, int width, int height);

inline uint32_t ToRgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF ToColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
// `weight` parts of `b` in 256, the rest of `a`.
uint32_t Blend(uint32_t a, uint32_t b, int weight);

}  // namespace vx::comctl
