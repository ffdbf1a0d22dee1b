// The tool bar in both looks and the cool combo box's states on an X server of the test's own:
// the X window shows the pixels of the headless surface; the screenshots are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classlib/frames/controls/WKCoolComboBox.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/FiveButtonBar.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// Saves what X shows before judging it, so a mismatch leaves its picture behind. An empty picture
// means X had no image: then nothing is saved and the message says so. The message is built when
// the check fails, so FirstDifference does not run on a match.
void ExpectShownAsDrawn(Display* dpy, CWnd& top, const std::string& png) {
  vx::xtest::WindowPictures pictures;
  const bool same = vx::xtest::XShowsSurface(dpy, top.m_hWnd, &pictures);
  if (!pictures.x.empty()) vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, png);
  EXPECT_TRUE(same) << png << ": "
                    << (pictures.x.empty() ? std::string("X has no image")
                                           : vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width));
}

TEST(LooksOnX11, BarsInBothLooksAndTheCoolComboShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  for (bool xp : {false, true}) {
    // Made afresh in each pass and destroyed after that pass's windows, so two application objects
    // never exist together. The combo part below runs with none.
    std::unique_ptr<CWinApp> app(xp ? new CWKSkinnedApp : new CWinApp("Looks"));
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "bar",
                              WS_POPUP | WS_VISIBLE, 40, 40, 240, 40, nullptr, nullptr));
    CWKCoolToolBar bar;
    ASSERT_TRUE(vx::frames::test::MakeFiveButtonBar(host, bar));
    ExpectShownAsDrawn(dpy, host, xp ? "x11-cool-toolbar-xp.png" : "x11-cool-toolbar-classic.png");
    host.DestroyWindow();
  }

  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "combo",
                            WS_POPUP | WS_VISIBLE, 40, 120, 200, 140, nullptr, nullptr));
  CWKCoolComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 170, 130), &host, 1));
  for (const char* s : {"Fit page", "Fit width", "100%"}) combo.AddString(s);
  combo.SetCurSel(0);
  // The host starts at (40, 120), so the mouse is outside it and the combo is drawn flat.
  vx::user::InjectMouseMove(0, 0);
  ExpectShownAsDrawn(dpy, host, "x11-cool-combo-flat.png");
  // Host origin, combo origin, then (60, 5) inside the combo: screen (110, 135).
  vx::user::InjectMouseMove(40 + 10 + 60, 120 + 10 + 5);
  // The highlight comes from handling mouse messages, so they have to be delivered before
  // IsHighlighted is asked.
  vx::user::PumpPendingMessages();
  ASSERT_TRUE(combo.IsHighlighted());
  ExpectShownAsDrawn(dpy, host, "x11-cool-combo-hot.png");
  // Dropped, the list is a window of its own on the screen, above the host.
  combo.ShowDropDown(TRUE);
  // With a null parent the search covers top-level windows and takes the first list box there. The
  // check below stops the test before an empty result is dereferenced.
  CWnd* list = CWnd::FromHandle(::FindWindowExA(nullptr, nullptr, "ListBox", nullptr));
  ASSERT_TRUE(list && list->m_hWnd) << "the dropped list has no window of its own";
  ExpectShownAsDrawn(dpy, *list, "x11-cool-combo-dropped.png");
  combo.ShowDropDown(FALSE);
  host.DestroyWindow();
  XCloseDisplay(dpy);
}

}  // namespace
