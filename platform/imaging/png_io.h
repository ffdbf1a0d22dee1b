// PNG files through libpng.
#pragma once

#include <string>

#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {

struct PngWriteOptions {
  int compression_level = 6;  // 0-9
  int filters = -1;           // libpng filter mask; -1 = libpng's choice
  int xppm = 0, yppm = 0;     // pixels per metre (0 = not stated)
};

// Writes a 1-bit grey PNG (ink black) from a bilevel page.
bool WritePngBilevel(const std::string& path, const BilevelPage& page, const PngWriteOptions& options,
                     std::string* error);
// Writes an 8-bit RGB PNG.
bool WritePngRgb(const std::string& path, const RgbPage& page, const PngWriteOptions& options,
                 std::string* error);
// Reads any PNG as RGB (transparency composed over white).
bool ReadPngRgb(const uint8_t* data, size_t size, RgbPage& page, std::string* error);

}  // namespace vx::imaging
