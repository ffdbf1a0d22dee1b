// The library's static: background gradients with exact strip colours, its own text colour,
// fitting to the text, the home rectangle and the tip that follows the text.
#include <gtest/gtest.h>

#include <string>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/tests/control_desk.h"

namespace vx::classlib::test {
namespace {

constexpr COLORREF kBack = RGB(200, 100, 50);

uint32_t Hex(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }

TEST(StaticBackground, GradientStripsHaveTheExactColours) {
  struct Case {
    int effect;
    int width;
    int x;
    uint32_t expected;
  } cases[] = {
      // Bright at the right, black at the left; 256 wide: strips of 2, Q = 65536.
      {WKSTATIC_BLACK_LEFT, 256, 255, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_LEFT, 256, 128, Hex(152, 76, 38)},  // d = 126
      {WKSTATIC_BLACK_LEFT, 256, 0, Hex(4, 2, 1)},        // d = 254
      // Bright at the left.
      {WKSTATIC_BLACK_RIGHT, 256, 0, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_RIGHT, 256, 128, Hex(150, 75, 38)},  // d = 128
      // Bright at both edges: Q = 16384, strips of 1.
      {WKSTATIC_BLACK_MIDDLE, 256, 0, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_MIDDLE, 256, 255, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_MIDDLE, 256, 64, Hex(150, 75, 38)},
      {WKSTATIC_BLACK_MIDDLE, 256, 191, Hex(150, 75, 38)},
      {WKSTATIC_BLACK_MIDDLE, 256, 127, Hex(4, 2, 1)},
      {WKSTATIC_SOLID, 256, 100, Hex(200, 100, 50)},
      // Narrow controls: one strip at full colour; the centre look cannot fall off below 2 pixels.
      {WKSTATIC_BLACK_LEFT, 1, 0, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_MIDDLE, 1, 0, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_MIDDLE, 2, 0, Hex(200, 100, 50)},
      {WKSTATIC_BLACK_MIDDLE, 2, 1, Hex(200, 100, 50)},
      // 4000 wide: strips of 31, c * d * d passes 32 bits (d = 3968 at x = 1); x = 0 is the black rest.
      {WKSTATIC_BLACK_LEFT, 4000, 1, Hex(4, 2, 1)},
      {WKSTATIC_BLACK_LEFT, 4000, 0, Hex(0, 0, 0)},
      {WKSTATIC_BLACK_LEFT, 4000, 3000, Hex(188, 94, 47)},  // d = 992
      {WKSTATIC_BLACK_RIGHT, 4000, 3999, Hex(0, 0, 0)},
      // Strips of 7 from each edge cover 1995 pixels; the 10 in the middle are black.
      {WKSTATIC_BLACK_MIDDLE, 4000, 1990, Hex(3, 2, 1)},  // d = 1988
      {WKSTATIC_BLACK_MIDDLE, 4000, 1999, Hex(0, 0, 0)},
  };
  vx::user::SetScreenSizeForTesting(800, 600);
  for (const Case& c : cases) {
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP | WS_VISIBLE, 0, 0, c.width + 20, 40, nullptr, nullptr);
    CWKStatic s;
    ASSERT_TRUE(s.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 10 + c.width, 30), &parent, 5));
    s.SetBkColor(kBack);
    s.m_nBackEffect = c.effect;
    s.Invalidate();
    EXPECT_EQ(ControlDesk::Pixel(s, c.x, 5), c.expected)
        << "effect " << c.effect << " width " << c.width << " x " << c.x << std::hex;
    parent.DestroyWindow();
  }
}

TEST(StaticBackground, NoBackgroundShowsTheParentAndTheTextTakesItsColour) {
  ControlDesk d;
  CWKStatic s;
  ASSERT_TRUE(s.Create("HHHH", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 110, 40), &d.owner, 5));
  s.SetBkColor(WKSTATIC_NO_BACKGROUND);
  s.SetTextColor(RGB(255, 0, 0));
  s.Invalidate();
  const uint32_t window = ControlDesk::Rgb(::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ControlDesk::Pixel(s, 90, 25), window);  // beyond the text: the parent's own colour
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) red += ControlDesk::Pixel(s, x, y) == 0xFF0000;
  EXPECT_GT(red, 10);
  EXPECT_TRUE(s.GetStyle() & SS_NOTIFY);  // colouring asks for notifications
  ControlDesk::SaveArtefact(s, "static-transparent");
}

TEST(StaticFit, FittingFollowsTheTextAndKeepsTheAlignedEdge) {
  ControlDesk d;
  HDC dc = ::GetDC(d.owner);
  auto extent = [&](const char* t) {
    SIZE s;
    ::GetTextExtentPoint32A(dc, t, int(strlen(t)), &s);
    return s;
  };
  SIZE longer = extent("A much longer line"), line = extent("Short");
  ::ReleaseDC(d.owner, dc);
  auto where = [&](CWKStatic& s) {
    RECT r;
    s.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, d.owner, reinterpret_cast<LPPOINT>(&r), 2);
    return CRect(r);
  };
  struct Case {
    DWORD align;
    CRect expected;  // for the two-line text
  } cases[] = {
      {SS_LEFT, CRect(50, 50, 50 + longer.cx + 2, 50 + 2 * line.cy + 2)},
      {SS_RIGHT, CRect(250 - longer.cx - 2, 50, 250, 50 + 2 * line.cy + 2)},
      {SS_CENTER, CRect(50 + (200 - longer.cx - 2) / 2, 50, 50 + (200 - longer.cx - 2) / 2 + longer.cx + 2,
                        50 + 2 * line.cy + 2)},
  };
  int id = 10;
  for (const Case& c : cases) {
    CWKStatic s;
    ASSERT_TRUE(s.Create("Short", WS_CHILD | WS_VISIBLE | c.align, CRect(50, 50, 250, 90), &d.owner, id++));
    s.SetFitToText(TRUE);
    s.SetWindowText("Short\nA much longer line");
    EXPECT_EQ(where(s), c.expected) << "align " << c.align;
    if (c.align == SS_RIGHT) {
      // Growing again keeps the right edge where it was.
      s.SetWindowText("Short\nA much longer line, longer");
      EXPECT_EQ(where(s).right, 250);
    }
    s.SetFitToText(FALSE);
    EXPECT_EQ(where(s), CRect(50, 50, 250, 90)) << "home for align " << c.align;
    s.DestroyWindow();
  }
  // A text wider than the parent's client area is cut to that width.
  CWKStatic wide;
  ASSERT_TRUE(wide.Create("x", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(0, 0, 100, 20), &d.owner, 20));
  wide.SetFitToText(TRUE);
  wide.SetWindowText(std::string(200, 'W').c_str());
  EXPECT_EQ(where(wide).Width(), 400);
  ControlDesk::SaveArtefact(d.owner, "static-fitted");
}

TEST(StaticTip, TheTipFollowsTheTextUnlessItHasItsOwn) {
  ControlDesk d;
  CWKStatic s;
  ASSERT_TRUE(s.Create("First", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 200, 30), &d.owner, 5));
  CString tip;
  s.SetShowToolTip(TRUE);
  s.GetToolTip().GetText(tip, &s, 1);
  EXPECT_EQ(tip, CString("First"));
  s.SetWindowText("Second");
  s.GetToolTip().GetText(tip, &s, 1);
  EXPECT_EQ(tip, CString("Second"));
  s.m_bOwnToolTipText = TRUE;
  s.m_strToolTipText = "Own words";
  s.RefreshToolTip();
  s.SetWindowText("Third");
  s.GetToolTip().GetText(tip, &s, 1);
  EXPECT_EQ(tip, CString("Own words"));
  // The tool covers the control after it is resized.
  s.MoveWindow(10, 10, 300, 40);
  TOOLINFO info = {};
  ASSERT_TRUE(s.GetToolTip().GetToolInfo(&info, &s, 1));
  EXPECT_EQ(CRect(info.rect), CRect(0, 0, 300, 40));
}

TEST(StaticPictures, GradientLooks) {
  vx::user::SetScreenSizeForTesting(800, 600);
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), "p",
                  WS_POPUP | WS_VISIBLE, 0, 0, 300, 130, nullptr, nullptr);
  CWKStatic looks[4];
  const char* names[] = {"Solid", "Black at the left", "Black in the middle", "Black at the right"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(looks[i].Create(names[i], WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(10, 10 + i * 28, 290, 34 + i * 28),
                                &parent, 10 + i));
    looks[i].SetBkColor(RGB(90, 160, 255));
    looks[i].SetTextColor(RGB(255, 255, 255));
    looks[i].m_nBackEffect = i;
    looks[i].Invalidate();
  }
  ControlDesk::SaveArtefact(parent, "static-gradients");
  parent.DestroyWindow();
}

}  // namespace
}  // namespace vx::classlib::test
