// The sizeable bars' frame on an X server of the test's own: the X window shows the pixels of
// the headless surface; the screenshot is kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/frames/docking/WKDragDockContext.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "classlib/frames/tests/SizeDockScene.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/x_matches_surface.h"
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
    vx::xtest::WindowPictures pictures;
    bool same = vx::xtest::XShowsSurface(dpy, frame->m_hWnd, &pictures);
    vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, "x11_size_docking.png");
    ASSERT_TRUE(same) << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
    // The splitter between the two docked bars shows its highlight line on the X screen.
    auto* top = static_cast<CWKSizeDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
    const WKSplitterRecord* between = nullptr;
    for (auto& s : top->m_arrSplitters)
      if (s->orientation == WKSplitterRecord::kVertical) between = s.get();
    ASSERT_NE(between, nullptr);
    CPoint p(between->rect.left + 2, between->rect.CenterPoint().y);
    top->ClientToScreen(&p);
    CRect f;
    frame->GetWindowRect(&f);
    COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    uint32_t want = (uint32_t(GetRValue(light)) << 16) | (uint32_t(GetGValue(light)) << 8) | GetBValue(light);
    EXPECT_EQ(pictures.x[size_t((p.y - f.top) * pictures.width + (p.x - f.left))], want);
  }
  XCloseDisplay(dpy);
}

TEST(SizeDockingOnX11, ADragShowsItsOutlineOnTheScreen) {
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
    scene.bars[2]->GetParentFrame()->SetWindowPos(nullptr, 610, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    vx::xtest::WindowPictures pictures;
    ASSERT_TRUE(vx::xtest::XShowsSurface(dpy, frame->m_hWnd, &pictures));
    // Dragged from its caption strip (the press lands beside its list), the bar's docking outline
    // is on the screen while the drag runs.
    CWKSizeControlBar* bar = scene.bars[1];
    auto* ctx = static_cast<CWKDragDockContext*>(bar->m_pDockContext);
    CRect r;
    bar->GetWindowRect(&r);
    std::vector<uint32_t> screen;
    CRect shown;
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      shown = ctx->m_rectShown;
      HWND edge = ctx->m_outline.Edge(0);
      vx::xtest::PumpUntil([&] { return edge && vx::user::X11WindowOf(VxHandleToUlong(edge)) != 0; }, 5);
      vx::xtest::PumpUntil([&] {
        screen = vx::xtest::XWindowPixels(dpy, DefaultRootWindow(dpy), 1024, 768);
        COLORREF c = ::GetSysColor(COLOR_HIGHLIGHT);
        uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        return !screen.empty() && screen[size_t(shown.top) * 1024 + size_t(shown.left + 5)] == want;
      }, 5);
      return IDCANCEL;
    });
    ctx->StartDrag(CPoint(r.left + 10, r.top + 60));
    vx::user::SetModalTestHook(nullptr);
    ASSERT_FALSE(screen.empty());
    vx::xtest::SavePixelsPng(screen, 1024, 768, "x11_size_docking_drag.png");
    COLORREF c = ::GetSysColor(COLOR_HIGHLIGHT);
    uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    EXPECT_EQ(screen[size_t(shown.top) * 1024 + size_t(shown.left + 5)], want);
  }
  XCloseDisplay(dpy);
}

}  // namespace
