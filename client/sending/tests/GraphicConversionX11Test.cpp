// The graphics dialog on an X server of the test's own: the X window shows exactly what the
// headless surface holds, and typing into it on screen still stores the capped value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/GraphicConversion.h"
#include "platform/comctl/comctl.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class GraphicsDialogOnX11 : public vx::xtest::OnTestDisplay<ClientFixture> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (!IsSkipped()) InitCommonControls();
  }
};

TEST_F(GraphicsDialogOnX11, ShowsAsDrawnAndStoresWhatWasTyped) {
  bool shown = false;
  onModal = [&](HWND dlg) {
    vx::user::PumpPendingMessages();
    vx::xtest::WindowPictures pictures;
    shown = vx::xtest::XShowsSurface(dpy_, dlg, &pictures);
    const std::vector<uint32_t>& got = pictures.x;
    if (!got.empty()) vx::xtest::SavePixelsPng(got, pictures.width, pictures.height, "graphics_dialog_157_x11.png");
    EXPECT_TRUE(shown) << vx::xtest::FirstDifference(got, pictures.surface, pictures.width);
    // The picture is the dialog, not an empty frame: face colour and dark text both show.
    COLORREF f = GetSysColor(COLOR_BTNFACE);
    const uint32_t face = uint32_t(GetRValue(f)) << 16 | GetGValue(f) << 8 | GetBValue(f);
    size_t faces = 0, dark = 0;
    for (uint32_t p : got) {
      faces += p == face;
      dark += (p & 0xFFFFFF) == 0;
    }
    EXPECT_GT(faces, got.size() / 3);
    EXPECT_GT(dark, 50u);
    SetDlgItemTextA(dlg, 1165, "150");
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  };
  GraphicConversion dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(shown);
  EXPECT_EQ(app_.GetProfileInt("Graphics", "Brightness", -1), 100);
}

}  // namespace
}  // namespace vx::client::testing
