// A JPEG whose frame header gives the height as 0, with its real number of lines in a DNL segment
// after the scan, as some fax machines write colour pages: made from a plain JPEG.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vx::client::testing {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline size_t FindJpegMarker(const std::vector<uint8_t>& b, uint8_t marker) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return std::string::npos;
}

// The baseline JPEG `plain` with height 0 in its frame header and its height in a DNL before EOI;
// empty when it has no baseline frame.
inline std::vector<uint8_t> WithDnlHeight(std::vector<uint8_t> b) {
  const size_t sof = FindJpegMarker(b, 0xC0);
  if (sof == std::string::npos || sof + 7 > b.size() || b.size() < 2) return {};
  const uint8_t high = b[sof + 5], low = b[sof + 6];
  b[sof + 5] = 0;
  b[sof + 6] = 0;
  const std::vector<uint8_t> dnl = {0xFF, 0xDC, 0x00, 0x04, high, low};
  b.insert(b.end() - 2, dnl.begin(), dnl.end());
  return b;
}

// Rewrites the JPEG file at `path` in that form.
inline void MakeDnlJpeg(const std::string& path) { WriteBytes(path, WithDnlHeight(ReadBytes(path))); }

}  // namespace vx::client::testing
