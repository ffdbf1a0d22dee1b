// The row engine: every drawing operation ends as rows of destination pixels combined with a
// pattern (brush or pen), an optional source row and an optional write mask, by a ternary raster
// operation given as its truth table byte (bit P*4+S*2+D holds the result).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/gdi/surface.h"

namespace vx::gdi {

// A brush or pen made concrete for one destination surface.
struct Fill {
  bool null = false;
  bool solid = true;
  uint32_t value = 0;                // solid: the pixel value
  std::shared_ptr<Surface> pattern;  // pattern fills: pixels in the destination's format
  std::shared_ptr<Surface> mask;     // optional 1-bpp mask of the pattern (1 = draw)
  POINT origin{0, 0};                // pattern origin in surface coordinates
};

Fill SolidFill(const Surface& dst, COLORREF colour);

uint8_t Rop2ToRop3(int rop2);
// The ROP3 truth table byte of a full raster-operation code (0x00CC0020 -> 0xCC).
inline uint8_t RopByte(DWORD rop) { return (uint8_t)((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t r) { return ((r >> 2) & 0x33) != (r & 0x33); }
inline bool RopUsesPattern(uint8_t r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }

// Copies n bytes between rows that may lie in one surface: memmove only when the two ranges
// overlap, as memmove is far slower than memcpy in some builds (address sanitizer).
inline void CopyRowBytes(uint8_t* d, const uint8_t* s, size_t n) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(d), b = reinterpret_cast<uintptr_t>(s);
  if (a + n <= b || b + n <= a)
    std::memcpy(d, s, n);
  else
    std::memmove(d, s, n);
}

// Combines pixels [x0, x1) of a destination row with pattern row `p` and source row `s` (both in
// the destination's format and bit positions; either may be null when the ROP does not use it),
// writing only where the mask row `m` (same format) has bits set, when given.
// `s_shift` moves the source by that many bytes (byte i of the destination meets byte
// i + s_shift of `s`), so a source row in the same format can be used in place.
void RopRow(uint8_t* d, const uint8_t* s, const uint8_t* p, const uint8_t* m, int x0, int x1,
            int bpp, uint8_t rop, ptrdiff_t s_shift = 0);

// Writes the pattern pixels of `fill` for row y, x in [x0, x1), into `row` (destination format);
// when the fill has a mask, `mask_row` receives it expanded to whole pixels.
void PatternRow(const Surface& dst, const Fill& fill, int y, int x0, int x1, uint8_t* row,
                uint8_t* mask_row);

// Fills the region (already clipped to the surface) with the fill through the ROP.
void FillRegion(Surface& dst, const Region& area, const Fill& fill, uint8_t rop3);

// A source of pixels for blits: writes row `y` (destination row), x in [x0, x1), already in the
// destination's format, into `row`.
using SourceRow = std::function<void(int y, int x0, int x1, uint8_t* row)>;

// The general blit: for every clipped pixel of `area`, D = rop(P, S, D). `bottom_up` walks rows
// from the bottom, for overlapping copies within one surface.
void BlitRegion(Surface& dst, const Region& area, const Fill* pattern, const SourceRow& src,
                uint8_t rop3, bool bottom_up, const SourceRow* mask = nullptr);

// Copies bits [sx, sx+n) of a 1-bpp row to bits [dx, dx+n) of another (any alignment).
void CopyBits1(const uint8_t* src, int sx, uint8_t* dst, int dx, int n);
// Expands whole pixels of a 1-bpp mask into a destination-format mask row (all bits of a pixel).
void ExpandMask(const uint8_t* mask1, int mx, uint8_t* row, int x0, int x1, int bpp);

}  // namespace vx::gdi
