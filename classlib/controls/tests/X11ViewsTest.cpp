// The image viewer and the zoom view on an X server of the test's own: the X window shows the
// pixels of the headless surface; the screenshots are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKImageViewer.h"
#include "classlib/controls/WKZoomView.h"
#include "classlib/controls/tests/Hosted.h"
#include "classlib/controls/tests/Picture.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// A page-like content: white with a blue frame and a red corner.
class PageView : public CWKZoomView {
 public:
  void OnDraw(CDC* dc) override {
    CRect all(0, 0, m_totalLog.cx, m_totalLog.cy);
    dc->FillSolidRect(&all, RGB(40, 90, 200));
    all.DeflateRect(6, 6);
    dc->FillSolidRect(&all, RGB(255, 255, 255));
    CRect corner(0, 0, 20, 20);
    dc->FillSolidRect(&corner, RGB(220, 30, 30));
  }
  void PostNcDestroy() override {}  // a member of the test, not deleted by its window
};

TEST(ViewsOnX11, ViewerAndZoomViewShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  {
    vx::classlib::test::Hosted<CWKImageViewer> h;
    h.view.m_image = vx::classlib::test::Picture(300, 200);
    h.view.InitializeImage(CSize(100, 100), CSize(10, 10));
    h.view.SetContentAlignment(4);
    h.view.SetZoomLevel(50);
    vx::xtest::ExpectXShowsSurface(dpy, h.top.m_hWnd, "x11_image_viewer_50_centred.png");
    h.view.SetZoomLevel(200);
    h.view.ScrollToDevicePosition(CPoint(150, 100));
    vx::xtest::ExpectXShowsSurface(dpy, h.top.m_hWnd, "x11_image_viewer_200_scrolled.png");
    h.view.SetZoomLevel(50);
    h.view.SendMessage(WM_COMMAND, ID_WKIMAGE_ROTATE_90, 0);
    vx::xtest::ExpectXShowsSurface(dpy, h.top.m_hWnd, "x11_image_viewer_rotated.png");
  }
  {
    vx::classlib::test::Hosted<PageView> h;
    h.view.m_bCenter = TRUE;
    h.view.SetScrollSizes(MM_TEXT, CSize(120, 160), CSize(0, 0), CSize(0, 0));
    vx::xtest::ExpectXShowsSurface(dpy, h.top.m_hWnd, "x11_zoom_view_centred.png");
  }
  XCloseDisplay(dpy);
}

}  // namespace
