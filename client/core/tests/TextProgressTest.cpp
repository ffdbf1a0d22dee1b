/*
 * Draws a progress bar with text in a real window and judges it by the pixels and paint messages
 * that result. The fixture puts a bar of 200 by 40 pixels on a parent window and gives it four
 * distinct colours, so that counting one colour on each side of a column shows which part was
 * drawn where. A subclass counts paint messages for the test on repainting. Tests that read pixels
 * pump the message queue first, so that pending paints have reached the screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/core/controls/TextProgressCtrl.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"
#include "client/core/tests/ClientFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// Count compares exact pixel values, so these four must stay different from one another.
constexpr COLORREF kBar = RGB(0, 0, 200), kBack = RGB(255, 255, 255), kText = RGB(220, 0, 0),
                   kTextBack = RGB(255, 255, 0);


class CountingProgress : public CTextProgressCtrl {
 public:
  int paints = 0;
  // Counts before passing the message on, so a WM_PAINT for which the base class draws nothing
  // still counts.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    return CTextProgressCtrl::WindowProc(message, wParam, lParam);
  }
};

class TextProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "progress", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320,
                                 120, nullptr, nullptr));
    ASSERT_TRUE(bar_.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 50}, &parent_, 1100));
    bar_.SetBarColor(kBar);
    bar_.SetBackColor(kBack);
    bar_.SetTextColor(kText);
    bar_.SetTextBackColor(kTextBack);
    PumpMessages();
  }
  void TearDown() override { parent_.DestroyWindow(); }

  // Counts of a colour left and right of column `edge` inside the control.
  std::pair<int, int> Count(COLORREF colour, int edge) {
    HDC dc = GetDC(bar_.GetSafeHwnd());
    int left = 0, right = 0;
    // Leaves out the outermost pixel on every side: rows 1 to 38 and columns 1 to 198 of the 200
    // by 40 control.
    for (int y = 1; y < 39; ++y)
      for (int x = 1; x < 199; ++x)
        if (GetPixel(dc, x, y) == colour) ++(x < edge ? left : right);
    ReleaseDC(bar_.GetSafeHwnd(), dc);
    return {left, right};
  }

  // Declared first, so the application object is constructed before the windows and destroyed
  // after them.
  CWinApp app_{"Brindle"};
  CWnd parent_;
  CountingProgress bar_;
};

TEST_F(TextProgress, TextTakesTheColourOfThePartItIsOver) {
  bar_.SetWindowText("MMMMMMMMMM");
  bar_.SetPos(50);  // the edge at column 100, across the text
  PumpMessages();
  const auto [yellowLeft, yellowRight] = Count(kTextBack, 100);
  const auto [redLeft, redRight] = Count(kText, 100);
  EXPECT_GT(yellowLeft, 0);
  EXPECT_EQ(yellowRight, 0);
  EXPECT_GT(redRight, 0);
  EXPECT_EQ(redLeft, 0);
  EXPECT_GT(Count(kBar, 100).first, 0);
  // The limit is 101 here, so column 100, right at the edge, may hold the bar colour.
  EXPECT_EQ(Count(kBar, 101).second, 0);
  CString text;
  bar_.GetWindowText(text);
  EXPECT_STREQ(text.GetString(), "MMMMMMMMMM");
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.GetSafeHwnd()), (dir + "/text-progress.png").c_str());
}

TEST_F(TextProgress, PercentageWithoutAWindowText) {
  bar_.SetPos(0);
  PumpMessages();
  // With an edge of 0 no column lies to the left, so the second count covers the whole control.
  EXPECT_EQ(Count(kBar, 0).second, 0);
  EXPECT_GT(Count(kText, 0).second, 0);  // "0%" over the empty bar
}

TEST_F(TextProgress, RepaintsOncePerDistinctFilledWidth) {
  bar_.SetRange(0, 1000);  // 200 pixels: five positions per pixel
  // Position 100 fills 100 * 200 / 1000 = 20 pixels. Positions 101 to 104 still round down to 20,
  // and 105 gives 21. SetPos returns the previous position, and the counts below are read without
  // pumping, so the paint has to happen within the call.
  bar_.SetPos(100);
  bar_.paints = 0;
  EXPECT_EQ(bar_.SetPos(100), 100);
  EXPECT_EQ(bar_.SetPos(101), 100);
  EXPECT_EQ(bar_.SetPos(104), 101);
  EXPECT_EQ(bar_.paints, 0);
  bar_.SetPos(105);
  EXPECT_EQ(bar_.paints, 1);
  bar_.SetPos(500);
  EXPECT_EQ(bar_.paints, 2);
  // A resize forgets the width: the next position change paints even at the same width.
  bar_.MoveWindow(10, 10, 200, 41);
  PumpMessages();
  // Reset after the pump, so the paint caused by the resize itself is not counted.
  bar_.paints = 0;
  bar_.SetPos(500);
  EXPECT_EQ(bar_.paints, 1);
}

TEST_F(TextProgress, AnEmptyRangePaintsNothing) {
  bar_.SetPos(50);
  PumpMessages();
  const auto before = Count(kBar, 100);
  // A range from 5 to 5 has no span to divide by, so the pixels drawn for position 50 must stay as
  // they are, even after an explicit Invalidate.
  bar_.SetRange(5, 5);
  bar_.SetPos(7);
  bar_.Invalidate();
  PumpMessages();
  EXPECT_EQ(Count(kBar, 100), before);
  CTextProgressCtrl windowless;
  EXPECT_EQ(windowless.SetPos(3), -1);
}

}  // namespace
}  // namespace vx::client::testing
