// libtiff as an independent oracle for the imaging tests, and the synthetic pages they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::imaging::testing {

// A 1-bit page, ink = 1, leftmost pixel in the most significant bit.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rows;
  size_t stride() const { return (static_cast<size_t>(width) + 7) / 8; }
  const uint8_t* row(int y) const { return rows.data() + static_cast<size_t>(y) * stride(); }
  uint8_t* row(int y) { return rows.data() + static_cast<size_t>(y) * stride(); }
  bool operator==(const Page&) const = default;
};

enum class Pattern { White, Black, Stripes, LongRuns, Text };
Page MakePage(Pattern pattern, int width, int height, unsigned seed = 1);

// A fresh path under the test's system root.
std::string TempPath(const std::string& name);

// Writes coded data as the single strip of a CCITT G3 page (fill order 2 = LSB first data).
void WriteRawG3(const std::string& path, int width, int height, const std::vector<uint8_t>& data,
                bool two_d, int fill_order);

// Has libtiff code the page as G3 (1-D or 2-D; byte-aligned EOLs or not, fill order 2) and returns
// the raw coded strip.
std::vector<uint8_t> LibtiffEncodeG3(const Page& page, bool two_d, bool fill_bits);

// Every page of a TIFF decoded by libtiff, normalised to ink = 1. Fails the test on errors.
std::vector<Page> LibtiffReadPages(const std::string& path);
int LibtiffCountPages(const std::string& path);

// TIFF tags of page `index` as libtiff reads them.
struct TiffTags {
  int width = 0, height = 0, compression = 0, fill_order = 0, photometric = 0, bits = 0;
  float xres = 0, yres = 0;
  int res_unit = 0, rows_per_strip = 0;
};
TiffTags LibtiffTags(const std::string& path, int index);

}  // namespace vx::imaging::testing
