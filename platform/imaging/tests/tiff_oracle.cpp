/*
 * Builds repeatable 1-bit pages and passes TIFF data through libtiff, so that other code can be
 * checked against a second implementation. Pages come from a pattern and a seed or from decoding a
 * file; both kinds share one layout with cleared padding bits, so equal pages match byte for byte.
 * Coded strips go in and out raw, without being recoded. Each function opens and closes its own
 * TIFF handle, and the only state kept between calls is the counter behind the temporary paths.
 */
#include "platform/imaging/tests/tiff_oracle.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>

#include "tools/testmain/vx_test.h"

namespace vx::imaging::testing {

// Inks the half-open range [from, to). The right end is clipped to the page width, but from must
// not be negative. Pixel 10 lands in byte 1 (10 >> 3) under mask 0x20 (0x80 >> 2).
static void SetInk(Page& p, int y, int from, int to) {
  for (int x = from; x < to && x < p.width; ++x) p.row(y)[x >> 3] |= 0x80 >> (x & 7);
}

Page MakePage(Pattern pattern, int width, int height, unsigned seed) {
  Page p;
  p.width = width;
  p.height = height;
  p.rows.assign(p.stride() * height, 0);
  // The standard fixes this generator's sequence, so a seed gives the same Text page with any
  // library. The other patterns draw nothing from it.
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    switch (pattern) {
      case Pattern::White:
        break;
      case Pattern::Black:
        SetInk(p, y, 0, width);
        break;
      case Pattern::Stripes:  // one-pixel columns; rows start white (libtiff cannot read more runs)
        // Even rows ink columns 1, 3, 5 and so on; odd rows ink 3, 7, 11.
        for (int x = 1 + 2 * (y % 2); x < width; x += (y % 2) ? 4 : 2) SetInk(p, y, x, x + 1);
        break;
      case Pattern::LongRuns:  // runs of width - 1, alternating which colour is long
        if (y % 2) SetInk(p, y, 0, width - 1);
        else SetInk(p, y, width - 1, width);
        break;
      case Pattern::Text: {
        // Bands of "text lines": short random strokes in 24-row bands with white gaps.
        if (y % 32 >= 24) break;
        int x = 40 + static_cast<int>(rng() % 16);
        // Strokes start before width - 40, but a six-pixel one may reach five pixels into that
        // margin. A page 80 pixels wide or less gets no ink.
        while (x < width - 40) {
          int ink = 1 + static_cast<int>(rng() % 6);
          int gap = 1 + static_cast<int>(rng() % 12);
          if (rng() % 9 == 0) gap += 20 + static_cast<int>(rng() % 60);  // word spaces
          SetInk(p, y, x, x + ink);
          x += ink + gap;
        }
        break;
      }
    }
  }
  return p;
}

std::string TempPath(const std::string& name) {
  // The atomic count keeps paths distinct within the process even when a name is used twice.
  static std::atomic<int> n{0};
  return vx::test::Root() + "/tmp/" + std::to_string(++n) + "-" + name;
}

void WriteRawG3(const std::string& path, int width, int height, const std::vector<uint8_t>& data,
                bool two_d, int fill_order) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, fill_order);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS | (two_d ? GROUP3OPT_2DENCODING : 0));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
  // The bytes are stored as given: the fill order and G3 options above only tell a reader how to
  // decode them. One strip spans all rows, so strip 0 is the whole page.
  ASSERT_GE(TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(data.data()), data.size()), 0);
  TIFFClose(t);
}

std::vector<uint8_t> LibtiffEncodeG3(const Page& page, bool two_d, bool fill_bits) {
  std::string path = TempPath("libtiff-g3.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(t, nullptr);
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS,
               (fill_bits ? GROUP3OPT_FILLBITS : 0) | (two_d ? GROUP3OPT_2DENCODING : 0));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, page.height);
  std::vector<uint8_t> row(page.stride());
  for (int y = 0; y < page.height; ++y) {
    // libtiff may alter the buffer it is given while coding, and the page is const, so each row
    // goes in as a copy.
    std::memcpy(row.data(), page.row(y), row.size());
    EXPECT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  }
  // Closing flushes the last coded data and the directory; the strip can be read back only after
  // that.
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (!t) return {};
  // The array belongs to libtiff and is valid only while the file is open. With one strip per
  // page, counts[0] is the size of all the coded data.
  uint64_t* counts = nullptr;
  TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
  std::vector<uint8_t> raw(counts[0]);
  EXPECT_EQ(TIFFReadRawStrip(t, 0, raw.data(), raw.size()), static_cast<tmsize_t>(raw.size()));
  TIFFClose(t);
  unlink(path.c_str());
  return raw;
}

std::vector<Page> LibtiffReadPages(const std::string& path) {
  std::vector<Page> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr) << path;
  if (!t) return pages;
  do {
    Page p;
    uint32_t w = 0, h = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    p.rows.assign(p.stride() * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      EXPECT_EQ(TIFFReadScanline(t, p.row(static_cast<int>(y)), y, 0), 1) << path << " row " << y;
      // Here a set bit means white, so the row is inverted. This also sets the padding bits, which
      // is why they are cleared afterwards.
      if (photometric == PHOTOMETRIC_MINISBLACK)
        for (size_t i = 0; i < p.stride(); ++i) p.row(static_cast<int>(y))[i] ^= 0xFF;
    }
    // Bits past the width are not part of the page.
    if (w % 8)
      for (uint32_t y = 0; y < h; ++y) p.row(static_cast<int>(y))[p.stride() - 1] &= 0xFF << (8 - w % 8);
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

int LibtiffCountPages(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // Unlike the other readers, this reports a file that cannot be opened as -1 and does not fail
  // the test.
  if (!t) return -1;
  int n = TIFFNumberOfDirectories(t);
  TIFFClose(t);
  return n;
}

TiffTags LibtiffTags(const std::string& path, int index) {
  TiffTags tags;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  if (!t) return tags;
  EXPECT_TRUE(TIFFSetDirectory(t, static_cast<tdir_t>(index)));
  // TIFFGetField writes through untyped pointers, so each variable must have the exact width
  // libtiff uses for its tag; the values are converted to int only afterwards. A tag read without
  // the Defaulted form keeps its initial value when absent.
  uint32_t w = 0, h = 0, rps = 0;
  uint16_t c = 0, fo = 1, ph = 0, bits = 0, unit = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fo);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &ph);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &tags.xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &tags.yres);
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
  tags.width = static_cast<int>(w);
  tags.height = static_cast<int>(h);
  tags.compression = c;
  tags.fill_order = fo;
  tags.photometric = ph;
  tags.bits = bits;
  tags.res_unit = unit;
  tags.rows_per_strip = static_cast<int>(rps);
  TIFFClose(t);
  return tags;
}

}  // namespace vx::imaging::testing
