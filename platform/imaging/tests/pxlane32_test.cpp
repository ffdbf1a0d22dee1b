// PXLANE32 page writers, read back with libpng and libtiff: bottom-up DIB rows, inverted 1-bit data
// and BGR pixels come out as top-down pages with the right size and colours.
#include "platform/imaging/pxlane32.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>

#include "platform/imaging/fax_import.h"
#include "platform/imaging/tests/tiff_oracle.h"

namespace vx::imaging {
namespace {

using testing::LibtiffReadPages;
using testing::LibtiffTags;
using testing::MakePage;
using testing::Page;
using testing::Pattern;
using testing::TempPath;

// A positive `height` means bottom-up rows. Zero-initialising leaves `biCompression` at 0, plain
// uncompressed pixels, and 7874 pixels per metre is 200 dpi (200 / 0.0254).
BITMAPINFOHEADER Header(int width, int height, int bits) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biXPelsPerMeter = h.biYPelsPerMeter = 7874;
  return h;
}

// Bytes in a DIB row, rounded up to whole 32-bit words: 300 pixels at 1 bit give 331 / 32 = 10
// words, 40 bytes, and 5 pixels at 24 bits give 151 / 32 = 4 words, 16 bytes.
size_t Stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// The port monitor's 1-bit page in DIB form: bottom-up, DWORD rows, inverted (set bits white).
std::vector<BYTE> InvertedDib(const Page& p) {
  size_t stride = Stride(p.width, 1);
  // Starting from 0xFF keeps the padding behind the page's own bytes white, since a set bit is
  // white in this form.
  std::vector<BYTE> dib(stride * p.height, 0xFF);
  for (int y = 0; y < p.height; ++y)
    for (size_t b = 0; b < p.stride(); ++b) dib[stride * (p.height - 1 - y) + b] = static_cast<BYTE>(~p.row(y)[b]);
  return dib;
}

// Owns its option list and frees it once, in the destructor, so pass it by reference: a copy would
// hold the same handle and free it again.
struct Options {
  HPXOPTIONS list = PxCreateOptionList();
  Options(std::initializer_list<std::pair<const char*, std::string>> kv) {
    for (auto& [k, v] : kv) PxSetOption(list, k, v.c_str());
  }
  ~Options() { PxFreeOptionList(list); }
};

// Takes one page through a writer's whole life: open, all rows in a single call, close. The result
// covers opening and writing; what closing returns is not looked at.
bool Write(const std::string& path, const BITMAPINFOHEADER& h, const std::vector<BYTE>& pixels, const Options& o) {
  PXSTATUS status{250, 0, {}};
  HPXWRITER w = PxOpenWriter(path.c_str(), &h, o.list, &status);
  if (!w) return false;
  // A negative `biHeight` marks a top-down DIB, so the row count is its magnitude. The writer is
  // closed below even if this call fails.
  INT ok = PxWriteRows(w, h.biHeight < 0 ? -h.biHeight : h.biHeight, pixels.data(), &status);
  PxCloseWriter(w, &status);
  return ok == 1;
}

// EXTENSION has to name the format here, because tests pass paths such as job.000 whose own ending
// says nothing about it.
Options PngOptions() {
  return {{"OVERWRITE", "ON"}, {"COMPRESS", "ON"}, {"EXTENSION", "PNG"}, {"PNG_FILTER", "NONE"}, {"PNG_COMPRESS", "MAXIMUM"}};
}

// libpng's reading of a file as 8-bit RGB, and what the file says it is.
struct PngRead {
  png_uint_32 width = 0, height = 0, format = 0;
  std::vector<uint8_t> rgb;
};
PngRead ReadPng(const std::string& path) {
  PngRead r;
  png_image image;
  // libpng's simplified API needs the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  r.width = image.width;
  r.height = image.height;
  // Keep the file's own format before the next line replaces it with the wanted output format; the
  // tests use it to tell grey from colour.
  r.format = image.format;
  image.format = PNG_FORMAT_RGB;
  // The size depends on `image.format`, so it is taken after the switch to RGB: 300 x 77 pixels
  // need 69300 bytes.
  r.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr));
  return r;
}

TEST(Pxlane32, OneBitPageBecomesAGreyPngWithInkBlack) {
  // A width of 300 ends in the middle of a byte and of a 32-bit word, so padding that leaked into
  // the picture would show up.
  Page page = MakePage(Pattern::Text, 300, 77, 5);
  std::string path = TempPath("job.000");
  ASSERT_TRUE(Write(path, Header(300, 77, 1), InvertedDib(page), PngOptions()));
  PngRead r = ReadPng(path);
  ASSERT_EQ(r.width, 300u);
  ASSERT_EQ(r.height, 77u);
  EXPECT_EQ(r.format & PNG_FORMAT_FLAG_COLOR, 0u);  // grey
  for (int y = 0; y < 77; ++y)
    for (int x = 0; x < 300; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. Checking one channel is
      // enough below, as grey expands to three equal ones.
      bool ink = (page.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
      ASSERT_EQ(r.rgb[(static_cast<size_t>(y) * 300 + x) * 3], ink ? 0 : 255) << x << "," << y;
    }
}

TEST(Pxlane32, ColourPageKeepsItsColoursTopDown) {
  const int w = 5, h = 3;
  // Top row red, middle green, bottom blue; the first pixel of the top row black.
  std::vector<BYTE> dib(Stride(w, 24) * h, 0);
  const BYTE colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // blue, green, red order
  // Rows are 16 bytes, 15 of pixels and one of padding, so the top row starts at offset 32 and the
  // bottom row at 0.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(&dib[Stride(w, 24) * (h - 1 - y) + x * 3], colours[y], 3);
  // One black corner pixel makes a left-right mirrored page fail too, which rows of a single
  // colour could not reveal.
  std::memset(&dib[Stride(w, 24) * (h - 1)], 0, 3);
  std::string path = TempPath("colour.001");
  ASSERT_TRUE(Write(path, Header(w, h, 24), dib, PngOptions()));
  PngRead r = ReadPng(path);
  ASSERT_EQ(r.width, 5u);
  ASSERT_EQ(r.height, 3u);
  EXPECT_NE(r.format & PNG_FORMAT_FLAG_COLOR, 0u);
  const uint8_t want[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = &r.rgb[(static_cast<size_t>(y) * w + x) * 3];
      const uint8_t* expect = (x == 0 && y == 0) ? reinterpret_cast<const uint8_t*>("\0\0\0") : want[y];
      EXPECT_EQ(std::memcmp(px, expect, 3), 0) << x << "," << y;
    }
}

TEST(Pxlane32, TiffPagesAppendAt200DpiAndOpenInTheImportFilter) {
  std::string path = TempPath("job.tif");
  // Different heights and contents make pages that were swapped or written twice fail the
  // comparison.
  std::vector<Page> pages = {MakePage(Pattern::Text, 1654, 120, 1), MakePage(Pattern::Text, 1654, 90, 2),
                             MakePage(Pattern::Stripes, 1654, 40)};
  for (const Page& p : pages) {
    // Each page goes through its own open and close, so the later ones must be added to a finished
    // file. The first one creates it. A strip as tall as the page puts the whole page in one
    // strip.
    Options o{{"EXTENSION", "TIF"}, {"OVERWRITE", "OFF"}, {"APPEND", "ON"}, {"COMPRESS", "ON"},
              {"TIFF_XRES", "200"}, {"TIFF_YRES", "200"}, {"TIFF_ROWSPERSTRIP", std::to_string(p.height)}};
    ASSERT_TRUE(Write(path, Header(p.width, p.height, 1), InvertedDib(p), o));
  }
  auto back = LibtiffReadPages(path);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(back[i] == pages[i]) << i;
    auto tags = LibtiffTags(path, static_cast<int>(i));
    EXPECT_FLOAT_EQ(tags.xres, 200);
    EXPECT_FLOAT_EQ(tags.yres, 200);
    EXPECT_EQ(tags.rows_per_strip, pages[i].height);
    EXPECT_EQ(tags.bits, 1);
  }
  // The server's import filter takes the file for sending.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes, nullptr));
  auto image = OpenImportImage(bytes, nullptr);
  // Must stop the test on null, as `image` is dereferenced just below.
  ASSERT_NE(image, nullptr);
  FAXIMAGEINFO info{};
  DescribeImportImage(*image, info);
  EXPECT_EQ(info.type, FAXIMAGE_TYPE_FAX);
  EXPECT_EQ(info.pages, 3);
}

// The TIFF options: the client's logo page (Group 3, fill order 2, 204 x 196), an uncompressed page
// in strips, and the port monitor's plain "COMPRESS = ON". Without APPEND a page replaces the file.
TEST(Pxlane32, TiffOptionsSetCodingFillOrderResolutionAndStrips) {
  Page page = MakePage(Pattern::Text, 1728, 100, 6);
  // An option overrides the header: "logo" must come out at 204 x 196 although the header says 200
  // dpi. "port_monitor" gives neither coding nor strip size, and expects Group 4 in a single strip
  // of 100 rows, the page's height.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> options;
    int compression, fill_order, rows_per_strip;
    float xres, yres;
  } cases[] = {
      {"logo",
       {{"OVERWRITE", "ON"}, {"COMPRESS", "ON"}, {"EXTENSION", "tif"}, {"TIFF_COMPRESS", "GROUP3"},
        {"TIFF_FILLORDER", "2"}, {"TIFF_XRES", "204"}, {"TIFF_YRES", "196"}, {"TIFF_ROWSPERSTRIP", "100"}},
       COMPRESSION_CCITTFAX3, FILLORDER_LSB2MSB, 100, 204, 196},
      {"uncompressed",
       {{"OVERWRITE", "ON"}, {"COMPRESS", "OFF"}, {"EXTENSION", "TIF"}, {"TIFF_ROWSPERSTRIP", "16"}},
       COMPRESSION_NONE, FILLORDER_MSB2LSB, 16, 200, 200},
      {"port_monitor", {{"OVERWRITE", "ON"}, {"COMPRESS", "ON"}, {"EXTENSION", "TIF"}},
       COMPRESSION_CCITTFAX4, FILLORDER_MSB2LSB, 100, 200, 200},
  };
  for (const auto& c : cases) {
    std::string path = TempPath(std::string(c.name) + ".tif");
    HPXOPTIONS list = PxCreateOptionList();
    for (const auto& [k, v] : c.options) PxSetOption(list, k, v.c_str());
    BITMAPINFOHEADER h = Header(page.width, page.height, 1);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 7874;  // 200 dpi unless the options say otherwise
    // The second round finds the file of the first. The page count below is 1 only if it was
    // replaced, not appended to.
    for (int n = 0; n < 2; ++n) {
      HPXWRITER w = PxOpenWriter(path.c_str(), &h, list, nullptr);
      ASSERT_NE(w, nullptr) << c.name;
      // The temporary DIB lives until the end of this full statement, so its pointer is valid
      // throughout the call.
      ASSERT_EQ(PxWriteRows(w, page.height, InvertedDib(page).data(), nullptr), 1) << c.name;
      PxCloseWriter(w, nullptr);
    }
    // Freed by hand, as the list is filled from a vector and not through `Options`, and only after
    // both writers that were opened with it are closed.
    PxFreeOptionList(list);
    auto back = LibtiffReadPages(path);
    ASSERT_EQ(back.size(), 1u) << c.name;  // written twice, replaced
    EXPECT_TRUE(back[0] == page) << c.name;
    auto tags = LibtiffTags(path, 0);
    EXPECT_EQ(tags.compression, c.compression) << c.name;
    EXPECT_EQ(tags.fill_order, c.fill_order) << c.name;
    EXPECT_EQ(tags.photometric, PHOTOMETRIC_MINISWHITE) << c.name;
    EXPECT_EQ(tags.rows_per_strip, c.rows_per_strip) << c.name;
    // A tolerance is needed because 7874 pixels per metre converts to 199.9996 dpi.
    EXPECT_NEAR(tags.xres, c.xres, 0.01) << c.name;
    EXPECT_NEAR(tags.yres, c.yres, 0.01) << c.name;
  }
}

// PNG_COMPRESS and PNG_FILTER reach the encoder. Stored (level 0) data keeps the filtered rows
// verbatim in the file, so the filter byte of every row can be seen there.
TEST(Pxlane32, PngCompressionAndFilterOptions) {
  const int w = 40, h = 12;
  std::vector<BYTE> dib(Stride(w, 24) * h);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);  // top row first
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* px = &dib[Stride(w, 24) * (h - 1 - y) + x * 3];
      // Blue climbs by 5 per pixel, red steps every 8 pixels, and green differs by row in the
      // first four pixels only. The rows are thus distinct yet repetitive enough to compress well.
      px[0] = static_cast<BYTE>(x * 5), px[1] = static_cast<BYTE>(x < 4 ? y * 20 : 7), px[2] = static_cast<BYTE>(x / 8 * 30);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = px[2], o[1] = px[1], o[2] = px[0];
    }
  // The filtered stream of the whole image: a filter byte before each row.
  auto filtered = [&](int filter) {
    std::string out;
    for (int y = 0; y < h; ++y) {
      out += static_cast<char>(filter);
      for (int i = 0; i < w * 3; ++i) {
        int left = i >= 3 ? rgb[static_cast<size_t>(y) * w * 3 + i - 3] : 0;
        out += static_cast<char>(rgb[static_cast<size_t>(y) * w * 3 + i] - (filter == 1 ? left : 0));
      }
    }
    return out;
  };
  // Checks that the pixels survive this filter and level, then returns the file's bytes as a
  // string, so that the filtered stream can be searched for in it.
  auto write = [&](const char* filter, const char* level) {
    std::string path = TempPath("options.png");
    Options o{{"OVERWRITE", "ON"}, {"EXTENSION", "PNG"}, {"PNG_FILTER", filter}, {"PNG_COMPRESS", level}};
    EXPECT_TRUE(Write(path, Header(w, h, 24), dib, o));
    PngRead r = ReadPng(path);
    EXPECT_EQ(r.rgb, rgb) << filter << " " << level;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes, nullptr));
    return std::string(bytes.begin(), bytes.end());
  };
  // 12 rows of 1 + 120 bytes, 1452 in all. A stored deflate block holds up to 65535 bytes, so the
  // stream can lie in the file in one piece, which the searches below depend on.
  const size_t raw = filtered(0).size();
  std::string stored_none = write("NONE", "NONE"), stored_sub = write("SUB", "NONE");
  EXPECT_NE(stored_none.find(filtered(0)), std::string::npos);
  EXPECT_NE(stored_sub.find(filtered(1)), std::string::npos);
  // The unfiltered stream must be absent, or SUB would not have changed the rows.
  EXPECT_EQ(stored_sub.find(filtered(0)), std::string::npos);
  EXPECT_GT(stored_none.size(), raw);
  EXPECT_LT(write("NONE", "MAXIMUM").size(), raw / 2);
}

TEST(Pxlane32, OverwriteAndBadHeaders) {
  std::string path = TempPath("page.000");
  Page p = MakePage(Pattern::Black, 16, 4);
  ASSERT_TRUE(Write(path, Header(16, 4, 1), InvertedDib(p), PngOptions()));
  Options keep{{"OVERWRITE", "OFF"}, {"EXTENSION", "PNG"}};
  PXSTATUS status{250, 0, {}};
  BITMAPINFOHEADER h = Header(16, 4, 1);
  // The file exists and overwriting is off, so opening must fail and say why in `status`.
  EXPECT_EQ(PxOpenWriter(path.c_str(), &h, keep.list, &status), nullptr);
  EXPECT_EQ(status.result, PXSTATUS_OPEN_FAILED);
  Page white = MakePage(Pattern::White, 16, 4);
  ASSERT_TRUE(Write(path, h, InvertedDib(white), PngOptions()));  // OVERWRITE=ON replaces
  // The first page was black, so a white first pixel proves that the file was replaced.
  EXPECT_EQ(ReadPng(path).rgb[0], 255);

  Options png = PngOptions();
  // Zero width, zero height, 8 bits per pixel and a width of 100000 are each refused at opening,
  // so there is no writer to close.
  for (auto bad : {Header(0, 4, 1), Header(16, 0, 1), Header(16, 4, 8), Header(100000, 4, 24)})
    EXPECT_EQ(PxOpenWriter(TempPath("bad.png").c_str(), &bad, png.list, nullptr), nullptr);
  Options unknown{{"EXTENSION", "GIF"}};
  EXPECT_EQ(PxOpenWriter(TempPath("x.gif").c_str(), &h, unknown.list, nullptr), nullptr);
  // Rows must be the whole bitmap.
  HPXWRITER w = PxOpenWriter(TempPath("short.png").c_str(), &h, png.list, nullptr);
  ASSERT_NE(w, nullptr);
  std::vector<BYTE> rows(Stride(16, 1) * 4);
  // Three rows of a four-row bitmap are refused with 0, though the buffer holds all four. The
  // writer must still be closed afterwards, and closing reports 1.
  EXPECT_EQ(PxWriteRows(w, 3, rows.data(), nullptr), 0);
  EXPECT_EQ(PxCloseWriter(w, nullptr), 1);
}

}  // namespace
}  // namespace vx::imaging
