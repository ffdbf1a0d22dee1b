/*
 * Makes test pages, passes them through libtiff's MH coder and decoder, and compares the rows. A
 * page depends only on its seed and row numbers, so a test can rebuild or keep the expected image
 * and compare it exactly. A file that cannot be opened reads as no pages, which the page count
 * check reports when pages were expected.
 */
#include "tools/c2sim/tests/FaxImages.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "tools/c2sim/FaxTiff.h"

namespace c2sim {

Image MakePage(int seed, int rows) {
  Image img;
  for (int y = 0; y < rows; ++y) {
    std::string row(kRowBytes, '\0');
    // For seeds from 0 up, start is at most 1527 and len at most 190, so the last pixel is 1716
    // and stays inside the row. Seed 1, row 0 gives start 101 and len 2: byte 12 becomes 0x06.
    int start = (y * 37 + seed * 101) % (kWidth - 200), len = 1 + (y * 13 + seed) % 190;
    for (int x = start; x < start + len; ++x) row[x / 8] |= char(0x80 >> (x % 8));
    // One band of eight rows in every three gets a solid byte; for seed 1 that is byte 17 in rows
    // 16 to 23, then 40 to 47.
    if ((y / 8 + seed) % 3 == 0) row[(seed * 17) % kRowBytes] = char(0xFF);
    img.push_back(row);
  }
  return img;
}

void WriteImages(const std::string& path, const std::vector<Image>& pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  for (size_t p = 0; p < pages.size(); ++p) {
    SetFaxPageFields(t, uint32_t(pages[p].size()), int(p), int(pages.size()), true);
    for (size_t y = 0; y < pages[p].size(); ++y) {
      // libtiff takes a writable buffer, so it gets a copy and the expected image stays intact.
      std::string row = pages[p][y];
      ASSERT_GE(TIFFWriteScanline(t, row.data(), uint32_t(y), 0), 0);
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

std::vector<Image> ReadImages(const std::string& path) {
  std::vector<Image> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return pages;
  do {
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    Image img;
    std::string row(size_t(TIFFScanlineSize(t)), '\0');
    for (uint32_t y = 0; y < h && TIFFReadScanline(t, row.data(), y, 0) >= 0; ++y) img.push_back(row);
    pages.push_back(img);
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

void ExpectSamePages(const std::vector<Image>& got, const std::vector<Image>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t p = 0; p < want.size(); ++p) {
    ASSERT_GE(got[p].size(), want[p].size()) << "page " << p + 1;
    for (size_t y = 0; y < want[p].size(); ++y) ASSERT_EQ(got[p][y], want[p][y]) << "page " << p + 1 << " row " << y;
    for (size_t y = want[p].size(); y < got[p].size(); ++y)
      ASSERT_EQ(got[p][y], std::string(kRowBytes, '\0')) << "page " << p + 1 << " extra row " << y;
  }
}

}  // namespace c2sim
