/*
 * Packs a DIB row into a fax row, inverting 1-bit rows where set bits are white and thresholding
 * colour pixels by brightness.
 */
#include "platform/imaging/dib_rows.h"

#include <cstring>

namespace vx::imaging {

void DibRowToInk(const uint8_t* in, int width, int bits, bool set_bits_white, uint8_t* out) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  if (bits == 1) {
    for (size_t b = 0; b < stride; ++b) out[b] = set_bits_white ? static_cast<uint8_t>(~in[b]) : in[b];
    // Clears the padding bits, which the inversion may have set: width 10 keeps the top two
    // (0xC0).
    if (width % 8) out[stride - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    return;
  }
  std::memset(out, 0, stride);
  const int step = bits / 8;
  for (int x = 0; x < width; ++x) {
    const uint8_t* px = in + static_cast<size_t>(x) * step;
    if (IsInk(px[2], px[1], px[0])) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}

}  // namespace vx::imaging
