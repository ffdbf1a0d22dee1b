// The status bar with image and progress panes: stretch panes sharing the spare width, the
// progress control after a "999%" gap, bitmap alignments with a transparent colour, the pane
// double-click, the flat look's indicators and size grip, in both looks.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "classlib/frames/controls/WKStatusBar.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/tests/SurfacePixels.h"

namespace {

using vx::frames::test::SaveArtefact;
using vx::frames::test::SurfacePixel;

// Colours far apart, so that one pixel tells which part of the bitmap it came from.
constexpr COLORREF kRed = RGB(220, 0, 0), kBlue = RGB(0, 0, 220), kMagenta = RGB(255, 0, 255);
constexpr COLORREF kFace = RGB(200, 200, 200);

// Records the pane double-click message.
class CDblClkHost : public CWnd {
 public:
  std::vector<WPARAM> clicked;

 protected:
  // Handled here without passing it on. The check on the second parameter runs while the message
  // is being sent, so a wrong value is reported against the test that caused it.
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_WKSB_PANEDBLCLK) {
      EXPECT_EQ(l, 0);
      clicked.push_back(w);
      return 0;
    }
    return CWnd::WindowProc(message, w, l);
  }
};

// A bitmap of cx by cy: its left half red, its right half blue, its first column magenta.
void MakeBitmap(CBitmap& bitmap, int cx, int cy) {
  HDC screen = ::GetDC(nullptr);
  // The CBitmap owns the handle from here on; the caller's object must outlive its use by a pane.
  bitmap.Attach(::CreateCompatibleBitmap(screen, cx, cy));
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap.m_hObject);
  CDC cdc;
  cdc.Attach(dc);
  CRect left(0, 0, cx / 2, cy), right(cx / 2, 0, cx, cy), first(0, 0, 1, cy);
  cdc.FillSolidRect(&left, kRed);
  cdc.FillSolidRect(&right, kBlue);
  // Must come last, since it paints over the first column of the red half. With a width of 20,
  // column 0 is magenta, 1 to 9 are red and 10 to 19 blue.
  cdc.FillSolidRect(&first, kMagenta);
  // Without this the CDC's destructor would delete a device context that is deleted by hand below.
  cdc.Detach();
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

struct StatusDesk : ::testing::Test {
  CDblClkHost host;
  CWKStatusBar bar;
  // The gap in pixels between two neighbouring parts, asked of the control in SetUp so that the
  // tests don't depend on a fixed value.
  int between = 0;

  void SetUp() override {
    const INT idx[] = {COLOR_3DFACE, COLOR_BTNTEXT, COLOR_GRAYTEXT, COLOR_3DSHADOW};
    const COLORREF col[] = {kFace, RGB(0, 0, 0), RGB(128, 128, 128), RGB(100, 100, 100)};
    // Set before any window is made, as the pixel checks compare with these exact values.
    ASSERT_TRUE(SetSysColors(4, idx, col));
    InitCommonControls();
    vx::user::SetScreenSizeForTesting(800, 600);
    // The sizing frame shifts the bar on the host's surface, which is why pixel reads go through
    // BarOnSurface.
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "host",
                              WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 100, 100, 400, 80, nullptr, nullptr));
    ASSERT_TRUE(bar.Create(&host, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 300));
    int borders[3] = {};
    bar.SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    between = borders[2];
  }
  void TearDown() override { host.DestroyWindow(); }
  // Panes of the given widths and styles, laid out at the bar's width.
  void Panes(const std::vector<std::pair<int, UINT>>& panes, int width) {
    std::vector<UINT> ids;
    // Pane i gets the ID 0xE800 + i, so pane 1 reports itself as 0xE801 in the double-click test.
    for (size_t i = 0; i < panes.size(); ++i) ids.push_back(UINT(0xE800 + i));
    // The order matters: this creates the panes, the next loop sets them up by index, and the
    // layout comes after the resize so that stretch panes share the new width.
    bar.SetIndicators(ids.data(), int(ids.size()));
    for (size_t i = 0; i < panes.size(); ++i) bar.SetPaneInfo(int(i), ids[i], panes[i].second, panes[i].first);
    bar.SetWindowPos(nullptr, 0, 0, width, 24, SWP_NOZORDER);
    bar.RecalcLayout(TRUE, FALSE);
  }
  CRect Item(int i) {
    CRect r;
    bar.GetItemRect(i, &r);
    return r;
  }
  void Paint() {
    ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    vx::user::PumpPendingMessages();
  }
  // Takes surface coordinates of the host; add BarOnSurface to a point given in the bar's own.
  COLORREF At(int x, int y) { return SurfacePixel(host.m_hWnd, x, y); }
  // Where the bar's top left lies on the host's surface (which holds the host's frame too).
  CPoint BarOnSurface() {
    // Both rectangles are in screen coordinates, so their difference holds wherever the host
    // stands.
    CRect bar_rect, host_rect;
    bar.GetWindowRect(&bar_rect);
    host.GetWindowRect(&host_rect);
    return CPoint(bar_rect.left - host_rect.left, bar_rect.top - host_rect.top);
  }
};

TEST_F(StatusDesk, StretchPanesShareTheSpareWidthTheLastTakingTheRemainder) {
  // A fixed pane of 40 and two stretch panes of 0: 101 pixels to share.
  const int width = 101 + (40 + 6 + between) + 2 * (6 + between) - between;
  // An item is 6 wider than its pane's width, and the last has no gap after it, hence the final
  // subtraction. The spare 101 splits into 50 and, for the last pane, 51.
  Panes({{40, SBPS_NORMAL}, {0, SBPS_STRETCH}, {0, SBPS_STRETCH}}, width);
  int rights[3] = {};
  ASSERT_EQ(bar.SendMessage(SB_GETPARTS, 3, reinterpret_cast<LPARAM>(rights)), 3);
  EXPECT_EQ(rights[0], 46);
  // A part starts one gap after the previous right edge, so this difference is the item's own
  // width.
  EXPECT_EQ(rights[1] - (rights[0] + between), 6 + 50);
  EXPECT_EQ(rights[2] - (rights[1] + between), 6 + 51);
  EXPECT_EQ(rights[2], width) << "the panes fill the bar";

  // Without spare width the stretch panes keep their own.
  Panes({{40, SBPS_NORMAL}, {0, SBPS_STRETCH}, {0, SBPS_STRETCH}}, 30);
  // A bar of 30 is narrower than the first item's 46, so nothing is left to share and a stretch
  // pane of 0 is just 6 wide.
  ASSERT_EQ(bar.SendMessage(SB_GETPARTS, 3, reinterpret_cast<LPARAM>(rights)), 3);
  EXPECT_EQ(rights[1] - (rights[0] + between), 6);
}

TEST_F(StatusDesk, TheProgressControlStandsRightOfAPercentGapInThePanesFont) {
  Panes({{60, SBPS_NORMAL}, {120, SBPS_NORMAL}}, 300);
  CFont big;
  big.CreatePointFont(140, "Arial");
  bar.SetPaneFont(1, &big);
  // Text put in beforehand, so that the empty text found below shows that it was cleared.
  bar.SetPaneText(1, "stale");
  bar.SetPaneProgress(1, TRUE, TRUE);
  CProgressCtrl* progress = bar.GetPaneProgress(1);
  ASSERT_NE(progress, nullptr) << "made by the layout that found the pane";
  EXPECT_EQ(std::string(bar.GetPaneText(1)), "") << "the control takes the pane's text place";

  HDC dc = ::GetDC(bar.m_hWnd);
  // Measured in the font given to the pane; the bar's own font would give another width.
  HGDIOBJ old = ::SelectObject(dc, big.m_hObject);
  SIZE gap{};
  ::GetTextExtentPoint32A(dc, "999%", 4, &gap);
  ::SelectObject(dc, old);
  ::ReleaseDC(bar.m_hWnd, dc);
  CRect inner, placed;
  ASSERT_TRUE(bar.GetPaneInnerRect(1, &inner, TRUE));
  progress->GetWindowRect(&placed);
  // This overload converts a single point, so the rectangle takes two calls, one for each corner.
  bar.ScreenToClient(reinterpret_cast<LPPOINT>(&placed.left));
  bar.ScreenToClient(reinterpret_cast<LPPOINT>(&placed.right));
  // Guards the next check: with a gap near zero, a control placed without any gap could pass.
  EXPECT_GT(gap.cx, 20) << "a 14-point gap";
  EXPECT_EQ(placed.left, inner.left + gap.cx);
  EXPECT_EQ(placed.right, inner.right);
  EXPECT_EQ(placed.top, inner.top);
  EXPECT_EQ(placed.bottom, inner.bottom);
}

TEST(StatusBarImage, PlacementByAlignmentCode) {
  const CRect inner(10, 5, 20, 15);  // 10 by 10
  // The size taken from the bitmap and the rectangle it is drawn to; where the two differ in size,
  // the image is scaled.
  struct Case {
    int code, cx, cy;
    CRect dest;
    CSize source;
  } cases[] = {
      {2, 20, 6, CRect(10, 7, 20, 13), CSize(20, 6)},   // squeezed into the pane
      {5, 20, 6, CRect(10, 7, 20, 13), CSize(10, 6)},   // its left 10 pixels
      {1, 4, 4, CRect(10, 5, 20, 15), CSize(4, 4)},     // stretched over the pane
      {3, 4, 4, CRect(13, 8, 17, 12), CSize(4, 4)},
      {4, 4, 4, CRect(16, 8, 20, 12), CSize(4, 4)},
      {6, 4, 30, CRect(13, 5, 17, 15), CSize(4, 10)},   // taller: cut, not centred
      {7, 20, 4, CRect(10, 8, 20, 12), CSize(10, 4)},   // no spare width: no offset
      {9, 20, 4, CRect(10, 8, 20, 12), CSize(20, 4)},   // unknown codes act as 2
  };
  for (const Case& c : cases) {
    // For code 5 and a 20 by 6 image, the height leaves 4 spare pixels, so the top is 5 + 2 = 7,
    // and the width is cut to 10. Code 4 with 4 by 4 ends at the right edge: 20 - 4 = 16.
    auto p = vx::frames::PlacePaneImage(inner, c.cx, c.cy, c.code);
    EXPECT_EQ(p.dest, c.dest) << "code " << c.code;
    EXPECT_EQ(p.source, c.source) << "code " << c.code;
  }
}

// The parameter is true for the flat look and false for the classic one.
class StatusLooks : public StatusDesk, public ::testing::WithParamInterface<bool> {};

TEST_P(StatusLooks, ABitmapWiderThanItsPaneIsSqueezedOrCutAndItsTransparentColourLeftUnpainted) {
  const bool xp = GetParam();
  std::unique_ptr<CWinApp> app(xp ? new CWKSkinnedApp : new CWinApp("Looks"));
  if (xp) ASSERT_TRUE(static_cast<CWKSkinnedApp*>(app.get())->SetCurrentSkin("Office XP"));
  // Inner width 10: item width less the gap on each side.
  Panes({{60, SBPS_STRETCH}, {10 + 2 * between - 6, SBPS_NORMAL}, {10 + 2 * between - 6, SBPS_NORMAL},
         {80, SBPS_NORMAL}},
        300);
  CBitmap bitmap;
  MakeBitmap(bitmap, 20, 8);
  bar.SetPaneImage(1, &bitmap, WK_SBIMAGE_LEFT, kMagenta);
  bar.SetPaneImage(2, &bitmap, WK_SBIMAGE_LEFT_CUT, kMagenta);
  bar.SetPaneProgress(3, TRUE, TRUE);
  bar.GetPaneProgress(3)->SetPos(60);
  Paint();
  CRect squeezed, cut;
  ASSERT_TRUE(bar.GetPaneInnerRect(1, &squeezed, FALSE));
  ASSERT_TRUE(bar.GetPaneInnerRect(2, &cut, FALSE));
  // The pixel offsets below hold for an inner width of exactly 10, half the bitmap's 20.
  ASSERT_EQ(squeezed.Width(), 10);
  const CPoint where = BarOnSurface();
  // Reads the pane's middle row, dx pixels from its inner left edge.
  auto pixel = [&](const CRect& pane, int dx) {
    const int y = pane.top + pane.Height() / 2;
    return At(where.x + pane.left + dx, where.y + y);
  };
  // Squeezed: half red, half blue within 10 pixels.
  EXPECT_EQ(pixel(squeezed, 3), kRed);
  // Squeezing 20 columns into 10 moves the border between red and blue from 10 to 5.
  EXPECT_EQ(pixel(squeezed, 8), kBlue);
  // Cut: the left 10 pixels, all red.
  EXPECT_EQ(pixel(cut, 3), kRed);
  // Column 9 is the last red one in the bitmap; a squeezed image would be blue here.
  EXPECT_EQ(pixel(cut, 9), kRed);
  // The magenta column shows what lay under the bitmap.
  EXPECT_NE(pixel(cut, 0), kMagenta);
  EXPECT_NE(pixel(squeezed, 0), kMagenta);
  // One name for each look, so that the second run doesn't overwrite the first picture.
  SaveArtefact(host.m_hWnd, xp ? "status-bar-xp.png" : "status-bar-classic.png");
}

INSTANTIATE_TEST_SUITE_P(BothLooks, StatusLooks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "XP" : "Classic"; });

TEST_F(StatusDesk, ADoubleClickOnAPaneTellsTheParentAndBetweenPanesNothing) {
  Panes({{40, SBPS_NORMAL}, {40, SBPS_NORMAL}}, 300);
  // Without a gap the first click below would land on the second pane.
  ASSERT_GE(between, 1);
  const CRect first = Item(0), second = Item(1);
  const int y = first.CenterPoint().y;
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(first.right + between / 2, y));
  // Right of the last pane but still within the 300 wide bar.
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.right + 50, y));
  EXPECT_TRUE(host.clicked.empty());
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.left + 2, y));
  // The message carries the pane's ID, not its index, and the two clicks beside the panes have
  // added nothing.
  EXPECT_EQ(host.clicked, std::vector<WPARAM>{0xE801});
}

TEST_F(StatusDesk, TheFlatLookGreysIndicatorsWhoseKeyIsOffAndDropsTheGripWhenMaximised) {
  CWKSkinnedApp app;
  ASSERT_TRUE(app.SetCurrentSkin("Office XP"));
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
  bar.SetIndicators(ids, 2);
  bar.SetPaneInfo(1, ID_INDICATOR_CAPS, SBPS_NORMAL, 40);
  bar.SetPaneText(1, "CAPS");
  bar.SetWindowPos(nullptr, 0, 0, 300, 24, SWP_NOZORDER);
  bar.RecalcLayout(TRUE, FALSE);
  // Gathers the colours found in the pane, two pixels in from its edges to keep the border out.
  // The text colour can thus be checked without knowing where the glyphs fall.
  auto text_colours = [&] {
    std::set<COLORREF> seen;
    const CRect r = Item(1);
    const CPoint where = BarOnSurface();
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) seen.insert(At(where.x + x, where.y + y));
    return seen;
  };
  Paint();
  // Relies on Caps Lock being off when the test starts.
  auto off = text_colours();
  EXPECT_TRUE(off.count(RGB(128, 128, 128))) << "Caps Lock off: grey text";
  EXPECT_FALSE(off.count(RGB(0, 0, 0)));
  vx::user::InjectKeyPress(VK_CAPITAL);
  vx::user::PumpPendingMessages();
  Paint();
  auto on = text_colours();
  EXPECT_TRUE(on.count(RGB(0, 0, 0))) << "Caps Lock on: button text";
  // Switches Caps Lock back off, as the key state would otherwise stay changed after this test.
  vx::user::InjectKeyPress(VK_CAPITAL);

  // The grip: a shadow line two pixels in from the corner, unless the frame is maximised.
  const CPoint where = BarOnSurface();
  EXPECT_EQ(At(where.x + 300 - 2, where.y + 24 - 2), RGB(100, 100, 100));
  SaveArtefact(host.m_hWnd, "status-bar-xp-grip.png");
  host.ShowWindow(SW_MAXIMIZE);
  // Gives the bar its 300 by 24 again, so that the corner offsets stay valid whatever maximising
  // did to it.
  bar.SetWindowPos(nullptr, 0, 0, 300, 24, SWP_NOZORDER);
  Paint();
  // Measured anew, because maximising can change where the bar lies on the host's surface.
  const CPoint maximised = BarOnSurface();
  EXPECT_EQ(At(maximised.x + 300 - 4, maximised.y + 24 - 4), kFace) << "the flat look's grip is left out";
  EXPECT_NE(At(maximised.x + 300 - 2, maximised.y + 24 - 2), RGB(100, 100, 100));
}

TEST_F(StatusDesk, APaneCursorIsShownOverItsPane) {
  Panes({{40, SBPS_NORMAL}, {40, SBPS_NORMAL}}, 300);
  HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
  bar.SetPaneCursor(1, hand);
  CRect where;
  // Screen coordinates, as the injected mouse moves need; the item's centre is relative to the bar
  // and is added to them.
  bar.GetWindowRect(&where);
  const CPoint inside = Item(1).CenterPoint();
  vx::user::InjectMouseMove(where.left + inside.x, where.top + inside.y);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(::GetCursor(), hand);
  // Pane 0 was given no cursor, so the hand must go when the mouse moves there.
  vx::user::InjectMouseMove(where.left + Item(0).CenterPoint().x, where.top + inside.y);
  vx::user::PumpPendingMessages();
  EXPECT_NE(::GetCursor(), hand);
}

}  // namespace
