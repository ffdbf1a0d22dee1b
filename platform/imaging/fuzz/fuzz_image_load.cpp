// Any bytes as an image file for the page class: TIFF, JPEG, PNG or BMP by their header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/imaging/lbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LBitmap bmp;
  if (bmp.LoadMemory(std::vector<BYTE>(data, data + size), 24, 1) != IMG_SUCCESS) return 0;
  if (bmp.pixels().size() != static_cast<size_t>(bmp.GetWidth()) * bmp.GetHeight() * 3) abort();
  return 0;
}
