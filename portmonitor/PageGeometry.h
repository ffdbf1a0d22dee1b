// Sizes of the page bitmaps the parser builds and the writers take.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

namespace peltrane {

// Bytes of one bitmap row: the bit width rounded up to bytes, then to a multiple of 4.
inline size_t RowStride(LONG width, WORD bit_count) {
  return ((static_cast<size_t>(width) * bit_count + 7) / 8 + 3) & ~static_cast<size_t>(3);
}

// 200 dots per inch, in the pixels per metre a bitmap header carries.
constexpr LONG kPixelsPerMetre200Dpi = 7874;

}  // namespace peltrane
