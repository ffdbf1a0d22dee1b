// Block transfers: BitBlt, StretchBlt, PatBlt, MaskBlt, TransparentBlt and the DIB-to-device
// calls, plus single pixels.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi/convert.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/record.h"

namespace vx::gdi {
namespace {

// Extents keep their sign until Transfer sorts each rectangle to its low corner. For example, dx =
// 50 with dw = -20 becomes the 20 columns starting at 30. BitBlt gives both sides the same
// extents, so neither scaling nor mirroring can arise there.
struct BlitSpec {
  // Destination and source rectangles in surface coordinates; widths and heights may be
  // negative (mirroring when the signs differ).
  int dx, dy, dw, dh;
  int sx, sy, sw, sh;
};

// Transfers through the ROP, stretching with nearest pixels (and AND/OR of dropped rows and
// columns for BLACKONWHITE/WHITEONBLACK when shrinking).
bool Transfer(Dc& dc, const BlitSpec& b, const Surface* src, const RowConverter* conv, uint8_t rop,
              const Fill* pattern, const SourceRow* mask) {
  // Target() also marks the DC as touched, so this happens even when clipping then leaves nothing
  // to draw.
  Surface* dst = dc.Target();
  if (!dst) return false;
  // An empty destination counts as success. Leaving here also keeps the scaling below from
  // dividing by zero.
  if (b.dw == 0 || b.dh == 0) return true;
  // Two negative extents cancel out: dw = -10 with sw = -10 is a plain copy, while dw = -10 with
  // sw = 10 mirrors the columns.
  bool mirror_x = (b.dw < 0) != (b.sw < 0), mirror_y = (b.dh < 0) != (b.sh < 0);
  int dx0 = std::min(b.dx, b.dx + b.dw), dw = std::abs(b.dw);
  int dy0 = std::min(b.dy, b.dy + b.dh), dh = std::abs(b.dh);
  int sx0 = std::min(b.sx, b.sx + b.sw), sw = std::abs(b.sw);
  int sy0 = std::min(b.sy, b.sy + b.sh), sh = std::abs(b.sh);
  Region area = dc.DrawClip();
  area.Intersect(Region(RECT{dx0, dy0, dx0 + dw, dy0 + dh}));
  // When this is false row_fn stays empty and the source is not read, so callers may pass a null
  // src and a null conv with an operation that ignores the source.
  bool uses_s = src && RopUsesSource(rop);
  bool stretch = uses_s && (sw != dw || sh != dh || mirror_x || mirror_y);
  if (uses_s && !stretch) {
    // Only the part that lies on the source takes part.
    RECT on_src{dx0 + (0 - sx0), dy0 + (0 - sy0), dx0 + (src->width - sx0), dy0 + (src->height - sy0)};
    // With dx0 = 10, sx0 = -5 and a source 100 wide, on_src runs from column 15 to 115, so column
    // 15 reads source column 0. A stretched transfer skips this step and clamps its source
    // coordinates to the edge pixels instead.
    area.Intersect(Region(on_src));
  }
  if (area.Empty()) return true;
  SourceRow row_fn;
  std::vector<uint8_t> conv_row;
  // Index of the source row now held in conv_row. Rows are clamped to 0 or more before the
  // comparison, so -1 matches none of them and forces the first conversion.
  int cached = -1;
  // Stretching: the source column of each column of the area (from its left edge), and the
  // last row made with its source row and span.
  std::vector<int> columns;
  // Destination column that columns[0] stands for.
  int columns_from = 0;
  std::vector<uint8_t> made;
  // Key of the row kept in made: it may be reused only for the same source row and the same span.
  // The starting sy of -1 matches no clamped row.
  struct {
    int sy = -1, x0 = 0, x1 = 0;
  } made_from;
  if (uses_s && !stretch) {
    // The out buffer is addressed by destination column, so pixel x0 is written at position x0 and
    // not at the start. All the row functions below follow the same rule.
    row_fn = [&](int y, int x0, int x1, uint8_t* out) {
      conv->Convert(src->Row(sy0 + (y - dy0)), sx0 + (x0 - dx0), out, x0, x1 - x0);
    };
  } else if (uses_s) {
    // Holds one whole source row, already in the destination's pixel format.
    conv_row.resize((size_t)StrideFor(src->width, dst->bpp) + 8);
    int smode = dc.s.stretch_mode;
    // Dropped pixels are merged only in a 1-bpp destination and only if at least one axis shrinks;
    // otherwise the nearest pixel is taken.
    bool combine = dst->bpp == 1 && (smode == BLACKONWHITE || smode == WHITEONBLACK) && (sw > dw || sh > dh);
    // Truncating scale from a destination offset to a source offset. Ten source pixels onto four
    // give offsets 0, 2, 5 and 7. The product is formed in 64 bits because two large extents can
    // overflow an int.
    auto map = [](int i, int n_dst, int n_src) { return (int)((int64_t)i * n_src / n_dst); };
    // Mirroring is applied to the destination offset before scaling, so a flipped stretch picks
    // the same source columns as an unflipped one, in reverse order. The clamp repeats the edge
    // pixel where the rectangle leaves the source.
    auto src_x = [=](int x) {
      int i = x - dx0;
      if (mirror_x) i = dw - 1 - i;
      return std::clamp(sx0 + map(i, dw, sw), 0, src->width - 1);
    };
    // The row of the stretched area (counted from its top, mirrored when flipped) of row y.
    auto area_row = [=](int y) { return mirror_y ? dh - 1 - (y - dy0) : y - dy0; };
    // Averaging needs a destination of 16 bpp or more and an axis that shrinks. A pure enlargement
    // in HALFTONE mode uses the nearest pixel.
    bool halftone = dst->bpp >= 16 && smode == HALFTONE && (sw > dw || sh > dh);
    if (halftone) {
      // Each destination pixel is the average colour of the source pixels it covers.
      row_fn = [src, dst, map, area_row, dh, sh, sy0, dx0, dw, sw, sx0, mirror_x](int y, int x0, int x1,
                                                                                uint8_t* out) {
        const int i = area_row(y);
        // Source rows covered by this destination row. Five rows onto two give 0-1 and then 2-4.
        // The max keeps at least one row when this axis enlarges while the other one shrinks, so
        // the pixel count n below cannot be zero.
        int r0 = map(i, dh, sh), r1 = std::max(r0 + 1, map(i + 1, dh, sh));
        for (int x = x0; x < x1; ++x) {
          int xi = x - dx0;
          if (mirror_x) xi = dw - 1 - xi;
          int c0 = map(xi, dw, sw), c1 = std::max(c0 + 1, map(xi + 1, dw, sw));
          int64_t r = 0, g = 0, b = 0, n = 0;
          for (int sy = r0; sy < r1; ++sy)
            for (int sx = c0; sx < c1; ++sx) {
              // Colours are read from the source one pixel at a time rather than through conv,
              // since an average has to be taken over RGB values and not over pixel values or
              // palette indexes.
              COLORREF c = src->PixelToColor(src->Get(std::clamp(sx0 + sx, 0, src->width - 1),
                                                      std::clamp(sy0 + sy, 0, src->height - 1)));
              r += GetRValue(c);
              g += GetGValue(c);
              b += GetBValue(c);
              ++n;
            }
          // Adding n / 2 before dividing rounds to nearest: a sum of 5 over 2 pixels gives 3, not
          // 2.
          SetPixelValue(out, x, dst->bpp,
                        dst->ColorToPixel(RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n)));
        }
      };
    } else if (!combine && dst->bpp % 8 == 0) {
      // Whole-byte pixels: each destination column's source column is worked out once, and a
      // row that repeats the source row of the one before is copied from it (enlarging).
      const RECT box = area.Box();
      // The table spans the bounding box of the clipped area, so each span inside the area can
      // index it by its distance from the box's left edge.
      columns_from = box.left;
      columns.resize((size_t)std::max(0, (int)(box.right - box.left)));
      for (int x = box.left; x < box.right; ++x) columns[(size_t)(x - box.left)] = src_x(x);
      row_fn = [&conv_row, &cached, &columns, &columns_from, &made, &made_from, conv, src, dst, map, area_row, dh, sh,
                sy0](int y, int x0, int x1, uint8_t* out) {
        // Several destination rows can map to one source row when enlarging, which is what the two
        // caches below make use of.
        const int sy = std::clamp(sy0 + map(area_row(y), dh, sh), 0, src->height - 1);
        const int bytes = dst->bpp / 8;
        uint8_t* o = out + (size_t)x0 * bytes;
        const size_t n = (size_t)(x1 - x0) * bytes;
        // Cheapest case: source row and span are those of the last call, so the finished pixels
        // are copied. A different span misses, because made holds only the pixels of one span.
        if (made_from.sy == sy && made_from.x0 == x0 && made_from.x1 == x1) {
          std::memcpy(o, made.data(), n);
          return;
        }
        // Converts the full source row once; later spans that need the same row only pick columns
        // from it.
        if (sy != cached) {
          conv->Convert(src->Row(sy), 0, conv_row.data(), 0, src->width);
          cached = sy;
        }
        const int* col = &columns[(size_t)(x0 - columns_from)];
        const uint8_t* from = conv_row.data();
        // The constant size lets the compiler turn each copy into a single move, which the
        // variable size in the other branch does not.
        if (bytes == 4) {
          for (int k = 0; k < x1 - x0; ++k) std::memcpy(o + (size_t)k * 4, from + (size_t)col[k] * 4, 4);
        } else {
          for (int k = 0; k < x1 - x0; ++k) std::memcpy(o + (size_t)k * bytes, from + (size_t)col[k] * bytes, bytes);
        }
        made.resize(n);
        std::memcpy(made.data(), o, n);
        made_from = {sy, x0, x1};
      };
    } else {
    // General path, pixel by pixel, for destinations with several pixels to a byte and for the
    // BLACKONWHITE and WHITEONBLACK merging.
    row_fn = [&conv_row, &cached, conv, src, dst, map, src_x, area_row, combine, smode, dh, sh, sy0, dx0, dw, sw,
              sx0, mirror_x](int y, int x0, int x1, uint8_t* out) {
      const int i = area_row(y);
      // When merging, the row takes in all the source rows it stands for, such as 2-4 for the
      // second of two rows made from five. Otherwise only the first of them is used.
      int r0 = map(i, dh, sh), r1 = combine ? std::max(r0 + 1, map(i + 1, dh, sh)) : r0 + 1;
      for (int r = r0; r < r1; ++r) {
        int sy = std::clamp(sy0 + r, 0, src->height - 1);
        if (sy != cached) {
          conv->Convert(src->Row(sy), 0, conv_row.data(), 0, src->width);
          cached = sy;
        }
        for (int x = x0; x < x1; ++x) {
          uint32_t v = GetPixelValue(conv_row.data(), src_x(x), dst->bpp);
          if (combine) {
            // Keep black (AND) or white (OR) pixels of the source rows and columns dropped.
            int xi = x - dx0;
            if (mirror_x) xi = dw - 1 - xi;
            int c0 = map(xi, dw, sw), c1 = std::max(c0 + 1, map(xi + 1, dw, sw));
            // Starts after c0 because src_x(x) has already supplied that column's pixel in v.
            for (int c = c0 + 1; c < c1; ++c) {
              uint32_t w = GetPixelValue(conv_row.data(), std::clamp(sx0 + c, 0, src->width - 1), 1);
              v = smode == BLACKONWHITE ? (v & w) : (v | w);
            }
            // Rows after the first are merged with the result so far, which is kept in out itself.
            // The first row must not do this, as out holds no result for this pixel yet.
            if (r != r0) {
              uint32_t prev = GetPixelValue(out, x, 1);
              v = smode == BLACKONWHITE ? (v & prev) : (v | prev);
            }
          }
          SetPixelValue(out, x, dst->bpp, v);
        }
      }
    };
    }
  }
  // Source and destination can be one surface, and then the order of writing matters. Moving a
  // block down by 10 rows writes row 10 from row 0, so the lowest rows have to go first or later
  // reads would see pixels already overwritten.
  bool same = src && src == dst && uses_s;
  bool bottom_up = same && sy0 < dy0;
  // Same format, whole bytes apart, no pattern: combine the source rows in place (a row moving
  // right within itself would read pixels it already wrote, so that case takes the copy).
  int64_t bit_shift = (int64_t)(sx0 - dx0) * dst->bpp;
  // A shift counts as whole bytes when its bits divide by 8: two pixels at 4 bpp qualify, three
  // pixels at 1 bpp do not. Masks, patterns, stretching and format changes all go through
  // BlitRegion instead.
  bool in_place = uses_s && !stretch && !mask && !RopUsesPattern(rop) && conv->IsCopy() && bit_shift % 8 == 0 &&
                  !(same && sy0 == dy0 && sx0 < dx0);
  if (in_place) {
    // Applies the ROP straight between the two surfaces' rows. The last argument is the signed
    // byte distance from a destination pixel to its source pixel, which lets both rows be
    // addressed by destination column.
    auto do_row = [&](int y, const std::vector<Span>& spans) {
      const uint8_t* srow = src->Row(sy0 + (y - dy0));
      uint8_t* drow = dst->Row(y);
      for (const Span& sp : spans) RopRow(drow, srow, nullptr, nullptr, sp.x0, sp.x1, dst->bpp, rop, bit_shift / 8);
    };
    const auto& bands = area.Bands();
    // Whole rows of equal layout: the block is one run of bytes (row padding included).
    if (bands.size() == 1 && bands[0].spans.size() == 1 && bands[0].spans[0].x0 == 0 &&
        bands[0].spans[0].x1 == dst->width && bit_shift == 0 && src->stride == dst->stride &&
        src->top_down == dst->top_down && (dst->stride * 8) % dst->bpp == 0 &&
        (int64_t)dst->stride * 8 / dst->bpp * (bands[0].y1 - bands[0].y0) < INT32_MAX) {
      int y0 = bands[0].y0, y1 = bands[0].y1, rows = y1 - y0;
      int sy = sy0 + (y0 - dy0);
      // In a surface that is not stored top-down the last row has the lowest address, so the start
      // of the block is the lower of its first and last rows. The equal top_down flags tested
      // above make the rows of both blocks pair up.
      uint8_t* dbase = std::min(dst->Row(y0), dst->Row(y1 - 1));
      const uint8_t* sbase = std::min(src->Row(sy), src->Row(sy + rows - 1));
      // Counts padding as pixels: a stride of 400 bytes at 32 bpp over 10 rows gives 1000. The
      // limit tested above keeps this within an int.
      int pixels = (int)((int64_t)dst->stride * 8 / dst->bpp * rows);
      // Within one surface only a plain copy (0xCC, the ROP byte of SRCCOPY) is done as one run.
      // Other operations fall through to the row loops, which keep the order chosen by bottom_up.
      if (!same || rop == 0xCC) {
        RopRow(dbase, sbase, nullptr, nullptr, 0, pixels, dst->bpp, rop);
        return true;
      }
    }
    if (!bottom_up) {
      for (const Band& b : bands)
        for (int y = b.y0; y < b.y1; ++y) do_row(y, b.spans);
    } else {
      // Bands and the rows inside them must both be reversed, since reversing only one would still
      // overwrite source rows before they are read.
      for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        for (int y = it->y1 - 1; y >= it->y0; --y) do_row(y, it->spans);
    }
    return true;
  }
  // Everything that cannot be combined in place: row_fn supplies converted source rows on demand,
  // and is empty when the ROP uses no source.
  BlitRegion(*dst, area, pattern, row_fn, rop, bottom_up, mask);
  return true;
}

}  // namespace
}  // namespace vx::gdi

using namespace vx::gdi;

// Hands back the Dc as well as its surface. The caller has to hold on to that shared pointer for
// as long as it uses the raw surface pointer.
static bool SourceOf(HDC h, std::shared_ptr<Dc>& dc, Surface*& s) {
  dc = GetDc(h);
  s = dc ? dc->Source() : nullptr;
  return s != nullptr;
}

BOOL PatBlt(HDC h, int x, int y, int w, int hgt, DWORD rop) {
  auto dc = GetDc(h);
  if (!dc || !dc->Target()) return FALSE;
  Log(*dc, "PatBlt %d %d %d %d 0x%06X", x, y, w, hgt, rop);
  uint8_t r = RopByte(rop);
  // There is no source DC here, so an operation that needs one is refused.
  if (RopUsesSource(r)) return FALSE;
  RECT rc = LpRectToSurface(*dc, RECT{x, y, x + w, y + hgt});
  Region area = dc->DrawClip();
  area.Intersect(Region(rc));
  Fill f = CurrentBrushFill(*dc);
  if (f.null) {
    if (RopUsesPattern(r)) return TRUE;  // a hollow brush paints nothing
    // An operation without a pattern, such as BLACKNESS, still has to draw while a hollow brush is
    // selected, so the flag is cleared before filling.
    f.null = false;
  }
  FillRegion(*dc->Target(), area, f, r);
  return TRUE;
}

// Shared body of BitBlt and StretchBlt. It maps both rectangles to surface coordinates, sets up
// the pixel conversion and the brush, and leaves clipping and drawing to Transfer.
static BOOL StretchImpl(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh,
                        DWORD rop, bool stretch) {
  auto dc = GetDc(hdst);
  if (!dc || !dc->Target()) return FALSE;
  uint8_t r = RopByte(rop);
  Surface* dst = dc->Target();
  std::shared_ptr<Dc> sdc;
  Surface* src = nullptr;
  // The source handle is looked up only if the ROP reads it, so a null hsrc is accepted for
  // operations such as PATCOPY.
  if (RopUsesSource(r) && !SourceOf(hsrc, sdc, src)) return FALSE;
  Log(*dc, "%s %d %d %d %d 0x%06X", stretch ? "StretchBlt" : "BitBlt", x, y, w, h, rop);
  // Both corners are mapped, rather than the width and height, so that scaling and flipped axes
  // show up in the size and sign of the extents.
  POINT d0 = LpToSurface(*dc, POINT{x, y}), d1 = LpToSurface(*dc, POINT{x + w, y + h});
  BlitSpec b{d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, 0, 0, 0, 0};
  std::unique_ptr<RowConverter> conv;
  if (src) {
    POINT s0 = LpToSurface(*sdc, POINT{sx, sy});
    POINT s1 = LpToSurface(*sdc, POINT{sx + (stretch ? sw : w), sy + (stretch ? sh : h)});
    b.sx = s0.x; b.sy = s0.y; b.sw = s1.x - s0.x; b.sh = s1.y - s0.y;
    // A BitBlt does not scale, even between DCs with different mapping modes: the source takes the
    // destination's extents, signs included, so Transfer sees equal sizes and no mirroring.
    if (!stretch) { b.sw = b.dw; b.sh = b.dh; }
    // The converter keeps references to both surfaces, which dc and sdc hold alive until the
    // transfer is done.
    conv = std::make_unique<RowConverter>(RowConverter::ForBlit(*src, sdc->s.bk, *dst, dc->s.text, dc->s.bk));
  }
  Fill f = CurrentBrushFill(*dc);
  // Unlike PatBlt, which returns without drawing, a hollow brush is replaced here by a solid fill
  // made from 0.
  if (f.null && RopUsesPattern(r)) f = SolidFill(*dst, 0);
  return Transfer(*dc, b, src, conv.get(), r, &f, nullptr) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return StretchImpl(dst, x, y, w, h, src, sx, sy, w, h, rop, false);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return StretchImpl(dst, x, y, w, h, src, sx, sy, sw, sh, rop, true);
}

BOOL MaskBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, HBITMAP hmask, int mx, int my,
             DWORD rop4) {
  // Without a mask the background operation in the top byte is dropped and the foreground one
  // applies everywhere.
  if (!hmask) return BitBlt(hdst, x, y, w, h, hsrc, sx, sy, rop4 & 0xFFFFFF);
  auto mask = Find<BitmapObj>(hmask, OBJ_BITMAP);
  auto dc = GetDc(hdst);
  if (!mask || mask->surface->bpp != 1 || !dc || !dc->Target()) return FALSE;
  Log(*dc, "MaskBlt %d %d %d %d 0x%08X", x, y, w, h, rop4);
  // Two passes: the foreground ROP where the mask is 1, the background ROP where it is 0.
  Surface* dst = dc->Target();
  std::shared_ptr<Dc> sdc;
  Surface* src = nullptr;
  // For rop4 = 0xAACC0020 fore is 0xCC (copy the source) and back is 0xAA (leave the destination
  // as it is).
  uint8_t fore = RopByte(rop4), back = (uint8_t)((rop4 >> 24) & 0xFF);
  if ((RopUsesSource(fore) || RopUsesSource(back)) && !SourceOf(hsrc, sdc, src)) return FALSE;
  POINT d0 = LpToSurface(*dc, POINT{x, y});
  std::unique_ptr<RowConverter> conv;
  BlitSpec b{d0.x, d0.y, w, h, 0, 0, w, h};
  if (src) {
    POINT s0 = LpToSurface(*sdc, POINT{sx, sy});
    b.sx = s0.x;
    b.sy = s0.y;
    conv = std::make_unique<RowConverter>(RowConverter::ForBlit(*src, sdc->s.bk, *dst, dc->s.text, dc->s.bk));
  }
  Fill f = CurrentBrushFill(*dc);
  if (f.null) f = SolidFill(*dst, 0);
  const Surface& m = *mask->surface;
  for (int pass = 0; pass < 2; ++pass) {
    // Builds a mask row in the destination's pixel format: all bits set where this pass may draw
    // and zero elsewhere. The two passes select opposite mask bits, so each pixel is drawn by just
    // one of them.
    SourceRow mrow = [&, pass](int yy, int x0, int x1, uint8_t* out) {
      int my_ = my + (yy - d0.y);
      // 32 bpp is handled apart because shifting a 32-bit value by 32 is undefined in C++.
      uint32_t all = dst->bpp == 32 ? 0xFFFFFFFFu : ((1u << dst->bpp) - 1);
      for (int xx = x0; xx < x1; ++xx) {
        int mx_ = mx + (xx - d0.x);
        // Positions outside the mask bitmap read as 0 and so get the background operation.
        uint32_t bit = (my_ >= 0 && my_ < m.height && mx_ >= 0 && mx_ < m.width) ? m.Get(mx_, my_) : 0;
        SetPixelValue(out, xx, dst->bpp, (bit == (pass == 0 ? 1u : 0u)) ? all : 0);
      }
    };
    if (!Transfer(*dc, b, src, conv.get(), pass == 0 ? fore : back, &f, &mrow)) return FALSE;
  }
  return TRUE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, UINT transparent) {
  auto dc = GetDc(hdst);
  std::shared_ptr<Dc> sdc;
  Surface* src = nullptr;
  // Mirroring is not supported here, so zero and negative extents fail. That also protects the
  // divisions by w and h in the mask function.
  if (!dc || !dc->Target() || !SourceOf(hsrc, sdc, src) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  Log(*dc, "TransparentBlt %d %d %d %d 0x%06X", x, y, w, h, transparent);
  Surface* dst = dc->Target();
  POINT d0 = LpToSurface(*dc, POINT{x, y}), s0 = LpToSurface(*sdc, POINT{sx, sy});
  BlitSpec b{d0.x, d0.y, w, h, s0.x, s0.y, sw, sh};
  RowConverter conv = RowConverter::ForBlit(*src, sdc->s.bk, *dst, dc->s.text, dc->s.bk);
  // The key is turned into a source pixel value once, so the mask can compare raw source pixels
  // without converting each of them to a colour.
  uint32_t key = src->ColorToPixel(transparent & 0xFFFFFF);
  SourceRow mrow = [&](int yy, int x0, int x1, uint8_t* out) {
    // Uses the same truncating scale as Transfer's nearest-pixel path, so the pixel tested against
    // the key is the one copied there. With sw = 4 and w = 2, destination offset 1 tests source
    // offset 2.
    int sy_ = std::clamp(s0.y + (int)((int64_t)(yy - d0.y) * sh / h), 0, src->height - 1);
    uint32_t all = dst->bpp == 32 ? 0xFFFFFFFFu : ((1u << dst->bpp) - 1);
    for (int xx = x0; xx < x1; ++xx) {
      int sx_ = std::clamp(s0.x + (int)((int64_t)(xx - d0.x) * sw / w), 0, src->width - 1);
      SetPixelValue(out, xx, dst->bpp, src->Get(sx_, sy_) == key ? 0 : all);
    }
  };
  return Transfer(*dc, b, src, &conv, 0xCC, nullptr, &mrow) ? TRUE : FALSE;
}

// Wraps the caller's bits as a surface and sends them through Transfer. A return of 0 means
// failure; otherwise it is a count of source lines that clipping does not reduce.
static int DibToDevice(HDC h, int x, int y, int w, int hgt, int sx, int sy, int sw, int sh, UINT start, UINT lines,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop, bool stretch) {
  auto dc = GetDc(h);
  DibFormat f;
  if (!dc || !dc->Target() || !bits || !ReadDibFormat(info, usage, dc.get(), f)) return 0;
  Log(*dc, "%s %d %d %d %d", stretch ? "StretchDIBits" : "SetDIBitsToDevice", x, y, w, hgt);
  Surface* dst = dc->Target();
  // View the caller's rows as a whole DIB; for SetDIBitsToDevice only the band start..start+lines
  // is present.
  auto full = WrapDib(f, bits, f.height);
  if (!stretch) {
    lines = std::min<UINT>(lines, (UINT)f.height);
    // Shortening the surface to the rows supplied makes Transfer's clip to the source leave out
    // the rest of the picture in an unscaled transfer.
    full->height = (int)lines;
    // Band rows are DIB lines start..start+lines-1; convert the source y (DIB coordinates with
    // the origin at the bottom-left for bottom-up DIBs) into a row of the band.
    int top_line = f.top_down ? sy : (f.height - sy - hgt);  // first row of the rectangle, top-down
    // For a bottom-up DIB of 100 lines with start = 0 and lines = 20, the band holds the bottom 20
    // rows, so band_top is 80. A rectangle over the whole picture then gets sy = -80, and its
    // first 80 destination rows are left alone.
    int band_top = f.top_down ? (int)start : (f.height - (int)start - (int)lines);
    sy = top_line - band_top;
    sw = w;
    sh = hgt;
  }
  POINT d0 = LpToSurface(*dc, POINT{x, y}), d1 = LpToSurface(*dc, POINT{x + w, y + hgt});
  BlitSpec b{d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, sx, sy, sw, sh};
  // For a height of 100, sy = 10 and sh = 20, the rectangle's top row is 70.
  if (stretch && !f.top_down) b.sy = f.height - sy - sh;  // source rectangle given bottom-up
  // This constructor maps colours by the DIB's own colour table. ForBlit would paint a 1-bpp
  // picture in the DC's text and background colours.
  RowConverter conv(*full, *dst);
  Fill fl = CurrentBrushFill(*dc);
  if (fl.null) fl = SolidFill(*dst, 0);
  if (!Transfer(*dc, b, full.get(), &conv, RopByte(rop), &fl, nullptr)) return 0;
  return stretch ? std::abs(sh) : (int)lines;
}

int SetDIBitsToDevice(HDC h, int x, int y, DWORD w, DWORD hgt, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  return DibToDevice(h, x, y, (int)w, (int)hgt, sx, sy, (int)w, (int)hgt, start, lines, bits, info, usage, SRCCOPY,
                     false);
}

int StretchDIBits(HDC h, int x, int y, int w, int hgt, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  // The zeros stand for start and lines, which the stretching case does not read.
  return DibToDevice(h, x, y, w, hgt, sx, sy, sw, sh, 0, 0, bits, info, usage, rop, true);
}

COLORREF GetPixel(HDC h, int x, int y) {
  auto dc = GetDc(h);
  // Reads through Source(), not Target(), so that looking at a pixel does not mark the DC as
  // touched.
  Surface* s = dc ? dc->Source() : nullptr;
  if (!s) return CLR_INVALID;
  POINT p = LpToSurface(*dc, POINT{x, y});
  if (!dc->Visible(p.x, p.y)) return CLR_INVALID;
  return s->PixelToColor(s->Get(p.x, p.y)) & 0xFFFFFF;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  auto dc = GetDc(h);
  Surface* s = dc ? dc->Target() : nullptr;
  if (!s) return CLR_INVALID;
  // The call is logged before the clip test, so a pixel that falls outside the visible area still
  // reaches Log.
  Log(*dc, "SetPixel %d %d 0x%06X", x, y, c);
  POINT p = LpToSurface(*dc, POINT{x, y});
  if (!dc->Visible(p.x, p.y)) return CLR_INVALID;
  uint32_t v = s->ColorToPixel(ResolveColor(*dc, c));
  s->Set(p.x, p.y, v);
  // Returns the colour as stored, after its round trip through the surface's format, which can
  // differ from the one asked for.
  return s->PixelToColor(v);
}

// Draws in the same way as SetPixel and reports only whether the pixel was visible and written.
BOOL SetPixelV(HDC h, int x, int y, COLORREF c) { return SetPixel(h, x, y, c) != CLR_INVALID; }
