/*
 * Paints a parent window with a known background and colour controls on it, then counts exact
 * pixel colours to see whose background lies behind the text. The controls must be created,
 * coloured and fully repainted before Count reads them, and the picture is saved while the window
 * still exists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/core/controls/ColorControls.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/winapp.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// All different, so a pixel can count for only one of them.
constexpr COLORREF kParentBack = RGB(20, 40, 160), kOwnBack = RGB(0, 150, 0), kInk = RGB(250, 250, 0);

// Counts of the two colours inside a control, as the screen shows it.
std::pair<int, int> Count(CWnd& control, COLORREF a, COLORREF b) {
  CRect r;
  control.GetClientRect(&r);
  HDC dc = GetDC(control.GetSafeHwnd());
  int na = 0, nb = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      // Only exact matches count; a pixel blended at a letter's edge adds to neither sum.
      const COLORREF p = GetPixel(dc, x, y);
      na += p == a;
      nb += p == b;
    }
  ReleaseDC(control.GetSafeHwnd(), dc);
  return {na, nb};
}

TEST(ColorControls, OwnBackgroundOrTheParentsShowsBehindTheText) {
  CWinApp app("Brindle");
  // Declared before the parent so that it outlives it: the window class erases with this brush's
  // handle.
  CBrush back;
  back.CreateSolidBrush(kParentBack);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(back.m_hObject)), "Colours",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 160, nullptr, nullptr));
  CColorStatic colour;
  CTransparentStatic clear;
  CTransparentButton check;
  ASSERT_TRUE(colour.Create("Status", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 40), &parent, 1013));
  ASSERT_TRUE(clear.Create("Label", WS_CHILD | WS_VISIBLE, CRect(10, 50, 150, 80), &parent, 1248));
  ASSERT_TRUE(check.Create("Print received faxes", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 90, 200, 120),
                           &parent, 1235));
  colour.SetTextColor(kInk);
  colour.SetBkColor(kOwnBack);
  PumpMessages();
  ::RedrawWindow(parent.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpMessages();

  const auto [own, ink] = Count(colour, kOwnBack, kInk);
  // The control is 140 by 30 pixels, 4200 in all. More than 2100 must be background, which leaves
  // ample room for the text.
  EXPECT_GT(own, 140 * 30 / 2);
  EXPECT_GT(ink, 0);
  // Any pixel of the parent's colour would mean the control had not filled its whole area.
  EXPECT_EQ(Count(colour, kParentBack, 0).first, 0);
  // The transparent label lets the parent's background through.
  EXPECT_GT(Count(clear, kParentBack, 0).first, 140 * 30 / 2);

  // The run has to set VX_BUILD_DIR, as the path is built from it.
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent.GetSafeHwnd()), (dir + "/color-controls.png").c_str());
  parent.DestroyWindow();
}

}  // namespace
}  // namespace vx::client::testing
