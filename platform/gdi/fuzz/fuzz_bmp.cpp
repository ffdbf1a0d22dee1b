// The BMP reader on arbitrary bytes: it must refuse or give a well-formed bitmap, never read or
// write out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string err;
  auto s = vx::gdi::ParseBmp(data, size, &err);
  if (s) {
    // Touch every pixel through the colour conversion.
    uint32_t sum = 0;
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) sum += s->PixelToColor(s->Get(x, y));
    (void)sum;
  }
  return 0;
}
