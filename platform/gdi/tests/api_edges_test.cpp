// Less travelled calls: winding fills, clip queries, nested SaveDC, DIB pattern brushes,
// CreateDIBitmap, banded SetDIBitsToDevice and GetTextExtentExPoint.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

// A five-pointed star drawn in one stroke: its centre has winding number 2, so WINDING fills
// it and ALTERNATE leaves it empty. Checked against a winding-number oracle at pixel centres.
TEST(Polygons, WindingAndAlternateFillModes) {
  const POINT star[5] = {{30, 2}, {47, 55}, {2, 22}, {58, 22}, {13, 55}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(60, 60);
    SetPolyFillMode(c.dc, mode);
    HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
    HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Polygon(c.dc, star, 5);
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        double px = x + 0.5, py = y + 0.5;
        int wn = 0;
        for (int i = 0; i < 5; ++i) {
          POINT a = star[i], b = star[(i + 1) % 5];
          if ((a.y <= py) != (b.y <= py)) {
            double xi = a.x + (py - a.y) * (b.x - a.x) / (double)(b.y - a.y);
            if (px < xi) wn += a.y < b.y ? 1 : -1;
          }
        }
        bool want = mode == WINDING ? wn != 0 : (wn % 2) != 0;
        ASSERT_EQ(GetPixel(c.dc, x, y) == RGB(0, 0, 0), want) << mode << " at " << x << "," << y;
      }
    EXPECT_EQ(GetPixel(c.dc, 30, 30) == RGB(0, 0, 0), mode == WINDING);
  }
}

TEST(Clipping, QueriesOffsetsAndNestedSaves) {
  Canvas c(40, 40);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, got), 0);  // none yet
  IntersectClipRect(c.dc, 5, 5, 15, 15);
  EXPECT_EQ(GetClipRgn(c.dc, got), 1);
  RECT box;
  GetRgnBox(got, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 15);
  EXPECT_TRUE(PtVisible(c.dc, 5, 5));
  EXPECT_FALSE(PtVisible(c.dc, 15, 5));
  RECT in{14, 14, 20, 20}, out{15, 15, 20, 20};
  EXPECT_TRUE(RectVisible(c.dc, &in));
  EXPECT_FALSE(RectVisible(c.dc, &out));
  EXPECT_EQ(OffsetClipRgn(c.dc, 10, 0), SIMPLEREGION);
  EXPECT_TRUE(PtVisible(c.dc, 20, 5));
  EXPECT_FALSE(PtVisible(c.dc, 10, 5));
  // Nested saves: RestoreDC(-1) pops one level, a positive number returns to that level.
  int first = SaveDC(c.dc);
  SetBkColor(c.dc, RGB(1, 1, 1));
  int second = SaveDC(c.dc);
  EXPECT_EQ(second, first + 1);
  SetBkColor(c.dc, RGB(2, 2, 2));
  SelectClipRgn(c.dc, nullptr);
  ASSERT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetBkColor(c.dc), RGB(1, 1, 1));
  EXPECT_FALSE(PtVisible(c.dc, 10, 5));  // the clip came back
  ASSERT_TRUE(RestoreDC(c.dc, first));
  EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
  EXPECT_FALSE(RestoreDC(c.dc, first));  // already popped
  DeleteObject(got);
}

TEST(Brushes, DibPatternBrushKeepsItsColours) {
  // A packed 2x2 DIB (bottom-up, 8 bits): bottom row red, green; top row blue, white.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[4];
    uint8_t bits[8];
  } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0},
        {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}},
        {0, 1, 0, 0, 2, 3, 0, 0}};
  HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  ASSERT_NE(brush, nullptr);
  Canvas c(4, 4);
  SetTextColor(c.dc, RGB(9, 9, 9));  // not used: DIB patterns keep their own colours
  RECT r{0, 0, 4, 4};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 255, 0));
  DeleteObject(brush);
}

TEST(DibTransfer, CreateDIBitmapAndBandedSetDIBitsToDevice) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bi{{sizeof(BITMAPINFOHEADER), 8, 4, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  // Four bottom-up lines: line k has bit pattern 0x80 >> k (one white pixel at x = k).
  uint32_t lines[4] = {0x80, 0x40, 0x20, 0x10};
  HBITMAP bm = CreateDIBitmap(screen, &bi.h, CBM_INIT, lines, (BITMAPINFO*)&bi, DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bm);
  // The top row is the last line.
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bm);
  // A band of two lines (lines 1 and 2) of the same DIB drawn to the device.
  Canvas c(8, 4);
  PatBlt(c.dc, 0, 0, 8, 4, BLACKNESS);
  ASSERT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 8, 4, 0, 0, 1, 2, &lines[1], (BITMAPINFO*)&bi, DIB_RGB_COLORS), 2);
  // Line 2 is row 1, line 1 is row 2; rows 0 and 3 (lines 3 and 0) are not in the band.
  EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc, 3, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 3), RGB(0, 0, 0));
  DeleteDC(dc);
  DeleteDC(screen);
}

TEST(TextExtent, FitAndPartialExtents) {
  Canvas c(10, 10);
  HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
  HGDIOBJ old = SelectObject(c.dc, f);
  SIZE one;
  GetTextExtentPoint32(c.dc, "x", 1, &one);
  int fit = -1;
  INT dx[6];
  SIZE all;
  ASSERT_TRUE(GetTextExtentExPoint(c.dc, "abcdef", 6, 3 * one.cx, &fit, dx, &all));
  EXPECT_EQ(fit, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dx[i], (i + 1) * one.cx);
  EXPECT_EQ(all.cx, 6 * one.cx);
  // Wide text: UTF-16 measures like UTF-8.
  SIZE w;
  ASSERT_TRUE(GetTextExtentPoint32(c.dc, u"abcdef", 6, &w));
  EXPECT_EQ(w.cx, all.cx);
  SelectObject(c.dc, old);
  DeleteObject(f);
}

TEST(Shapes, RoundRectCornersAndBorderFill) {
  Canvas c(40, 30);
  ASSERT_TRUE(RoundRect(c.dc, 0, 0, 40, 30, 16, 16));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));   // the corner is cut
  EXPECT_EQ(GetPixel(c.dc, 20, 0), RGB(0, 0, 0));        // straight edges stay
  EXPECT_EQ(GetPixel(c.dc, 0, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 39, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 20, 29), RGB(0, 0, 0));
  // Flood fill up to a border colour: the inside only.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ ob = SelectObject(c.dc, red);
  ASSERT_TRUE(FloodFill(c.dc, 20, 15, RGB(0, 0, 0)));
  SelectObject(c.dc, ob);
  DeleteObject(red);
  EXPECT_EQ(GetPixel(c.dc, 20, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));  // outside the border: untouched
  EXPECT_EQ(GetPixel(c.dc, 20, 0), RGB(0, 0, 0));
  EXPECT_FALSE(FloodFill(c.dc, 20, 0, RGB(0, 0, 0)));   // starting on the border fills nothing
}

TEST(Bitmaps, DibColourTablesAndSetPixelResult) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[2];
  } bi{{sizeof(BITMAPINFOHEADER), 4, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  void* bits;
  HBITMAP dib = CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  // SetPixel gives back the colour it could store.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(250, 240, 230)), RGB(255, 255, 255));
  RGBQUAD t[2];
  ASSERT_EQ(GetDIBColorTable(dc, 0, 2, t), 2u);
  EXPECT_EQ(t[1].rgbRed, 255);
  // Changing the table recolours the pixels without touching the bits.
  RGBQUAD red[1] = {{0, 0, 255, 0}};
  ASSERT_EQ(SetDIBColorTable(dc, 1, 1, red), 1u);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(((uint8_t*)bits)[0] & 0x80, 0x80);
  EXPECT_EQ(SetDIBColorTable(dc, 2, 1, red), 0u);  // past the table
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
}

}  // namespace
