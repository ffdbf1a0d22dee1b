// The page writers, read back by libpng and libtiff: one PNG per page with its own name, a 1-bit
// TIFF of the single-colour pages, and the document's outcome when a page cannot be written.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/imaging/tests/tiff_oracle.h"
#include "portmonitor/PageGeometry.h"
#include "portmonitor/PageImageSink.h"
#include "portmonitor/RasterStreamParser.h"
#include "portmonitor/tests/StreamFixtures.h"
#include "tools/testmain/vx_test.h"

namespace peltrane {
namespace {

namespace fs = std::filesystem;
using vx::imaging::testing::LibtiffReadPages;
using vx::imaging::testing::LibtiffTags;

// The size, depth and resolution come from the file's own header, while rgb holds pixels that
// libpng has converted to 8-bit RGB whatever the stored format.
struct PngFile {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  png_uint_32 xppm = 0, yppm = 0;
  std::vector<uint8_t> rgb;  // top-down, 3 bytes a pixel
  // There is no bounds check, so a test must know that rgb is filled before it calls this. In a
  // 64-pixel-wide image, pixel (2, 1) starts at byte (64 + 2) * 3 = 198.
  const uint8_t* Pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// Reads the file twice. The low-level calls give the stored header values and the resolution, and
// libpng's simplified interface then opens the file again by its path to decode the pixels.
PngFile ReadPng(const std::string& path) {
  PngFile f;
  FILE* file = std::fopen(path.c_str(), "rb");
  // An EXPECT with an explicit return is needed here, because ASSERT macros return no value and
  // cannot be used in a function that returns one.
  EXPECT_NE(file, nullptr) << path;
  if (!file) return f;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handlers were given, so libpng reports an error by jumping back to this point with a
  // non-zero value. Both ways then meet at the cleanup below.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not read " << path;
  } else {
    png_init_io(png, file);
    png_read_info(png, info);
    int unit = 0;
    png_get_IHDR(png, info, &f.width, &f.height, &f.bit_depth, &f.colour_type, nullptr, nullptr, nullptr);
    png_get_pHYs(png, info, &f.xppm, &f.yppm, &unit);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  png_image image{};
  // The simplified interface needs a zeroed structure with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Beginning the read fills in the file's own format, so the wanted format has to be set after
  // it. It also has to come before the buffer is sized, since PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  f.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr));
  return f;
}

// A bottom-up page with the given depth, white paper, for the writers.
struct Page {
  BITMAPINFOHEADER header{};
  std::vector<BYTE> pixels;
  size_t stride = 0;
  // Blank paper differs by depth: in 24-bit pages white is 0xFF in each channel, while in 1-bit
  // pages a set bit is ink, so white is 0.
  Page(LONG width, LONG height, WORD bits) {
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biXPelsPerMeter = header.biYPelsPerMeter = kPixelsPerMetre200Dpi;
    // Bitmap rows are padded to a multiple of four bytes: 1700 pixels of 1 bit need 213 bytes and
    // take 216.
    stride = RowStride(width, bits);
    header.biSizeImage = static_cast<DWORD>(stride * height);
    pixels.assign(header.biSizeImage, bits == 24 ? 0xFF : 0x00);
  }
  // Rows are stored bottom-up, so row 0 of the picture is the last one in memory. With 2200 rows
  // it starts at stride * 2199.
  BYTE* TopRow(int y) { return pixels.data() + stride * (header.biHeight - 1 - y); }
  // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. The
  // OR keeps ink that is already there.
  void Ink(int x, int y) { TopRow(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)); }
  // The arguments come in red, green, blue order but are stored blue first, as 24-bit bitmaps
  // expect. The pixel must lie inside the page, as nothing is checked.
  void Colour(int x, int y, BYTE r, BYTE g, BYTE b) {
    BYTE* p = TopRow(y) + 3 * x;
    p[0] = b, p[1] = g, p[2] = r;
  }
};

// Creates the folder as well, since the writers are handed a path whose folder is expected to
// exist.
std::string DocumentPath(const std::string& name) {
  fs::path dir = fs::path(vx::test::Root()) / "tmp" / "spool.d";
  fs::create_directories(dir);
  return (dir / name).string();
}

TEST(PageFileName, NamesFollowTheLowerCaseHexRule) {
  const struct {
    const char* path;
    DWORD page;
    const char* name;
  } cases[] = {
      {"/var/fax/job.tif", 0, "/var/fax/job.000"},
      {"/var/fax/job.tif", 10, "/var/fax/job.00a"},
      {"/var/fax/job.tif", 4096, "/var/fax/job.1000"},
      {"/var/fax/job", 2, "/var/fax/job.002"},
      {"/var/my.fax/job", 1, "/var/my.fax/job.001"},
      {"/var/my.fax/job.tif", 255, "/var/my.fax/job.0ff"},
      {"job.x.tif", 3, "job.x.003"},
  };
  // The page number is hexadecimal with at least three digits, so 10 gives 00a and 4096 grows to
  // 1000. It replaces the extension of the last path part only: the dot in a folder name is left
  // alone, and of several dots in the file name just the last one counts.
  for (const auto& c : cases) EXPECT_EQ(MakePageFileName(c.path, c.page), c.name) << c.path;
}

TEST(PageImageSink, MonoPagesGoToPngFilesAndOneTiff) {
  // An older file is left at the target first, to show that BeginDocument removes it before any
  // page is written.
  const std::string target = DocumentPath("job.tif");
  { std::FILE* old = std::fopen(target.c_str(), "wb"); std::fputs("stale", old); std::fclose(old); }
  PageImageSink sink;
  sink.BeginDocument(target.c_str());
  EXPECT_FALSE(fs::exists(target)) << "a document starts its own TIFF";
  for (int n = 0; n < 3; ++n) {
    Page page(1700, 2200, 1);
    // The ink moves one column to the right on each page, so pages that were swapped or written
    // twice would be noticed.
    page.Ink(n, 0);
    page.Ink(1699, 2199);
    const std::vector<BYTE> before = page.pixels;
    ASSERT_TRUE(sink.WritePage(page.header, page.pixels.data()));
    EXPECT_EQ(page.pixels, before) << "the caller's buffer comes back as it was";
  }
  EXPECT_EQ(sink.PageCount(), 3u);
  EXPECT_FALSE(sink.ColourSeen());
  for (int n = 0; n < 3; ++n) {
    PngFile png = ReadPng(MakePageFileName(target, n));
    EXPECT_EQ(png.width, 1700u);
    EXPECT_EQ(png.height, 2200u);
    EXPECT_EQ(png.xppm, 7874u);
    // Pixel would read outside an empty buffer, so the test stops here if decoding gave nothing.
    ASSERT_FALSE(png.rgb.empty());
    EXPECT_EQ(png.Pixel(n, 0)[0], 0) << "ink is black";
    EXPECT_EQ(png.Pixel(n + 1, 0)[0], 255) << "paper is white";
    EXPECT_EQ(png.Pixel(1699, 2199)[0], 0) << "the last row is the bottom one";
  }
  auto pages = LibtiffReadPages(target);
  ASSERT_EQ(pages.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(pages[n].width, 1700);
    EXPECT_EQ(pages[n].height, 2200);
    EXPECT_TRUE(pages[n].row(0)[0] & (0x80 >> n));
    // Pixel 1699 lies in byte 212 at bit position 3, and 0x80 >> 3 is 0x10.
    EXPECT_TRUE(pages[n].row(2199)[1699 >> 3] & 0x10);
    EXPECT_FALSE(pages[n].row(1)[0]);
    auto tags = LibtiffTags(target, n);
    EXPECT_EQ(tags.bits, 1);
    // The page header's 7874 pixels per metre are 200 pixels per inch: 200 / 0.0254 is about 7874.
    EXPECT_FLOAT_EQ(tags.xres, 200);
    EXPECT_FLOAT_EQ(tags.yres, 200);
    // The strip has as many rows as the page, so each page is one strip.
    EXPECT_EQ(tags.rows_per_strip, 2200);
  }
}

TEST(PageImageSink, AMultiColourPageEndsTheTiffButEveryPageGetsItsPng) {
  const std::string target = DocumentPath("colour.tif");
  PageImageSink sink;
  sink.BeginDocument(target.c_str());
  Page text(64, 24, 24);  // black text only: single-colour, goes to the TIFF as 1 bit
  text.Colour(5, 3, 0, 0, 0);
  ASSERT_TRUE(sink.WritePage(text.header, text.pixels.data()));
  EXPECT_FALSE(sink.ColourSeen());
  Page red_and_black(64, 24, 24);
  red_and_black.Colour(1, 1, 255, 0, 0);
  red_and_black.Colour(2, 1, 0, 0, 0);
  // A page with two ink colours still counts as written. Its PNG is made, and only the TIFF stops
  // growing.
  ASSERT_TRUE(sink.WritePage(red_and_black.header, red_and_black.pixels.data()));
  EXPECT_TRUE(sink.ColourSeen());
  // This page would fit the TIFF by itself, but it comes after the multi-colour page. The single
  // TIFF page checked below shows that the TIFF does not resume.
  Page mono(64, 24, 1);
  ASSERT_TRUE(sink.WritePage(mono.header, mono.pixels.data()));
  EXPECT_EQ(sink.PageCount(), 3u);

  auto pages = LibtiffReadPages(target);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].row(3)[0] & (0x80 >> 5));
  // The neighbouring pixel must stay white, which pins the 24-bit to 1-bit conversion to the exact
  // column.
  EXPECT_FALSE(pages[0].row(3)[0] & (0x80 >> 4));
  PngFile colour = ReadPng(MakePageFileName(target, 1));
  ASSERT_EQ(colour.width, 64u);
  const uint8_t* red = colour.Pixel(1, 1);
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[1], 0);
  EXPECT_EQ(red[2], 0);
  EXPECT_EQ(colour.Pixel(2, 1)[0], 0);
  EXPECT_EQ(colour.Pixel(0, 0)[1], 255);
  EXPECT_TRUE(fs::exists(MakePageFileName(target, 2)));
}

TEST(PageImageSink, APageWhosePngFailsIsNotWritten) {
  const std::string target = DocumentPath("blocked.tif");
  fs::create_directories(MakePageFileName(target, 0));  // a folder where the first PNG should go
  PageImageSink sink;
  sink.BeginDocument(target.c_str());
  Page page(32, 8, 1);
  EXPECT_FALSE(sink.WritePage(page.header, page.pixels.data()));
  // The folder still blocks the first page's name, so this call can succeed only because the
  // failed page used up its number and the next PNG gets another name.
  EXPECT_TRUE(sink.WritePage(page.header, page.pixels.data()));

  // Without BeginDocument there is no path to derive names from, so a sound page is refused.
  PageImageSink no_document;
  EXPECT_FALSE(no_document.WritePage(page.header, page.pixels.data()));
}

TEST(PageImageSink, ParsedColourPagesKeepTheirColoursAndWhitePaper) {
  const std::string target = DocumentPath("parsed.tif");
  PageImageSink sink;
  sink.BeginDocument(target.c_str());
  RasterStreamParser parser(&sink);
  testing::Stream s;
  // The block holds two pixels in the stream's red, green, blue order: pure red, then pure blue. A
  // channel swap missed in the parser or the writer would exchange them.
  s.Token("STDOC").Token("CCLR").Token("A4P").Token("LAND").Block({0xFF, 0, 0, 0, 0, 0xFF}).Token("ENDPG");
  s.Token("ENDJB");
  ASSERT_TRUE(parser.Feed(s.data(), s.size(), nullptr)) << parser.error();
  PngFile png = ReadPng(MakePageFileName(target, 0));
  ASSERT_EQ(png.width, 1654u);
  ASSERT_EQ(png.height, 2352u);
  EXPECT_EQ(png.Pixel(0, 0)[0], 255);
  EXPECT_EQ(png.Pixel(0, 0)[2], 0);
  EXPECT_EQ(png.Pixel(1, 0)[2], 255);
  EXPECT_EQ(png.Pixel(1, 0)[0], 0);
  // Row 1 is the first one without data, 2337 is the last of A4's 2338 rows, and 2351 is the last
  // of the rows added to reach 2352. The AND of the three channels is 255 only if each one is 255.
  for (int y : {1, 2337, 2351}) {
    const uint8_t* p = png.Pixel(1653, y);
    EXPECT_EQ(p[0] & p[1] & p[2], 255) << "row " << y << " is paper";
  }
  EXPECT_TRUE(sink.ColourSeen());
}

}  // namespace
}  // namespace peltrane
