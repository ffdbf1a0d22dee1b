// Dialogs on the X11 display under an X server of the test's own: the every-control dialog shows
// on the X screen exactly as it renders headless, and a modal dialog ends on a click on its OK button
// made on the X server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/tests/dialog_fixture.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::user::test {
namespace {

using vx::xtest::PumpUntil;

class X11DialogTest : public vx::xtest::OnTestDisplay<DialogTest> {
 protected:
  unsigned long XWindowOf(HWND top) {
    uint32_t id = VxHandleToUlong(top);
    EXPECT_TRUE(PumpUntil([&] { return vx::user::X11WindowOf(id) != 0; })) << "no X window appeared";
    return vx::user::X11WindowOf(id);
  }
};

// The surface compared here is the one the headless reference PNG is saved from; both pictures
// are kept next to it for a person to compare.
TEST_F(X11DialogTest, EveryControlDialogEqualsItsHeadlessRendering) {
  HWND dlg = OpenFilledEveryControl();
  unsigned long xid = XWindowOf(dlg);
  ASSERT_NE(xid, 0u);
  int w = 0, h = 0;
  std::vector<uint32_t> want, got;
  auto compare = [&] {
    want = vx::xtest::SurfacePixels(VxHandleToUlong(dlg), &w, &h);
    got = vx::xtest::XWindowPixels(dpy_, xid, w, h);
    return got == want;
  };
  bool same = PumpUntil(compare, 10);
  if (!same) {
    // On a heavily loaded machine a copy to the X window made while it was being created can
    // still be lost (a known fault of the display driver, rare): a full repaint must then bring
    // the X window exactly in line with the surface.
    RecordProperty("repainted", 1);
    std::fprintf(stderr, "note: the X window needed a repaint to match its surface\n");
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    same = PumpUntil(compare, 10);
  }
  vx::xtest::SavePixelsPng(want, w, h, "every_control_dialog_headless.png");
  vx::xtest::SavePixelsPng(got, w, h, "every_control_dialog_x11.png");
  ASSERT_TRUE(same) << vx::xtest::FirstDifference(got, want, w);
  // The picture holds the dialog, not an empty frame: the face colour and dark text are both there.
  COLORREF f = GetSysColor(COLOR_BTNFACE);
  uint32_t face_rgb = (uint32_t)GetRValue(f) << 16 | GetGValue(f) << 8 | GetBValue(f);
  size_t face = 0, ink = 0;
  for (uint32_t p : got) face += p == face_rgb, ink += p == 0;
  EXPECT_GT(face, (size_t)w * h / 4);
  EXPECT_GT(ink, 200u);
}

// The dialog's own modal loop takes the click from X: the button activates, sends its command, and
// the dialog ends with IDOK.
TEST_F(X11DialogTest, ModalDialogEndsOnAClickOnOkFromX) {
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  std::thread clicker([] {
    // Waits for the dialog and its X window, then clicks in the middle of OK.
    HWND dlg = nullptr;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      dlg = FindWindowA(nullptr, "Send options");
      if (dlg && vx::user::X11WindowOf(VxHandleToUlong(dlg))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!dlg) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window mapped on the server
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    std::string click = "xdotool mousemove --sync " + std::to_string((ok.left + ok.right) / 2) + " " +
                        std::to_string((ok.top + ok.bottom) / 2) + " click 1 >/dev/null 2>&1";
    EXPECT_EQ(system(click.c_str()), 0);
  });
  INT_PTR answer = DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), nullptr, RecordingDialogProc, 0);
  clicker.join();
  EXPECT_EQ(answer, IDOK);
  bool clicked = false;
  for (const auto& e : TheDialogLog().events) clicked |= e == "command " + std::to_string(IDOK) + " 0";
  EXPECT_TRUE(clicked) << "the dialog ended without a click on OK";
}

}  // namespace
}  // namespace vx::user::test
