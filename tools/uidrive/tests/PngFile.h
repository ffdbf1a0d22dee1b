// PNG files read back for tests: the pixels as 0x00RRGGBB, row after row.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vx::uidrive::testing {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline Picture ReadPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_BGRA;
  // Decoded into memory that is not zeroed first, and copied into the vector in one move: the
  // tests are built without optimisation, where a zeroed vector is filled one checked word at a
  // time, and the dialog table reads hundreds of pictures.
  const size_t n = size_t(image.width) * image.height;
  std::unique_ptr<uint32_t[]> pixels(new uint32_t[n]);
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) return p;
  // Through a plain pointer: the vector's iterators stay calls in the tests' instrumented build,
  // and a contact sheet reads millions of pixels.
  uint32_t* px = pixels.get();
  for (size_t i = 0; i < n; ++i) px[i] &= 0xFFFFFF;
  p.width = int(image.width);
  p.height = int(image.height);
  p.pixels.assign(px, px + n);
  return p;
}

}  // namespace vx::uidrive::testing
