// Masked, transparent and stretched blits, brush origins, gradients, arcs, ExtTextOut options,
// and the window system's drawing helpers (DrawEdge, DrawFrameControl, DrawFocusRect).
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, int bpp = 32) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, (UINT)bpp, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

TEST(Stretch, ShrinkingMonochromeKeepsBlackOrWhiteByMode) {
  Canvas src(4, 1, 1), dst(2, 1, 1);
  SetPixel(src.dc, 1, 0, kBlack);  // white black white white
  struct Case {
    int mode;
    COLORREF want0, want1;
  } cases[] = {{BLACKONWHITE, kBlack, kWhite}, {COLORONCOLOR, kWhite, kWhite}, {WHITEONBLACK, kWhite, kWhite}};
  for (const Case& c : cases) {
    SetStretchBltMode(dst.dc, c.mode);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), c.want0) << c.mode;
    EXPECT_EQ(dst.At(1, 0), c.want1) << c.mode;
  }
  // Growing repeats pixels.
  Canvas big(8, 2, 32);
  ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 8, 2, src.dc, 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(big.At(2, 1), kBlack);
  EXPECT_EQ(big.At(3, 0), kBlack);
  EXPECT_EQ(big.At(4, 0), kWhite);
}

TEST(Stretch, HalftoneAveragesColourWhenShrinking) {
  Canvas src(4, 2), dst(2, 1);
  // Left half: black and white pixels, right half: all red.
  SetPixel(src.dc, 0, 0, kBlack);
  SetPixel(src.dc, 1, 1, kBlack);
  for (int x = 2; x < 4; ++x)
    for (int y = 0; y < 2; ++y) SetPixel(src.dc, x, y, kRed);
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(dst.At(1, 0), kRed);
}

TEST(Masks, MaskBltAndTransparentBlt) {
  Canvas src(4, 1), dst(4, 1);
  for (int x = 0; x < 4; ++x) SetPixel(src.dc, x, 0, kRed);
  SetPixel(src.dc, 2, 0, kBlue);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  {
    HDC m = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(m, mask);
    PatBlt(m, 0, 0, 4, 1, BLACKNESS);
    SetPixel(m, 1, 0, kWhite);
    SetPixel(m, 2, 0, kWhite);
    SelectObject(m, o);
    DeleteDC(m);
  }
  // Where the mask is 1: SRCCOPY; where it is 0: keep the destination.
  ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(dst.At(0, 0), kWhite);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(dst.At(3, 0), kWhite);
  DeleteObject(mask);
  // TransparentBlt leaves the key colour out.
  PatBlt(dst.dc, 0, 0, 4, 1, BLACKNESS);
  ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 4, 1, kRed));
  EXPECT_EQ(dst.At(0, 0), kBlack);
  EXPECT_EQ(dst.At(2, 0), kBlue);
}

TEST(Brushes, PatternBrushFollowsTheBrushOrigin) {
  // A 2x2 checkerboard from a monochrome bitmap: 0 bits take the text colour, 1 bits the
  // background colour.
  HBITMAP pat = CreateBitmap(2, 2, 1, 1, nullptr);
  WORD rows[2] = {0x80, 0x40};  // row 0: 1 0, row 1: 0 1
  SetBitmapBits(pat, sizeof rows, rows);
  HBRUSH brush = CreatePatternBrush(pat);
  Canvas c(4, 2);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  RECT r{0, 0, 4, 2};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(1, 0), kRed);
  EXPECT_EQ(c.At(0, 1), kRed);
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(1, 0), kBlue);
  DeleteObject(brush);
  DeleteObject(pat);
}

TEST(Gradient, HorizontalRampEndsAtItsColours) {
  Canvas c(11, 2);
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {11, 2, 0xFF00, 0, 0xFF00, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.At(0, 0), kBlack);
  int prev = -1;
  for (int x = 0; x < 11; ++x) {
    int r = GetRValue(c.At(x, 1));
    EXPECT_GE(r, prev);
    EXPECT_EQ(GetBValue(c.At(x, 1)), r);
    EXPECT_EQ(GetGValue(c.At(x, 1)), 0);
    prev = r;
  }
  EXPECT_GT(prev, 220);
}

TEST(Arcs, PieFillsItsSectorOnly) {
  Canvas c(41, 41);
  HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  // From the east radial counter-clockwise to the north radial: the upper right quarter.
  ASSERT_TRUE(Pie(c.dc, 0, 0, 41, 41, 41, 20, 20, 0));
  SelectObject(c.dc, ob);
  EXPECT_EQ(c.At(30, 10), kBlack);
  EXPECT_EQ(c.At(10, 10), kWhite);
  EXPECT_EQ(c.At(30, 30), kWhite);
  EXPECT_EQ(c.At(10, 30), kWhite);
  PatBlt(c.dc, 0, 0, 41, 41, WHITENESS);
  // An arc draws only its outline: the centre stays white.
  ASSERT_TRUE(Arc(c.dc, 0, 0, 41, 41, 0, 20, 41, 20));  // the lower half
  EXPECT_EQ(c.At(20, 20), kWhite);
  EXPECT_EQ(c.At(20, 40), kBlack);
  EXPECT_EQ(c.At(20, 0), kWhite);
}

TEST(Arcs, ChordFillsOneSideOfItsLine) {
  Canvas c(41, 41);
  HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  // From the east point counter-clockwise to the west point: the upper half, cut by the chord.
  ASSERT_TRUE(Chord(c.dc, 0, 0, 41, 41, 41, 20, 0, 20));
  SelectObject(c.dc, ob);
  EXPECT_EQ(c.At(20, 5), kBlack);
  EXPECT_EQ(c.At(20, 30), kWhite);
  EXPECT_EQ(c.At(2, 2), kWhite);  // outside the ellipse
}

TEST(ExtTextOut, OpaqueRectangleClippingAndAdvances) {
  Canvas c(100, 30);
  HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
  HGDIOBJ of = SelectObject(c.dc, f);
  SetBkColor(c.dc, kBlue);
  RECT r{10, 5, 20, 25};
  ASSERT_TRUE(ExtTextOut(c.dc, 10, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWW", 4, nullptr));
  EXPECT_EQ(c.At(10, 5), kBlue);  // the rectangle is filled first
  EXPECT_EQ(c.At(19, 24), kBlue);
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 100; ++x) ASSERT_EQ(c.At(x, y), kWhite) << x << "," << y;  // clipped
  // dx places each character: a wide spacing spreads the ink.
  PatBlt(c.dc, 0, 0, 100, 30, WHITENESS);
  SetBkMode(c.dc, TRANSPARENT);
  const INT dx[3] = {30, 30, 30};
  ASSERT_TRUE(ExtTextOut(c.dc, 0, 0, 0, nullptr, "III", 3, dx));
  int columns = 0;
  for (int x = 0; x < 100; ++x) {
    bool ink = false;
    for (int y = 0; y < 30; ++y) ink |= c.At(x, y) != kWhite;
    if (ink && (x == 0 || [&] {
          for (int y = 0; y < 30; ++y)
            if (c.At(x - 1, y) != kWhite) return false;
          return true;
        }()))
      ++columns;
  }
  EXPECT_EQ(columns, 3);
  SelectObject(c.dc, of);
  DeleteObject(f);
}

TEST(Helpers, DrawEdgeColoursAndAdjust) {
  Canvas c(10, 10);
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 8);
  // Raised: light top-left, dark bottom-right, outer then inner ring.
  EXPECT_EQ(c.At(0, 5), (COLORREF)GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.At(1, 5), (COLORREF)GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.At(9, 5), (COLORREF)GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.At(8, 5), (COLORREF)GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.At(5, 9), (COLORREF)GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.At(5, 5), kWhite);  // no BF_MIDDLE
  RECT s{0, 0, 10, 10};
  ASSERT_TRUE(DrawEdge(c.dc, &s, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
  EXPECT_EQ(c.At(0, 5), (COLORREF)GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.At(9, 5), (COLORREF)GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.At(5, 5), (COLORREF)GetSysColor(COLOR_BTNFACE));
  // System colour changes reach the colour brushes.
  INT idx = COLOR_BTNFACE;
  COLORREF old = GetSysColor(COLOR_BTNFACE), green = RGB(0, 128, 0);
  SetSysColors(1, &idx, &green);
  FillRect(c.dc, &s, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(c.At(5, 5), green);
  SetSysColors(1, &idx, &old);
}

TEST(Helpers, FocusRectIsDottedAndUndoesItself) {
  Canvas c(10, 6);
  RECT r{1, 1, 9, 5};
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  EXPECT_EQ(c.At(1, 1), kBlack);
  EXPECT_EQ(c.At(2, 1), kWhite);
  EXPECT_EQ(c.At(3, 1), kBlack);
  EXPECT_EQ(c.At(4, 3), kWhite);  // inside untouched
  ASSERT_TRUE(DrawFocusRect(c.dc, &r));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), kWhite);
}

TEST(Helpers, FrameControlsDrawTheirParts) {
  Canvas c(40, 40);
  RECT push{0, 0, 20, 12};
  ASSERT_TRUE(DrawFrameControl(c.dc, &push, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
  EXPECT_EQ(push.left, 2);
  EXPECT_EQ(c.At(10, 6), (COLORREF)GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(c.At(19, 6), (COLORREF)GetSysColor(COLOR_3DDKSHADOW));
  // Pressed: sunken, dark outer top-left.
  RECT pressed{20, 0, 40, 12};
  DrawFrameControl(c.dc, &pressed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_EQ(c.At(20, 6), (COLORREF)GetSysColor(COLOR_BTNSHADOW));
  // A checked box has window-coloured inside with a dark mark; unchecked has none.
  auto dark_in = [&](int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += c.At(x, y) == (COLORREF)GetSysColor(COLOR_WINDOWTEXT);
    return n;
  };
  RECT box{0, 20, 13, 33};
  DrawFrameControl(c.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK);
  EXPECT_EQ(dark_in(2, 22, 11, 31), 0);
  DrawFrameControl(c.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_GT(dark_in(2, 22, 11, 31), 4);
  // A scroll arrow: the glyph is drawn in the button text colour inside a raised button.
  RECT arrow{20, 20, 36, 36};
  DrawFrameControl(c.dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_GT(dark_in(22, 22, 34, 34), 4);
  // Down arrow: more ink in its upper rows than in its lower rows.
  int top_ink = 0, low_ink = 0;
  for (int x = 22; x < 34; ++x) {
    for (int y = 22; y < 28; ++y) top_ink += c.At(x, y) == kBlack;
    for (int y = 28; y < 34; ++y) low_ink += c.At(x, y) == kBlack;
  }
  EXPECT_GT(top_ink, low_ink);
}

TEST(Devices, DisplayCapsAndCompatibleBitmaps) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_GE(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_GE(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_GE(GetDeviceCaps(screen, VERTRES), 600);
  EXPECT_EQ(CreateDC("WINSPOOL", "No Printer", nullptr, nullptr), nullptr);
  // A memory DC makes monochrome bitmaps until a colour bitmap is selected; the display makes
  // colour ones.
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4), colour = CreateCompatibleBitmap(screen, 4, 4);
  BITMAP bm;
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  GetObject(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
  EXPECT_EQ(bm.bmWidthBytes, 16);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteDC(mem);
  DeleteDC(screen);
}

}  // namespace
