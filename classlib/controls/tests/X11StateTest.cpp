// A dialog under one tiled background and a layout at two sizes, on an X server of the test's
// own: the X window shows the pixels of the headless surface; the screenshots are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKBackgroundPainter.h"
#include "classlib/controls/WKLayoutManager.h"
#include "classlib/controls/tests/WindowPictures.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// Takes one dialog with two children through two set-ups: first all three paint the same tiled
// image, then the children turn to plain colours and a layout manager moves them as the dialog
// changes size. The X window is compared after each step. The plain colours need the tiled
// painters detached first, and the constraints must be set before the first resize.
TEST(StateOnX11, ATiledDialogAndALayoutAtTwoSizesShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  {
    CWnd dialog, left, right;
    dialog.CreateEx(0, AfxRegisterWndClass(0), "Sending", WS_POPUP | WS_VISIBLE, 40, 40, 320, 200, nullptr, nullptr);
    left.CreateEx(0, AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE, CRect(20, 20, 150, 180), &dialog, 1);
    right.CreateEx(0, AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE, CRect(170, 20, 300, 180), &dialog, 2);
    CWKDIB image = vx::classlib::test::Gradient(64, 48);
    CWKBackgroundPainterOrganizer organizer;
    // The children's corners, (20, 20) and (170, 20), are no multiples of the 64 by 48 tile, so a
    // pattern started at each child's own corner would show a seam.
    for (CWnd* w : {&dialog, &left, &right}) ASSERT_TRUE(organizer.Attach(w, &image, CWKBackgroundPainter::Tile, WKBP_CLASS_BRUSH, &dialog));
    vx::xtest::ExpectXShowsSurface(dpy, dialog.m_hWnd, "x11_background_painter_tiled_dialog.png");

    // The children in colours of their own, so their places show.
    organizer.Detach(&left, FALSE);
    organizer.Detach(&right, FALSE);
    organizer.Attach(&left, static_cast<const CWKDIB*>(nullptr), CWKBackgroundPainter::Tile, RGB(200, 40, 40));
    organizer.Attach(&right, static_cast<const CWKDIB*>(nullptr), CWKBackgroundPainter::Tile, RGB(40, 60, 200));
    CWKLayoutManager layout(&dialog);
    layout.SetConstraint(1, WKLM_LEFT | WKLM_TOP, WKLM_SAME_EDGE, 20);
    layout.SetConstraint(1, WKLM_RIGHT, WKLM_PERCENT, 50);
    layout.SetConstraint(1, WKLM_BOTTOM, WKLM_SAME_EDGE, -20);
    // Child 2 hangs on child 1's right edge. At 480 wide child 1 runs from 20 to 240 and child 2
    // from 260 to 460; at 260 wide they run from 20 to 130 and from 150 to 240.
    layout.SetConstraint(2, WKLM_LEFT, WKLM_OPPOSITE_EDGE, 20, 1);
    layout.SetConstraint(2, WKLM_TOP, WKLM_SAME_EDGE, 20);
    layout.SetConstraint(2, WKLM_RIGHT | WKLM_BOTTOM, WKLM_SAME_EDGE, -20);
    // The resize alone sets off the layout; SWP_NOMOVE makes the two zeros count for nothing.
    dialog.SetWindowPos(nullptr, 0, 0, 480, 300, SWP_NOMOVE | SWP_NOZORDER);
    vx::xtest::ExpectXShowsSurface(dpy, dialog.m_hWnd, "x11_layout_manager_480x300.png");
    dialog.SetWindowPos(nullptr, 0, 0, 260, 160, SWP_NOMOVE | SWP_NOZORDER);
    vx::xtest::ExpectXShowsSurface(dpy, dialog.m_hWnd, "x11_layout_manager_260x160.png");
    organizer.Detach(nullptr, FALSE);
    dialog.DestroyWindow();
  }
  XCloseDisplay(dpy);
}

}  // namespace
