// The library's own tip window: timing on the drivable clock, relayed input, two-part texts,
// placement on the monitor and the search through nested windows.
#include <gtest/gtest.h>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/controls/WKToolTipCtrl.h"
#include "classlib/controls/tests/control_desk.h"

namespace vx::classlib::test {
namespace {

// The owner sits at (100, 100) on the screen; tools are given in its client coordinates.
struct TipDesk : ControlDesk {
  CWKToolTipCtrl tip;
  TipDesk() { EXPECT_TRUE(tip.Create(&owner)); }

  // The pointer moves to owner client point (x, y) and the owner relays the move.
  void Move(int x, int y) {
    POINT p = {x, y};
    ::ClientToScreen(owner, &p);
    ::SetCursorPos(p.x, p.y);
    Relay(WM_MOUSEMOVE);
  }
  void Relay(UINT message, WPARAM wParam = 0) {
    POINT p;
    ::GetCursorPos(&p);
    MSG m = {};
    m.hwnd = owner;
    m.message = message;
    m.wParam = wParam;
    m.pt = p;
    tip.RelayEvent(&m);
  }
  bool Shown() const { return ::IsWindowVisible(tip.m_hWnd); }
  CRect TipRect() const {
    RECT r;
    ::GetWindowRect(tip.m_hWnd, &r);
    return r;
  }
};

TEST(ToolTipTiming, ShowsAfterTheDelayAndHidesAfterTheDisplayTimeUnlessOnTheTip) {
  TipDesk d;
  RECT r = {10, 10, 100, 30};
  ASSERT_TRUE(d.tip.AddTool(&d.owner, "Sends the fax", &r, 1));
  d.Move(20, 15);
  d.Advance(499);
  EXPECT_FALSE(d.Shown());
  d.Advance(1);
  ASSERT_TRUE(d.Shown());
  EXPECT_EQ(d.TipRect().TopLeft(), CPoint(120, 135));  // cursor + (0, 20)
  for (int t = 500; t < 5000; t += 500) {
    d.Advance(500);
    EXPECT_TRUE(d.Shown()) << "after " << t << " ms";
  }
  d.Advance(500);
  EXPECT_FALSE(d.Shown());
  // A hidden tip stays hidden while the pointer stays in the same tool.
  d.Move(25, 16);
  d.Advance(1000);
  EXPECT_FALSE(d.Shown());

  // Leaving and coming back starts again; resting on the tip itself keeps it past the time.
  d.Move(200, 200);
  d.Advance(500);
  d.Move(20, 15);
  d.Advance(500);
  ASSERT_TRUE(d.Shown());
  CRect tip = d.TipRect();
  ::SetCursorPos(tip.left + 3, tip.top + 3);  // the tip gets these moves, not the owner
  for (int t = 0; t < 8; ++t) d.Advance(500);
  EXPECT_TRUE(d.Shown());
  // Away from both: the next tick hides it.
  ::SetCursorPos(600, 500);
  d.Advance(500);
  EXPECT_FALSE(d.Shown());
}

TEST(ToolTipTiming, TheNextToolHidesAtOnceAndShowsAfterTheDelay) {
  TipDesk d;
  RECT a = {10, 10, 60, 30}, b = {60, 10, 110, 30};
  d.tip.AddTool(&d.owner, "First", &a, 1);
  d.tip.AddTool(&d.owner, "Second", &b, 2);
  d.Move(20, 15);
  d.Advance(500);
  ASSERT_TRUE(d.Shown());
  d.Move(70, 15);
  EXPECT_FALSE(d.Shown());
  d.Advance(499);
  EXPECT_FALSE(d.Shown());
  d.Advance(1);
  EXPECT_TRUE(d.Shown());
  ASSERT_NE(d.tip.GetCurrentTool(), nullptr);
  EXPECT_EQ(d.tip.GetCurrentTool()->id, 2u);
  EXPECT_EQ(d.TipRect().TopLeft(), CPoint(170, 135));
}

TEST(ToolTipInput, KeysAndClicksHideTheTipButALeftClickOnTheTipDoesNot) {
  const UINT hiding[] = {WM_KEYDOWN,       WM_KEYUP,          WM_CHAR,         WM_SYSKEYDOWN,     WM_LBUTTONDOWN,
                         WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,    WM_MBUTTONDOWN,  WM_NCLBUTTONDOWN,  WM_NCRBUTTONDBLCLK,
                         WM_NCMBUTTONDOWN, WM_RBUTTONDBLCLK};
  for (UINT message : hiding) {
    TipDesk d;
    RECT r = {10, 10, 100, 30};
    d.tip.AddTool(&d.owner, "Tip", &r, 1);
    d.Move(20, 15);
    d.Advance(500);
    ASSERT_TRUE(d.Shown());
    d.Relay(WM_MOUSEWHEEL);  // not an input that hides
    EXPECT_TRUE(d.Shown());
    d.Relay(message);
    EXPECT_FALSE(d.Shown()) << "message 0x" << std::hex << message;
  }
  TipDesk d;
  RECT r = {10, 10, 100, 30};
  d.tip.AddTool(&d.owner, "Tip", &r, 1);
  d.Move(20, 15);
  d.Advance(500);
  CRect tip = d.TipRect();
  ::SetCursorPos(tip.left + 2, tip.top + 2);
  d.Relay(WM_LBUTTONDOWN);
  EXPECT_TRUE(d.Shown());
}

TEST(ToolTipText, TwoPartTextSwapsPartsAndTheTriangleAndGivesTheFocusBack) {
  TipDesk d;
  HWND edit = TipDesk::Child(d.owner, 10, 100, 100, 20, 7);
  RECT r = {10, 10, 100, 30};
  d.tip.AddTool(&d.owner, "First part\rSecond part", &r, 1);
  d.Move(20, 15);
  d.Advance(500);
  ASSERT_TRUE(d.Shown());
  EXPECT_TRUE(d.tip.HasMore());
  EXPECT_FALSE(d.tip.IsExpanded());

  // The triangle's tip and base in client coordinates of the tip window.
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(d.tip.SendMessage(WM_GETFONT)));
  SIZE two;
  ::GetTextExtentPoint32A(dc, "  ", 2, &two);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  RECT client;
  ::GetClientRect(d.tip, &client);
  int area_left = 2, area_right = client.right - 3, mid_y = 2 + (two.cy & ~1) / 2;
  const uint32_t black = 0;
  // Collapsed, the text ends in two spaces: only the triangle can darken the right end.
  EXPECT_EQ(TipDesk::Pixel(d.tip, area_right - 2, mid_y), black);
  TipDesk::SaveArtefact(d.tip, "tooltip-collapsed");
  uint32_t collapsed_width = d.TipRect().Width();

  ::SetFocus(edit);
  d.tip.SetFocus();  // something gave the tip the focus
  CRect before = d.TipRect();
  vx::user::InjectMouseClick(before.left + 4, before.top + 4);
  TipDesk::Pump();
  EXPECT_TRUE(d.tip.IsExpanded());
  EXPECT_TRUE(d.Shown());
  EXPECT_EQ(d.TipRect().TopLeft(), before.TopLeft());
  EXPECT_EQ(::GetFocus(), edit);
  ::GetClientRect(d.tip, &client);
  area_right = client.right - 3;
  // Expanded, the text starts with two spaces and the tip is two spaces wider than the text.
  EXPECT_EQ(TipDesk::Pixel(d.tip, area_left + 1, mid_y), black);
  EXPECT_NE(TipDesk::Pixel(d.tip, area_right - 2, mid_y), black);
  TipDesk::SaveArtefact(d.tip, "tooltip-expanded");
  EXPECT_GT(uint32_t(d.TipRect().Width()), collapsed_width);  // "Second part" is longer

  // A second click swaps back.
  vx::user::InjectMouseClick(before.left + 4, before.top + 4);
  TipDesk::Pump();
  EXPECT_FALSE(d.tip.IsExpanded());
}

// The owner answers TTN_NEEDTEXT with the tool id as a string id of the client's texts.
struct AnsweringOwner : CWnd {
  int asked = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
      if (info->hdr.code == UINT(TTN_NEEDTEXTA)) {
        ++asked;
        EXPECT_EQ(info->hdr.idFrom, 9u);  // the tool window's dialog id
        if (wParam == 27250) {
          info->hinst = vx::classlib::ResourceLibrary();
          info->lpszText = reinterpret_cast<LPSTR>(uintptr_t(wParam));
        } else if (wParam == 2) {
          info->lpszText = const_cast<LPSTR>("pointer");
        } else if (wParam == 3) {
          strcpy(info->szText, "buffer");
        } else {
          info->hinst = vx::classlib::ResourceLibrary();
          info->lpszText = reinterpret_cast<LPSTR>(uintptr_t(1));  // no such string: nothing shows
        }
        return 0;
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(ToolTipText, CallbackToolsAskTheOwnerEachTime) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  AnsweringOwner owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), "o", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr);
  HWND tool_window = ControlDesk::Child(owner, 0, 0, 300, 200, 9);
  CWnd tool_wnd(tool_window);
  CWKToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner));
  struct Case {
    UINT id;
    const char* expected;  // nullptr: nothing shows
  } cases[] = {{27250, "Idle process"}, {2, "pointer"}, {3, "buffer"}, {4, nullptr}};
  int x = 0;
  for (const Case& c : cases) {
    RECT r = {x, 0, x + 40, 40};
    tip.AddTool(&tool_wnd, WK_TEXTCALLBACK, &r, c.id);
    x += 40;
  }
  x = 0;
  for (const Case& c : cases) {
    ::SetCursorPos(100 + x + 5, 105);
    MSG m = {};
    m.hwnd = tool_window;
    m.message = WM_MOUSEMOVE;
    ::GetCursorPos(&m.pt);
    tip.RelayEvent(&m);
    clock.Advance(500);
    ControlDesk::Pump();
    EXPECT_EQ(bool(::IsWindowVisible(tip)), c.expected != nullptr) << c.id;
    if (c.expected) {
      // The tip is as wide as the answer's text with two spaces and the margins.
      CRect want = tip.CalcTextRect(c.expected, 0);
      RECT got;
      ::GetWindowRect(tip, &got);
      EXPECT_EQ(got.right - got.left, want.Width()) << c.id;
    }
    x += 40;
  }
  EXPECT_EQ(owner.asked, 4);
  tip.DestroyWindow();
  owner.DestroyWindow();
  vx::kernel::SetClockForTesting(nullptr);
}

TEST(ToolTipPlacement, StaysOnTheMonitorAndGoesAboveTheToolAtTheBottom) {
  TipDesk d;
  HWND bar = TipDesk::Child(d.owner, 0, 250, 400, 50, 3);  // screen y 350..400
  CWnd bar_wnd(bar);
  d.tip.AddTool(&bar_wnd, "x", nullptr, 1);
  const CWKToolTipInfo* tool = nullptr;
  d.Move(10, 260);
  d.Advance(500);
  tool = d.tip.GetCurrentTool();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(CRect(tool->rect), CRect(0, 250, 400, 300));  // the whole window, in owner coordinates
  struct Case {
    CPoint at;
    CRect expected;
  } cases[] = {
      {{100, 100}, {100, 100, 160, 120}},  // fits
      {{780, 100}, {740, 100, 800, 120}},  // past the right edge: moved left
      {{-30, 100}, {0, 100, 60, 120}},     // left of the screen: starts at its edge
      {{790, 590}, {740, 330, 800, 350}},  // past the bottom: above the tool window (top 350)
      {{100, 580}, {100, 580, 160, 600}},  // touching the bottom edge is still inside
  };
  for (const Case& c : cases) EXPECT_EQ(d.tip.CalcTipPosition(c.at, tool, CRect(0, 0, 60, 20)), c.expected);
}

TEST(ToolTipTools, DeletingTheCurrentToolHidesTheTip) {
  TipDesk d;
  RECT r = {10, 10, 100, 30};
  d.tip.AddTool(&d.owner, "a", &r, 1);
  d.tip.AddTool(&d.owner, "b", &r, 2);
  d.Move(20, 15);
  d.Advance(500);
  ASSERT_TRUE(d.Shown());
  d.tip.DelTool(&d.owner, 2);  // not the current one
  EXPECT_TRUE(d.Shown());
  d.tip.DelTool(&d.owner, 1);
  EXPECT_FALSE(d.Shown());
  EXPECT_EQ(d.tip.GetCurrentTool(), nullptr);
  EXPECT_EQ(d.tip.GetToolCount(), 0);
  EXPECT_FALSE(d.tip.AddTool(nullptr, "x", &r, 3));
}

TEST(ToolTipTools, AToolOfAGrandchildIsFoundFromTheOwner) {
  TipDesk d;
  HWND child = TipDesk::Child(d.owner, 200, 20, 150, 150, 5);
  HWND grandchild = TipDesk::Child(child, 10, 10, 50, 50, 6);
  CWnd child_wnd(child), grand_wnd(grandchild);
  RECT inner = {5, 5, 45, 45};
  d.tip.AddTool(&grand_wnd, "deep", &inner, 4);
  d.tip.AddTool(&child_wnd, "child", nullptr, 8);

  // Owner coordinates of the grandchild's (20, 20): 200 + 10 + 20.
  WKToolHitInfo hit;
  ASSERT_TRUE(d.tip.HitTest(d.owner, CPoint(230, 50), &hit));
  EXPECT_EQ(hit.ti.hwnd, grandchild);
  EXPECT_EQ(hit.ti.uId, 4u);
  EXPECT_EQ(hit.ti.cbSize, sizeof(WKToolHitInfo));
  EXPECT_EQ(CRect(hit.ti.rect), CRect(215, 35, 255, 75));
  EXPECT_STREQ(hit.ti.lpszText, "deep");
  // Outside the grandchild's tool, the child's whole-window tool answers.
  ASSERT_TRUE(d.tip.HitTest(child, CPoint(340, 160), &hit));
  EXPECT_EQ(hit.ti.uId, 8u);
  EXPECT_FALSE(d.tip.HitTest(d.owner, CPoint(10, 250), nullptr));

  d.Move(230, 50);
  d.Advance(500);
  ASSERT_TRUE(d.Shown());
  EXPECT_EQ(d.tip.GetCurrentTool()->id, 4u);
}

}  // namespace
}  // namespace vx::classlib::test
