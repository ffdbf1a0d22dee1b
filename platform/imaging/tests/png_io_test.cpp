// Unfiltered PNGs, whose rows are compressed in slices side by side, read back by libpng's own
// decoder: the same pixels and density, and about the size libpng's serial writer makes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/imaging/png_io.h"
#include "platform/imaging/tests/tiff_oracle.h"

namespace vx::imaging {
namespace {

// Empty `rows` mean the file could not be opened or read. `colour_type` starts at -1 because 0 is
// a real PNG type, grey, and an unread file must not look like one.
struct Decoded {
  int width = 0, height = 0, bit_depth = 0, colour_type = -1;
  png_uint_32 xppm = 0, yppm = 0;
  std::vector<std::vector<uint8_t>> rows;
};

// libpng's low-level reader, rows as stored.
Decoded Decode(const std::string& path) {
  Decoded d;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back here with a nonzero value, so a broken file takes
  // the else branch. Both branches then reach the code that frees the structs and closes the file.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = int(png_get_image_width(png, info));
    d.height = int(png_get_image_height(png, info));
    d.bit_depth = png_get_bit_depth(png, info);
    d.colour_type = png_get_color_type(png, info);
    int unit = 0;
    png_get_pHYs(png, info, &d.xppm, &d.yppm, &unit);
    // No transforms are set, so rows keep the file's packing: 1728 pixels take 216 bytes at 1 bit
    // and 5184 as 8-bit RGB.
    d.rows.assign(size_t(d.height), std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (auto& row : d.rows) png_read_row(png, row.data(), nullptr);
    // Reads on to the end of the PNG, so an error behind the last row also counts as a failed
    // read.
    png_read_end(png, nullptr);
  } else {
    d.rows.clear();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return d;
}

// The same rows through libpng's serial writer, unfiltered at `level`: its file size.
long LibpngSize(const std::string& path, int width, const std::vector<std::vector<uint8_t>>& rows, int depth,
                int colour_type, int level) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_compression_level(png, level);
    // Filtering is off here as in the file under test; otherwise the two sizes would compare
    // filter choices as well as compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(rows.size()), depth, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (const auto& row : rows) png_write_row(png, row.data());
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
  // The position after the last write is the file's length, so it has to be taken before the file
  // is closed.
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

long FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// A page with text-like marks, a grey ramp and a photo-like band, so every slice has its own
// content and matches across slice borders count.
RgbPage ColourPage(int width, int height) {
  RgbPage page{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 255)};
  unsigned seed = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = page.pixels.data() + (size_t(y) * width + x) * 3;
      if (y % 40 < 12 && (x / 7 + y / 40) % 5 != 0 && (x * 13 + y * 7) % 11 < 6) p[0] = p[1] = p[2] = 0;
      if (y > height / 2 && y < height / 2 + 300) {
        // Unsigned overflow wraps, and the seed is fixed, so the noise is the same in each run.
        // Only the top byte is used, as the low bits of such a generator repeat quickly.
        seed = seed * 1103515245 + 12345;
        p[0] = uint8_t(x * 255 / width);
        p[1] = uint8_t(y);
        p[2] = uint8_t(seed >> 24);
      }
    }
  return page;
}

TEST(UnfilteredPng, SlicesMakeTheSamePixelsAtAboutLibpngsSize) {
  const testing::Page text = testing::MakePage(testing::Pattern::Text, 1728, 2800, 3);
  BilevelPage mono{text.width, text.height, text.rows};
  const RgbPage big = ColourPage(1728, 2800), small = ColourPage(100, 60);
  struct Case {
    const char* what;
    const BilevelPage* mono;
    const RgbPage* colour;
    int level;
  } cases[] = {
      {"a 1-bit page, in four slices", &mono, nullptr, 9},
      {"a colour page, in four slices", nullptr, &big, 9},
      {"a colour page at level 1", nullptr, &big, 1},
      {"a small colour page, in one slice", nullptr, &small, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngWriteOptions options;
    options.compression_level = c.level;
    options.filters = PNG_FILTER_NONE;
    options.xppm = 8032;
    options.yppm = 7717;
    const std::string path = testing::TempPath("page.png");
    std::string error;
    // A case sets either `mono` or `colour`, and the one that is not null picks the writer.
    ASSERT_TRUE(c.mono ? WritePngBilevel(path, *c.mono, options, &error) : WritePngRgb(path, *c.colour, options, &error))
        << error;
    const Decoded d = Decode(path);
    const int width = c.mono ? c.mono->width : c.colour->width, height = c.mono ? c.mono->height : c.colour->height;
    ASSERT_EQ(d.width, width);
    // A failed read leaves no rows, so this stops the test before the loops below index into
    // `d.rows`.
    ASSERT_EQ(int(d.rows.size()), height) << "libpng could not read it";
    EXPECT_EQ(d.colour_type, c.mono ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(d.bit_depth, c.mono ? 1 : 8);
    EXPECT_EQ(d.xppm, 8032u);
    EXPECT_EQ(d.yppm, 7717u);
    std::vector<std::vector<uint8_t>> expected(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      if (c.mono) {
        const uint8_t* r = c.mono->rows.data() + c.mono->stride() * size_t(y);
        // The page stores ink as 1, but 0 is black in a 1-bit grey PNG, so 0xF0 is expected back
        // as 0x0F.
        for (size_t i = 0; i < c.mono->stride(); ++i) expected[size_t(y)].push_back(uint8_t(~r[i]));  // ink black
      } else {
        const uint8_t* r = c.colour->pixels.data() + size_t(y) * width * 3;
        expected[size_t(y)].assign(r, r + size_t(width) * 3);
      }
    }
    int differing = 0;
    for (int y = 0; y < height; ++y) differing += d.rows[size_t(y)] != expected[size_t(y)];
    EXPECT_EQ(differing, 0) << "rows differ";
    const long serial = LibpngSize(testing::TempPath("serial.png"), width, expected, c.mono ? 1 : 8,
                                   c.mono ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, c.level);
    // Slicing may cost 2% plus 1024 bytes: a serial file of 100000 bytes allows 103024. The fixed
    // part matters for the small page, where 2% is only a few bytes.
    EXPECT_LE(FileSize(path), serial + serial / 50 + 1024) << "libpng's serial file: " << serial;
  }
}

}  // namespace
}  // namespace vx::imaging
