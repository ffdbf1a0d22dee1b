// Mapping modes, GDI's pixel rules for lines and shapes, regions and clipping.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A 32-bit memory DC filled white.
struct Canvas {
  // The helpers read pixels in logical units, so they expect MM_TEXT, unshifted origins and no
  // clip region: a clipped pixel reads as CLR_INVALID, which Ink takes for ink and Count misses.
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  int w, h;
  Canvas(int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    // CreateBitmap got no initial bits, so the wipe gives each test a known white ground; it has
    // to follow SelectObject, or it would paint the DC's own default bitmap.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    // DeleteObject refuses a bitmap that is still selected, so the DC gets its first bitmap back
    // before both are deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  bool Black(int x, int y) const { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
  // Bounding box of non-white pixels.
  RECT Ink() const {
    // The box starts inverted and grows pixel by pixel; right and bottom are exclusive. A lone
    // black pixel at 3,4 gives {3, 4, 4, 5}, and a blank canvas returns {w, h, -1, -1}.
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
};

// The anisotropic rows expect lp * vext / wext, rounded to the nearest pixel: 1440 twips across
// give 1440 * 1728 / 12240 = 203.3, so 203, and 100 twips down give 100 * 2156 / 15840 = 13.6, so
// 14 and not 13. In the fixed modes an inch is 96 pixels, and -1440 twips become +96 in y.
TEST(Mapping, LogicalToDeviceTables) {
  struct Case {
    int mode;
    SIZE wext, vext;
    POINT lp, dp;
  } cases[] = {
      // The cover page template: 12240 x 15840 twips onto a 1728 x 2156 fax page.
      {MM_ANISOTROPIC, {12240, 15840}, {1728, 2156}, {12240, 15840}, {1728, 2156}},
      {MM_ANISOTROPIC, {12240, 15840}, {1728, 2156}, {6120, 7920}, {864, 1078}},
      {MM_ANISOTROPIC, {12240, 15840}, {1728, 2156}, {1440, 1440}, {203, 196}},
      {MM_ANISOTROPIC, {12240, 15840}, {1728, 2156}, {100, 100}, {14, 14}},
      // The drawing renderer: 8.5 x 11 inches at 96 dpi onto the page.
      {MM_ANISOTROPIC, {816, 1056}, {1728, 2156}, {408, 528}, {864, 1078}},
      // Fixed modes at 96 pixels per inch, y growing upward.
      {MM_TWIPS, {0, 0}, {0, 0}, {1440, -1440}, {96, 96}},
      {MM_LOMETRIC, {0, 0}, {0, 0}, {254, -254}, {96, 96}},
      {MM_HIMETRIC, {0, 0}, {0, 0}, {2540, 2540}, {96, -96}},
      {MM_LOENGLISH, {0, 0}, {0, 0}, {100, -50}, {96, 48}},
      {MM_HIENGLISH, {0, 0}, {0, 0}, {500, -1000}, {48, 96}},
      {MM_TEXT, {0, 0}, {0, 0}, {17, -3}, {17, -3}},
  };
  for (const Case& c : cases) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetMapMode(dc, c.mode);
    // A zero window extent marks a mode with a fixed scale. For the others the mode must be set
    // first, because extents given outside the scalable modes are ignored.
    if (c.wext.cx) {
      SetWindowExtEx(dc, c.wext.cx, c.wext.cy, nullptr);
      SetViewportExtEx(dc, c.vext.cx, c.vext.cy, nullptr);
    }
    POINT p = c.lp;
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, c.dp.x) << c.mode << " " << c.lp.x;
    EXPECT_EQ(p.y, c.dp.y) << c.mode << " " << c.lp.y;
    DeleteDC(dc);
  }
}

TEST(Mapping, OriginsIsotropicAndInverse) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetMapMode(dc, MM_ISOTROPIC);
  // The window extent goes first, since the viewport is trimmed against it: 400/100 would scale x
  // by 4 and 200/100 scales y by 2, so the viewport width drops to 200 and both axes scale by 2.
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 400, 200, nullptr);  // the x scale is shrunk to match y
  SIZE v;
  GetViewportExtEx(dc, &v);
  EXPECT_EQ(v.cx, 200);
  EXPECT_EQ(v.cy, 200);
  SetWindowOrgEx(dc, 10, 20, nullptr);
  SetViewportOrgEx(dc, 5, 7, nullptr);
  // Window origin off, scale, viewport origin on: (60 - 10) * 2 + 5 = 105 and (70 - 20) * 2 + 7 =
  // 107. DPtoLP runs the same steps backwards.
  POINT p{60, 70};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 5 + 100);
  EXPECT_EQ(p.y, 7 + 100);
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p.x, 60);
  EXPECT_EQ(p.y, 70);
  // Extents are ignored outside the scalable modes.
  SetMapMode(dc, MM_TEXT);
  SetWindowExtEx(dc, 3, 3, nullptr);
  p = POINT{1, 1};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 1 - 10 + 5);
  DeleteDC(dc);
}

// Shapes drawn in twips land on the device pixels the mapping gives.
TEST(Mapping, ShapesAndPenWidthsScale) {
  Canvas c(200, 200);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 1440, 1440, nullptr);
  SetViewportExtEx(c.dc, 96, 96, nullptr);
  // One device pixel is 1440 / 96 = 15 twips, which takes 150, 1500 and 750 to 10, 100 and 50.
  RECT r{150, 150, 1500, 750};  // 10,10 - 100,50 on the device
  FillRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SetMapMode(c.dc, MM_TEXT);  // read pixels in device units
  EXPECT_EQ(c.Ink().left, 10);
  EXPECT_EQ(c.Ink().top, 10);
  EXPECT_EQ(c.Ink().right, 100);
  EXPECT_EQ(c.Ink().bottom, 50);
  PatBlt(c.dc, 0, 0, 200, 200, WHITENESS);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 1440, 1440, nullptr);
  SetViewportExtEx(c.dc, 96, 96, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 75, RGB(0, 0, 0));  // 5 device pixels
  HGDIOBJ old = SelectObject(c.dc, pen);
  // On the device the line runs from x 20 to 180 at y 100, so column 100 below cuts it far from
  // either end cap.
  MoveToEx(c.dc, 300, 1500, nullptr);
  LineTo(c.dc, 2700, 1500);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  SetMapMode(c.dc, MM_TEXT);
  int thick = 0;
  for (int y = 90; y < 110; ++y) thick += c.Black(100, y);
  EXPECT_EQ(thick, 5);
}

TEST(PixelRules, RectanglesAndLinesExcludeTheirFarEdges) {
  Canvas c(40, 40);
  // FillRect: [left, right) x [top, bottom).
  RECT r{5, 6, 9, 8};
  FillRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 4 * 2);
  EXPECT_TRUE(c.Black(8, 7));
  EXPECT_FALSE(c.Black(9, 7));
  EXPECT_FALSE(c.Black(8, 8));
  // An empty or inverted rectangle draws nothing.
  PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
  RECT inv{9, 8, 5, 6};
  FillRect(c.dc, &inv, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 0);
  // Rectangle: outline on x 10..19, y 10..19; interior filled with the brush.
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ ob = SelectObject(c.dc, grey);
  Rectangle(c.dc, 10, 10, 20, 20);
  EXPECT_TRUE(c.Black(10, 10));
  EXPECT_TRUE(c.Black(19, 19));
  EXPECT_FALSE(c.Black(20, 19));
  EXPECT_EQ(GetPixel(c.dc, 11, 11), RGB(128, 128, 128));
  // A 10 x 10 outline has 4 * 10 - 4 = 36 pixels, which leaves 8 x 8 = 64 for the brush.
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 36);
  EXPECT_EQ(c.Count(RGB(128, 128, 128)), 64);
  // Without a pen the filled area is one pixel smaller to the right and bottom.
  PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
  HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 10, 10, 20, 20);
  EXPECT_EQ(c.Count(RGB(128, 128, 128)), 81);
  SelectObject(c.dc, op);
  SelectObject(c.dc, ob);
  DeleteObject(grey);
  // A line leaves out its last point.
  PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
  MoveToEx(c.dc, 2, 30, nullptr);
  LineTo(c.dc, 12, 30);
  EXPECT_TRUE(c.Black(2, 30));
  EXPECT_TRUE(c.Black(11, 30));
  EXPECT_FALSE(c.Black(12, 30));
  POINT pos;
  GetCurrentPositionEx(c.dc, &pos);
  EXPECT_EQ(pos.x, 12);
  // Diagonal: one pixel per step.
  MoveToEx(c.dc, 20, 20, nullptr);
  // Ten steps in x against five in y give one pixel for each x step, end point left out. The
  // counted window, rows 19..26, stays clear of the line on row 30.
  LineTo(c.dc, 30, 25);
  int n = 0;
  for (int y = 19; y < 27; ++y)
    for (int x = 19; x < 32; ++x) n += c.Black(x, y);
  EXPECT_EQ(n, 10);
}

TEST(PixelRules, XorLinesUndoThemselvesAndDashesFollowTheirPattern) {
  Canvas c(64, 8);
  // White XOR white gives black, so the first pass shows up on the white canvas and a second pass
  // turns it back to white.
  SetROP2(c.dc, R2_XORPEN);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(c.dc, white);
  // The path is left open: 39 pixels right, 5 down, 39 back, with the last point 1,6 not drawn. A
  // corner drawn by both its segments would cancel itself and lower the count.
  POINT pts[4] = {{1, 1}, {40, 1}, {40, 6}, {1, 6}};
  Polyline(c.dc, pts, 4);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 39 + 5 + 39);  // every pixel once; corners not twice
  Polyline(c.dc, pts, 4);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 0);
  SelectObject(c.dc, old);
  DeleteObject(white);
  SetROP2(c.dc, R2_COPYPEN);
  // A dashed cosmetic pen: 18 on, 6 off; the gaps take the background colour when opaque.
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  old = SelectObject(c.dc, dash);
  SetBkColor(c.dc, RGB(255, 0, 0));
  MoveToEx(c.dc, 0, 3, nullptr);
  LineTo(c.dc, 50, 3);
  for (int x = 0; x < 50; ++x) {
    // The pattern begins at the start of the line and repeats every 24 pixels: x 17 ends a dash,
    // 18..23 are the gap, 24 starts the next dash.
    bool on = (x % 24) < 18;
    EXPECT_EQ(GetPixel(c.dc, x, 3), on ? RGB(0, 0, 0) : RGB(255, 0, 0)) << x;
  }
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 5, nullptr);
  LineTo(c.dc, 50, 5);
  EXPECT_EQ(GetPixel(c.dc, 20, 5), RGB(255, 255, 255));
  SelectObject(c.dc, old);
  DeleteObject(dash);
}

TEST(PixelRules, EllipseStaysInsideItsBoxAndIsSymmetric) {
  for (RECT box : {RECT{3, 4, 30, 21}, RECT{2, 2, 12, 12}, RECT{5, 5, 6, 40}}) {
    Canvas c(50, 50);
    HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, box.left, box.top, box.right, box.bottom);
    SelectObject(c.dc, ob);
    RECT ink = c.Ink();
    EXPECT_EQ(ink.left, box.left);
    EXPECT_EQ(ink.top, box.top);
    EXPECT_EQ(ink.right, box.right);
    EXPECT_EQ(ink.bottom, box.bottom);
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        // Right and bottom are exclusive, hence the - 1: in the box 3..30 the mirror of x 3 is 3 +
        // 30 - 1 - 3 = 29, the last column inside.
        int mx = box.left + box.right - 1 - x, my = box.top + box.bottom - 1 - y;
        ASSERT_EQ(c.Black(x, y), c.Black(mx, y)) << x << "," << y;
        ASSERT_EQ(c.Black(x, y), c.Black(x, my)) << x << "," << y;
      }
  }
}

// Polygon fill against an independent point-in-polygon test at pixel centres (even-odd rule).
TEST(PixelRules, PolygonFillMatchesPointInPolygon) {
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    std::vector<POINT> pts;
    // Coordinates stay within 0..59, inside the canvas. Random points may cross their own edges,
    // where the DC's default ALTERNATE mode leaves holes as the even-odd test does.
    for (int i = 0; i < 7; ++i) pts.push_back(POINT{(LONG)(rng() % 60), (LONG)(rng() % 60)});
    Canvas c(64, 64);
    // An outline would blacken pixels whose centres lie outside the polygon, so the fill is drawn
    // without a pen.
    HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
    HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Polygon(c.dc, pts.data(), (int)pts.size());
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        double px = x + 0.5, py = y + 0.5;
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
          // Each edge that passes the centre's height to its right flips the answer. Corners are
          // whole numbers and centres end in .5, so no corner is level with a centre, and the
          // first condition drops horizontal edges before yj - yi could divide by zero.
          if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        ASSERT_EQ(c.Black(x, y), in) << "round " << round << " at " << x << "," << y;
      }
  }
}

// Coordinates far outside the surface draw their visible part without walking the rest.
TEST(PixelRules, HugeCoordinatesDrawTheirVisiblePart) {
  Canvas c(20, 10);
  MoveToEx(c.dc, -1000000000, 5, nullptr);
  LineTo(c.dc, 1000000000, 5);
  for (int x = 0; x < 20; ++x) EXPECT_TRUE(c.Black(x, 5)) << x;
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 20);
  // A steep line: one pixel per row where it crosses the canvas.
  PatBlt(c.dc, 0, 0, 20, 10, WHITENESS);
  // x moves 10 while y moves 800000000, so the line sits near x 8 for the ten visible rows.
  MoveToEx(c.dc, 3, -400000000, nullptr);
  LineTo(c.dc, 13, 400000000);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 10);
  PatBlt(c.dc, 0, 0, 20, 10, WHITENESS);
  HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc, -300000000, -300000000, 300000000, 300000000);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 200);
  PatBlt(c.dc, 0, 0, 20, 10, WHITENESS);
  // The top side spans 4000000000, more than a 32-bit int holds, so edge arithmetic needs a wider
  // type. Near y 0 the triangle is about 2000000000 wide and covers the whole canvas.
  POINT tri[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 200);
  PatBlt(c.dc, 0, 0, 20, 10, WHITENESS);
  RoundRect(c.dc, -2000000000, -2000000000, 2000000000, 2000000000, 100000000, 100000000);
  Pie(c.dc, -2000000000, -2000000000, 2000000000, 2000000000, 2000000000, 0, 0, -2000000000);
  SelectObject(c.dc, ob);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 200);
}

// Region operations against per-pixel boolean oracles.
TEST(Regions, CombineMatchesPerPixelLogic) {
  std::mt19937 rng(11);
  for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
    for (int round = 0; round < 20; ++round) {
      // Sides are 1..20 long and start at 0..29, so no rectangle is empty and none reaches past
      // 49. The loops below run from -1 to 51 and so test a margin outside too.
      auto rnd_rect = [&] {
        int l = (int)(rng() % 30), t = (int)(rng() % 30);
        return RECT{l, t, l + 1 + (int)(rng() % 20), t + 1 + (int)(rng() % 20)};
      };
      RECT a1 = rnd_rect(), a2 = rnd_rect(), b1 = rnd_rect();
      HRGN a = CreateRectRgnIndirect(&a1), a2r = CreateRectRgnIndirect(&a2), b = CreateEllipticRgn(b1.left, b1.top, b1.right, b1.bottom);
      // a becomes two rectangles, possibly apart or overlapping, and b is an ellipse, so the
      // operations can meet rows with several spans. The destination is also a source here.
      CombineRgn(a, a, a2r, RGN_OR);
      HRGN d = CreateRectRgn(0, 0, 0, 0);
      int kind = CombineRgn(d, a, b, mode);
      bool any = false;
      for (int y = -1; y < 52; ++y)
        for (int x = -1; x < 52; ++x) {
          bool ia = PtInRegion(a, x, y), ib = PtInRegion(b, x, y);
          bool want = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
          ASSERT_EQ((bool)PtInRegion(d, x, y), want) << mode << " " << x << "," << y;
          any |= want;
        }
      EXPECT_EQ(kind == NULLREGION, !any);
      DeleteObject(a);
      DeleteObject(a2r);
      DeleteObject(b);
      DeleteObject(d);
    }
  }
  // Round corners leave the corner pixels out; polygons follow their edges.
  HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 10, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 10));
  DeleteObject(rr);
  POINT tri[3] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN tr = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(tr, 5, 5));
  // The slanted edge is x + y = 20: 5 + 5 lies inside, 15 + 15 beyond it.
  EXPECT_FALSE(PtInRegion(tr, 15, 15));
  DeleteObject(tr);
  HRGN r = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(PtInRegion(r, 9, 9));
  EXPECT_FALSE(PtInRegion(r, 10, 9));
  RECT box;
  EXPECT_EQ(OffsetRgn(r, 5, -5), SIMPLEREGION);
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, -5);
  DeleteObject(r);
}

TEST(Clipping, ClipRegionsLimitDrawingAndSaveDcRestoresThem) {
  Canvas c(30, 30);
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  RECT all{0, 0, 30, 30};
  int saved = SaveDC(c.dc);
  EXPECT_EQ(IntersectClipRect(c.dc, 5, 5, 25, 25), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(c.dc, 10, 10, 20, 20), COMPLEXREGION);
  FillRect(c.dc, &all, black);
  EXPECT_TRUE(c.Black(5, 5));
  EXPECT_FALSE(c.Black(4, 5));
  EXPECT_FALSE(c.Black(15, 15));
  EXPECT_TRUE(c.Black(24, 15));
  EXPECT_FALSE(c.Black(25, 15));
  // The clip is 20 x 20 = 400 pixels less a 10 x 10 hole.
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 400 - 100);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 25);
  ASSERT_TRUE(RestoreDC(c.dc, saved));
  PatBlt(c.dc, 0, 0, 30, 30, WHITENESS);
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 900);
  // SelectClipRgn copies the region: changing it afterwards does not move the clip.
  PatBlt(c.dc, 0, 0, 30, 30, WHITENESS);
  HRGN rgn = CreateRectRgn(0, 0, 3, 3);
  SelectClipRgn(c.dc, rgn);
  // This moves rgn to 10..12 on both axes, where the ExtSelectClipRgn calls below use it; the clip
  // stays at 0..2 and lets 3 x 3 = 9 pixels turn black.
  OffsetRgn(rgn, 10, 10);
  PatBlt(c.dc, 0, 0, 30, 30, BLACKNESS);
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 9);
  // Without a clip region the whole device is visible: OR keeps it so, DIFF cuts a hole.
  PatBlt(c.dc, 0, 0, 30, 30, WHITENESS);
  EXPECT_EQ(ExtSelectClipRgn(c.dc, rgn, RGN_OR), SIMPLEREGION);
  PatBlt(c.dc, 0, 0, 30, 30, BLACKNESS);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 900);
  EXPECT_EQ(ExtSelectClipRgn(c.dc, rgn, RGN_DIFF), COMPLEXREGION);
  // The wipe cannot touch the 3 x 3 hole, so its 9 pixels stay black. The clip comes off before
  // counting, or they could not be read.
  PatBlt(c.dc, 0, 0, 30, 30, WHITENESS);
  EXPECT_EQ(GetPixel(c.dc, 10, 10), CLR_INVALID);  // pixels outside the clip cannot be read
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 9);
  EXPECT_TRUE(c.Black(10, 10));
  DeleteObject(rgn);
}

TEST(Fills, FrameRgnDrawsABorderOfTheGivenSize) {
  Canvas c(20, 20);
  HRGN r = CreateRectRgn(2, 2, 12, 12);
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  ASSERT_TRUE(FrameRgn(c.dc, r, black, 1, 1));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 36);
  EXPECT_FALSE(c.Black(3, 3));
  // Width 2 applies to the left and right sides, height 3 to top and bottom, which leaves 6 x 4
  // white. The new frame covers the thinner one, so no wipe is needed between them.
  ASSERT_TRUE(FrameRgn(c.dc, r, black, 2, 3));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 100 - 6 * 4);
  ASSERT_TRUE(FillRgn(c.dc, r, black));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 100);
  ASSERT_TRUE(InvertRgn(c.dc, r));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 0);
  DeleteObject(r);
}

TEST(Fills, FloodFillAndHatchBrushes) {
  Canvas c(20, 20);
  Rectangle(c.dc, 2, 2, 12, 12);  // black outline, white inside
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ ob = SelectObject(c.dc, red);
  // Surface mode spreads over connected pixels of the given colour, so it stops at the black
  // outline after 8 x 8 = 64 pixels. The white outside has the same colour but is cut off.
  ASSERT_TRUE(ExtFloodFill(c.dc, 5, 5, RGB(255, 255, 255), FLOODFILLSURFACE));
  EXPECT_EQ(c.Count(RGB(255, 0, 0)), 64);
  EXPECT_EQ(GetPixel(c.dc, 15, 15), RGB(255, 255, 255));
  SelectObject(c.dc, ob);
  DeleteObject(red);
  // Hatch: horizontal lines every 8 rows in the brush colour; background opaque or kept.
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255));
  SetBkColor(c.dc, RGB(0, 255, 0));
  RECT r{0, 0, 20, 20};
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  SetBkMode(c.dc, TRANSPARENT);
  FillRect(c.dc, &r, hatch);
  EXPECT_EQ(c.Count(RGB(0, 0, 255)), 20 * 2);
  EXPECT_EQ(c.Count(RGB(0, 255, 0)), 0);
  SetBkMode(c.dc, OPAQUE);
  FillRect(c.dc, &r, hatch);
  EXPECT_EQ(c.Count(RGB(0, 255, 0)), 400 - 40);
  DeleteObject(hatch);
}

TEST(Pens, InsideFrameWidePensAndFlatCaps) {
  Canvas c(40, 40);
  HPEN inside = CreatePen(PS_INSIDEFRAME, 4, RGB(0, 0, 0));
  HGDIOBJ op = SelectObject(c.dc, inside);
  HGDIOBJ ob = SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 10, 10, 30, 30);
  RECT ink = c.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 30);
  // The pen's 4 pixels stay inside the box and cover x 10..13; x 14 keeps the canvas white because
  // the brush is NULL_BRUSH.
  EXPECT_TRUE(c.Black(13, 20));
  EXPECT_FALSE(c.Black(14, 20));
  SelectObject(c.dc, op);
  DeleteObject(inside);
  // A wide ordinary pen is centred on the outline.
  PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  op = SelectObject(c.dc, wide);
  Rectangle(c.dc, 10, 10, 30, 30);
  ink = c.Ink();
  // The outline columns are 10 and 29; five pixels centred on them cover 8..12 and 27..31, so the
  // exclusive right edge is 32.
  EXPECT_EQ(ink.left, 8);
  EXPECT_EQ(ink.right, 32);
  SelectObject(c.dc, op);
  SelectObject(c.dc, ob);
  DeleteObject(wide);
  // Geometric pens: flat caps stop at the end points, round caps go past them.
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
  for (DWORD cap : {(DWORD)PS_ENDCAP_FLAT, (DWORD)PS_ENDCAP_ROUND}) {
    PatBlt(c.dc, 0, 0, 40, 40, WHITENESS);
    HPEN g = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap, 6, &lb, 0, nullptr);
    op = SelectObject(c.dc, g);
    MoveToEx(c.dc, 10, 20, nullptr);
    LineTo(c.dc, 30, 20);
    SelectObject(c.dc, op);
    DeleteObject(g);
    ink = c.Ink();
    // A round cap adds half the pen width, about 3 pixels, at each end: roughly 7..33 against
    // 10..30. The bounds leave room for rounding.
    if (cap == PS_ENDCAP_FLAT) {
      EXPECT_EQ(ink.left, 10);
      EXPECT_LE(ink.right, 32);
    } else {
      EXPECT_LE(ink.left, 8);
      EXPECT_GE(ink.right, 33);
    }
    EXPECT_GE(ink.bottom - ink.top, 5);
    EXPECT_LE(ink.bottom - ink.top, 7);
  }
}

TEST(Objects, ColoursOnMonochromeTakeTheNearerOfBlackAndWhite) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(8, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // Red differs from black in one full channel and from white in two, so it goes to black; yellow
  // is the reverse. For greys the change lies between 127 and 128.
  const struct {
    COLORREF in, out;
  } cases[] = {{RGB(127, 127, 127), RGB(0, 0, 0)}, {RGB(128, 128, 128), RGB(255, 255, 255)},
               {RGB(255, 0, 0), RGB(0, 0, 0)},     {RGB(255, 255, 0), RGB(255, 255, 255)},
               {RGB(0, 0, 255), RGB(0, 0, 0)},     {RGB(192, 192, 192), RGB(255, 255, 255)}};
  for (const auto& c : cases) {
    HBRUSH b = CreateSolidBrush(c.in);
    RECT r{0, 0, 8, 1};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(GetPixel(dc, 3, 0), c.out) << std::hex << c.in;
    EXPECT_EQ(GetNearestColor(dc, c.in), c.out) << std::hex << c.in;
  }
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(Objects, SelectReturnsThePreviousAndStockObjectsStay) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ prev = SelectObject(dc, pen);
  EXPECT_EQ(prev, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), (HGDIOBJ)pen);
  EXPECT_EQ(SelectObject(dc, prev), (HGDIOBJ)pen);
  LOGPEN lp{};
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  // The pen left the DC above, so the first delete succeeds; the second meets a handle that is
  // already gone. Stock objects are shared and refuse deletion.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), (DWORD)OBJ_BRUSH);
  // A bitmap selected into one DC cannot go into another.
  HBITMAP bm = CreateBitmap(4, 4, 1, 1, nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  EXPECT_NE(old, nullptr);
  // The failed call leaves bm in dc, so deleting it is refused until dc takes its old bitmap back.
  EXPECT_EQ(SelectObject(other, bm), nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(other);
  DeleteDC(dc);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  // Both calls must return the same handle: the brush is shared, so callers don't own it.
  EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace
