// The imaging class subset: pages loaded from files written by libtiff, libpng, libjpeg and by
// hand (BMP), JPEG pages read back by libjpeg, colour reduction and the geometry operations.
#include "platform/imaging/lbitmap.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/imaging/lfile.h"
#include "platform/imaging/tests/tiff_oracle.h"

namespace vx::imaging {
namespace {

using testing::LibtiffReadPages;
using testing::TempPath;

// A small colour picture: RGB triples, top row first.
struct Picture {
  int w = 24, h = 16;
  std::vector<uint8_t> rgb;
  Picture() {
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        // Flat quadrants (JPEG keeps them close): red, green, blue, white.
        bool right = x >= w / 2, bottom = y >= h / 2;
        p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
        p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
        p[2] = (!right && bottom) || (right && bottom) ? 255 : 0;
      }
  }
  COLORREF At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

std::string WriteWithLibtiff(const Picture& pic) {
  std::string path = TempPath("pic.tif");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, pic.w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, pic.h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  for (int y = 0; y < pic.h; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(&pic.rgb[y * pic.w * 3]), y, 0);
  TIFFClose(t);
  return path;
}

std::string WriteWithLibpng(const Picture& pic) {
  std::string path = TempPath("pic.png");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = pic.w;
  image.height = pic.h;
  image.format = PNG_FORMAT_RGB;
  EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pic.rgb.data(), 0, nullptr));
  return path;
}

std::string WriteWithLibjpeg(const Picture& pic) {
  std::string path = TempPath("pic.jpg");
  FILE* f = fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = pic.w;
  c.image_height = pic.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 98, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < pic.h; ++y) {
    JSAMPROW row = const_cast<uint8_t*>(&pic.rgb[y * pic.w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return path;
}

// A 24-bit bottom-up BMP, byte by byte.
std::string WriteBmp(const Picture& pic) {
  std::string path = TempPath("pic.bmp");
  size_t stride = (pic.w * 3 + 3) & ~3u;
  std::vector<uint8_t> b(54 + stride * pic.h, 0);
  auto u32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  u32(2, static_cast<uint32_t>(b.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, pic.w);
  u32(22, pic.h);
  b[26] = 1;
  b[28] = 24;
  u32(38, 3780);
  u32(42, 3780);
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const uint8_t* p = &pic.rgb[(static_cast<size_t>(y) * pic.w + x) * 3];
      uint8_t* o = &b[54 + stride * (pic.h - 1 - y) + x * 3];
      o[0] = p[2], o[1] = p[1], o[2] = p[0];
    }
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
  return path;
}

int Distance(COLORREF a, COLORREF b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return d;
}

TEST(LBitmap, LoadsEveryFormatAt24Bits) {
  Picture pic;
  struct Case {
    const char* name;
    std::string path;
    int tolerance;
  } cases[] = {{"tiff", WriteWithLibtiff(pic), 0}, {"png", WriteWithLibpng(pic), 0},
               {"bmp", WriteBmp(pic), 0}, {"jpeg", WriteWithLibjpeg(pic), 24}};
  for (const auto& c : cases) {
    // Loaded into the emptied buffer of a larger black page: nothing of that page may remain.
    LBitmap bmp;
    ASSERT_EQ(bmp.Create(pic.w * 2, pic.h * 2), IMG_SUCCESS);
    bmp.Empty();
    EXPECT_FALSE(bmp.IsAllocated());
    ASSERT_EQ(bmp.Load(c.path.c_str(), 24, IMG_ORDER_BGR, 1), IMG_SUCCESS) << c.name;
    ASSERT_EQ(bmp.GetWidth(), pic.w);
    ASSERT_EQ(bmp.GetHeight(), pic.h);
    ASSERT_EQ(bmp.pixels().size(), size_t(pic.w) * pic.h * 3);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 24);
    int worst = 0;
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < pic.w; ++x) {
        // JPEG blurs colour across the quadrant borders; compare it away from them.
        if (c.tolerance && (std::abs(x - pic.w / 2) < 6 || std::abs(y - pic.h / 2) < 6)) continue;
        worst = std::max(worst, Distance(bmp.GetPixelColor(y, x), pic.At(x, y)));
      }
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

// libjpeg's reading of a file we saved.
struct JpegRead {
  int w = 0, h = 0, luma_h = 0, luma_v = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> head;
};
JpegRead ReadWithLibjpeg(const std::string& path) {
  JpegRead r;
  FILE* f = fopen(path.c_str(), "rb");
  r.head.resize(4);
  EXPECT_EQ(fread(r.head.data(), 1, 4, f), 4u);
  rewind(f);
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  r.luma_h = d.comp_info[0].h_samp_factor;
  r.luma_v = d.comp_info[0].v_samp_factor;
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  r.w = d.output_width;
  r.h = d.output_height;
  r.rgb.resize(static_cast<size_t>(r.w) * r.h * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &r.rgb[static_cast<size_t>(d.output_scanline) * r.w * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  fclose(f);
  return r;
}

TEST(LBitmap, SavesColourPagesAsJpeg) {
  Picture pic;
  LBitmap bmp;
  ASSERT_EQ(bmp.Load(WriteWithLibpng(pic).c_str(), 24), IMG_SUCCESS);
  struct Case {
    int format, luma_sampling;
  } cases[] = {{IMG_FILE_JFIF, 1}, {IMG_FILE_JFIF_LAB, 2}};
  for (const auto& c : cases) {
    std::string out = TempPath("TempColor.jpg");
    ASSERT_EQ(bmp.Save(out.c_str(), c.format, 24, 2), IMG_SUCCESS);
    JpegRead r = ReadWithLibjpeg(out);
    EXPECT_EQ(r.w, pic.w);
    EXPECT_EQ(r.h, pic.h);
    // A JFIF file: start of image, then APP0 (the colour sender patches exactly these bytes).
    EXPECT_EQ(r.head, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(r.luma_h, c.luma_sampling);
    EXPECT_EQ(r.luma_v, c.luma_sampling);
    // Away from the quadrant borders the colours survive.
    for (auto [x, y] : {std::pair{2, 2}, {20, 2}, {2, 13}, {20, 13}}) {
      const uint8_t* p = &r.rgb[(static_cast<size_t>(y) * r.w + x) * 3];
      EXPECT_LE(Distance(RGB(p[0], p[1], p[2]), pic.At(x, y)), 40) << c.format << " " << x << "," << y;
    }
  }
}

TEST(LBitmap, ColourReduction) {
  LBitmap bmp;
  ASSERT_EQ(bmp.Create(64, 4, 24), IMG_SUCCESS);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 4; ++y) bmp.PutPixelColor(y, x, RGB(x * 4 + 1, 255 - x * 4, (x * 37 + y * 11) & 0xFF));
  LBitmap c16;
  c16.Copy(bmp);
  ASSERT_EQ(c16.ColorRes(16, 0x10001), IMG_SUCCESS);
  EXPECT_EQ(c16.GetBitsPerPixel(), 16);
  for (int x = 0; x < 64; ++x) {
    COLORREF before = bmp.GetPixelColor(1, x), after = c16.GetPixelColor(1, x);
    // Red and blue keep 5 bits, green 6; each channel stays within its quantisation step.
    EXPECT_EQ(GetRValue(after) >> 3, GetRValue(before) >> 3);
    EXPECT_EQ(GetGValue(after) >> 2, GetGValue(before) >> 2);
    EXPECT_EQ(GetBValue(after) >> 3, GetBValue(before) >> 3);
  }
  for (UINT flags : {0x0u, 0x10000u}) {
    LBitmap mono;
    mono.Copy(bmp);
    ASSERT_EQ(mono.ColorRes(1, flags | 1), IMG_SUCCESS);
    EXPECT_EQ(mono.GetBitsPerPixel(), 1);
    EXPECT_LE(mono.GetColorCount(), 2);
  }
  EXPECT_EQ(bmp.ColorRes(12, 0), IMG_ERROR_INV_PARAMETER);
}

// Grey keeps luminance (ITU-R 601 weights, as a photo's grey is judged); the average filter is
// checked against a direct mean over the clamped square, and smooths a hard edge without moving it.
TEST(LBitmap, GreyAndAverageFilter) {
  LBitmap bmp;
  ASSERT_EQ(bmp.Create(9, 7, 24), IMG_SUCCESS);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) bmp.PutPixelColor(y, x, RGB((x * 29 + y * 7) & 0xFF, (x * y * 13) & 0xFF, x < 4 ? 0 : 255));
  LBitmap grey;
  grey.Copy(bmp);
  ASSERT_EQ(grey.GrayScale(8), IMG_SUCCESS);
  EXPECT_EQ(grey.GetBitsPerPixel(), 8);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      COLORREF c = bmp.GetPixelColor(y, x), g = grey.GetPixelColor(y, x);
      int luma = (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
      EXPECT_EQ(g, RGB(luma, luma, luma)) << x << "," << y;
    }
  EXPECT_EQ(grey.GrayScale(4), IMG_ERROR_INV_PARAMETER);

  for (int dim : {3, 5}) {
    LBitmap smooth;
    smooth.Copy(bmp);
    ASSERT_EQ(smooth.AverageFilter(dim), IMG_SUCCESS);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        int sum[3] = {};
        for (int dy = -dim / 2; dy <= dim / 2; ++dy)
          for (int dx = -dim / 2; dx <= dim / 2; ++dx) {
            COLORREF c = bmp.GetPixelColor(std::clamp(y + dy, 0, 6), std::clamp(x + dx, 0, 8));
            sum[0] += GetRValue(c), sum[1] += GetGValue(c), sum[2] += GetBValue(c);
          }
        // Rows then columns round twice, so a channel may be one off the exact mean.
        COLORREF got = smooth.GetPixelColor(y, x);
        int n = dim * dim;
        EXPECT_NEAR(GetRValue(got), double(sum[0]) / n, 1.0) << dim << ": " << x << "," << y;
        EXPECT_NEAR(GetGValue(got), double(sum[1]) / n, 1.0);
        EXPECT_NEAR(GetBValue(got), double(sum[2]) / n, 1.0);
      }
  }
  // Exactly the rounded mean of each row's run, then of each column's run of those, edges
  // repeated outward; also with a run longer than the picture.
  for (int dim : {3, 5, 13}) {
    LBitmap smooth;
    smooth.Copy(bmp);
    ASSERT_EQ(smooth.AverageFilter(dim), IMG_SUCCESS);
    auto rounded = [dim](int sum) { return (sum + dim / 2) / dim; };
    int across[7][9][3];
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        int sum[3] = {};
        for (int d = -dim / 2; d <= dim / 2; ++d) {
          const COLORREF c = bmp.GetPixelColor(y, std::clamp(x + d, 0, 8));
          sum[0] += GetRValue(c), sum[1] += GetGValue(c), sum[2] += GetBValue(c);
        }
        for (int k = 0; k < 3; ++k) across[y][x][k] = rounded(sum[k]);
      }
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        int sum[3] = {};
        for (int d = -dim / 2; d <= dim / 2; ++d)
          for (int k = 0; k < 3; ++k) sum[k] += across[std::clamp(y + d, 0, 6)][x][k];
        ASSERT_EQ(smooth.GetPixelColor(y, x), RGB(rounded(sum[0]), rounded(sum[1]), rounded(sum[2])))
            << dim << ": " << x << "," << y;
      }
  }
  for (int bad : {0, 1, 2, 4}) EXPECT_EQ(bmp.AverageFilter(bad), IMG_ERROR_INV_PARAMETER) << bad;
  LBitmap none;
  EXPECT_EQ(none.AverageFilter(3), IMG_ERROR_NO_BITMAP);
  EXPECT_EQ(none.GrayScale(8), IMG_ERROR_NO_BITMAP);
}

TEST(LBitmap, Geometry) {
  // 3 x 2: A B C / D E F, told apart by red.
  LBitmap bmp;
  ASSERT_EQ(bmp.Create(3, 2), IMG_SUCCESS);
  for (int i = 0; i < 6; ++i) bmp.PutPixelColor(i / 3, i % 3, RGB(i * 40, 0, 0));
  auto red = [](const LBitmap& b, int row, int col) { return GetRValue(b.GetPixelColor(row, col)) / 40; };

  LBitmap r;
  r.Copy(bmp);
  ASSERT_EQ(r.Rotate(9000), IMG_SUCCESS);  // clockwise: D A / E B / F C
  ASSERT_EQ(r.GetWidth(), 2);
  ASSERT_EQ(r.GetHeight(), 3);
  EXPECT_EQ(red(r, 0, 0), 3);
  EXPECT_EQ(red(r, 0, 1), 0);
  EXPECT_EQ(red(r, 2, 0), 5);
  ASSERT_EQ(r.Rotate(27000), IMG_SUCCESS);  // back
  EXPECT_EQ(r.pixels(), bmp.pixels());

  LBitmap f;
  f.Copy(bmp);
  f.Flip();
  EXPECT_EQ(red(f, 0, 0), 3);
  f.Reverse();
  EXPECT_EQ(red(f, 0, 0), 5);
  f.Rotate(18000);
  EXPECT_EQ(f.pixels(), bmp.pixels());

  LBitmap s;
  s.Copy(bmp);
  ASSERT_EQ(s.Size(6, 4), IMG_SUCCESS);  // every pixel doubled
  EXPECT_EQ(red(s, 3, 5), 5);
  EXPECT_EQ(red(s, 1, 2), 1);
  EXPECT_EQ(s.Size(0, 4), IMG_ERROR_INV_PARAMETER);

  LBitmap a;
  a.Create(10, 10);
  a.Rotate(4500);  // 45 degrees: the page grows to hold the corners
  EXPECT_GE(a.GetWidth(), 14);
  EXPECT_EQ(a.GetPixelColor(0, 0), RGB(255, 255, 255));  // new corners take the fill
}

// Sizing, pasting, filling and colour counting, pixel for pixel against their plain definitions:
// the fax page paths (square pixels, padding to a full page, the colour test) rest on them.
TEST(LBitmap, SizingPastingFillingAndCountingFollowTheirDefinitions) {
  LBitmap src;
  ASSERT_EQ(src.Create(11, 7), IMG_SUCCESS);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x) src.PutPixelColor(y, x, RGB((x * 23 + y * 7) % 256, (x * x + y * 31) % 256, x * y * 13 % 256));

  // Each target pixel covers source columns [x*W/w, (x+1)*W/w) and rows likewise (at least one):
  // their mean (resample), their darkest (favour black, two-colour pages) or the first (plain).
  struct SizeCase {
    int w, h;
    UINT flags;
    bool mono;
  };
  for (SizeCase c : {SizeCase{11, 14, IMG_SIZE_RESAMPLE, false}, SizeCase{11, 3, IMG_SIZE_RESAMPLE, false},
                     SizeCase{25, 16, IMG_SIZE_RESAMPLE, false}, SizeCase{4, 3, IMG_SIZE_RESAMPLE, false},
                     SizeCase{11, 14, 0, false}, SizeCase{5, 9, 0, false}, SizeCase{11, 3, IMG_SIZE_FAVORBLACK, true},
                     SizeCase{4, 5, IMG_SIZE_FAVORBLACK, true}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " flags " << c.flags);
    LBitmap from;
    from.Copy(src);
    if (c.mono) {
      ASSERT_EQ(from.ColorRes(1, 0), IMG_SUCCESS);
    }
    LBitmap sized;
    sized.Copy(from);
    ASSERT_EQ(sized.Size(c.w, c.h, c.flags), IMG_SUCCESS);
    ASSERT_EQ(sized.GetWidth(), c.w);
    ASSERT_EQ(sized.GetHeight(), c.h);
    // Sized from the source without copying it first: the same pixels and depth, and the
    // source as it was.
    LBitmap direct;
    ASSERT_EQ(direct.SizeFrom(from, c.w, c.h, c.flags), IMG_SUCCESS);
    EXPECT_EQ(direct.pixels(), sized.pixels());
    EXPECT_EQ(direct.GetBitsPerPixel(), sized.GetBitsPerPixel());
    EXPECT_EQ(from.GetWidth(), 11);
    EXPECT_EQ(from.GetHeight(), 7);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int x0 = x * 11 / c.w, x1 = std::max(x0 + 1, (x + 1) * 11 / c.w);
        const int y0 = y * 7 / c.h, y1 = std::max(y0 + 1, (y + 1) * 7 / c.h);
        COLORREF want = from.GetPixelColor(y0, x0);
        if (c.flags) {
          int r = 0, g = 0, b = 0, n = 0, darkest = 1000;
          COLORREF dark = want;
          for (int sy = y0; sy < y1; ++sy)
            for (int sx = x0; sx < x1; ++sx) {
              const COLORREF p = from.GetPixelColor(sy, sx);
              r += GetRValue(p), g += GetGValue(p), b += GetBValue(p), ++n;
              if (GetRValue(p) + GetGValue(p) + GetBValue(p) < darkest) darkest = GetRValue(p) + GetGValue(p) + GetBValue(p), dark = p;
            }
          want = c.mono ? dark : RGB(r / n, g / n, b / n);
        }
        ASSERT_EQ(sized.GetPixelColor(y, x), want) << "at " << x << "," << y;
      }
  }

  // A fill of a colour (and of a grey), then the picture pasted partly off both edges.
  for (COLORREF fill : {RGB(0x12, 0x34, 0x56), RGB(0x80, 0x80, 0x80)}) {
    LBitmap page;
    ASSERT_EQ(page.Create(9, 6), IMG_SUCCESS);
    ASSERT_EQ(page.Fill(fill), IMG_SUCCESS);
    ASSERT_EQ(page.CombineExt(src, 8, 5, 3, -2, -1, 1, 0x30), IMG_SUCCESS);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x) {
        const int col = x - 3, row = y + 2;  // of the pasted block
        const int sx = col - 1, sy = row + 1;
        const bool pasted = col >= 0 && col < 8 && row >= 0 && row < 5 && sx >= 0 && sy < 7;
        ASSERT_EQ(page.GetPixelColor(y, x), pasted ? src.GetPixelColor(sy, sx) : fill) << "at " << x << "," << y;
      }
  }

  // The canvas grown in place: the picture stays at the top left, the rest is the colour (a grey
  // fills by bytes, a colour by pixels); it never shrinks nor passes the page limits.
  struct ExtendCase {
    int w, h;
    COLORREF fill;
    INT result;
  };
  for (ExtendCase c : {ExtendCase{11, 10, RGB(255, 255, 255), IMG_SUCCESS}, ExtendCase{14, 7, RGB(1, 2, 3), IMG_SUCCESS},
                       ExtendCase{16, 9, RGB(0x12, 0x34, 0x56), IMG_SUCCESS}, ExtendCase{11, 7, 0, IMG_SUCCESS},
                       ExtendCase{10, 9, 0, IMG_ERROR_INV_PARAMETER}, ExtendCase{12, 6, 0, IMG_ERROR_INV_PARAMETER},
                       ExtendCase{11, 70000, 0, IMG_ERROR_INV_PARAMETER}}) {
    SCOPED_TRACE(::testing::Message() << "extend to " << c.w << "x" << c.h);
    LBitmap page;
    page.Copy(src);
    ASSERT_EQ(page.Extend(c.w, c.h, c.fill), c.result);
    if (c.result != IMG_SUCCESS) {
      EXPECT_EQ(page.pixels(), src.pixels());
      continue;
    }
    ASSERT_EQ(page.GetWidth(), c.w);
    ASSERT_EQ(page.GetHeight(), c.h);
    ASSERT_EQ(page.pixels().size(), size_t(c.w) * c.h * 3);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(page.GetPixelColor(y, x), x < 11 && y < 7 ? src.GetPixelColor(y, x) : c.fill) << "at " << x << "," << y;
  }

  // Colours counted whether they repeat in runs or alternate, the count stopping at 257.
  for (int colours : {1, 2, 256, 257, 300}) {
    LBitmap page;
    ASSERT_EQ(page.Create(40, 30), IMG_SUCCESS);
    for (int i = 0; i < 40 * 30; ++i) page.PutPixelColor(i / 40, i % 40, RGB(i % colours & 0xFF, i % colours >> 8, 7));
    EXPECT_EQ(page.GetColorCount(), std::min(colours, 257)) << colours;
  }

  // A moved page takes the pixels along and leaves no picture that claims a size.
  LBitmap copy;
  copy.Copy(src);
  LBitmap moved(std::move(copy));
  EXPECT_EQ(moved.pixels(), src.pixels());
  EXPECT_EQ(moved.GetWidth(), 11);
  EXPECT_FALSE(copy.IsAllocated());  // NOLINT(bugprone-use-after-move): what is left is the point
  EXPECT_EQ(copy.GetPixelColor(0, 0), 0xFFFFFFFFu);
}

TEST(LBitmap, DibsGoBothWays) {
  // A 1-bit bottom-up DIB with index 0 black: a black top row over a white bottom row.
  struct {
    BITMAPINFOHEADER h{40, 10, 2, 1, 1, BI_RGB, 0, 7874, 3937, 2, 2};
    RGBQUAD c[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } bi;
  const BYTE rows[8] = {0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0};  // bottom row (white), then top (black)
  LBitmap bmp;
  ASSERT_EQ(bmp.FromDib(reinterpret_cast<BITMAPINFO*>(&bi), rows), IMG_SUCCESS);
  EXPECT_EQ(bmp.GetBitsPerPixel(), 1);
  EXPECT_EQ(bmp.GetYResolution(), 100);
  EXPECT_EQ(bmp.GetPixelColor(0, 9), RGB(0, 0, 0));
  EXPECT_EQ(bmp.GetPixelColor(1, 9), RGB(255, 255, 255));
  bmp.PutPixelColor(1, 3, RGB(10, 20, 30));
  std::vector<BYTE> dib = bmp.ToDib();
  ASSERT_EQ(dib.size(), 40u + 32u * 2);  // 24-bit rows of 30 bytes padded to 32
  LBitmap back;
  ASSERT_EQ(back.FromDib(reinterpret_cast<const BITMAPINFO*>(dib.data()), dib.data() + 40), IMG_SUCCESS);
  EXPECT_EQ(back.pixels(), bmp.pixels());
  // The pixels themselves as a top-down DIB only when their rows need no padding.
  BITMAPINFOHEADER direct{};
  EXPECT_FALSE(bmp.PixelsAsDib(direct));
  LBitmap aligned;
  ASSERT_EQ(aligned.Create(12, 2), IMG_SUCCESS);
  aligned.PutPixelColor(1, 5, RGB(10, 20, 30));
  ASSERT_TRUE(aligned.PixelsAsDib(direct));
  LBitmap viewed;
  ASSERT_EQ(viewed.FromDib(reinterpret_cast<const BITMAPINFO*>(&direct), aligned.pixels().data()), IMG_SUCCESS);
  EXPECT_EQ(viewed.pixels(), aligned.pixels());
  EXPECT_EQ(viewed.GetPixelColor(1, 5), RGB(10, 20, 30));
  // A 32-bit top-down DIB: blue, green, red of each pixel, the fourth byte left out.
  struct {
    BITMAPINFOHEADER h{40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  } wide;
  const BYTE quads[16] = {10, 20, 30, 99, 40, 50, 60, 99, 70, 80, 90, 99, 1, 2, 3, 99};
  LBitmap four;
  ASSERT_EQ(four.FromDib(reinterpret_cast<BITMAPINFO*>(&wide), quads), IMG_SUCCESS);
  EXPECT_EQ(four.GetPixelColor(0, 0), RGB(30, 20, 10));
  EXPECT_EQ(four.GetPixelColor(0, 1), RGB(60, 50, 40));  // row, then column
  EXPECT_EQ(four.GetPixelColor(1, 0), RGB(90, 80, 70));
  EXPECT_EQ(four.GetPixelColor(1, 1), RGB(3, 2, 1));
  bi.h.biBitCount = 16;
  EXPECT_EQ(back.FromDib(reinterpret_cast<BITMAPINFO*>(&bi), rows), IMG_ERROR_INV_PARAMETER);
}

TEST(LBitmap, FaxPagesSaveAsTiffTheImportSideReads) {
  LBitmap page;
  ASSERT_EQ(page.Create(1728, 50), IMG_SUCCESS);
  page.Fill(RGB(255, 255, 255));
  for (int x = 100; x < 300; ++x) page.PutPixelColor(10, x, RGB(0, 0, 0));
  std::string path = TempPath("pages.tif");
  ASSERT_EQ(page.Save(path.c_str(), IMG_FILE_TIF_FAX, 1, 2, 0), IMG_SUCCESS);
  ASSERT_EQ(page.Save(path.c_str(), IMG_FILE_TIF_FAX, 1, 2, IMG_SAVE_APPEND), IMG_SUCCESS);
  auto pages = LibtiffReadPages(path);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].row(10)[100 / 8] & (0x80 >> (100 % 8)), 0x80 >> (100 % 8));
  EXPECT_EQ(pages[1].row(11)[100 / 8], 0);
  LBitmap back;
  ASSERT_EQ(back.Load(path.c_str(), 0, IMG_ORDER_BGR, 2), IMG_SUCCESS);
  EXPECT_EQ(back.GetBitsPerPixel(), 1);
  EXPECT_EQ(back.GetPixelColor(10, 150), RGB(0, 0, 0));
  EXPECT_EQ(back.Load(path.c_str(), 0, IMG_ORDER_BGR, 3), IMG_ERROR_PAGE_NOT_FOUND);

  // The file's description, read from its directories, says what loading its pages gives; a
  // colour TIFF written by libtiff too.
  struct InfoCase {
    std::string file;
    int width, height, bits, pages;
  };
  Picture colour;
  for (const InfoCase& c : {InfoCase{path, 1728, 50, 1, 2}, InfoCase{WriteWithLibtiff(colour), colour.w, colour.h, 24, 1}}) {
    LFile file;
    file.SetFileName(c.file.c_str());
    FILEINFO info;
    ASSERT_EQ(file.GetInfo(info, IMG_FILEINFO_TOTALPAGES), IMG_SUCCESS) << c.file;
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    EXPECT_EQ(info.BitsPerPixel, c.bits);
    EXPECT_EQ(info.TotalPageNumber, c.pages);
    LBitmap first;
    ASSERT_EQ(first.Load(c.file.c_str(), 0, IMG_ORDER_BGR, 1), IMG_SUCCESS);
    EXPECT_EQ(first.GetBitsPerPixel(), info.BitsPerPixel);
  }
}

TEST(LBitmap, BadFilesAreRefused) {
  Picture pic;
  for (std::string good : {WriteWithLibpng(pic), WriteWithLibjpeg(pic), WriteBmp(pic), WriteWithLibtiff(pic)}) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(good.c_str(), "rb");
    int ch;
    while ((ch = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    fclose(f);
    for (size_t keep : {size_t{3}, size_t{20}, bytes.size() / 2}) {
      std::string cut = TempPath("cut");
      f = fopen(cut.c_str(), "wb");
      fwrite(bytes.data(), 1, keep, f);
      fclose(f);
      LBitmap bmp;
      INT r = bmp.Load(cut.c_str(), 24);
      // A cut JPEG may still decode (libjpeg pads it); everything else must fail cleanly.
      if (bytes[0] != 0xFF || keep < 20) {
        EXPECT_NE(r, IMG_SUCCESS) << good << " cut at " << keep;
      }
    }
  }
  LBitmap bmp;
  EXPECT_EQ(bmp.Load(TempPath("missing.png").c_str(), 24), IMG_ERROR_FILE_OPEN);
  EXPECT_EQ(bmp.Save(TempPath("x.jpg").c_str(), IMG_FILE_JFIF, 24, 2), IMG_ERROR_NO_BITMAP);
}

}  // namespace
}  // namespace vx::imaging
