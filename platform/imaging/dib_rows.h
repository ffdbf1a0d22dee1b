// Rows of device-independent bitmaps turned into fax rows (ink = 1, leftmost pixel in the most
// significant bit), shared by every writer that takes DIB rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::imaging {

// Dark enough to be ink on a black-and-white page.
inline bool IsInk(int red, int green, int blue) { return red * 299 + green * 587 + blue * 114 < 128000; }

// Bytes of one DIB row: DWORD-aligned.
inline size_t DibStride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// Converts one row of `width` pixels: 1 bit per pixel (`set_bits_white` says which value is
// white), or 24/32 bits in blue-green-red order. `out` holds (width + 7) / 8 bytes.
void DibRowToInk(const uint8_t* in, int width, int bits, bool set_bits_white, uint8_t* out);

}  // namespace vx::imaging
