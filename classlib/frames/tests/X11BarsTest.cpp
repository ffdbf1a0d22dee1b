// The status bar with image and progress panes and the tab view container on an X server of the
// test's own, in both looks: the X window shows what the headless surface holds; the screenshots
// are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/frames/controls/WKStatusBar.h"
#include "classlib/frames/menus/WK3DTabViewContainer.h"
#include "classlib/frames/skins/WKSkin.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// A page that paints itself in one colour.
class CColourPage : public CWnd {
 public:
  BOOL Make(CWnd* parent, COLORREF colour) {
    // The class brush does the painting when the background is erased, so no paint handler is
    // needed. The page starts hidden, as WS_VISIBLE is left out.
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(colour)), "", WS_CHILD, CRect(0, 0, 10, 10),
                    parent, 0);
  }
};

// Builds the whole scene in one look and compares it once. A failed ASSERT leaves this function
// alone, so the caller still goes on to the other look and closes the display.
void ShowBoth(Display* dpy, bool xp) {
  // Declared first so that it is destroyed last, after the window objects.
  std::unique_ptr<CWinApp> app(xp ? new CWKSkinnedApp : new CWinApp("Looks"));
  if (xp) ASSERT_TRUE(static_cast<CWKSkinnedApp*>(app.get())->SetCurrentSkin("Office XP"));
  const std::string look = xp ? "xp" : "classic";

  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Bars",
                           WS_POPUP | WS_VISIBLE, 40, 40, 420, 240, nullptr, nullptr));
  CWK3DTabViewContainer tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(8, 8, 412, 200), &top, 1));
  CColourPage pages[3];
  const char* names[] = {"Fax", "Cover page", "Recipients"};
  const COLORREF colours[] = {RGB(255, 255, 255), RGB(230, 240, 255), RGB(255, 245, 220)};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pages[i].Make(&top, colours[i]));
    tabs.AddPage(&pages[i], names[i]);
  }
  // TCM_SETCURSEL moves the selected tab without sending a selection-change notification, so the
  // page is switched by a call of its own.
  tabs.SendMessage(TCM_SETCURSEL, 1);
  tabs.SetActivePageIndex(1);

  CWKStatusBar status;
  ASSERT_TRUE(status.Create(&top, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 2));
  const UINT ids[] = {ID_SEPARATOR, 0xE801, 0xE802, ID_INDICATOR_CAPS};
  // Creates the four panes; the calls that follow address them by index, so this has to come
  // first.
  status.SetIndicators(ids, 4);
  status.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 60);
  status.SetPaneInfo(1, 0xE801, SBPS_NORMAL, 16);
  status.SetPaneInfo(2, 0xE802, SBPS_NORMAL, 120);
  status.SetPaneInfo(3, ID_INDICATOR_CAPS, SBPS_NORMAL, 36);
  status.SetPaneText(0, "Sending page 2 of 3");
  status.SetPaneText(3, "CAPS");
  status.SetWindowPos(nullptr, 0, 210, 420, 30, SWP_NOZORDER);
  CBitmap picture;
  {
    HDC screen = ::GetDC(nullptr);
    // Made from the screen DC: a bitmap compatible with a fresh memory DC would be monochrome.
    picture.Attach(::CreateCompatibleBitmap(screen, 16, 16));
    CDC dc;
    dc.Attach(::CreateCompatibleDC(screen));
    HGDIOBJ old = dc.SelectObject(picture.m_hObject);
    CRect all(0, 0, 16, 16), inner(3, 3, 13, 13);
    // The same magenta is handed to SetPaneImage below as the picture's key colour. It leaves a
    // 3-pixel rim round the 10 by 10 blue square.
    dc.FillSolidRect(&all, RGB(255, 0, 255));
    dc.FillSolidRect(&inner, RGB(30, 110, 200));
    // A bitmap can be selected into one DC at a time, so it is released here before the status bar
    // gets it.
    dc.SelectObject(old);
    ::DeleteDC(dc.Detach());
    ::ReleaseDC(nullptr, screen);
  }
  status.SetPaneImage(1, &picture, WK_SBIMAGE_CENTER, RGB(255, 0, 255));
  status.SetPaneProgress(2, TRUE, TRUE);
  status.RecalcLayout(TRUE, FALSE);
  // Pane 2 has a progress control to fetch because SetPaneProgress has turned it on above.
  status.GetPaneProgress(2)->SetPos(66);

  vx::xtest::ExpectXShowsSurface(dpy, top.m_hWnd, "x11-bars-" + look + ".png");
  top.DestroyWindow();
}

TEST(BarsOnX11, StatusBarAndTabContainerShowAsDrawnInBothLooks) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  // A machine on which no X server can be started skips the test instead of failing it.
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  ShowBoth(dpy, false);
  ShowBoth(dpy, true);
  XCloseDisplay(dpy);
}

}  // namespace
