// The main window in the developer's test cases on an X server of the test's own: the X window
// shows exactly what the headless surface holds. Both pictures are kept under the case number.
#include <gtest/gtest.h>

#include <string>

#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

using MainWindowOnX = ClientOnX<int>;

TEST_P(MainWindowOnX, ShowsAsItRendersHeadless) {
  const int testCase = GetParam();
  const std::string name = "dlg" + std::to_string(testCase);
  int pictures = 0;
  onModal = [&](HWND dlg) {
    if (pictures++ == 0) {
      vx::xtest::WindowPictures shot;
      const bool shown = vx::xtest::XShowsSurface(dpy_, dlg, &shot);
      vx::xtest::SavePixelsPng(shot.surface, shot.width, shot.height, name + "_headless.png");
      if (!shot.x.empty()) vx::xtest::SavePixelsPng(shot.x, shot.width, shot.height, name + "_x11.png");
      EXPECT_TRUE(shown) << vx::xtest::FirstDifference(shot.x, shot.surface, shot.width);
    }
    // The main window has no Cancel: it closes through its close sequence.
    ::SendMessageA(dlg, WM_CLOSE, 0, 0);
    return IDOK;
  };
  CVendrixFaxDlg dlg;
  dlg.SetTestMode(true);
  dlg.SetTestCase(testCase);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(pictures, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowOnX, ::testing::Range(5000, 5011),
                         [](const ::testing::TestParamInfo<int>& info) { return "dlg" + std::to_string(info.param); });

}  // namespace
}  // namespace vx::client::testing
