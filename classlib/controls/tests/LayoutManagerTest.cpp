// The layout manager: constraints of each type, per-cent truncation, learned size limits,
// contradictions and cycles that move nothing, the container's own procedure still served,
// and a hook sharing the container.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "classlib/controls/WKHookWnd.h"
#include "classlib/controls/WKLayoutManager.h"
#include "classlib/controls/tests/WindowPictures.h"
#include "tools/testmain/vx_test.h"

// Checks a layout manager by giving a small container constraints on its children, resizing it and
// comparing where the children end up. Box builds the container and its four cells afresh for each
// case; its Resize causes the WM_SIZE that makes the manager lay out, and its Rect reads the
// result in container coordinates. The manager is declared after the Box, so it is destroyed while
// the window still exists. A global counter in the container's own procedure shows whether
// messages still get through, and rectangles are printed as corner pairs when a check fails.
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

// Shared by all boxes, so a test that checks it sets it to zero just before the message of
// interest.
int g_sizes = 0;  // WM_SIZE seen by the container's own procedure
LRESULT CALLBACK BoxProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) ++g_sizes;
  return ::DefWindowProc(hWnd, message, wParam, lParam);
}

void RegisterClasses() {
  // The static initialiser runs once per process, because registering a class name a second time
  // would fail.
  static bool done = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = "LayoutBox";
    wc.hbrBackground = ::CreateSolidBrush(RGB(235, 235, 235));
    ::RegisterClassA(&wc);
    const COLORREF colors[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 60, 200), RGB(220, 180, 30)};
    // One class per cell gives each its own background colour, which tells the cells apart in the
    // saved pictures.
    for (int i = 0; i < 4; ++i) {
      WNDCLASSA cell = {};
      cell.lpfnWndProc = ::DefWindowProcA;
      static const char* const names[] = {"LayoutCell0", "LayoutCell1", "LayoutCell2", "LayoutCell3"};
      cell.lpszClassName = names[i];
      cell.hbrBackground = ::CreateSolidBrush(colors[i]);
      ::RegisterClassA(&cell);
    }
    return true;
  }();
  (void)done;
}

// A 400 by 300 container with children 101..104: (20,20)-(120,60), (20,80)-(120,120),
// (150,20)-(250,60), (150,80)-(250,120).
struct Box {
  CWnd wnd;
  HWND cells[4] = {};
  Box() {
    vx::user::SetScreenSizeForTesting(1024, 768);
    RegisterClasses();
    g_sizes = 0;
    // A popup without border or caption has a client area as large as the window, so 400 by 300 is
    // also the size the constraints work with.
    wnd.Attach(::CreateWindowExA(0, "LayoutBox", "Layout", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr));
    const RECT at[] = {{20, 20, 120, 60}, {20, 80, 120, 120}, {150, 20, 250, 60}, {150, 80, 250, 120}};
    for (int i = 0; i < 4; ++i)
      cells[i] = ::CreateWindowExA(0, ("LayoutCell" + std::to_string(i)).c_str(), nullptr, WS_CHILD | WS_VISIBLE,
                                   at[i].left, at[i].top, at[i].right - at[i].left, at[i].bottom - at[i].top,
                                   wnd.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(101 + i)), nullptr,
                                   nullptr);
  }
  ~Box() {
    // Detaching first leaves the CWnd without a handle, so the window is destroyed once, here, and
    // only if it still exists.
    HWND h = wnd.Detach();
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
  // GetWindowRect gives screen coordinates; mapping the two corner points into the container makes
  // the result comparable with the constraints.
  CRect Rect(int id) const {
    CRect r;
    ::GetWindowRect(::GetDlgItem(wnd.m_hWnd, id), &r);
    ::MapWindowPoints(nullptr, wnd.m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
  }
  // The zero position is ignored because of SWP_NOMOVE. Queued messages are handled before
  // returning, so callers can read the cells at once.
  void Resize(int cx, int cy) {
    ::SetWindowPos(wnd.m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    vx::user::PumpPendingMessages();
  }
  // The cells have nothing but a background brush, so the erase is what draws them, and
  // RDW_UPDATENOW completes it before the picture is taken.
  bool SavePng(const std::string& name) {
    ::RedrawWindow(wnd.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return vx::classlib::test::SaveArtefactPng(wnd.m_hWnd, name);
  }
};

// Offsets count to the right, so the right side needs the negative margin: with margin 10 in a
// width of 400 the child spans 10 to 390.
void Stretch(CWKLayoutManager& lm, UINT id, int margin) {
  lm.SetConstraint(id, WKLM_LEFT, WKLM_SAME_EDGE, margin);
  lm.SetConstraint(id, WKLM_RIGHT, WKLM_SAME_EDGE, -margin);
}

struct PlaceCase {
  const char* what;
  void (*setup)(CWKLayoutManager&);
  int cx, cy;
  UINT id;
  CRect expected;
};

TEST(LayoutManager, ConstraintsPlaceSidesAsTheirTypeSays) {
  const PlaceCase cases[] = {
      {"10-pixel margins stretch with the container",
       [](CWKLayoutManager& lm) {
         Stretch(lm, 101, 10);
         lm.SetConstraint(101, WKLM_TOP | WKLM_BOTTOM, WKLM_SAME_EDGE, 10);
         // Replaces the bottom offset of +10 set together with the top one line earlier, giving
         // 200 - 10 = 190.
         lm.SetConstraint(101, WKLM_BOTTOM, WKLM_SAME_EDGE, -10);
       },
       300, 200, 101, CRect(10, 10, 290, 190)},
      {"per cent 50 of 301 truncates to 150; the free right side keeps the width",
       [](CWKLayoutManager& lm) { lm.SetConstraint(103, WKLM_LEFT, WKLM_PERCENT, 50); }, 301, 300, 103,
       CRect(150, 20, 250, 60)},
      {"a bottom of type 2 sits at the base's top plus the offset; the free top keeps the height",
       [](CWKLayoutManager& lm) {
         // Child 101 moves to top 100, so the bottom of 102 is 100 - 5 = 95 and its kept height of
         // 40 puts the top at 55. The base has to be placed before the child that refers to it.
         lm.SetConstraint(101, WKLM_TOP, WKLM_SAME_EDGE, 100);
         lm.SetConstraint(102, WKLM_BOTTOM, WKLM_OPPOSITE_EDGE, -5, 101);
       },
       400, 290, 102, CRect(20, 55, 120, 95)},
      {"a right of type 2 from a stretched base follows it",
       [](CWKLayoutManager& lm) {
         // At width 200 the base spans 10 to 190, so the left side of 104 is 190 - 45 = 145 and
         // its right side 190.
         Stretch(lm, 101, 10);
         lm.SetConstraint(104, WKLM_LEFT, WKLM_OPPOSITE_EDGE, -45, 101);
         lm.SetConstraint(104, WKLM_RIGHT, WKLM_SAME_EDGE, 0, 101);
       },
       200, 300, 104, CRect(145, 80, 190, 120)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    CWKLayoutManager lm(&box.wnd);
    c.setup(lm);
    // Each case uses a size other than 400 by 300, so that a WM_SIZE is sent and the layout runs
    // without a direct call.
    box.Resize(c.cx, c.cy);
    EXPECT_EQ(box.Rect(c.id), c.expected);
  }
}

TEST(LayoutManager, AMinimumWidthIsSearchedLearnedAndReused) {
  Box box;
  CWKLayoutManager lm(&box.wnd);
  Stretch(lm, 101, 10);
  // The first number after the id is the minimum width and the third the maximum; zero sets no
  // limit.
  lm.SetMinMax(101, 200, 0, 0, 0);
  // A width of 150 would leave the child 130, below its 200. The layout is made for the smallest
  // width that fits, 200 + 10 + 10 = 220, and the child runs past the container's edge.
  box.Resize(150, 300);
  EXPECT_EQ(box.Rect(101), CRect(10, 20, 210, 60));
  EXPECT_EQ(lm.m_nLearnedMinWidth, 220);
  box.Resize(100, 300);
  EXPECT_EQ(box.Rect(101), CRect(10, 20, 210, 60));
  // Above the learned 220 the real width counts again, so the right side is 400 - 10 = 390.
  box.Resize(400, 300);
  EXPECT_EQ(box.Rect(101), CRect(10, 20, 390, 60));
  lm.SetMinMax(101, 100, 0, 0, 0);  // a changed limit forgets what was learned
  EXPECT_EQ(lm.m_nLearnedMinWidth, -1);
}

struct RefusedCase {
  const char* what;
  void (*setup)(CWKLayoutManager&);
};

TEST(LayoutManager, LayoutsThatCannotBeMadeMoveNothing) {
  const RefusedCase cases[] = {
      {"one child too narrow while another is too wide",
       [](CWKLayoutManager& lm) {
         // The first child needs a container at least 520 wide and the second at most 120, so no
         // width suits both.
         Stretch(lm, 101, 10);
         lm.SetMinMax(101, 500, 0, 0, 0);
         Stretch(lm, 102, 10);
         lm.SetMinMax(102, 0, 0, 100, 0);
       }},
      {"one needs W+1, the other at most W: never both in one pass",
       [](CWKLayoutManager& lm) {
         // At 300 the second child is too wide; at 200 it fits, but the first is then 100, one
         // short of its minimum.
         Stretch(lm, 101, 50);  // width W - 100, needs W >= 201
         lm.SetMinMax(101, 101, 0, 0, 0);
         Stretch(lm, 102, 0);  // width W, needs W <= 200
         lm.SetMinMax(102, 0, 0, 200, 0);
       }},
      {"a cycle", [](CWKLayoutManager& lm) {
         // Each left side waits for the other, so neither child can be placed first.
         lm.SetConstraint(101, WKLM_LEFT, WKLM_SAME_EDGE, 5, 102);
         lm.SetConstraint(102, WKLM_LEFT, WKLM_SAME_EDGE, 5, 101);
       }},
      {"a base without a window", [](CWKLayoutManager& lm) { lm.SetConstraint(101, WKLM_LEFT, WKLM_SAME_EDGE, 5, 999); }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    CWKLayoutManager lm(&box.wnd);
    c.setup(lm);
    // OnSize is called directly to get its result; the window itself keeps its size.
    EXPECT_FALSE(lm.OnSize(300, 250));
    // Works out the starting rectangles: 101 from top 20 to 60, and 102 sixty pixels lower, from
    // 80 to 120.
    for (int id = 101; id <= 102; ++id) EXPECT_EQ(box.Rect(id), CRect(20, 20 + 60 * (id - 101), 120, 60 + 60 * (id - 101)));
  }
}

TEST(LayoutManager, MinimisedSizeMovesNothingAndTheContainerStillSeesIt) {
  Box box;
  CWKLayoutManager lm(&box.wnd);
  Stretch(lm, 101, 10);
  g_sizes = 0;
  ::SendMessage(box.wnd.m_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  // Exactly one shows that the manager passes the message on even when it lays out nothing.
  EXPECT_EQ(g_sizes, 1);
  EXPECT_EQ(box.Rect(101), CRect(20, 20, 120, 60));
  // Zero is no valid child id: AddChild answers -1 and the two setters return false.
  EXPECT_TRUE(lm.AddChild(0) == -1 && !lm.SetConstraint(0, WKLM_TOP, 1, 0) && !lm.SetMinMax(0, 1, 1, 1, 1));
  EXPECT_FALSE(lm.RemoveConstraint(555, WKLM_TOP));
}

TEST(LayoutManager, ASecondContainerIsRefusedAndTheFirstStaysLaidOut) {
  Box box, other;
  CWKLayoutManager lm(&box.wnd);
  // Attaching the container it already has succeeds, whereas a different one is refused and leaves
  // the first in place.
  EXPECT_TRUE(lm.Attach(&box.wnd));
  EXPECT_FALSE(lm.Attach(&other.wnd));
  EXPECT_EQ(lm.m_pContainer, &box.wnd);
  Stretch(lm, 101, 10);
  box.Resize(300, 300);
  EXPECT_EQ(box.Rect(101).right, 290);
  other.Resize(300, 300);
  EXPECT_EQ(other.Rect(101).right, 120);
}

class CountingHook : public CWKHookWnd {
 public:
  int sizes = 0;
  // Counts, then forwards to the base so that the procedures below the hook still get the message.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE) ++sizes;
    return CWKHookWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(LayoutManager, AHookAndTheManagerOnOneWindowOutliveEachOther) {
  Box box;
  CountingHook hook;
  {
    // The manager goes first while the hook, installed after it, still holds the window.
    CWKLayoutManager lm(&box.wnd);
    Stretch(lm, 101, 10);
    // Hooked last, the hook is reached first, so the manager leaving at the end of this block has
    // to go from beneath it.
    hook.HookWindow(&box.wnd);
  }
  g_sizes = 0;
  box.Resize(300, 300);
  // One count each shows the chain is whole after the manager left: no message lost and none
  // delivered twice.
  EXPECT_EQ(hook.sizes, 1);
  EXPECT_EQ(g_sizes, 1);

  // The hook goes first while a manager installed after it holds the window.
  CWKLayoutManager lm(&box.wnd);
  Stretch(lm, 101, 10);
  hook.UnhookWindow();
  box.Resize(250, 300);
  EXPECT_EQ(box.Rect(101).right, 240);
  // The counter was not reset, so two means one WM_SIZE from each of the two resizes.
  EXPECT_EQ(g_sizes, 2);
}

TEST(LayoutManager, PictureOfAResizableLayoutAtTwoSizes) {
  Box box;
  CWKLayoutManager lm(&box.wnd);
  Stretch(lm, 101, 10);
  lm.SetConstraint(101, WKLM_TOP, WKLM_SAME_EDGE, 10);
  lm.SetConstraint(101, WKLM_BOTTOM, WKLM_PERCENT, 50);
  // From here the constraints form a chain: 102 hangs below 101, and 103 takes its top and left
  // from 102, so they must be resolved in that order.
  lm.SetConstraint(102, WKLM_TOP, WKLM_OPPOSITE_EDGE, 10, 101);
  lm.SetConstraint(102, WKLM_BOTTOM, WKLM_SAME_EDGE, -10);
  lm.SetConstraint(102, WKLM_LEFT, WKLM_SAME_EDGE, 10);
  lm.SetConstraint(102, WKLM_RIGHT, WKLM_PERCENT, 50);
  lm.SetConstraint(103, WKLM_TOP, WKLM_SAME_EDGE, 0, 102);
  lm.SetConstraint(103, WKLM_LEFT, WKLM_OPPOSITE_EDGE, 10, 102);
  lm.SetConstraint(103, WKLM_RIGHT, WKLM_SAME_EDGE, -10);
  lm.SetConstraint(104, WKLM_BOTTOM | WKLM_RIGHT, WKLM_SAME_EDGE, -10);
  box.Resize(400, 301);
  // Right and bottom are fixed at 400 - 10 = 390 and 301 - 10 = 291; the free sides keep the size
  // of 100 by 40.
  EXPECT_EQ(box.Rect(104), CRect(290, 251, 390, 291));
  EXPECT_TRUE(box.SavePng("layout-manager-400x300.png"));
  box.Resize(600, 400);
  EXPECT_EQ(box.Rect(101), CRect(10, 10, 590, 200));
  // Child 102 ends at 50 % of 600, so 103 starts at 300 + 10 = 310. Its top is that of 102, 200 +
  // 10 = 210, and its height stays 40.
  EXPECT_EQ(box.Rect(103), CRect(310, 210, 590, 250));
  EXPECT_TRUE(box.SavePng("layout-manager-600x400.png"));
}

}  // namespace
