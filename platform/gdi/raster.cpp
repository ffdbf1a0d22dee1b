/*
 * Turns brushes, sources and masks into destination pixels, one row span at a time. FillRegion and
 * BlitRegion walk a region's bands, prepare pattern, source and mask rows in scratch buffers, then
 * hand each span to RopRow, which does the bitwise combining. Scratch rows are indexed by
 * destination x rather than from zero, so the same byte and bit offsets address the operands and
 * the target. PatternRow tiles a brush into such a row, while CopyBits1 and ExpandMask prepare
 * 1-bpp data for callers.
 */
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cstring>

namespace vx::gdi {

// The remaining Fill defaults (not null, solid, no mask) suit a plain colour. The value is in the
// pixel format of dst, so the result only fits surfaces of that format.
Fill SolidFill(const Surface& dst, COLORREF colour) {
  Fill f;
  f.value = dst.ColorToPixel(colour);
  return f;
}

uint8_t Rop2ToRop3(int rop2) {
  // A ROP2 code minus one is its truth table over (P, D), bit P*2+D; spread it over S.
  int t = (rop2 - 1) & 0xF;
  // Each of the eight (P, S, D) rows looks up its (P, D) pair and ignores S, so both S values get
  // the same result and RopUsesSource reports false. For example rop2 13 gives t = 1100b, true
  // where P is 1, so bits 4 to 7 are set and the result is 0xF0.
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((t >> (p * 2 + d)) & 1) r |= (uint8_t)(1 << i);
  }
  return r;
}

namespace {

// Evaluates any truth table bitwise: each set bit i contributes the AND of the operands, inverted
// where i has a 0, and the terms are ORed. It costs up to eight terms per word, which is why
// Dispatch has direct formulas for frequent codes.
template <class W>
W Minterms(uint8_t rop, W p, W s, W d) {
  W r = 0;
  for (int i = 0; i < 8; ++i)
    if ((rop >> i) & 1) r |= ((i & 4) ? p : (W)~p) & ((i & 2) ? s : (W)~s) & ((i & 1) ? d : (W)~d);
  return r;
}

// Runs `body(op)` with `op` a functor for the ROP: a specialised one for the common codes.
template <class Body>
void Dispatch(uint8_t rop, Body&& body) {
  // Each formula must agree with its case value as a P*4+S*2+D table. For 0x44, bits 2 and 6 are
  // set, the rows with S = 1 and D = 0, hence s & ~d. The functors work on 64-bit values, so
  // inversions also set high bits; a caller working on single bytes has to truncate the result.
  switch (rop) {
    case 0x00: return body([](auto, auto, auto) { return decltype(+0ull)(0); });
    case 0xFF: return body([](auto, auto, auto) { return ~0ull; });
    case 0xCC: return body([](auto, auto s, auto) { return s; });
    case 0x66: return body([](auto, auto s, auto d) { return s ^ d; });
    case 0x88: return body([](auto, auto s, auto d) { return s & d; });
    case 0xEE: return body([](auto, auto s, auto d) { return s | d; });
    case 0x44: return body([](auto, auto s, auto d) { return s & ~d; });
    case 0x33: return body([](auto, auto s, auto) { return ~s; });
    case 0x11: return body([](auto, auto s, auto d) { return ~(s | d); });
    case 0x22: return body([](auto, auto s, auto d) { return ~s & d; });
    case 0xBB: return body([](auto, auto s, auto d) { return ~s | d; });
    case 0x99: return body([](auto, auto s, auto d) { return ~(s ^ d); });
    case 0xC0: return body([](auto p, auto s, auto) { return p & s; });
    case 0xF0: return body([](auto p, auto, auto) { return p; });
    case 0x0F: return body([](auto p, auto, auto) { return ~p; });
    case 0x5A: return body([](auto p, auto, auto d) { return p ^ d; });
    case 0xA5: return body([](auto p, auto, auto d) { return ~(p ^ d); });
    case 0x55: return body([](auto, auto, auto d) { return ~d; });
    case 0xA0: return body([](auto p, auto, auto d) { return p & d; });
    case 0xFA: return body([](auto p, auto, auto d) { return p | d; });
    case 0x50: return body([](auto p, auto, auto d) { return p & ~d; });
    case 0x0A: return body([](auto p, auto, auto d) { return ~p & d; });
    case 0xAF: return body([](auto p, auto, auto d) { return ~p | d; });
    case 0xF5: return body([](auto p, auto, auto d) { return p | ~d; });
    case 0x05: return body([](auto p, auto, auto d) { return ~(p | d); });
    case 0x5F: return body([](auto p, auto, auto d) { return ~(p & d); });
    case 0xFB: return body([](auto p, auto s, auto d) { return p | ~s | d; });
    // A bitwise select by S without a branch: where s is 1 the two p terms cancel and d remains,
    // where s is 0 the result is p. Case 0xE2 is the mirror image, taking p where s is 1 and
    // keeping d elsewhere.
    case 0xB8: return body([](auto p, auto s, auto d) { return ((d ^ p) & s) ^ p; });
    case 0xE2: return body([](auto p, auto s, auto d) { return ((p ^ d) & s) ^ d; });
    default: return body([rop](auto p, auto s, auto d) { return Minterms<uint64_t>(rop, p, s, d); });
  }
}

// memcpy permits words at unaligned addresses. Byte order does not matter, because the operations
// are purely bitwise and Store writes bytes back in the order they were loaded.
inline uint64_t Load(const uint8_t* b, size_t i) {
  uint64_t v;
  std::memcpy(&v, b + i, 8);
  return v;
}
inline void Store(uint8_t* b, size_t i, uint64_t v) { std::memcpy(b + i, &v, 8); }

}  // namespace

void RopRow(uint8_t* d, const uint8_t* s, const uint8_t* p, const uint8_t* m, int x0, int x1,
            int bpp, uint8_t rop, ptrdiff_t s_shift) {
  if (x0 >= x1) return;
  // Bit offsets are computed in 64 bits so that x * bpp cannot overflow int. Bytes i0 up to but
  // excluding i1 hold the span.
  int64_t b0 = (int64_t)x0 * bpp, b1 = (int64_t)x1 * bpp;
  size_t i0 = (size_t)(b0 >> 3), i1 = (size_t)((b1 + 7) >> 3);
  // Leftmost pixels sit in the high bits. At 1 bpp with x0 = 3 and x1 = 13, first is 0x1F (drops
  // three pixels) and last is 0xF8 (keeps five of the second byte). A value of 0xFF means the edge
  // falls on a byte boundary.
  uint8_t first = (uint8_t)(0xFF >> (b0 & 7));
  uint8_t last = (b1 & 7) ? (uint8_t)(0xFF << (8 - (b1 & 7))) : 0xFF;
  Dispatch(rop, [&](auto op) {
    // Handles one byte under an edge mask, merging so that neighbouring pixels outside the span or
    // the write mask keep their bits. An absent pattern or source reads as zero.
    auto byte = [&](size_t i, uint8_t edge) {
      uint64_t pv = p ? p[i] : 0, sv = s ? s[i + s_shift] : 0, dv = d[i];
      uint8_t r = (uint8_t)op(pv, sv, dv);
      uint8_t mk = (uint8_t)(edge & (m ? m[i] : 0xFF));
      d[i] = (uint8_t)((d[i] & ~mk) | (r & mk));
    };
    // Both edges can share a byte, so their masks must be combined: pixels 2 to 4 at 1 bpp give
    // 0x3F & 0xF8 = 0x38. Treating them as separate edges would apply the operation twice.
    if (i1 - i0 == 1) {
      byte(i0, (uint8_t)(first & last));
      return;
    }
    size_t i = i0;
    if (first != 0xFF) byte(i++, first);
    // A partial last byte is held back from the whole-byte loops. At least two bytes are present
    // here, so end is never below i and the subtraction cannot wrap.
    size_t end = last != 0xFF ? i1 - 1 : i1;
    size_t words = (end - i) / 8;
    if (words) {
      // Local pointers to this stretch, so the loops keep them in registers.
      uint8_t* dp = d + i;
      const uint8_t* sp = s ? s + (ptrdiff_t)i + s_shift : nullptr;
      const uint8_t* pp = p ? p + i : nullptr;
      const uint8_t* mp = m ? m + i : nullptr;
      size_t bytes = words * 8;
      // The plain copy goes through CopyRowBytes because a source used in place may overlap the
      // destination. With a mask it must take the merging loop below instead.
      if (rop == 0xCC && sp && !mp) {
        CopyRowBytes(dp, sp, bytes);
      } else if ((rop == 0x00 || rop == 0xFF) && !mp) {
        // Blackness and whiteness read no operand: whole bytes are all zeros or all ones.
        std::memset(dp, rop, bytes);
      } else if (mp) {
        for (size_t k = 0; k < bytes; k += 8) {
          uint64_t dv = Load(dp, k), mk = Load(mp, k);
          uint64_t r = (uint64_t)op(pp ? Load(pp, k) : 0, sp ? Load(sp, k) : 0, dv);
          Store(dp, k, (dv & ~mk) | (r & mk));
        }
      } else if (sp && pp) {
        // The null tests are settled once here, outside the loops, leaving one loop for each
        // combination of operands present.
        for (size_t k = 0; k < bytes; k += 8) Store(dp, k, (uint64_t)op(Load(pp, k), Load(sp, k), Load(dp, k)));
      } else if (sp) {
        for (size_t k = 0; k < bytes; k += 8) Store(dp, k, (uint64_t)op(uint64_t(0), Load(sp, k), Load(dp, k)));
      } else if (pp) {
        for (size_t k = 0; k < bytes; k += 8) Store(dp, k, (uint64_t)op(Load(pp, k), uint64_t(0), Load(dp, k)));
      } else {
        for (size_t k = 0; k < bytes; k += 8) Store(dp, k, (uint64_t)op(uint64_t(0), uint64_t(0), Load(dp, k)));
      }
      i += bytes;
    }
    // Up to seven whole bytes remain after the word loop, followed by the partial edge byte.
    for (; i < end; ++i) byte(i, 0xFF);
    if (last != 0xFF) byte(i1 - 1, last);
  });
}

void CopyBits1(const uint8_t* src, int sx, uint8_t* dst, int dx, int n) {
  if (n <= 0) return;
  // Source and destination advance together, so their relative alignment stays fixed and equal low
  // bits allow a byte copy once dx reaches a boundary.
  if ((sx & 7) == (dx & 7)) {
    // Same alignment: edges bit by bit, the middle by bytes.
    while (n > 0 && (dx & 7)) {
      SetPixelValue(dst, dx++, 1, GetPixelValue(src, sx++, 1));
      --n;
    }
    int bytes = n >> 3;
    if (bytes) std::memcpy(dst + (dx >> 3), src + (sx >> 3), (size_t)bytes);
    dx += bytes * 8;
    sx += bytes * 8;
    n -= bytes * 8;
    while (n-- > 0) SetPixelValue(dst, dx++, 1, GetPixelValue(src, sx++, 1));
    return;
  }
  while (n > 0 && (dx & 7)) {
    SetPixelValue(dst, dx++, 1, GetPixelValue(src, sx++, 1));
    --n;
  }
  // Whole destination bytes assembled from two source bytes.
  int shift = sx & 7;
  while (n >= 8) {
    const uint8_t* sp = src + (sx >> 3);
    // The alignments differ in this path, so shift is nonzero once dx is on a boundary and eight
    // source bits straddle two bytes. With shift 3, the low five bits of sp[0] become the high
    // bits of v and the top three of sp[1] fill the rest.
    uint8_t v = (uint8_t)((sp[0] << shift) | (shift ? (sp[1] >> (8 - shift)) : 0));
    dst[dx >> 3] = v;
    dx += 8;
    sx += 8;
    n -= 8;
  }
  while (n-- > 0) SetPixelValue(dst, dx++, 1, GetPixelValue(src, sx++, 1));
}

void ExpandMask(const uint8_t* mask1, int mx, uint8_t* row, int x0, int x1, int bpp) {
  // Shifting a 32-bit value by 32 is undefined, so 32 bpp needs its own constant.
  uint32_t all = bpp == 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
  if (bpp == 1) {
    CopyBits1(mask1, mx, row, x0, x1 - x0);
    return;
  }
  // mx is the mask bit belonging to x0, not to pixel 0, hence the x - x0 offset.
  for (int x = x0; x < x1; ++x) SetPixelValue(row, x, bpp, GetPixelValue(mask1, mx + (x - x0), 1) ? all : 0);
}

// C++ remainders take the sign of the dividend, so pixels left of or above a pattern origin need
// correcting: Mod(-2, 8) is 6. b must be positive.
static int Mod(int a, int b) {
  int r = a % b;
  return r < 0 ? r + b : r;
}

void PatternRow(const Surface& dst, const Fill& fill, int y, int x0, int x1, uint8_t* row,
                uint8_t* mask_row) {
  if (fill.solid || !fill.pattern) {
    FillRowValue(row, x0, x1, dst.bpp, fill.value);
    return;
  }
  const Surface& pat = *fill.pattern;
  int py = Mod(y - fill.origin.y, pat.height);
  const uint8_t* prow = pat.Row(py);
  for (int x = x0; x < x1; ++x) {
    int px = Mod(x - fill.origin.x, pat.width);
    // The value is stored without conversion, so the pattern must already be in the destination's
    // format.
    SetPixelValue(row, x, dst.bpp, GetPixelValue(prow, px, pat.bpp));
  }
  if (fill.mask && mask_row) {
    // The mask tiles by its own width and height, from the same origin as the pattern.
    const uint8_t* mrow = fill.mask->Row(Mod(y - fill.origin.y, fill.mask->height));
    uint32_t all = dst.bpp == 32 ? 0xFFFFFFFFu : ((1u << dst.bpp) - 1);
    for (int x = x0; x < x1; ++x) {
      int px = Mod(x - fill.origin.x, fill.mask->width);
      SetPixelValue(mask_row, x, dst.bpp, GetPixelValue(mrow, px, 1) ? all : 0);
    }
  }
}

void FillRegion(Surface& dst, const Region& area, const Fill& fill, uint8_t rop3) {
  if (fill.null || area.Empty()) return;
  std::vector<uint8_t> prow((size_t)dst.stride + 8), mrow;
  if (fill.mask) mrow.resize((size_t)dst.stride + 8);
  bool solid = fill.solid || !fill.pattern;
  bool uses_p = RopUsesPattern(rop3);
  // A solid pattern row is the same for every row: build it once per band width.
  for (const Band& b : area.Bands()) {
    if (solid && uses_p)
      for (const Span& s : b.spans) FillRowValue(prow.data(), s.x0, s.x1, dst.bpp, fill.value);
    for (int y = b.y0; y < b.y1; ++y) {
      uint8_t* row = dst.Row(y);
      for (const Span& s : b.spans) {
        if (!solid && uses_p) PatternRow(dst, fill, y, s.x0, s.x1, prow.data(), fill.mask ? mrow.data() : nullptr);
        // With 0xF0 the result is the pattern itself, so the colour is written straight into the
        // surface without reading it.
        if (solid && rop3 == 0xF0 && dst.bpp >= 8) {
          FillRowValue(row, s.x0, s.x1, dst.bpp, fill.value);
          continue;
        }
        RopRow(row, nullptr, prow.data(), fill.mask ? mrow.data() : nullptr, s.x0, s.x1, dst.bpp, rop3);
      }
    }
  }
}

void BlitRegion(Surface& dst, const Region& area, const Fill* pattern, const SourceRow& src,
                uint8_t rop3, bool bottom_up, const SourceRow* mask) {
  if (area.Empty()) return;
  bool uses_p = pattern && !pattern->null && RopUsesPattern(rop3);
  bool uses_s = src && RopUsesSource(rop3);
  std::vector<uint8_t> prow((size_t)dst.stride + 8), srow((size_t)dst.stride + 8), mrow;
  // Sizing mrow also switches masking on: the later empty() test decides whether RopRow gets a
  // mask.
  if (mask || (uses_p && pattern->mask)) mrow.resize((size_t)dst.stride + 8);
  const auto& bands = area.Bands();
  auto do_row = [&](int y, const std::vector<Span>& spans) {
    uint8_t* row = dst.Row(y);
    for (const Span& s : spans) {
      if (uses_p) PatternRow(dst, *pattern, y, s.x0, s.x1, prow.data(), pattern->mask ? mrow.data() : nullptr);
      // The span's source pixels are collected in srow before RopRow writes, so a horizontal
      // overlap inside the span cannot feed changed pixels back in.
      if (uses_s) src(y, s.x0, s.x1, srow.data());
      if (mask) (*mask)(y, s.x0, s.x1, mrow.data());
      RopRow(row, uses_s ? srow.data() : nullptr, uses_p ? prow.data() : nullptr,
             mrow.empty() ? nullptr : mrow.data(), s.x0, s.x1, dst.bpp, rop3);
    }
  };
  if (!bottom_up) {
    for (const Band& b : bands)
      for (int y = b.y0; y < b.y1; ++y) do_row(y, b.spans);
  } else {
    // Bands and the rows within them are both reversed. When copying two rows down, row 5 reads
    // row 3, so it must be written before row 3 is overwritten. This relies on bands being ordered
    // top to bottom.
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
      for (int y = it->y1 - 1; y >= it->y0; --y) do_row(y, it->spans);
  }
}

}  // namespace vx::gdi
