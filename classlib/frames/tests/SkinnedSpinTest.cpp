// Skinned spins: the leave message when the mouse goes elsewhere or to another spin, one hook
// for all spins that lasts as long as any spin lives, and the flat look's hot frame going away.
#include <gtest/gtest.h>

#include <memory>

#include "classlib/frames/controls/WKSkinnedSpinCtrl.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

using vx::frames::test::SaveArtefact;
using vx::frames::test::SurfacePixel;

// Counts the leave messages: mouse moves that carry no point and no keys.
class CCountingSpin : public CWKSkinnedSpinCtrl {
 public:
  // Nothing resets the count, so the expected values add up over a test.
  int leaves = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A real move to the client's top-left pixel with no button down would look the same, so the
    // tests aim well inside a spin: host point (20, 20) is client point (10, 10) of the first.
    if (message == WM_MOUSEMOVE && wParam == 0 && lParam == 0) ++leaves;
    return CWKSkinnedSpinCtrl::WindowProc(message, wParam, lParam);
  }
};

// Two spins side by side on a bare popup, with free host area around them to move the mouse onto.
// Destroying the host's window takes the child windows along before the C++ members go.
struct SpinDesk : ::testing::Test {
  CWnd host;
  CCountingSpin first;
  // Held by pointer so that a test can delete the object before the fixture ends.
  std::unique_ptr<CCountingSpin> second = std::make_unique<CCountingSpin>();

  void SetUp() override {
    InitCommonControls();
    vx::user::SetScreenSizeForTesting(800, 600);
    // A popup without a frame at screen (100, 100): host coordinates are screen coordinates less
    // 100, which MouseTo relies on.
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr, nullptr));
    ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE | UDS_HORZ, CRect(10, 10, 50, 30), &host, 1));
    ASSERT_TRUE(second->Create(WS_CHILD | WS_VISIBLE | UDS_HORZ, CRect(100, 10, 140, 30), &host, 2));
    first.SetRange32(0, 5);
    first.SetPos(2);
    Pump();
  }
  // gtest runs this even after a failed assertion in SetUp, when the host may have no window.
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
  }
  // Static, like MouseTo, so that the plain TEST below can call it without the fixture.
  static void Pump() { vx::user::PumpPendingMessages(); }
  // Takes host coordinates, so it fits any host created at screen (100, 100). Pumping here means
  // that the move has been handled before the caller checks its effect.
  static void MouseTo(int x, int y) {
    vx::user::InjectMouseMove(100 + x, 100 + y);
    Pump();
  }
};

TEST_F(SpinDesk, LeavingForAnotherWindowOrSpinSendsOneLeaveMessage) {
  MouseTo(20, 20);
  MouseTo(25, 21);
  EXPECT_EQ(first.leaves, 0) << "moving within the spin is no leave";
  // Bare host area: the spins end at x 140 and y 30.
  MouseTo(200, 80);
  EXPECT_EQ(first.leaves, 1);
  MouseTo(210, 90);
  EXPECT_EQ(first.leaves, 1) << "told once, not on every later move";

  MouseTo(20, 20);
  MouseTo(120, 20);
  EXPECT_EQ(first.leaves, 2) << "moving onto a second spin leaves the first";
  // The second spin has been entered but not yet left, so its count must not move with the first
  // one's.
  EXPECT_EQ(second->leaves, 0);
  MouseTo(200, 80);
  EXPECT_EQ(second->leaves, 1);
}

TEST_F(SpinDesk, TheHookOutlivesTheFirstSpinDestroyedAndGoesWithTheLast) {
  ASSERT_NE(CWKSkinnedSpinCtrl::GetMouseHook(), nullptr);
  // This ends the window while the C++ object lives on, so the hook's lifetime is tested against
  // windows here.
  first.DestroyWindow();
  Pump();
  EXPECT_NE(CWKSkinnedSpinCtrl::GetMouseHook(), nullptr);
  MouseTo(120, 20);
  MouseTo(200, 80);
  EXPECT_EQ(second->leaves, 1) << "the remaining spin still learns that the mouse left";

  second->DestroyWindow();
  EXPECT_EQ(CWKSkinnedSpinCtrl::GetMouseHook(), nullptr);
  // A spin made afterwards installs it again.
  CCountingSpin third;
  ASSERT_TRUE(third.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 50, 70), &host, 3));
  EXPECT_NE(CWKSkinnedSpinCtrl::GetMouseHook(), nullptr);
  third.DestroyWindow();
  // A spin object deleted without its window being destroyed gives its share back too.
  second.reset();
  EXPECT_EQ(CWKSkinnedSpinCtrl::GetMouseHook(), nullptr);
}

TEST(SkinnedSpin, APlainApplicationLeavesThePaintingToTheControlItself) {
  CWinApp app("plain");
  CCountingSpin spin;
  // The cast yields null for any other skin type, so this checks the run-time class. The spin
  // needs no window for it.
  EXPECT_NE(dynamic_cast<CWKTabSkinClassic*>(spin.GetTabSkin()), nullptr);
}

TEST(SkinnedSpin, TheFlatLookFramesTheHotArrowOnlyWhileTheMouseIsOverIt) {
  const INT idx[] = {COLOR_3DFACE, COLOR_WINDOW, COLOR_GRAYTEXT};
  const COLORREF col[] = {RGB(200, 200, 200), RGB(255, 255, 255), RGB(128, 128, 128)};
  ASSERT_TRUE(SetSysColors(3, idx, col));
  InitCommonControls();
  vx::user::SetScreenSizeForTesting(800, 600);
  CWKSkinnedApp app;
  ASSERT_TRUE(app.SetCurrentSkin("Office XP"));
  auto* skin = dynamic_cast<CWKSkinXP*>(app.GetCurrentSkin());
  ASSERT_NE(skin, nullptr);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                            WS_POPUP | WS_VISIBLE, 100, 100, 120, 60, nullptr, nullptr));
  CCountingSpin spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_HORZ, CRect(10, 10, 44, 28), &host, 1));
  spin.SetRange32(0, 5);
  spin.SetPos(0);
  ::UpdateWindow(host.m_hWnd);
  SpinDesk::Pump();
  // The client is 34 by 18; less 2 at the top and 2 at the right: halves 0..16 and 16..32.
  const COLORREF light = skin->GetLightFaceColor();
  const COLORREF dim = skin->GetDimTextColor();
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 33, 10 + 1), light) << "the spin paints its whole client";
  // Position 0: the left arrow is an outline only, the right one filled.
  const int cy = 10 + (2 + 18) / 2;
  // The left half's centre is x 8 and the right half's 24; one pixel beside each, away from the
  // arrow's point, lies in the arrow's body, where outline and filling differ.
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 8 + 1, cy), light) << "left arrow unfilled at the first position";
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 24 - 1, cy), dim) << "right arrow filled";
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 16 + 1, 10 + 3), light) << "no hot frame yet";

  // Client point (24, 10), the middle of the right half. The pixel read above as having no frame
  // is read again below.
  SpinDesk::MouseTo(10 + 24, 20);
  ::UpdateWindow(host.m_hWnd);
  SpinDesk::Pump();
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 16 + 1, 10 + 3), RGB(255, 255, 255)) << "raised frame, white top-left";
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 32 - 2, 10 + 16), RGB(0, 0, 0)) << "black bottom-right";
  SaveArtefact(host.m_hWnd, "skinned-spin-xp-hot.png");

  // Still on the 120 by 60 host but outside the spin, which ends at (44, 28).
  SpinDesk::MouseTo(100, 50);
  ::UpdateWindow(host.m_hWnd);
  SpinDesk::Pump();
  EXPECT_EQ(spin.leaves, 1);
  EXPECT_EQ(SurfacePixel(host.m_hWnd, 10 + 16 + 1, 10 + 3), light) << "the hot frame went with the mouse";
  host.DestroyWindow();
}

}  // namespace
