// Cool controls: hot at once under the mouse, flat again within one poll once it leaves unless
// the control has the focus, and the disabled border.
#include <gtest/gtest.h>

#include "classlib/frames/controls/WKCoolCtrl.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

struct CoolDesk : ::testing::Test {
  vx::kernel::ManualClock clock;
  CWnd host;
  CWKCoolCtrl<CEdit> edit;
  CEdit other;

  void SetUp() override {
    // The border pens take the colours of the first border painted.
    const INT idx[] = {COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DFACE};
    const COLORREF col[] = {RGB(250, 250, 250), RGB(120, 120, 120), RGB(20, 20, 20), RGB(200, 200, 200)};
    ASSERT_TRUE(SetSysColors(4, idx, col));
    InitCommonControls();
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr, nullptr));
    ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, "Edit", nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 34), &host, 1));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 60, 150, 84), &host, 2));
    Pump();
  }
  void TearDown() override {
    host.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  void MouseTo(int x, int y) {
    vx::user::InjectMouseMove(x, y);
    Pump();
  }
  void Advance(int ms) {
    clock.Advance(ms);
    Pump();
  }
};

TEST_F(CoolDesk, HotAtOnceAndFlatWithinOnePollAfterTheMouseLeaves) {
  EXPECT_FALSE(edit.IsHighlighted());
  MouseTo(100 + 50, 100 + 20);
  EXPECT_TRUE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), vx::frames::kCoolHotTimer);
  MouseTo(100 + 250, 100 + 100);
  Advance(149);
  EXPECT_TRUE(edit.IsHighlighted()) << "no poll yet";
  Advance(1);
  EXPECT_FALSE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), 0u) << "the poll stops with the hot state";
}

TEST_F(CoolDesk, FocusKeepsTheHotLookUntilItGoesElsewhere) {
  edit.SetFocus();
  Pump();
  EXPECT_TRUE(edit.IsHighlighted());
  MouseTo(100 + 50, 100 + 20);
  MouseTo(100 + 250, 100 + 100);
  Advance(600);
  EXPECT_TRUE(edit.IsHighlighted());
  other.SetFocus();
  Pump();
  EXPECT_FALSE(edit.IsHighlighted());
}

TEST_F(CoolDesk, TurnedOffTheLookIgnoresMouseAndFocus) {
  edit.EnableCoolLook(FALSE);
  MouseTo(100 + 50, 100 + 20);
  EXPECT_FALSE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), 0u);
  edit.SetFocus();
  Pump();
  EXPECT_FALSE(edit.IsHighlighted());
}

TEST_F(CoolDesk, BorderLinesFlatRaisedAndDisabled) {
  auto at = [&](int x, int y) { return vx::frames::test::SurfacePixel(host.m_hWnd, 10 + x, 10 + y); };
  auto paint = [&] {
    edit.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
  };
  paint();
  EXPECT_EQ(at(5, 0), RGB(20, 20, 20)) << "flat: dark outer line";
  MouseTo(100 + 50, 100 + 20);
  paint();
  EXPECT_EQ(at(5, 0), RGB(120, 120, 120)) << "hot: shadow on top";
  EXPECT_EQ(at(5, 1), RGB(20, 20, 20)) << "hot: dark shadow inside";
  MouseTo(100 + 250, 100 + 100);
  Advance(150);
  edit.EnableWindow(FALSE);
  paint();
  EXPECT_EQ(at(5, 0), RGB(250, 250, 250)) << "disabled: highlight outer line";
  EXPECT_EQ(at(5, 1), RGB(120, 120, 120)) << "disabled: shadow inner line";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-edit-disabled.png");
}

}  // namespace
