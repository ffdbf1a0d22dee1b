// The message box on an X server of the test's own: the X window shows exactly what the headless
// surface holds, icon and labels included. Both pictures are kept for each button type.
#include <gtest/gtest.h>

#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

struct XCase {
  const char* name;
  UINT style;
  UINT helpId;
  int closeWith;  // the button that ends the box
};

using MessageBoxOnX = ClientOnX<XCase>;

TEST_P(MessageBoxOnX, ShowsAsItRendersHeadless) {
  const XCase& c = GetParam();
  onModal = [&](HWND dlg) {
    vx::xtest::WindowPictures pictures;
    const bool shown = vx::xtest::XShowsSurface(dpy_, dlg, &pictures);
    const int w = pictures.width, h = pictures.height;
    const std::vector<uint32_t>& want = pictures.surface;
    vx::xtest::SavePixelsPng(want, w, h, std::string("message_box_") + c.name + "_headless.png");
    if (!pictures.x.empty()) vx::xtest::SavePixelsPng(pictures.x, w, h, std::string("message_box_") + c.name + "_x11.png");
    EXPECT_TRUE(shown) << vx::xtest::FirstDifference(pictures.x, want, w);
    // The icon is drawn: the middle of its control is not the dialog's face colour.
    RECT icon, frame;
    GetWindowRect(GetDlgItem(dlg, kMessageBoxIcon), &icon);
    GetWindowRect(dlg, &frame);
    const int x = (icon.left + icon.right) / 2 - frame.left, y = (icon.top + icon.bottom) / 2 - frame.top;
    const COLORREF f = GetSysColor(COLOR_BTNFACE);
    const uint32_t face = uint32_t(GetRValue(f)) << 16 | GetGValue(f) << 8 | GetBValue(f);
    if (x >= 0 && x < w && y >= 0 && y < h) EXPECT_NE(want[size_t(y) * size_t(w) + size_t(x)], face);
    return c.closeWith;
  };
  EXPECT_GT(ShowMessageBox(57355, 57416, c.style, c.helpId), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxOnX,
                         ::testing::Values(XCase{"type0", MB_OK | MB_ICONEXCLAMATION, 0, 1002},
                                           XCase{"type0_help", MB_OK | MB_ICONEXCLAMATION, 0x1000, 1003},
                                           XCase{"type1", MB_OKCANCEL | MB_ICONINFORMATION, 0, 1002},
                                           XCase{"type1_help", MB_OKCANCEL | MB_ICONINFORMATION, 0x1000, 1003},
                                           XCase{"type4", MB_YESNO | MB_ICONQUESTION, 0, 1002},
                                           XCase{"type4_help", MB_YESNO | MB_ICONQUESTION, 0x1000, 1003}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::client::testing
