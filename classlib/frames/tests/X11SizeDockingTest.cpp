// The sizeable bars' frame on an X server of the test's own: the X window shows the pixels of
// the headless surface; the screenshot is kept.
#include <gtest/gtest.h>

#include <vector>

#include "classlib/frames/tests/SizeDockScene.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

namespace {

TEST(SizeDockingOnX11, ShowsTheDockedRowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  {
    auto* frame = new CWKFrameWndSizeDock;  // deletes itself with its window
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "Fax bars", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600,
                                480, nullptr, nullptr));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    auto scene = vx::frames::test::BuildDockScene(frame, AFX_IDW_CONTROLBAR_FIRST + 40);
    struct Closer {
      CWKFrameWndSizeDock* frame;
      ~Closer() {
        if (::IsWindow(hwnd)) frame->DestroyWindow();
      }
      HWND hwnd;
    } closer{frame, frame->m_hWnd};
    // The floating bar beside the frame, so that no part of the frame's X window is covered.
    scene.bars[2]->GetParentFrame()->SetWindowPos(nullptr, 610, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->UpdateWindow();
    uint32_t top = VxHandleToUlong(frame->m_hWnd);
    ASSERT_TRUE(vx::xtest::PumpUntil([&] { return vx::user::X11WindowOf(top) != 0; })) << "no X window appeared";
    unsigned long xid = vx::user::X11WindowOf(top);
    int w = 0, h = 0;
    std::vector<uint32_t> want, got;
    bool same = vx::xtest::PumpUntil([&] {
      want = vx::xtest::SurfacePixels(top, &w, &h);
      got = vx::xtest::XWindowPixels(dpy, xid, w, h);
      return got == want;
    });
    vx::xtest::SavePixelsPng(got, w, h, "x11_size_docking.png");
    ASSERT_TRUE(same) << vx::xtest::FirstDifference(got, want, w);
    // The splitter between the two docked bars shows its highlight line.
    size_t light = 0;
    for (uint32_t p : got) light += p == 0xFFFFFF;
    EXPECT_GT(light, 100u);
  }
  XCloseDisplay(dpy);
}

}  // namespace
