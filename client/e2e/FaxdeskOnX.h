// faxdesk on an X server of the test's own, used as a person uses it: the pointer and the keys go
// through the X server (tools/xtest/x_input.h), never through messages, uidrive or a test hook; what
// the screen shows is kept in test-artefacts/x11-input/. Without Xvfb a case is skipped.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/tests/FaxdeskDrive.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "tools/uidrive/tests/FaxdeskRun.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {

class FaxdeskOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!xvfb_.Start(&why)) GTEST_SKIP() << why;
    x_ = std::make_unique<vx::xtest::XInput>();
    ASSERT_TRUE(x_->ok()) << "no XTest extension on " << xvfb_.display();
    ASSERT_TRUE(MarkFirstRunDone());
  }

  // Starts `faxdesk ARGS...` on the display and waits for its window titled `title`.
  Window Start(const std::vector<std::string>& args, const std::string& title) {
    run_ = std::make_unique<vx::uidrive::testing::FaxdeskRun>(args, true, false);
    return x_->WaitForTopLevel(title, 60000);
  }

  // A window's own frame, as the platform draws it: where its client area and menu bar begin.
  static int FrameWidth() { return GetSystemMetrics(SM_CXDLGFRAME); }
  static int MenuBarMiddle() {
    return GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) / 2;
  }

  // A rectangle of a dialog template in dialog units, as pixels of the dialog's client area: the
  // dialog manager's own mapping, on a hidden dialog of the template's font made in this process.
  static RECT DialogPixels(RECT units, const char* face = "MS Shell Dlg", WORD points = 8) {
    std::vector<WORD> t(64, 0);
    const DWORD style = DS_SETFONT | WS_POPUP;
    t[0] = LOWORD(style);
    t[1] = HIWORD(style);
    t[7] = 10;  // cx
    t[8] = 10;  // cy; no items, menu, class or title
    t[12] = points;
    size_t at = 13;
    for (const char* c = face; *c; ++c) t[at++] = WORD(*c);
    HWND dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), nullptr,
                                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    MapDialogRect(dialog, &units);
    DestroyWindow(dialog);
    return units;
  }
  // A dialog's client area within its X window (the platform draws the frame and caption).
  static POINT DialogClientOrigin() {
    return {GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION)};
  }

  // The screen's picture, kept as x11-input/<name>.
  vx::xtest::Shot KeepScreen(const std::string& name) {
    vx::xtest::Shot shot = x_->GrabScreen();
    x_->Keep(shot, "x11-input/" + name);
    return shot;
  }

  // What the program paints itself in `box` once X asks it to: a window of the test's covers the
  // area and goes, and the program's repaint is read once it has settled. Pixels a closed popup
  // left behind on a window are not part of its repaint.
  vx::xtest::Shot Repainted(const vx::xtest::XBox& box) {
    Display* dpy = x_->display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0xFF00FF;
    const Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), box.x, box.y, unsigned(box.width),
                                       unsigned(box.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy, cover);
    x_->Sync();
    vx::xtest::PollUntil([&] { return x_->Grab(box).pixels == std::vector<uint32_t>(size_t(box.width) * box.height, 0xFF00FF); }, 5000);
    XDestroyWindow(dpy, cover);
    x_->Sync();
    return Settled(box);
  }

  // What the screen shows in `box` once the program has stopped painting there.
  vx::xtest::Shot Settled(const vx::xtest::XBox& box) {
    vx::xtest::Shot last = x_->Grab(box);
    vx::xtest::PollUntil([&] {
      usleep(150000);
      vx::xtest::Shot now = x_->Grab(box);
      const bool settled = now.pixels == last.pixels;
      last = std::move(now);
      return settled;
    }, 10000);
    return last;
  }

  // The popup at least `height` high that opens next, of those open then (0 when none does): a
  // tool tip may show beside it.
  Window WaitForPopupOfHeight(int height) {
    Window found = 0;
    vx::xtest::PollUntil([&] {
      for (Window w : x_->Popups())
        if (x_->Box(w).height >= height) found = w;
      return found != 0;
    });
    return found;
  }

  // The one popup that opens next (0 when none does).
  Window WaitForPopup(size_t count = 1) {
    std::vector<Window> popups;
    vx::xtest::PollUntil([&] { return (popups = x_->Popups()).size() == count; });
    return popups.size() == count ? popups.back() : 0;
  }

  vx::xtest::Xvfb xvfb_;
  std::unique_ptr<vx::xtest::XInput> x_;
  std::unique_ptr<vx::uidrive::testing::FaxdeskRun> run_;
};

}  // namespace vx::client::testing
