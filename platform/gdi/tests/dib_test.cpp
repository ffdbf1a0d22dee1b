// DIB sections of every depth and orientation, the DIB transfer calls, and the 1-bit fax page
// road that cover pages take (monochrome bitmap, WHITENESS, GetDIBits bottom-up).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"

namespace {

struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

Info MakeInfo(int w, int h, int bpp) {
  Info bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = w;
  bi.h.biHeight = h;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = (WORD)bpp;
  bi.h.biCompression = BI_RGB;
  return bi;
}

// Each depth stores a pixel at a known place in memory; the test writes pixels with SetPixel
// and reads the bytes the layout says they must be in.
TEST(DibSection, PixelsLandWhereTheLayoutSays) {
  struct Case {
    int bpp;
    bool top_down;
  };
  for (Case c : {Case{1, false}, Case{1, true}, Case{4, false}, Case{8, true}, Case{16, false}, Case{24, true},
                 Case{24, false}, Case{32, false}}) {
    SCOPED_TRACE(testing::Message() << c.bpp << (c.top_down ? " top-down" : " bottom-up"));
    const int W = 13, H = 5;
    Info bi = MakeInfo(W, c.top_down ? -H : H, c.bpp);
    if (c.bpp <= 8) {
      for (int i = 0; i < (1 << c.bpp); ++i) bi.colors[i] = RGBQUAD{(BYTE)(i * 3), (BYTE)(i * 5), (BYTE)(i * 7), 0};
      bi.colors[1] = RGBQUAD{255, 255, 255, 0};
    }
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    const int x = 11, y = 1;
    SetPixel(dc, x, y, RGB(255, 255, 255));
    int stride = ((W * c.bpp + 31) / 32) * 4;
    int row = c.top_down ? y : H - 1 - y;
    const uint8_t* p = (const uint8_t*)bits + row * stride;
    switch (c.bpp) {
      case 1: EXPECT_EQ(p[x / 8], 0x80 >> (x % 8)); break;
      case 4: EXPECT_EQ(p[x / 2], 0x01); break;  // odd x: low nibble, index 1
      case 8: EXPECT_EQ(p[x], 1); break;
      case 16: EXPECT_EQ(p[2 * x] | (p[2 * x + 1] << 8), 0x7FFF); break;
      case 24: EXPECT_EQ(p[3 * x] + p[3 * x + 1] + p[3 * x + 2], 3 * 255); break;
      case 32: EXPECT_EQ(p[4 * x] + p[4 * x + 1] + p[4 * x + 2], 3 * 255); break;
    }
    // Nothing else changed.
    size_t set = 0;
    for (int i = 0; i < stride * H; ++i) set += ((const uint8_t*)bits)[i] != 0;
    EXPECT_EQ(set, c.bpp == 4 ? 1u : c.bpp >= 24 ? 3u : c.bpp == 16 ? 2u : 1u);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(bm, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, c.top_down ? -H : H);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

// GetDIBits to 1 bit of a colour bitmap: nearest of black and white. SetDIBits from 1 bit: the
// DIB's own colour table gives the colours.
TEST(DibTransfer, OneBitAndTwentyFourBitConvertByColour) {
  HBITMAP bm = CreateBitmap(8, 2, 1, 24, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  const COLORREF row0[8] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(200, 200, 200), RGB(60, 60, 60),
                            RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(128, 128, 128), RGB(127, 127, 127)};
  for (int x = 0; x < 8; ++x) SetPixel(dc, x, 0, row0[x]);
  Info bi = MakeInfo(8, 2, 1);
  uint32_t out[2] = {0, 0};
  SelectObject(dc, old);
  ASSERT_EQ(GetDIBits(dc, bm, 0, 2, out, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 2);
  // Bottom-up: line 1 is row 0. Black 0, white 1 in the returned table.
  EXPECT_EQ(RGB(bi.colors[0].rgbRed, bi.colors[0].rgbGreen, bi.colors[0].rgbBlue), RGB(0, 0, 0));
  EXPECT_EQ(RGB(bi.colors[1].rgbRed, bi.colors[1].rgbGreen, bi.colors[1].rgbBlue), RGB(255, 255, 255));
  uint8_t got = (uint8_t)(out[1] & 0xFF);
  EXPECT_EQ(got, 0b01101010) << std::hex << (int)got;

  // 1-bit DIB with a red/green table into the 24-bit bitmap.
  Info in = MakeInfo(8, -1, 1);
  in.colors[0] = RGBQUAD{0, 0, 255, 0};
  in.colors[1] = RGBQUAD{0, 255, 0, 0};
  uint32_t line = 0xA5;  // 10100101
  ASSERT_EQ(SetDIBits(dc, bm, 0, 1, &line, (BITMAPINFO*)&in, DIB_RGB_COLORS), 1);
  SelectObject(dc, bm);
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(GetPixel(dc, x, 0), ((0xA5 >> (7 - x)) & 1) ? RGB(0, 255, 0) : RGB(255, 0, 0)) << x;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

// The cover page road: a 1728 x 2156 monochrome page, made white, drawn on, read back bottom-up
// at 1 bit with the black/white table.
TEST(DibTransfer, FaxPageReadsBackBottomUp) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP page = CreateBitmap(1728, 2156, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, page);
  ASSERT_TRUE(PatBlt(dc, 0, 0, 1728, 2156, WHITENESS));
  RECT r{100, 0, 108, 1};  // 8 black pixels in the top row
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SelectObject(dc, old);
  Info bi = MakeInfo(1728, 2156, 1);
  std::vector<uint8_t> bits(216 * 2156);
  ASSERT_EQ(GetDIBits(dc, page, 0, 2156, bits.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), 2156);
  // Row 0 is the last line of a bottom-up DIB.
  const uint8_t* top = bits.data() + 216 * 2155;
  EXPECT_EQ(top[12], 0xF0);  // x 96..99 white, 100..103 black
  EXPECT_EQ(top[13], 0x0F);  // x 104..107 black, 108..111 white
  EXPECT_EQ(bits[0], 0xFF);
  // A band read: lines 2155.. only one line.
  std::vector<uint8_t> one(216);
  EXPECT_EQ(GetDIBits(dc, page, 2155, 5, one.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(one[12], 0xF0);
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(page);
}

// Every pixel of a stretched picture against nearest-pixel sampling worked out here: enlarged by
// a fraction (rows repeat), shrunk, mirrored either way, onto 32- and 24-bit pages, through a
// clip of two rectangles side by side (two spans a row) that leaves a frame untouched.
TEST(DibTransfer, StretchedPixelsAreTheNearestSourcePixels) {
  const int SW = 7, SH = 5;
  Info bi = MakeInfo(SW, -SH, 24);
  std::vector<uint8_t> src(size_t((SW * 3 + 3) / 4 * 4) * SH);
  auto colour = [](int x, int y) { return RGB(x * 30 + 5, y * 40 + 3, 17 + x + y); };
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) {
      uint8_t* p = &src[size_t((SW * 3 + 3) / 4 * 4) * y + x * 3];
      p[0] = GetBValue(colour(x, y)), p[1] = GetGValue(colour(x, y)), p[2] = GetRValue(colour(x, y));
    }
  struct Case {
    int bpp, w, h;
    bool mirror_x, mirror_y;
  };
  for (Case c : {Case{32, 17, 12, false, false}, Case{24, 17, 12, false, false}, Case{32, 3, 2, false, false},
                 Case{32, 16, 11, true, false}, Case{24, 9, 13, false, true}, Case{32, 22, 9, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bits " << c.w << "x" << c.h << (c.mirror_x ? " mirrored" : "")
                                    << (c.mirror_y ? " flipped" : ""));
    const int PW = 30, PH = 20, X = 3, Y = 2;
    Info pi = MakeInfo(PW, -PH, c.bpp);
    void* bits = nullptr;
    HBITMAP page = CreateDIBSection(nullptr, (BITMAPINFO*)&pi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(page, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    RECT all{0, 0, PW, PH};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HRGN clip = CreateRectRgn(1, 1, 10, PH - 1), right = CreateRectRgn(12, 1, PW - 1, PH - 1);
    CombineRgn(clip, clip, right, RGN_OR);
    SelectClipRgn(dc, clip);
    const int dx = c.mirror_x ? X + c.w : X, dw = c.mirror_x ? -c.w : c.w;
    const int dy = c.mirror_y ? Y + c.h : Y, dh = c.mirror_y ? -c.h : c.h;
    ASSERT_EQ(StretchDIBits(dc, dx, dy, dw, dh, 0, 0, SW, SH, src.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS, SRCCOPY),
              SH);
    SelectClipRgn(dc, nullptr);
    for (int y = 0; y < PH; ++y)
      for (int x = 0; x < PW; ++x) {
        const bool clipped = y >= 1 && y < PH - 1 && ((x >= 1 && x < 10) || (x >= 12 && x < PW - 1));
        const int i = x - X, j = y - Y;
        COLORREF want = RGB(0, 0, 0);
        if (clipped && i >= 0 && i < c.w && j >= 0 && j < c.h) {
          const int ci = c.mirror_x ? c.w - 1 - i : i, cj = c.mirror_y ? c.h - 1 - j : j;
          want = colour(ci * SW / c.w, cj * SH / c.h);
        }
        ASSERT_EQ(GetPixel(dc, x, y), want) << "at " << x << "," << y;
      }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(clip);
    DeleteObject(right);
    DeleteObject(page);
  }
}

TEST(DibTransfer, StretchDIBitsScalesAndFlipsBottomUpSources) {
  // A 2x2 bottom-up 32-bit DIB: memory row 0 is the bottom line.
  Info bi = MakeInfo(2, 2, 32);
  const uint32_t px[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};  // bottom: blue, green; top: red, white
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ASSERT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, px, (BITMAPINFO*)&bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0, 255, 0));
  // SetDIBitsToDevice: unscaled, the top line of the DIB at y.
  RECT all{0, 0, 4, 4};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ASSERT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, px, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
}

// 16-bit pixels in the 5-6-5 layout through bit-field masks, and 4-bit indexes.
TEST(DibTransfer, BitFieldsAndFourBitIndexes) {
  HBITMAP bm = CreateBitmap(2, 1, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 1, 0, RGB(0, 255, 8));
  SelectObject(dc, old);
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } bf{{sizeof(BITMAPINFOHEADER), 2, 1, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
  uint16_t px[2] = {0, 0};
  ASSERT_EQ(GetDIBits(dc, bm, 0, 1, px, (BITMAPINFO*)&bf, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px[0], 0xF800);
  EXPECT_EQ(px[1], 0x07E0 | 0x0001);
  // And back: 5-6-5 pixels into the 32-bit bitmap.
  uint16_t in[2] = {0x001F, 0xFFFF};
  ASSERT_EQ(SetDIBits(dc, bm, 0, 1, in, (BITMAPINFO*)&bf, DIB_RGB_COLORS), 1);
  SelectObject(dc, bm);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  // 4 bits per pixel: two pixels a byte, the first in the high nibble.
  Info bi = MakeInfo(3, 1, 4);
  uint32_t four = 0;
  ASSERT_EQ(GetDIBits(dc, bm, 0, 1, &four, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 1);
  // Default 16-colour table: blue is index 12, white 15.
  EXPECT_EQ(four & 0xFF, 0xCFu);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST(DibTransfer, BadHeadersAreRefused) {
  Info bi = MakeInfo(4, 4, 3);  // no such depth
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bi = MakeInfo(0, 4, 8);
  EXPECT_EQ(CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bi = MakeInfo(4, 4, 8);
  bi.h.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bi = MakeInfo(100000, 100000, 32);
  EXPECT_EQ(CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(Palette, EightBitDisplayAndNearestColours) {
  vx::gdi::SetDisplayBitsPerPixel(8);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  // Pure colours of the static set come back as they are; others to the nearest entry.
  EXPECT_EQ(GetNearestColor(screen, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(GetNearestColor(screen, RGB(250, 2, 3)), RGB(255, 0, 0));
  HPALETTE half = CreateHalftonePalette(screen);
  PALETTEENTRY e[256];
  EXPECT_EQ(GetPaletteEntries(half, 0, 256, e), 256u);
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{10, 20, 30, 0}, {200, 0, 0, 0}, {0, 0, 0, 0}}};
  HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 10, 5)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(12, 18, 33)), 0u);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 2, 1);
  HGDIOBJ old = SelectObject(dc, bm);
  HPALETTE prev = SelectPalette(dc, pal, FALSE);
  EXPECT_NE(prev, nullptr);
  EXPECT_EQ(RealizePalette(dc), 3u);
  // PALETTEINDEX picks the logical palette's entry.
  SetPixel(dc, 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 0, 0));
  SelectPalette(dc, prev, FALSE);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(bm);
  DeleteObject(pal);
  DeleteObject(half);
}

// A window on an 8-bit display: its DC reports the palette device, colours outside the palette
// come out as the nearest entry, and a realised palette brings its own colours onto the window.
TEST(Palette, WindowsOnAnEightBitDisplayShowPaletteColours) {
  vx::gdi::SetDisplayBitsPerPixel(8);
  vx::gdi::ResizeWindowSurface(9, 20, 10);
  HDC dc = vx::gdi::CreateWindowSurfaceDC(9, POINT{0, 0}, RECT{0, 0, 20, 10});
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
  EXPECT_EQ(GetPixel(dc, 19, 9), RGB(255, 255, 255));  // a new window is white
  const COLORREF odd = RGB(10, 20, 30);
  SetPixel(dc, 0, 0, odd);
  EXPECT_NE(GetPixel(dc, 0, 0), odd);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetNearestColor(dc, odd));
  struct {
    WORD version, count;
    PALETTEENTRY e[1];
  } lp{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
  HPALETTE prev = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc), 1u);
  SetPixel(dc, 1, 0, odd);
  EXPECT_EQ(GetPixel(dc, 1, 0), odd);
  // Growing and scrolling keep the pixels at one byte each.
  vx::gdi::ResizeWindowSurface(9, 30, 10);
  vx::gdi::ScrollWindowSurface(9, RECT{0, 0, 30, 10}, 2, 1);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, vx::gdi::GetWindowSurfaceBitmap(9));
  EXPECT_EQ(GetPixel(mem, 3, 1), odd);
  EXPECT_EQ(GetPixel(mem, 29, 9), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteDC(mem);
  SelectPalette(dc, prev, FALSE);
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  DeleteObject(pal);
  vx::gdi::DestroyWindowSurface(9);
  vx::gdi::SetDisplayBitsPerPixel(32);
}

}  // namespace
