/*
 * Turns a BMP held in memory into a top-down page of three bytes a pixel, red first. The header,
 * the size limits, the colour table and the pixel block are checked against the buffer before the
 * page is touched, so the pixel loop needs no end-of-buffer tests. A rejected file leaves the page
 * and both resolutions as they were.
 */
#include "platform/imaging/bmp_io.h"

namespace vx::imaging {
namespace {

// The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit an int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Fail(std::string* error, const char* why) {
  if (error) *error = std::string("BMP: ") + why;
  return false;
}

}  // namespace

bool ReadBmpRgb(const uint8_t* data, size_t size, RgbPage& page, int* xppm, int* yppm, std::string* error) {
  if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
  const uint32_t pixel_offset = U32(data + 10);
  const uint8_t* h = data + 14;
  const uint32_t header_size = U32(h);
  if (header_size < 40 || header_size > size - 14) return Fail(error, "bad header size");
  const int32_t width = static_cast<int32_t>(U32(h + 4));
  const int32_t raw_height = static_cast<int32_t>(U32(h + 8));
  const int bits = U16(h + 14);
  const uint32_t compression = U32(h + 16);
  uint32_t colours = U32(h + 32);
  // INT32_MIN is refused because its negation below would overflow.
  if (width <= 0 || width > kMaxPageWidth || raw_height == 0 || raw_height == INT32_MIN)
    return Fail(error, "bad size");
  const int height = raw_height < 0 ? -raw_height : raw_height;
  if (height > kMaxPageHeight || static_cast<uint64_t>(width) * height > kMaxPagePixels) return Fail(error, "too large");
  if (compression != 0 && !(compression == 3 && (bits == 32 || bits == 16)))
    return Fail(error, "compressed BMP files are not read");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Fail(error, "unsupported bit count");
  // The colour table follows the header.
  const uint8_t* table = h + header_size;
  if (bits <= 8) {
    // 0 stands for a full table, and a larger count than the pixels can index is cut to that.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    if (static_cast<size_t>(table - data) + colours * 4ull > size) return Fail(error, "colour table past the end");
  }
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, so 32 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first so that the subtraction cannot wrap.
  if (pixel_offset > size || stride * height > size - pixel_offset) return Fail(error, "pixels past the end");
  page.width = width;
  page.height = height;
  page.pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first, so output row 0 reads the last
    // stored row.
    const uint8_t* row = data + pixel_offset + stride * static_cast<size_t>(raw_height > 0 ? height - 1 - y : y);
    uint8_t* out = page.pixels.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr;
      if (bits <= 8) {
        unsigned index = bits == 8 ? row[x] : bits == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF
                                                        : (row[x >> 3] >> (7 - (x & 7))) & 1;
        // A short table may not cover every index; entry 0 stands in, which keeps the lookup
        // inside the checked table.
        if (index >= colours) index = 0;
        bgr = table + index * 4;
      } else {
        bgr = row + static_cast<size_t>(x) * (bits / 8);
      }
      out[x * 3] = bgr[2];
      out[x * 3 + 1] = bgr[1];
      out[x * 3 + 2] = bgr[0];
    }
  }
  if (xppm) *xppm = static_cast<int32_t>(U32(h + 24));
  if (yppm) *yppm = static_cast<int32_t>(U32(h + 28));
  return true;
}

}  // namespace vx::imaging
