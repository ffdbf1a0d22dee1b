// BMP files: 1, 4, 8, 24 and 32 bits per pixel, uncompressed, either row order.
#pragma once

#include <string>

#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {

bool ReadBmpRgb(const uint8_t* data, size_t size, RgbPage& page, int* xppm, int* yppm, std::string* error);

}  // namespace vx::imaging
