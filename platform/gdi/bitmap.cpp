// Bitmaps: device-dependent bitmaps, DIB sections and the DIB transfer functions.
#include <algorithm>
#include <cstring>

#include "platform/gdi/convert.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib_format.h"

namespace vx::gdi {

// Creates bitmaps and moves pixels between them and caller buffers, either converted to and from
// DIB layouts or as raw 16-bit-aligned rows. A BITMAPINFO describing input is first validated into
// a DibFormat by ReadDibFormat; CreateDIBSection then builds a surface from it, while SetDIBits
// wraps the caller's memory with WrapDib so that a RowConverter can work between two surfaces.
// GetDIBits fills its DibFormat by hand, because it also writes the header back to the caller.
// Rejected input gives a null handle, zero or false.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, const Dc* dc, DibFormat& f) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40) return false;
  // Widening to 64 bits before std::abs keeps the most negative biHeight well defined. This test
  // must stay ahead of the plain std::abs below, which relies on the range it sets.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 || std::abs((int64_t)h.biHeight) > 65535) return false;
  if (h.biPlanes != 1) return false;
  f.width = h.biWidth;
  f.height = std::abs(h.biHeight);
  f.top_down = h.biHeight < 0;
  f.bpp = h.biBitCount;
  switch (f.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  if (h.biCompression == BI_BITFIELDS && f.bpp != 16 && f.bpp != 32) return false;
  f.stride = StrideFor(f.width, f.bpp);
  f.colors.clear();
  const uint8_t* after = (const uint8_t*)info + h.biSize;
  if (f.bpp <= 8) {
    // A biClrUsed of zero means a full table, and larger counts are clamped. At 8 bits per pixel,
    // 300 becomes 256, while 16 reads 16 entries and leaves the other 240 black.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, (size_t)1 << f.bpp) : ((size_t)1 << f.bpp);
    // The table is sized for the depth, not for the entries supplied, so a pixel index of that
    // depth can't run past its end.
    f.colors.assign((size_t)1 << f.bpp, RGBQUAD{0, 0, 0, 0});
    if (usage == DIB_PAL_COLORS) {
      const WORD* idx = (const WORD*)after;
      for (size_t i = 0; i < n; ++i) {
        const PALETTEENTRY* e = nullptr;
        // With DIB_PAL_COLORS the table holds 16-bit indexes into the DC's palette. Without a DC
        // or palette, or with an index past its end, the entry stays black.
        if (dc && dc->s.palette && idx[i] < dc->s.palette->entries.size()) e = &dc->s.palette->entries[idx[i]];
        if (e) f.colors[i] = RGBQUAD{e->peBlue, e->peGreen, e->peRed, 0};
      }
    } else {
      const RGBQUAD* q = (const RGBQUAD*)after;
      for (size_t i = 0; i < n; ++i) f.colors[i] = RGBQUAD{q[i].rgbBlue, q[i].rgbGreen, q[i].rgbRed, 0};
    }
  }
  // Defaults go in first, in red, green, blue order, so that BI_BITFIELDS masks can overwrite them
  // afterwards.
  if (f.bpp == 16) { f.masks[0] = 0x7C00; f.masks[1] = 0x03E0; f.masks[2] = 0x001F; }
  else { f.masks[0] = 0xFF0000; f.masks[1] = 0xFF00; f.masks[2] = 0xFF; }
  // Bit-field masks follow a 40-byte header; larger headers hold them at offset 40.
  if (h.biCompression == BI_BITFIELDS) std::memcpy(f.masks, h.biSize >= 52 ? (const uint8_t*)info + 40 : after, 12);
  return true;
}

// A surface describing caller memory in a DIB format (not owning it).
std::unique_ptr<Surface> WrapDib(const DibFormat& f, const void* bits, int lines) {
  auto s = std::make_unique<Surface>();
  s->width = f.width;
  // The height is the number of rows in the caller's buffer, which may be just a band of the DIB's
  // full height.
  s->height = lines;
  s->bpp = f.bpp;
  s->stride = f.stride;
  s->top_down = f.top_down;
  // Pixels are shared, not copied, so the buffer must outlive the surface. The cast drops const;
  // SetDIBits uses the wrapped surface as its source only.
  s->bits = (uint8_t*)bits;
  s->external = true;
  s->colors = f.colors;
  std::memcpy(s->masks, f.masks, sizeof f.masks);
  return s;
}

}  // namespace vx::gdi

using namespace vx::gdi;

static HBITMAP Handle(const std::shared_ptr<BitmapObj>& b) { return b ? (HBITMAP)b->handle : nullptr; }

// Bytes per row when rows are padded to 16 bits. Three pixels at 24 bits make 72 bits, which round
// up to five words, or 10 bytes. The product is taken in 64 bits so a large width doesn't overflow
// it.
static int DdbStride(int width, int bpp) { return (int)((((int64_t)width * bpp + 15) / 16) * 2); }

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || width < 0 || height < 0) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // A zero width or height still gets a surface of at least one pixel. The copy below uses the
  // original sizes, so it then copies nothing.
  auto s = MakeSurface(std::max(width, 1), std::max(height, 1), (int)bpp);
  if (!s) return nullptr;
  if (bits) {
    int ws = DdbStride(width, (int)bpp);
    for (int y = 0; y < height; ++y) std::memcpy(s->Row(y), (const uint8_t*)bits + (size_t)y * ws, (size_t)ws);
  }
  return Handle(NewBitmap(std::move(s), false));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  auto dc = GetDc(h);
  if (!dc || width < 0 || height < 0) return nullptr;
  int bpp = DisplayBitsPerPixel();
  // A memory DC makes bitmaps like the one selected into it (monochrome by default).
  if (dc->type == OBJ_MEMDC && dc->s.bitmap) bpp = dc->s.bitmap->surface->bpp;
  // Checked last, so the DC's own surface decides the depth whenever there is one, ahead of both
  // the display and the selected bitmap.
  if (dc->surface) bpp = dc->surface->surface->bpp;
  auto s = MakeSurface(std::max(width, 1), std::max(height, 1), bpp);
  if (!s) return nullptr;
  if (dc->type == OBJ_MEMDC && dc->s.bitmap && bpp <= 8) s->colors = dc->s.bitmap->surface->colors;
  return Handle(NewBitmap(std::move(s), false));
}

HBITMAP CreateDIBSection(HDC h, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared before anything can fail, so the caller never keeps a stale pointer after a null
  // return.
  if (bits) *bits = nullptr;
  auto dc = GetDc(h);
  DibFormat f;
  if (!ReadDibFormat(info, usage, dc.get(), f)) return nullptr;
  auto s = MakeSurface(f.width, f.height, f.bpp, f.top_down);
  if (!s) return nullptr;
  if (f.bpp <= 8) s->colors = f.colors;
  std::memcpy(s->masks, f.masks, sizeof f.masks);
  auto bm = NewBitmap(std::move(s), true);
  // The caller gets the address of the surface's own memory, so writes through it change the
  // bitmap directly.
  if (bits) *bits = bm->surface->bits;
  return Handle(bm);
}

HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  int width = header->biWidth, height = std::abs(header->biHeight);
  HBITMAP bm;
  // A monochrome bitmap is made only when both the header and the pixel description say one bit;
  // otherwise the depth comes from the DC or the display.
  if (header->biBitCount == 1 && info && info->bmiHeader.biBitCount == 1) {
    bm = CreateBitmap(width, height, 1, 1, nullptr);
  } else {
    bm = CreateCompatibleBitmap(h ? h : nullptr, width, height);
    if (!h) bm = CreateBitmap(width, height, 1, (UINT)DisplayBitsPerPixel(), nullptr);
  }
  // The result of SetDIBits is ignored: if no rows can be copied, the new bitmap is still
  // returned.
  if (bm && (init & CBM_INIT) && bits && info) SetDIBits(h, bm, 0, (UINT)height, bits, info, usage);
  return bm;
}

// Works in three ways: a zero biBitCount asks for the header only, null bits ask for the header
// plus colour table or masks, and otherwise rows are converted into the buffer as well.
int GetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  auto bm = Find<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || !info) return 0;
  Surface& src = *bm->surface;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  if (hd.biSize < 40) return 0;
  if (hd.biBitCount == 0) {
    // Fill in the header only.
    hd.biWidth = src.width;
    hd.biHeight = src.height;
    hd.biPlanes = 1;
    hd.biBitCount = (WORD)src.bpp;
    hd.biCompression = BI_RGB;
    hd.biSizeImage = (DWORD)(StrideFor(src.width, src.bpp) * src.height);
    hd.biClrUsed = 0;
    return src.height;
  }
  hd.biWidth = src.width;
  // The sign of biHeight is the caller's choice of row order, so it must be read before the next
  // line overwrites the height.
  bool top_down = hd.biHeight < 0;
  hd.biHeight = top_down ? -src.height : src.height;
  hd.biPlanes = 1;
  hd.biSizeImage = (DWORD)(StrideFor(src.width, hd.biBitCount) * src.height);
  int bpp = hd.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // The colour table: the bitmap's own when the depth matches, else the default one.
  std::vector<RGBQUAD> table;
  if (bpp <= 8) {
    table = (src.bpp == bpp) ? src.colors : DefaultColorTable(bpp);
    // The caller must leave room after the header for the whole table, whatever biClrUsed said on
    // entry.
    if (usage == DIB_RGB_COLORS) std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    hd.biClrUsed = 0;
  }
  if (hd.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
    // The caller's masks choose the layout (5-6-5, say); without any, the default is filled in.
    DWORD* m = (DWORD*)info->bmiColors;
    if (!m[0] && !m[1] && !m[2]) {
      if (bpp == 16) { m[0] = 0x7C00; m[1] = 0x03E0; m[2] = 0x001F; }
      else { m[0] = 0xFF0000; m[1] = 0xFF00; m[2] = 0xFF; }
    }
  } else if (hd.biCompression != BI_RGB) {
    return 0;
  }
  if (!bits) return src.height;
  if (start >= (UINT)src.height) return 0;
  // The test above guarantees start is below the height, so this unsigned subtraction can't wrap.
  // For a height of 100, start 90 and 20 lines asked, 10 are copied.
  lines = std::min<UINT>(lines, (UINT)src.height - start);
  DibFormat f;
  f.width = src.width;
  f.height = src.height;
  f.bpp = bpp;
  f.top_down = top_down;
  f.stride = StrideFor(src.width, bpp);
  f.colors = table;
  if (hd.biCompression == BI_BITFIELDS) std::memcpy(f.masks, info->bmiColors, 12);
  else if (bpp == 16) { f.masks[0] = 0x7C00; f.masks[1] = 0x03E0; f.masks[2] = 0x001F; }
  else { f.masks[0] = 0xFF0000; f.masks[1] = 0xFF00; f.masks[2] = 0xFF; }
  auto out = WrapDib(f, bits, (int)lines);
  RowConverter conv(src, *out);
  for (UINT k = 0; k < lines; ++k) {
    // DIB scan line numbers count from the bottom for bottom-up DIBs.
    int line = (int)(start + k);
    int sy = top_down ? line : src.height - 1 - line;
    // The buffer begins at line start, so its offset uses k and not the line number.
    uint8_t* drow = (uint8_t*)bits + (size_t)k * f.stride;
    conv.Convert(src.Row(sy), 0, drow, 0, src.width);
  }
  return (int)lines;
}

int SetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto bm = Find<BitmapObj>(hbm, OBJ_BITMAP);
  auto dc = GetDc(h);
  DibFormat f;
  if (!bm || !bits || !ReadDibFormat(info, usage, dc.get(), f)) return 0;
  Surface& dst = *bm->surface;
  auto in = WrapDib(f, bits, (int)lines);
  RowConverter conv(*in, dst);
  int n = 0;
  // Width is clipped to the narrower side; nothing is stretched.
  int w = std::min(f.width, dst.width);
  for (UINT k = 0; k < lines; ++k) {
    int line = (int)(start + k);
    if (line >= f.height) break;
    int dy = f.top_down ? line : f.height - 1 - line;
    if (dy < 0 || dy >= dst.height) continue;
    conv.Convert((const uint8_t*)bits + (size_t)k * f.stride, 0, dst.Row(dy), 0, w);
    ++n;
  }
  return n;
}

LONG GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
  auto bm = Find<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || size < 0) return 0;
  Surface& s = *bm->surface;
  int ws = DdbStride(s.width, s.bpp);
  LONG total = (LONG)ws * s.height;
  // Null bits turn the call into a query for the buffer size needed.
  if (!bits) return total;
  LONG n = std::min(size, total);
  // The last row may be partial. With 4-byte rows and n of 10, two full rows are copied, then 2
  // bytes of the third.
  for (int y = 0; y < s.height && (LONG)y * ws < n; ++y)
    std::memcpy((uint8_t*)bits + (size_t)y * ws, s.Row(y), (size_t)std::min<LONG>(ws, n - (LONG)y * ws));
  return n;
}

LONG SetBitmapBits(HBITMAP hbm, DWORD size, const void* bits) {
  auto bm = Find<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || !bits) return 0;
  Surface& s = *bm->surface;
  int ws = DdbStride(s.width, s.bpp);
  LONG n = (LONG)std::min<DWORD>(size, (DWORD)ws * s.height);
  // Rows go through Row() because the surface's stride and row order can differ from the packed
  // top-first layout of the buffer. Bytes beyond size leave the bitmap unchanged.
  for (int y = 0; y < s.height && (LONG)y * ws < n; ++y)
    std::memcpy(s.Row(y), (const uint8_t*)bits + (size_t)y * ws, (size_t)std::min<LONG>(ws, n - (LONG)y * ws));
  return n;
}

// Reports the dimension stored with the bitmap object, which is separate from the surface's width
// and height in pixels.
BOOL GetBitmapDimensionEx(HBITMAP hbm, LPSIZE size) {
  auto bm = Find<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || !size) return FALSE;
  *size = bm->dimension;
  return TRUE;
}

UINT GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* colours) {
  auto dc = GetDc(h);
  if (!dc || !dc->s.bitmap || !colours) return 0;
  Surface& s = *dc->s.bitmap->surface;
  if (s.bpp > 8 || start >= s.colors.size()) return 0;
  // Clamped to the entries left after start: with 16 colours, start 10 and count 20 give 6.
  UINT n = std::min<UINT>(count, (UINT)s.colors.size() - start);
  std::memcpy(colours, s.colors.data() + start, n * sizeof(RGBQUAD));
  return n;
}

// Edits the table of the bitmap selected into the DC in place. Pixel values stay as they are; only
// the colours their indexes stand for change. The table can't grow, since entries past its end are
// dropped.
UINT SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* colours) {
  auto dc = GetDc(h);
  if (!dc || !dc->s.bitmap || !colours) return 0;
  Surface& s = *dc->s.bitmap->surface;
  if (s.bpp > 8 || start >= s.colors.size()) return 0;
  UINT n = std::min<UINT>(count, (UINT)s.colors.size() - start);
  std::memcpy(s.colors.data() + start, colours, n * sizeof(RGBQUAD));
  return n;
}
