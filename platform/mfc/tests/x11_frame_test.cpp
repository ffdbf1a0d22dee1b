// The frame with its bars and splitter on an X server of the test's own: the X window shows the
// pixels of the headless surface; the screenshot is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/bar_frame.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

namespace {

TEST(FrameOnX11, ShowsTheBarsAndSplitterAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  {
    vx::mfc::test::BarFrame f;
    f.SplitPane();
    f.frame->UpdateWindow();
    uint32_t top = VxHandleToUlong(f.frame->m_hWnd);
    ASSERT_TRUE(vx::xtest::PumpUntil([&] { return vx::user::X11WindowOf(top) != 0; })) << "no X window appeared";
    unsigned long xid = vx::user::X11WindowOf(top);
    int w = 0, h = 0;
    std::vector<uint32_t> want, got;
    bool same = vx::xtest::PumpUntil([&] {
      want = vx::xtest::SurfacePixels(top, &w, &h);
      got = vx::xtest::XWindowPixels(dpy, xid, w, h);
      return got == want;
    });
    vx::xtest::SavePixelsPng(got, w, h, "x11_frame_bars_splitter.png");
    ASSERT_TRUE(same) << vx::xtest::FirstDifference(got, want, w);
    size_t red = 0;
    for (uint32_t p : got) red += p == 0xC80000;  // the first button of each tool bar
    EXPECT_GE(red, 200u);
  }
  XCloseDisplay(dpy);
}

}  // namespace
