// The background painter: where tiles, a centred and a stretched image land (relative to an
// origin window), the colour rules, an image without pixels, and the organizer's pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/controls/WKBackgroundPainter.h"
#include "classlib/controls/tests/WindowPictures.h"
#include "tools/testmain/vx_test.h"

namespace {

using vx::classlib::test::Gradient;
// Red rises by 2 a column and green by 4 a row, so image pixel (30, 20) is RGB(60, 80, 90). The
// masks make red repeat every 128 columns and green every 64 rows: pixel (150, 75) gives RGB(44,
// 44, 90).
COLORREF At(int x, int y) { return RGB((2 * x) & 0xFF, (4 * y) & 0xFF, 90); }

// The class is registered on the first call and its name is kept for later ones. It has no brush,
// which the "button face" colour case relies on.
LPCSTR PlainClass() {
  static LPCSTR name = AfxRegisterWndClass(0);
  return name;
}

// A 320 by 240 top-level window at (50, 40) on the screen (with or without a class brush) and a
// 200 by 100 child at (30, 20) in it.
struct Scene {
  CWnd top, child;
  // Painters and organizers are declared after the Scene in each test, so they are destroyed
  // first, while both windows still exist.
  explicit Scene(HBRUSH top_brush = nullptr) {
    vx::user::SetScreenSizeForTesting(1024, 768);
    top.CreateEx(0, top_brush ? AfxRegisterWndClass(0, nullptr, top_brush) : PlainClass(), "Painted",
                 WS_POPUP | WS_VISIBLE, 50, 40, 320, 240, nullptr, nullptr);
    // The rectangle is left, top, right, bottom, unlike the position and size given for the top
    // window; 230 - 30 and 120 - 20 make the child 200 by 100.
    child.CreateEx(0, PlainClass(), nullptr, WS_CHILD | WS_VISIBLE, CRect(30, 20, 230, 120), &top, 1);
  }
  // Destroying the top window takes its child along.
  ~Scene() {
    if (top.m_hWnd) top.DestroyWindow();
  }
  void Paint() {
    ::RedrawWindow(top.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    vx::user::PumpPendingMessages();
  }
  // Coordinates are the top window's, so a child pixel needs the child's offset (30, 20) added.
  COLORREF Pixel(int x, int y) { return vx::classlib::test::SurfacePixel(top.m_hWnd, x, y); }
  bool SavePng(const std::string& name) { return vx::classlib::test::SaveArtefactPng(top.m_hWnd, name); }
};

TEST(BackgroundPainter, TilesStartWhereTheOriginWindowSaysSoParentAndChildJoin) {
  Scene s;
  CWKDIB image = Gradient(100, 50);
  CWKBackgroundPainterOrganizer organizer;
  ASSERT_TRUE(organizer.Attach(&s.top, &image, CWKBackgroundPainter::Tile));
  ASSERT_TRUE(organizer.Attach(&s.child, &image, CWKBackgroundPainter::Tile, WKBP_CLASS_BRUSH, &s.top));
  s.Paint();
  // The child's first tile starts at -30, -20 of its own area: its corner shows image (30, 20).
  EXPECT_EQ(s.Pixel(30, 20), At(30, 20));
  // 100 and 50 are whole multiples of the tile size, so this is a tile's first pixel, although
  // neither edge of the child is here.
  EXPECT_EQ(s.Pixel(100, 50), At(0, 0));    // a new tile inside the child
  // The child's last pixel: 229 mod 100 = 29 and 119 mod 50 = 19.
  EXPECT_EQ(s.Pixel(229, 119), At(29, 19));
  EXPECT_EQ(s.Pixel(5, 5), At(5, 5));        // the parent around it
  EXPECT_EQ(s.Pixel(310, 230), At(10, 30));
  EXPECT_TRUE(s.SavePng("background-painter-tiled-dialog.png"));
}

TEST(BackgroundPainter, ACentredLargerImageShowsItsMiddle) {
  Scene s;
  CWKDIB image = Gradient(300, 150);
  CWKBackgroundPainter painter;
  painter.Attach(&s.child, &image, CWKBackgroundPainter::Center);
  s.Paint();
  // (200 - 300) / 2 = -50 and (100 - 150) / 2 = -25.
  EXPECT_EQ(s.Pixel(30, 20), At(50, 25));
  // Child pixel (100, 50) less the offset (-50, -25) is image pixel (150, 75).
  EXPECT_EQ(s.Pixel(30 + 100, 20 + 50), At(150, 75));
}

TEST(BackgroundPainter, AStretchedImageCoversTheOriginsAreaNotTheWindows) {
  Scene s;
  CWKDIB image = Gradient(64, 32);
  CWKBackgroundPainter painter;
  painter.Attach(&s.child, &image, CWKBackgroundPainter::Stretch, WKBP_CLASS_BRUSH, &s.top);
  s.Paint();
  // The image spans the parent's 320 by 240: every image pixel is 5 by 7.5 screen pixels.
  EXPECT_EQ(s.Pixel(30, 20), At(6, 2));
  // Fractions are cut off, not rounded: 229 / 5 = 45.8 gives 45 and 119 / 7.5 = 15.9 gives 15.
  EXPECT_EQ(s.Pixel(229, 119), At(45, 15));
}

TEST(BackgroundPainter, ColoursAndImagesWithoutPixels) {
  struct Case {
    const char* what;
    HBRUSH class_brush;
    COLORREF colour;
    bool zero_width_image;
    COLORREF expected;
  };
  const Case cases[] = {
      {"the class brush", ::CreateSolidBrush(RGB(10, 200, 30)), WKBP_CLASS_BRUSH, false, RGB(10, 200, 30)},
      {"no class brush: button face", nullptr, WKBP_CLASS_BRUSH, false, ::GetSysColor(COLOR_BTNFACE)},
      {"a colour of its own", nullptr, RGB(1, 2, 250), false, RGB(1, 2, 250)},
      {"an image 0 pixels wide fills and stops", nullptr, RGB(1, 2, 250), true, RGB(1, 2, 250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s(c.class_brush);
    CWKDIB image;
    if (c.zero_width_image) {
      // The header claims 0 by 10 pixels at 24 bits. The block is not empty even so, which the
      // assertion below makes sure of: a check for an empty image alone would not stop the painter
      // from tiling with a width of 0.
      HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 16);
      auto* h = static_cast<LPBITMAPINFOHEADER>(::GlobalLock(block));
      *h = {sizeof(BITMAPINFOHEADER), 0, 10, 1, 24, BI_RGB};
      ::GlobalUnlock(block);
      image = block;
      ASSERT_FALSE(image.IsEmpty());
    }
    CWKBackgroundPainter painter;
    painter.Attach(&s.top, c.zero_width_image ? &image : nullptr, CWKBackgroundPainter::Tile, c.colour);
    s.Paint();
    // (300, 200) lies right of and below the child, so the colour there comes from the top
    // window's painter.
    EXPECT_EQ(s.Pixel(300, 200), c.expected);
  }
}

TEST(BackgroundPainter, TheOrganizerKeepsOnePainterPerWindowAndReusesDetachedOnes) {
  Scene s;
  CWKDIB image = Gradient(20, 20);
  CWKBackgroundPainterOrganizer organizer;
  EXPECT_FALSE(organizer.Attach(nullptr, &image));
  ASSERT_TRUE(organizer.Attach(&s.top, &image));
  EXPECT_FALSE(organizer.Attach(&s.top, &image));
  // Kept so that the later checks can tell a reused painter from a new one by its address.
  CWKBackgroundPainter* first = organizer.PainterOf(s.top.m_hWnd);
  EXPECT_FALSE(organizer.Detach(&s.child));
  // A null window detaches every window at once; the single painter is unhooked and moves to the
  // pool.
  EXPECT_TRUE(organizer.Detach(nullptr));
  EXPECT_EQ(first->GetHookedWindow(), nullptr);
  EXPECT_EQ(organizer.PoolSize(), 1);
  ASSERT_TRUE(organizer.Attach(&s.child, &image));
  // The same address shows that the painter came out of the pool, which is empty again afterwards.
  EXPECT_EQ(organizer.PainterOf(s.child.m_hWnd), first);
  EXPECT_EQ(organizer.PoolSize(), 0);
  EXPECT_FALSE(organizer.StopOrganizing());  // nothing starts organizing a frame
  EXPECT_FALSE(organizer.IsOrganizedWindow(&s.child));
}

}  // namespace
