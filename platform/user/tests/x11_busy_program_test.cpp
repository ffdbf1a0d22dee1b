// The X display follows the windows while their program is busy: a person closes a menu with a
// command that keeps the program's thread working for a while, and moves the pointer over its
// window meanwhile. The menu's window must leave the screen at once, and what another window
// uncovers must show the window's picture again, though the program reads no input until it is
// done. (The display's thread used to wait on the program's thread for each pointer move, and so
// served nothing else: the closed menu and whatever had covered the window stayed on the screen as
// an old picture, and clicks seemed to do nothing.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace {

constexpr uint32_t kFace = 0x3C6E28;  // the window's colour on the screen, 0xRRGGBB
constexpr uint32_t kCover = 0xFF00FF;  // the colour of the window the test puts over it

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class BusyProgramOnX : public vx::xtest::OnTestDisplay<> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;
    x_ = std::make_unique<vx::xtest::XInput>();
    ASSERT_TRUE(x_->ok()) << "no XTest extension";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BusyProgram";
    wc.hbrBackground = CreateSolidBrush(RGB(0x3C, 0x6E, 0x28));
    RegisterClassA(&wc);
  }
  void TearDown() override {
    x_.reset();
    OnTestDisplay::TearDown();
  }
  // A window of ours once X shows it.
  HWND Show(DWORD style, RECT r) {
    HWND h = CreateWindowExA(0, "BusyProgram", "Busy program", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(h);
    UpdateWindow(h);
    EXPECT_TRUE(vx::xtest::PumpUntil([&] {
      const vx::xtest::Shot s = x_->Grab(vx::xtest::XBox{int(r.left) + 20, int(r.top) + 30, 20, 20});
      return std::all_of(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p == kFace; });
    })) << "the window did not show";
    return h;
  }
  std::unique_ptr<vx::xtest::XInput> x_;
};

TEST_F(BusyProgramOnX, TheScreenFollowsTheWindowsWhileTheProgramWorks) {
  const RECT main = {100, 100, 500, 400};
  HWND window = Show(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, main);
  // A menu over it: a bare popup window of its own.
  const RECT menuAt = {140, 160, 300, 300};
  HWND menu = Show(WS_POPUP, menuAt);
  ASSERT_EQ(x_->Popups().size(), 1u);

  std::atomic<bool> busy{true}, moved{false}, closed{false};
  bool menuLeft = false, uncoveredShown = false;
  vx::xtest::Shot seen;
  std::thread person([&] {
    // The hand moves over the window while the program works.
    for (int i = 0; i < 5; ++i) x_->MoveTo(int(main.left) + 200 + 10 * i, int(main.top) + 150);
    x_->Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    moved = true;
    vx::xtest::PollUntil([&] { return closed.load(); }, 5000);
    menuLeft = vx::xtest::PollUntil([&] { return x_->Popups().empty(); }, 2500);
    // Another program's window over part of ours, then gone.
    Display* dpy = x_->display();
    XSetWindowAttributes a = {};
    a.override_redirect = True;
    a.background_pixel = kCover;
    const vx::xtest::XBox part = {int(main.left) + 250, int(main.top) + 100, 100, 100};
    const ::Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), part.x, part.y, unsigned(part.width),
                                         unsigned(part.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy, cover);
    x_->Sync();
    vx::xtest::PollUntil([&] { return x_->Grab(part).at(50, 50) == kCover; }, 2000);
    XDestroyWindow(dpy, cover);
    x_->Sync();
    uncoveredShown = vx::xtest::PollUntil([&] {
      seen = x_->Grab(part);
      return std::all_of(seen.pixels.begin(), seen.pixels.end(), [](uint32_t p) { return p == kFace; });
    }, 2500);
    x_->Keep(x_->GrabScreen(), "x11-input/busy-program-screen.png");
    busy = false;
  });
  // The command chosen keeps this thread from its messages for a while; its menu closes as the
  // work goes on.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (busy && std::chrono::steady_clock::now() < end) {
    if (moved && !closed) {
      DestroyWindow(menu);
      closed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  person.join();
  EXPECT_TRUE(menuLeft) << "the closed menu stayed on the screen while the program worked";
  EXPECT_TRUE(uncoveredShown) << "what the other window uncovered did not show the window again";
  // Done working, the program reads the moves it was given.
  EXPECT_TRUE(vx::xtest::PumpUntil([&] {
    POINT p;
    GetCursorPos(&p);
    return p.x == main.left + 240 && p.y == main.top + 150;
  }, 10)) << "the pointer's moves were lost";
  DestroyWindow(window);
}

}  // namespace
