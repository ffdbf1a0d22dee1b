/*
 * Turns surfaces into PNG and BMP files and BMP data back into surfaces. Loading runs from
 * LoadBmpFile through LoadBmpBytes to ParseBmp, which checks sizes and offsets against the data
 * before it copies pixels or hands run-length data to DecodeRle; the surface then becomes a bitmap
 * with a handle. Saving goes the other way: a handle is resolved to its surface, which WritePng
 * converts to 24-bit rows and WriteBmp stores in its own depth. Failures come back as false or
 * null, and a reason leaves only through ParseBmp's error string.
 */
#include "platform/gdi/image_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/dc.h"

namespace vx::gdi {

// The part is clipped to the surface first, so no pixel outside it is read: part {-5, 2, 20, 9} of
// a 16 by 8 surface becomes {0, 2, 16, 8}, a picture 16 wide and 6 high. An empty result returns
// false before the file is created.
bool WritePng(const Surface& s, const char* path, const RECT* part) {
  RECT r{0, 0, s.width, s.height};
  if (part) {
    r.left = std::max(r.left, part->left);
    r.top = std::max(r.top, part->top);
    r.right = std::min(r.right, part->right);
    r.bottom = std::min(r.bottom, part->bottom);
  }
  int w = r.right - r.left, h = r.bottom - r.top;
  if (!path || w <= 0 || h <= 0) return false;
  FILE* f = std::fopen(path, "wbe");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  // Built before setjmp: libpng reports errors by jumping back there, and the vector must already
  // exist at that point for the early return to free it.
  std::vector<uint8_t> row((size_t)w * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The fastest level: window pictures are mostly flat colour, which it packs nearly as well,
  // and a large picture written at the default level costs a second of processor time.
  png_set_compression_level(png, 1);
  // The up filter stores each row as its difference from the row above, so repeated rows turn into
  // zeros, which even the fastest level packs well.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  // Screens and window pictures are 8-bit blue, green, red in memory: their bytes are copied as
  // they are, as converting each pixel through its masks makes a large picture take seconds.
  const bool plainBytes = s.PlainBgr();
  const int step = s.bpp / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = s.Row(r.top + y);
    if (plainBytes) {
      const uint8_t* p = src + (size_t)r.left * step;
      for (int x = 0; x < w; ++x, p += step) {
        // PNG wants red first, so the outer two bytes change places; at 32 bits the step of 4
        // passes over the fourth byte.
        row[3 * x] = p[2];
        row[3 * x + 1] = p[1];
        row[3 * x + 2] = p[0];
      }
    } else {
      for (int x = 0; x < w; ++x) {
        COLORREF c = s.PixelToColor(GetPixelValue(src, r.left + x, s.bpp));
        row[3 * x] = GetRValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetBValue(c);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  return std::fclose(f) == 0;
}

namespace {

// Built byte by byte because BMP fields are little-endian and may be unaligned, like the one at
// offset 10. The top byte is widened before the shift, as it would otherwise move into the sign
// bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Run-length decoding of BI_RLE8 / BI_RLE4 into an indexed bottom-up surface.
bool DecodeRle(const uint8_t* p, size_t n, Surface& s, bool four, std::string* error) {
  int x = 0, y = 0;  // y counts from the bottom row
  size_t i = 0;
  // Pixels beyond the surface are dropped, but x still advances, so damaged data cannot write
  // outside the surface. Row y = 0 lands in the last surface row.
  auto put = [&](int v) {
    if (x < s.width && y < s.height) SetPixelValue(s.Row(s.height - 1 - y), x, s.bpp, (uint32_t)v);
    ++x;
  };
  // Each code takes two bytes. Data that ends without an end marker is accepted, with the pixels
  // decoded so far.
  while (i + 1 < n) {
    uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count) {
      // In the 4-bit form the two halves of the byte alternate, high half first: count 5 with
      // value 0x3A gives 3, A, 3, A, 3.
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) { x = 0; ++y; continue; }
    if (value == 1) return true;
    if (value == 2) {
      if (i + 2 > n) return Fail(error, "truncated RLE delta");
      x += p[i];
      y += p[i + 1];
      i += 2;
      continue;
    }
    size_t bytes = four ? (value + 1) / 2 : value;
    if (i + bytes > n) return Fail(error, "truncated RLE run");
    for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? p[i + k / 2] & 0xF : p[i + k / 2] >> 4) : p[i + k]);
    // Literal runs are padded to an even length: 5 pixels at 4 bits take 3 bytes, and i moves on
    // by 4.
    i += (bytes + 1) & ~(size_t)1;
    if (y > s.height) return true;
  }
  return true;
}

}  // namespace

std::unique_ptr<Surface> ParseBmp(const uint8_t* d, size_t n, std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<Surface> {
    Fail(error, why);
    return nullptr;
  };
  if (!d || n < 14 + 12) return fail("too short for a BMP file");
  if (d[0] != 'B' || d[1] != 'M') return fail("not a BMP file");
  uint32_t off_bits = U32(d + 10);
  uint32_t hsize = U32(d + 14);
  if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 64 && hsize != 108 && hsize != 124)
    return fail("unknown BMP header size");
  if (14 + (size_t)hsize > n) return fail("truncated BMP header");
  const uint8_t* h = d + 14;
  // 64 bits, so that negating the lowest 32-bit height and multiplying width, height and depth
  // below cannot overflow.
  int64_t width, height;
  int bpp;
  uint32_t compression = BI_RGB, clr_used = 0;
  size_t entry = 4;
  if (hsize == 12) {
    width = U16(h + 4);
    height = (int16_t)U16(h + 6);
    bpp = U16(h + 10);
    entry = 3;
  } else {
    width = (int32_t)U32(h + 4);
    height = (int32_t)U32(h + 8);
    bpp = U16(h + 14);
    compression = U32(h + 16);
    clr_used = U32(h + 32);
  }
  if (U16(h + (hsize == 12 ? 8 : 12)) != 1) return fail("BMP planes must be 1");
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return fail("bad BMP size");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return fail("bad BMP depth");
  if (compression == BI_RLE8 && bpp != 8) return fail("RLE8 needs 8 bits per pixel");
  if (compression == BI_RLE4 && bpp != 4) return fail("RLE4 needs 4 bits per pixel");
  if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) return fail("bit fields need 16 or 32 bits");
  if (compression > BI_BITFIELDS) return fail("unsupported BMP compression");
  if ((compression == BI_RLE8 || compression == BI_RLE4) && top_down) return fail("RLE bitmaps are bottom-up");
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Check what the file can hold before allocating: uncompressed pixels must all be present, and
  // run-length data cannot describe an image vastly larger than itself.
  int64_t stride = ((width * bpp + 31) / 32) * 4;
  // Must come before the subtractions below: n - off_bits is unsigned and would wrap to a huge
  // size. The stride rounds rows up to 4 bytes, so 5 pixels at 24 bits take 16.
  if (off_bits > n) return fail("bad BMP pixel offset");
  if (!rle && (uint64_t)(n - off_bits) < (uint64_t)(stride * height)) return fail("truncated BMP pixels");
  // With 10 bytes of data the limit is 40960 + 4194304 pixels: a 2048 by 2048 image passes, a 4096
  // by 4096 one is refused.
  if (rle && width * height > (int64_t)(n - off_bits) * 4096 + ((int64_t)1 << 22)) return fail("RLE image too large for its data");
  // The surface takes the file's row order, which lets the pixels be copied in one block at the
  // end.
  auto s = MakeSurface((int)width, (int)height, bpp, top_down);
  if (!s) return fail("BMP too large");
  size_t pos = 14 + hsize;
  if (compression == BI_BITFIELDS) {
    // A 40-byte header has its masks after it, which moves the colour table on by 12 bytes; the
    // larger headers hold them inside, at offset 40.
    if (hsize == 40) {
      if (pos + 12 > n) return fail("truncated BMP masks");
      for (int i = 0; i < 3; ++i) s->masks[i] = U32(d + pos + 4 * i);
      pos += 12;
    } else {
      for (int i = 0; i < 3; ++i) s->masks[i] = U32(h + 40 + 4 * i);
    }
    if (!s->masks[0] && !s->masks[1] && !s->masks[2]) return fail("empty BMP masks");
  }
  if (bpp <= 8) {
    size_t count = clr_used ? clr_used : ((size_t)1 << bpp);
    if (count > ((size_t)1 << bpp)) return fail("BMP colour table too long");
    if (pos + count * entry > n) return fail("truncated BMP colour table");
    // The table gets its full size even when the file has fewer colours, so every pixel index has
    // an entry: with 16 colours at 8 bits, indexes 16 to 255 are black.
    s->colors.assign((size_t)1 << bpp, RGBQUAD{0, 0, 0, 0});
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = d + pos + i * entry;
      s->colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }
  if (off_bits < 14 + hsize || off_bits > n) return fail("bad BMP pixel offset");
  const uint8_t* bits = d + off_bits;
  size_t avail = n - off_bits;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    if (!DecodeRle(bits, avail, *s, compression == BI_RLE4, error)) return nullptr;
    return s;
  }
  // Checked again with the surface's own byte count, since that is the amount memcpy reads.
  if (avail < s->Bytes()) return fail("truncated BMP pixels");
  std::memcpy(s->bits, bits, s->Bytes());
  return s;
}

bool WriteBmp(const Surface& s, const char* path) {
  if (!path) return false;
  size_t colors = s.bpp <= 8 ? s.colors.size() : 0;
  // Pixels in any layout but the plain one (5-5-5 or 8-8-8) carry their masks.
  bool fields = (s.bpp == 16 && (s.masks[0] != 0x7C00 || s.masks[1] != 0x03E0 || s.masks[2] != 0x001F)) ||
                (s.bpp == 32 && (s.masks[0] != 0xFF0000 || s.masks[1] != 0xFF00 || s.masks[2] != 0xFF));
  // The pixel offset: 54 for plain 32-bit pixels, 66 with masks, and 54 + 1024 = 1078 for 256
  // colours. Masks and colours never occur together, as masks need 16 or 32 bits.
  uint32_t off = 14 + 40 + (uint32_t)colors * 4 + (fields ? 12 : 0);
  std::vector<uint8_t> out;
  out.reserve(off + s.Bytes());
  out.push_back('B');
  out.push_back('M');
  Put32(out, off + (uint32_t)s.Bytes());
  Put32(out, 0);
  Put32(out, off);
  Put32(out, 40);
  Put32(out, (uint32_t)s.width);
  Put32(out, (uint32_t)s.height);  // written bottom-up
  Put16(out, 1);
  Put16(out, (uint16_t)s.bpp);
  Put32(out, fields ? BI_BITFIELDS : BI_RGB);
  Put32(out, (uint32_t)s.Bytes());
  Put32(out, 3780);
  Put32(out, 3780);
  Put32(out, (uint32_t)colors);
  Put32(out, 0);
  if (fields)
    for (int i = 0; i < 3; ++i) Put32(out, s.masks[i]);
  for (size_t i = 0; i < colors; ++i) {
    out.push_back(s.colors[i].rgbBlue);
    out.push_back(s.colors[i].rgbGreen);
    out.push_back(s.colors[i].rgbRed);
    out.push_back(0);
  }
  // Going through Row from the last row up gives bottom-up output whatever the surface's own
  // order. Whole strides are written, padding included.
  for (int y = s.height - 1; y >= 0; --y) out.insert(out.end(), s.Row(y), s.Row(y) + s.stride);
  FILE* f = std::fopen(path, "wbe");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The close comes first in the expression so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace vx::gdi

using namespace vx::gdi;

namespace vx::gdi {

bool SaveBitmapPng(HBITMAP bitmap, const char* path) {
  auto bm = Find<BitmapObj>(bitmap, OBJ_BITMAP);
  return bm && WritePng(*bm->surface, path);
}

// The reason for a failure is dropped here. The handle table keeps the new bitmap alive after this
// function's own pointer is gone.
HBITMAP LoadBmpBytes(const void* data, size_t size) {
  auto s = ParseBmp((const uint8_t*)data, size, nullptr);
  if (!s) return nullptr;
  auto bm = NewBitmap(std::move(s), true);
  return bm ? (HBITMAP)bm->handle : nullptr;
}

HBITMAP LoadBmpFile(const char* path) {
  FILE* f = path ? std::fopen(path, "rbe") : nullptr;
  if (!f) return nullptr;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    data.insert(data.end(), buf, buf + got);
    // Reading stops once more than 1 GiB has been collected, and what was read still goes to the
    // parser.
    if (data.size() > ((size_t)1 << 30)) break;
  }
  std::fclose(f);
  return LoadBmpBytes(data.data(), data.size());
}

bool SaveDCPng(HDC h, const char* path) {
  auto dc = GetDc(h);
  Surface* s = dc ? dc->Source() : nullptr;
  return s && WritePng(*s, path);
}

bool SaveBmpFile(HBITMAP bitmap, const char* path) {
  auto bm = Find<BitmapObj>(bitmap, OBJ_BITMAP);
  return bm && WriteBmp(*bm->surface, path);
}

}  // namespace vx::gdi
