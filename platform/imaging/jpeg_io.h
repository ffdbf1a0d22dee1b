// JPEG files through libjpeg.
#pragma once

#include <string>
#include <vector>

#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {

struct JpegWriteOptions {
  int quality = 95;              // 1-100
  bool subsample_chroma = false; // 4:2:0 instead of 4:4:4
  int xdpi = 0, ydpi = 0;        // JFIF density (0 = not stated)
};

bool WriteJpeg(const std::string& path, const RgbPage& page, const JpegWriteOptions& options, std::string* error);
// Any baseline or progressive JPEG (grey, RGB, YCbCr, CMYK) as RGB.
bool ReadJpegRgb(const uint8_t* data, size_t size, RgbPage& page, std::string* error);

}  // namespace vx::imaging
