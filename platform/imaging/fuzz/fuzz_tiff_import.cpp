// Any bytes as a page file: open, count and describe pages, code each page for transmission and
// read its DIB rows. Nothing may read or write out of bounds or run away.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/fax_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::imaging;
  auto image = OpenImportImage(std::vector<uint8_t>(data, data + size), nullptr);
  if (!image) return 0;
  FAXIMAGEINFO info{};
  DescribeImportImage(*image, info);
  for (int page = 0; page < info.pages && page < 4; ++page) {
    if (!SelectImportPage(*image, page)) continue;
    // Huge pages are legal but slow; they would starve the search of the parsing paths.
    if (static_cast<uint64_t>(image->header.biWidth) * image->header.biHeight > (1u << 21)) continue;
    uint32_t n = 0;
    ImportPageData(*image, &n);
    std::vector<uint8_t> rows(static_cast<size_t>(image->header.biWidth + 31) / 32 * 4 * 8);
    ReadImportRows(*image, rows.data(), 8, static_cast<int>(rows.size() / 8));
  }
  return 0;
}
