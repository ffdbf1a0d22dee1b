/*
 * Draws arrows, caption button marks, a check and a bullet in code and delivers them as 1-bit
 * glyph bitmaps. A face name selects a set, ShapeOf maps the set and character code to a shape,
 * and RenderSymbolGlyph draws that shape on a byte-per-pixel canvas before packing it into the
 * glyph. SymbolHasGlyph uses the same mapping, so the two agree on which codes have a picture.
 */
#include "platform/gdi/symbol_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vx::gdi {

// Matches the whole name without regard to case. A null face counts as empty, and `set` is left
// untouched when the result is false.
bool SymbolSetFor(const char* face, SymbolSet& set) {
  std::string l(face ? face : "");
  // The unsigned cast matters because tolower is undefined for negative values other than EOF.
  for (char& c : l) c = (char)std::tolower((unsigned char)c);
  if (l == "marlett") { set = SymbolSet::kMarlett; return true; }
  if (l == "webdings") { set = SymbolSet::kWebdings; return true; }
  return false;
}

namespace {

enum Shape { kNone, kLeft, kRight, kUp, kDown, kSmallLeft, kSmallRight, kMin, kMax, kRestore, kClose, kCheck, kBullet };

Shape ShapeOf(SymbolSet set, uint32_t cp) {
  switch (cp) {
    case '3': return kLeft;
    case '4': return kRight;
    case '5': return kUp;
    case '6': return kDown;
    case '7': return kSmallLeft;
    case '8': return kSmallRight;
  }
  // The arrows above are common to both sets; the remaining shapes exist in kMarlett alone.
  if (set == SymbolSet::kMarlett) {
    switch (cp) {
      case '0': return kMin;
      case '1': return kMax;
      case '2': return kRestore;
      case 'r': return kClose;
      case 'a': case 'b': return kCheck;
      case 'h': case 'i': case 'n': return kBullet;
    }
  }
  return kNone;
}

// A square of one byte per pixel. Set discards points outside it, so the shapes need no clipping
// of their own.
struct Canvas {
  int n;
  std::vector<uint8_t> px;
  explicit Canvas(int size) : n(size), px((size_t)size * size, 0) {}
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < n && y < n) px[(size_t)y * n + x] = 1;
  }
  // The right and bottom edges are exclusive.
  void Rect(int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y);
  }
  // A filled isosceles triangle pointing in direction (dx, dy) inside the centred square of `size`.
  void Triangle(int dir, int size) {
    int half = std::max(1, size / 2);
    int cx = n / 2, cy = n / 2;
    // One row per pixel of half-width, so the sides run at 45 degrees down to a one- (odd size)
    // or two-pixel (even size) tip.
    int depth = size % 2 ? half + 1 : half;
    for (int k = 0; k < depth; ++k) {
      int w = half - k;  // half-width of this row of the triangle
      // An even size drops the last pixel to keep rows even: size 8 gives rows of 8, 6, 4 and 2,
      // size 7 gives 7, 5, 3 and 1.
      for (int j = -w; j <= w - (size % 2 == 0 ? 1 : 0); ++j) {
        // Centres the triangle's depth on the middle, base first. The extra -1 for left and up
        // makes them exact mirrors of right and down.
        int along = k - depth / 2;
        switch (dir) {
          case 0: Set(cx - along - 1, cy + j); break;  // left: base on the right
          case 1: Set(cx + along, cy + j); break;      // right
          case 2: Set(cx + j, cy - along - 1); break;  // up
          case 3: Set(cx + j, cy + along); break;      // down
        }
      }
    }
  }
  void Line(double x0, double y0, double x1, double y1, int thick) {
    // At least one sample per pixel along the longer axis leaves no gaps, and the + 1 keeps the
    // divisor above zero for a line of no length.
    int steps = (int)std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      double t = (double)i / steps;
      int x = (int)std::lround(x0 + (x1 - x0) * t), y = (int)std::lround(y0 + (y1 - y0) * t);
      // Thickness grows to the right only.
      for (int k = 0; k < thick; ++k) Set(x + k, y);
    }
  }
};

}  // namespace

// A space counts as present though it has no shape; it renders as a blank cell.
bool SymbolHasGlyph(SymbolSet set, uint32_t cp) { return ShapeOf(set, cp) != kNone || cp == ' '; }

void RenderSymbolGlyph(SymbolSet set, uint32_t cp, int em, int ascent, Glyph& g) {
  Canvas c(em);
  int m = std::max(1, em / 6);   // margin
  int t = std::max(1, em / 8);   // stroke thickness
  switch (ShapeOf(set, cp)) {
    case kLeft: c.Triangle(0, em / 2); break;
    case kRight: c.Triangle(1, em / 2); break;
    case kUp: c.Triangle(2, em / 2); break;
    case kDown: c.Triangle(3, em / 2); break;
    case kSmallLeft: c.Triangle(0, em / 3); break;
    case kSmallRight: c.Triangle(1, em / 3); break;
    case kMin: c.Rect(m, em - m - t, em - m - em / 3, em - m); break;
    case kMax:
      c.Rect(m, m, em - m, m + t + 1);
      c.Rect(m, m, m + 1, em - m);
      c.Rect(em - m - 1, m, em - m, em - m);
      c.Rect(m, em - m - 1, em - m, em - m);
      break;
    case kRestore: {
      // Two overlapping windows. At em 16, m is 2 and s is 8: the back one starts at (6, 2) and
      // shows its top and right edges, the front one starts at (2, 6) with all four.
      int s = (em - 2 * m) * 2 / 3;
      int l = m + (em - 2 * m - s), tp = m;
      c.Rect(l, tp, l + s, tp + t + 1);
      c.Rect(l + s - 1, tp, l + s, tp + s);
      c.Rect(m, em - m - s, m + s, em - m - s + t + 1);
      c.Rect(m, em - m - s, m + 1, em - m);
      c.Rect(m + s - 1, em - m - s, m + s, em - m);
      c.Rect(m, em - m - 1, m + s, em - m);
      break;
    }
    case kClose:
      // Ends t - 1 short on the right because Line thickens that way; at em 16 both strokes span
      // columns 2 to 13.
      c.Line(m, m, em - m - 1 - (t - 1), em - m - 1, t);
      c.Line(em - m - 1 - (t - 1), m, m, em - m - 1, t);
      break;
    case kCheck:
      c.Line(m, em / 2, em / 2 - m / 2, em - m - 1, t);
      c.Line(em / 2 - m / 2, em - m - 1, em - m - 1, m, t);
      break;
    case kBullet: {
      // A pixel is set when its centre, hence the + 0.5, lies within the circle.
      double r = em / 5.0, cx = em / 2.0, cy = em / 2.0;
      for (int y = 0; y < em; ++y)
        for (int x = 0; x < em; ++x)
          if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) c.Set(x, y);
      break;
    }
    case kNone: break;
  }
  g.advance = em;
  g.adv_x = em * 64;
  g.adv_y = 0;
  g.left = 0;
  g.top = ascent;
  g.width = em;
  g.height = em;
  g.pitch = (em + 7) / 8;
  // Clears whatever the caller's glyph held, as the loop below only sets bits. Rows are padded to
  // whole bytes, so em 12 takes 2 bytes, with the leftmost pixel in the high bit.
  g.bits.assign((size_t)g.pitch * em, 0);
  for (int y = 0; y < em; ++y)
    for (int x = 0; x < em; ++x)
      if (c.px[(size_t)y * em + x]) g.bits[(size_t)y * g.pitch + x / 8] |= (uint8_t)(0x80 >> (x % 8));
}

}  // namespace vx::gdi
