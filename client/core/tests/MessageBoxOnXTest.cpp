// The message box on an X server of the test's own: the X window shows exactly what the headless
// surface holds, icon and labels included. Both pictures are kept for each button type.
#include <gtest/gtest.h>

#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

using vx::xtest::PumpUntil;

struct XCase {
  const char* name;
  UINT style;
  UINT helpId;
  int closeWith;  // the button that ends the box
};

class MessageBoxOnX : public ClientFixture, public ::testing::WithParamInterface<XCase> {
 protected:
  void SetUp() override {
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

TEST_P(MessageBoxOnX, ShowsAsItRendersHeadless) {
  const XCase& c = GetParam();
  onModal = [&](HWND dlg) {
    const uint32_t top = VxHandleToUlong(dlg);
    EXPECT_TRUE(PumpUntil([&] { return vx::user::X11WindowOf(top) != 0; })) << "no X window appeared";
    const unsigned long xid = vx::user::X11WindowOf(top);
    // The X window is mapped before its pixels can be read.
    EXPECT_TRUE(PumpUntil([&] {
      XWindowAttributes a = {};
      return XGetWindowAttributes(dpy_, xid, &a) && a.map_state == IsViewable;
    }, 10)) << "the X window is not shown";
    int w = 0, h = 0;
    std::vector<uint32_t> want, got;
    auto same = [&] {
      want = vx::xtest::SurfacePixels(top, &w, &h);
      got = vx::xtest::XWindowPixels(dpy_, xid, w, h);
      return got == want;
    };
    bool shown = PumpUntil(same, 10);
    if (!shown) {
      RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      shown = PumpUntil(same, 10);
    }
    vx::xtest::SavePixelsPng(want, w, h, std::string("message_box_") + c.name + "_headless.png");
    if (!got.empty()) vx::xtest::SavePixelsPng(got, w, h, std::string("message_box_") + c.name + "_x11.png");
    XWindowAttributes a = {};
    XGetWindowAttributes(dpy_, xid, &a);
    EXPECT_TRUE(shown) << vx::xtest::FirstDifference(got, want, w) << " x " << a.width << "x" << a.height << " surface "
                       << w << "x" << h << " map " << a.map_state << " at " << a.x << "," << a.y;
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
