// The gallery on the X11 display, under an X server of the test's own: the X window shows exactly
// what the headless surface holds. Both pictures are kept as test artefacts.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/comctl/tests/gallery.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::comctl::test {
namespace {

TEST(GalleryX11, ScreenshotEqualsTheHeadlessRendering) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  Gallery g = BuildGallery();
  uint32_t id = VxHandleToUlong(g.frame);
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return vx::user::X11WindowOf(id) != 0; })) << "no X window appeared";
  unsigned long xid = vx::user::X11WindowOf(id);
  int w = 0, h = 0;
  std::vector<uint32_t> want, got;
  auto compare = [&] {
    want = vx::xtest::SurfacePixels(id, &w, &h);
    got = vx::xtest::XWindowPixels(dpy, xid, w, h);
    return !want.empty() && got == want;
  };
  bool same = vx::xtest::PumpUntil(compare, 10);
  if (!same) {
    std::fprintf(stderr, "note: the X window needed a repaint to match its surface\n");
    RedrawWindow(g.frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    same = vx::xtest::PumpUntil(compare, 10);
  }
  vx::xtest::SavePixelsPng(want, w, h, "comctl_gallery_headless.png");
  vx::xtest::SavePixelsPng(got, w, h, "comctl_gallery_x11.png");
  EXPECT_TRUE(same) << vx::xtest::FirstDifference(got, want, w);
  DestroyWindow(g.frame);
  ImageList_Destroy(g.images);
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace vx::comctl::test
