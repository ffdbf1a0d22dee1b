/*
 * Turns runs of pixels from one surface's format into another's. The choice of method is made once
 * per surface pair, when a converter is built: bit-for-bit copy, lookup table, match against one
 * colour, or pixel-by-pixel conversion through RGB. Convert then runs that method for each row.
 * The converter refers to both surfaces without owning them, so they must outlive it. Lookup and
 * match values are worked out at construction, so a colour table changed afterwards is not picked
 * up.
 */
#include "platform/gdi/convert.h"

#include <cstring>

#include "platform/gdi/raster.h"

namespace vx::gdi {

// Indexed formats are equal only if their colour tables are too, since the same index could
// otherwise mean another colour. At 16 and 32 bpp the channel masks decide, and 24 bpp needs no
// further test.
static bool SameFormat(const Surface& a, const Surface& b) {
  if (a.bpp != b.bpp) return false;
  if (a.bpp <= 8) {
    if (a.colors.size() != b.colors.size()) return false;
    for (size_t i = 0; i < a.colors.size(); ++i)
      if (RgbOf(a.colors[i]) != RgbOf(b.colors[i])) return false;
    return true;
  }
  return a.bpp == 24 || std::memcmp(a.masks, b.masks, sizeof a.masks) == 0;
}

RowConverter::RowConverter(const Surface& src, const Surface& dst) : src_(src), dst_(dst) {
  if (SameFormat(src, dst)) {
    mode_ = kCopy;
  } else if (src.bpp <= 8) {
    mode_ = kLut;
    // One entry for each value a pixel can hold, such as 16 at 4 bpp, so no index can run past the
    // table. Indexes without a colour map to black.
    lut_.resize((size_t)1 << src.bpp, 0);
    for (size_t i = 0; i < lut_.size(); ++i)
      lut_[i] = dst.ColorToPixel(i < src.colors.size() ? RgbOf(src.colors[i]) : 0);
  } else {
    mode_ = kDirect;
  }
}

// The order of the tests matters: the 1-bpp cases come before SameFormat, because there the DC
// colours decide rather than the colour tables.
RowConverter RowConverter::ForBlit(const Surface& src, COLORREF src_bk, const Surface& dst,
                                   COLORREF dst_text, COLORREF dst_bk) {
  RowConverter c(src, dst, 0);
  if (src.bpp == 1 && dst.bpp == 1) {
    c.mode_ = kCopy;
  } else if (src.bpp == 1) {
    c.mode_ = kLut;
    c.lut_ = {dst.ColorToPixel(dst_text), dst.ColorToPixel(dst_bk)};
  } else if (dst.bpp == 1) {
    c.mode_ = kMatch;
    c.match_ = src.ColorToPixel(src_bk);
  } else if (SameFormat(src, dst)) {
    c.mode_ = kCopy;
  } else if (src.bpp <= 8) {
    c.mode_ = kLut;
    c.lut_.resize((size_t)1 << src.bpp, 0);
    for (size_t i = 0; i < c.lut_.size(); ++i)
      c.lut_[i] = dst.ColorToPixel(i < src.colors.size() ? RgbOf(src.colors[i]) : 0);
  } else {
    c.mode_ = kDirect;
  }
  return c;
}

// Both offsets count pixels, not bytes, so a run may begin inside a byte at 1 or 4 bpp.
void RowConverter::Convert(const uint8_t* s, int sx, uint8_t* d, int dx, int n) const {
  if (n <= 0) return;
  switch (mode_) {
    case kCopy:
      if (src_.bpp == 1) {
        CopyBits1(s, sx, d, dx, n);
      } else if (src_.bpp == 4) {
        for (int i = 0; i < n; ++i) SetPixelValue(d, dx + i, 4, GetPixelValue(s, sx + i, 4));
      } else {
        int bytes = src_.bpp / 8;
        CopyRowBytes(d + (size_t)dx * bytes, s + (size_t)sx * bytes, (size_t)n * bytes);
      }
      return;
    case kLut:
      if (src_.bpp == 8 && dst_.bpp == 32) {
        // A palette picture onto the screen (every bitmap resource a window draws) without two
        // calls for each pixel.
        const uint8_t* p = s + sx;
        uint8_t* q = d + (size_t)dx * 4;
        // An 8-bit source has a 256-entry table, so every byte value is a valid index.
        for (int i = 0; i < n; ++i, q += 4) std::memcpy(q, &lut_[p[i]], 4);
        return;
      }
      for (int i = 0; i < n; ++i) SetPixelValue(d, dx + i, dst_.bpp, lut_[GetPixelValue(s, sx + i, src_.bpp)]);
      return;
    case kMatch:
      // Only the low 24 bits are compared, so the unused top byte of a 32-bpp pixel cannot spoil a
      // match.
      for (int i = 0; i < n; ++i)
        SetPixelValue(d, dx + i, dst_.bpp, (GetPixelValue(s, sx + i, src_.bpp) & 0xFFFFFF) == (match_ & 0xFFFFFF) ? 1 : 0);
      return;
    case kDirect: {
      // Remembers the last conversion, since neighbouring pixels are often equal. Starting with
      // the true result for 0 makes the pair valid before the first pixel is read.
      uint32_t last_in = 0, last_out = dst_.ColorToPixel(src_.PixelToColor(0));
      if (src_.bpp == 24 && dst_.bpp == 32) {
        // The common picture case (pages, photos onto the screen or a printed page) without a
        // call for each pixel.
        const uint8_t* p = s + (size_t)sx * 3;
        uint8_t* q = d + (size_t)dx * 4;
        for (int i = 0; i < n; ++i, p += 3, q += 4) {
          const uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
          if (v != last_in) {
            last_in = v;
            last_out = dst_.ColorToPixel(src_.PixelToColor(v));
          }
          std::memcpy(q, &last_out, 4);
        }
        return;
      }
      if (src_.bpp == 32 && (dst_.bpp == 32 || dst_.bpp == 24)) {
        // The screen's pixels read back into a picture (GetDIBits), likewise.
        const uint8_t* p = s + (size_t)sx * 4;
        const int step = dst_.bpp / 8;
        uint8_t* q = d + (size_t)dx * step;
        for (int i = 0; i < n; ++i, p += 4, q += step) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          if (v != last_in) {
            last_in = v;
            last_out = dst_.ColorToPixel(src_.PixelToColor(v));
          }
          std::memcpy(q, &last_out, size_t(step));  // little-endian: the low three bytes for 24
        }
        return;
      }
      // Remaining depths, such as 16 bpp, go through the generic pixel access with the same
      // one-entry cache.
      for (int i = 0; i < n; ++i) {
        uint32_t v = GetPixelValue(s, sx + i, src_.bpp);
        if (v != last_in) {
          last_in = v;
          last_out = dst_.ColorToPixel(src_.PixelToColor(v));
        }
        SetPixelValue(d, dx + i, dst_.bpp, last_out);
      }
      return;
    }
  }
}

}  // namespace vx::gdi
