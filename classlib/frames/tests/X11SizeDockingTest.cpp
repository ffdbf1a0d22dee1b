// The sizeable bars' frame on an X server of the test's own: the X window shows the pixels of
// the headless surface, and a drag shows its outline on the screen; the screenshots are kept.
#include <gtest/gtest.h>

#include <memory>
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

uint32_t XColour(int index) {
  COLORREF c = ::GetSysColor(index);
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// The scene's frame at the screen's top left, its floating bar beside it so that no part of the
// frame's X window is covered.
class SizeDockingOnX11 : public vx::xtest::OnTestDisplay<> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;
    frame_ = new CWKFrameWndSizeDock;  // deletes itself with its window
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "Fax bars", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600,
                                 480, nullptr, nullptr));
    hwnd_ = frame_->m_hWnd;
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    scene_ = vx::frames::test::BuildDockScene(frame_, AFX_IDW_CONTROLBAR_FIRST + 40);
    scene_.bars[2]->GetParentFrame()->SetWindowPos(nullptr, 610, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame_->UpdateWindow();
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) frame_->DestroyWindow();
    scene_.pane.reset();
    OnTestDisplay::TearDown();
  }

  CWKFrameWndSizeDock* frame_ = nullptr;
  HWND hwnd_ = nullptr;
  vx::frames::test::DockScene scene_;
};

TEST_F(SizeDockingOnX11, ShowsTheDockedRowAsDrawn) {
  vx::xtest::WindowPictures pictures;
  bool same = vx::xtest::XShowsSurface(dpy_, hwnd_, &pictures);
  vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, "x11_size_docking.png");
  ASSERT_TRUE(same) << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
  // The splitter between the two docked bars shows its highlight line on the X screen.
  auto* top = static_cast<CWKSizeDockBar*>(frame_->GetControlBar(AFX_IDW_DOCKBAR_TOP));
  const WKSplitterRecord* between = nullptr;
  for (auto& s : top->m_arrSplitters)
    if (s->orientation == WKSplitterRecord::kVertical) between = s.get();
  ASSERT_NE(between, nullptr);
  CPoint p(between->rect.left + 2, between->rect.CenterPoint().y);
  top->ClientToScreen(&p);
  CRect f;
  frame_->GetWindowRect(&f);
  EXPECT_EQ(pictures.x[size_t((p.y - f.top) * pictures.width + (p.x - f.left))], XColour(COLOR_BTNHIGHLIGHT));
}

TEST_F(SizeDockingOnX11, ADragShowsItsOutlineOnTheScreen) {
  vx::xtest::WindowPictures pictures;
  ASSERT_TRUE(vx::xtest::XShowsSurface(dpy_, hwnd_, &pictures));
  // Pressed on its caption strip, the bar's docking outline is on the screen while the drag runs.
  CWKSizeControlBar* bar = scene_.bars[1];
  auto* ctx = static_cast<CWKDragDockContext*>(bar->m_pDockContext);
  CRect r;
  bar->GetWindowRect(&r);
  const int w = 1024, h = 768;
  std::vector<uint32_t> screen;
  CRect shown;
  auto outline_at = [&] { return screen[size_t(shown.top) * w + size_t(shown.left + 5)]; };
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    shown = ctx->m_rectShown;
    vx::xtest::PumpUntil([&] {
      screen = vx::xtest::XWindowPixels(dpy_, DefaultRootWindow(dpy_), w, h);
      return !screen.empty() && outline_at() == XColour(COLOR_HIGHLIGHT);
    }, 5);
    return IDCANCEL;
  });
  ctx->StartDrag(CPoint(r.left + 10, r.top + 60));
  vx::user::SetModalTestHook(nullptr);
  ASSERT_FALSE(screen.empty());
  vx::xtest::SavePixelsPng(screen, w, h, "x11_size_docking_drag.png");
  EXPECT_EQ(outline_at(), XColour(COLOR_HIGHLIGHT));
}

}  // namespace
