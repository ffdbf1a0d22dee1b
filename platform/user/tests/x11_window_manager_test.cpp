// Top-level windows and the window manager on an X server of the test's own, with openbox and
// without, worked through the X server (XTest) as a person works them: the caption's minimise
// button minimises (iconified by a window manager, the small caption without one) and the window
// comes back as it was; a window of fixed size tells the manager it cannot be sized; a window
// that can be sized takes the size the manager gives it and paints all of it; and the screen
// follows the windows while their program is busy. Screenshots go to the build's test-artefacts
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/internal.h"
#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::user::test {
namespace {

constexpr COLORREF kFace = RGB(40, 120, 60);  // the client area's colour, everywhere it is painted
constexpr uint32_t kFaceOnScreen = 0x28783C;  // the same as the screen's pixels give it

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class WindowOnX : public vx::xtest::OnTestDisplay<> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;
    x_ = std::make_unique<vx::xtest::XInput>();
    ASSERT_TRUE(x_->ok()) << "no XTest extension";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "WindowOnX";
    wc.hbrBackground = CreateSolidBrush(kFace);
    RegisterClassA(&wc);
  }
  void TearDown() override {
    if (hwnd_) DestroyWindow(hwnd_);
    x_.reset();
    OnTestDisplay::TearDown();
  }

  bool StartManager() {
    std::string why;
    if (manager_.Start(&why)) return true;
    ADD_FAILURE() << why;
    return false;
  }
  // A visible top-level window of these styles, once it is on X.
  void Open(DWORD style, RECT r) {
    hwnd_ = CreateWindowExA(0, "WindowOnX", "Window on X", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd_);
    UpdateWindow(hwnd_);
    ASSERT_TRUE(vx::xtest::PumpUntil([&] { return Xid() != 0 && Viewable(); })) << "no X window appeared";
  }
  ::Window Xid() const { return ::Window(X11WindowOf(VxHandleToUlong(hwnd_))); }
  bool Viewable() const { return x_->Viewable(Xid()); }
  // The middle of a caption button, on the screen.
  POINT Button(RECT CaptionLayout::*which) const {
    auto w = FindWindowObject(hwnd_);
    const RECT b = LayOutCaption(*w).*which;
    RECT at;
    GetWindowRect(hwnd_, &at);
    return {at.left + (b.left + b.right) / 2, at.top + (b.top + b.bottom) / 2};
  }
  void Click(POINT at) {
    x_->ClickAt(int(at.x), int(at.y));
    x_->Sync();
  }
  void Keep(const std::string& name) { x_->Keep(x_->GrabScreen(), "x11-input/" + name + ".png"); }
  // Whether the screen shows the client area's colour all over `box`.
  bool ShowsFace(const vx::xtest::XBox& box) {
    const vx::xtest::Shot s = x_->Grab(box);
    return std::all_of(s.pixels.begin(), s.pixels.end(), [](uint32_t px) { return px == kFaceOnScreen; });
  }
  // A 32-bit property of the X window (empty when it has none).
  std::vector<long> Property(const char* name, Atom type) const {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy_, Xid(), XInternAtom(dpy_, name, False), 0, 16, False, type, &got, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return out;
  }

  std::unique_ptr<vx::xtest::XInput> x_;
  vx::xtest::WindowManager manager_;
  HWND hwnd_ = nullptr;
};

class MinimiseOnX : public WindowOnX, public ::testing::WithParamInterface<bool> {};

// The caption's minimise button through the X server. With a window manager the window is
// iconified and comes back, where it was, when the manager shows it again (as its task list does);
// without one it shrinks to its caption at the bottom left, whose button restores it.
TEST_P(MinimiseOnX, TheCaptionsButtonMinimisesAndTheWindowComesBackAsItWas) {
  const bool manager = GetParam();
  if (manager && !StartManager()) return;
  const RECT place = {120, 90, 520, 390};
  Open(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, place);
  const std::string name = manager ? "minimise-with-openbox" : "minimise-without-a-window-manager";
  Keep(name + "-before");
  Click(Button(&CaptionLayout::minimize));
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return IsIconic(hwnd_) != FALSE; }, 10)) << "the button did not minimise";
  if (manager) {
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return !Viewable(); }, 10)) << "the X window stays on the screen";
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return Property("WM_STATE", XInternAtom(dpy_, "WM_STATE", False)) ==
                                                   std::vector<long>{3, 0}; }, 10))
        << "the manager does not hold it iconified";
    Keep(name + "-minimised");
    x_->AskManager(Xid(), "_NET_ACTIVE_WINDOW", {2 /* a pager or task list */, CurrentTime, 0});
  } else {
    RECT small;
    GetWindowRect(hwnd_, &small);
    EXPECT_EQ(small.left, 0);
    EXPECT_LT(small.bottom - small.top, 40);
    ASSERT_TRUE(vx::xtest::PumpUntil([&] {
      XWindowAttributes a = {};
      return XGetWindowAttributes(dpy_, Xid(), &a) && a.height == small.bottom - small.top;
    }, 10)) << "the X window did not shrink to the caption";
    Keep(name + "-minimised");
    Click(Button(&CaptionLayout::minimize));  // drawn as the restore button now
  }
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return !IsIconic(hwnd_) && Viewable(); }, 10)) << "the window did not come back";
  RECT back;
  GetWindowRect(hwnd_, &back);
  EXPECT_TRUE(EqualRect(&back, &place)) << back.left << "," << back.top << " " << back.right << "," << back.bottom;
  XWindowAttributes a = {};
  ASSERT_TRUE(vx::xtest::PumpUntil([&] {
    ::Window child = 0;
    int left = 0, top = 0;
    XTranslateCoordinates(dpy_, Xid(), DefaultRootWindow(dpy_), 0, 0, &left, &top, &child);
    return XGetWindowAttributes(dpy_, Xid(), &a) && left == place.left && top == place.top &&
           a.width == place.right - place.left && a.height == place.bottom - place.top;
  }, 10)) << "the X window is not where the window was";
  // Its client area is painted again, all of it.
  POINT middle = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  EXPECT_TRUE(vx::xtest::PumpUntil([&] { return ShowsFace({int(middle.x) - 50, int(middle.y) - 50, 100, 100}); }, 10))
      << "the restored window is not painted";
  Keep(name + "-restored");
}

INSTANTIATE_TEST_SUITE_P(Manager, MinimiseOnX, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "none"; });

// A window without a sizing frame tells the manager that its least and greatest size are its size
// and that it cannot be sized or maximised: the manager's maximise leaves it as it is. One with a
// sizing frame takes the size the manager gives it, and paints all of it.
TEST_F(WindowOnX, AFixedWindowStaysItsSizeAndASizableOneTakesAndPaintsTheManagersSize) {
  if (!StartManager()) return;
  struct Case {
    const char* name;
    DWORD style;
    bool sizable;
  };
  const Case cases[] = {
      {"fixed", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false},
      {"sizable", WS_OVERLAPPEDWINDOW, true},
  };
  const RECT place = {100, 80, 460, 330};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.style, place);
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy_, Xid(), &hints, &supplied));
    const bool fixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
                       hints.min_height == hints.max_height && hints.max_width == place.right - place.left &&
                       hints.max_height == place.bottom - place.top;
    EXPECT_EQ(fixed, !c.sizable);
    const std::vector<long> motif = Property("_MOTIF_WM_HINTS", XInternAtom(dpy_, "_MOTIF_WM_HINTS", False));
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_TRUE(motif[0] & 1) << "the functions are given";
    EXPECT_EQ((motif[1] & 2) != 0, c.sizable) << "resize";
    EXPECT_EQ((motif[1] & 16) != 0, c.sizable) << "maximise";
    EXPECT_EQ(motif[2], 0) << "no decorations: the window draws its own";

    x_->AskToMaximise(Xid());
    RECT r;
    if (c.sizable) {
      ASSERT_TRUE(vx::xtest::PumpUntil([&] {
        GetWindowRect(hwnd_, &r);
        return r.right - r.left > 900 && r.bottom - r.top > 600;
      }, 10)) << "the window did not take the manager's size";
      // The whole X window shows the painted client area: no white beyond the old size.
      const RECT right = {r.right - 60, r.bottom - 60, r.right - 10, r.bottom - 10};
      EXPECT_TRUE(vx::xtest::PumpUntil([&] { return ShowsFace({int(right.left), int(right.top), 50, 50}); }, 10))
          << "the new area is not painted";
    } else {
      vx::xtest::PumpUntil([] { return false; }, 1);  // the manager's time to act, had it acted
      GetWindowRect(hwnd_, &r);
      EXPECT_TRUE(EqualRect(&r, &place));
      XWindowAttributes a = {};
      ASSERT_TRUE(XGetWindowAttributes(dpy_, Xid(), &a));
      EXPECT_EQ(a.width, place.right - place.left);
      EXPECT_EQ(a.height, place.bottom - place.top);
    }
    Keep(std::string("maximised-by-openbox-") + c.name);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

// A person closes a menu with a command that keeps the program's thread working for a while, and
// moves the pointer over its window meanwhile: the menu's window leaves the screen at once, and
// what another window uncovers shows the window's picture again, though the program reads no
// input until it is done. (The display used to wait on the program's thread for each pointer
// move, and so served nothing else: the closed menu and whatever had covered the window stayed on
// the screen as an old picture, and clicks seemed to do nothing.)
TEST_F(WindowOnX, TheScreenFollowsTheWindowsWhileTheProgramWorks) {
  const RECT main = {100, 100, 500, 400};
  Open(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, main);
  // A menu over it: a bare popup window of its own.
  HWND menu = CreateWindowExA(0, "WindowOnX", "", WS_POPUP | WS_VISIBLE, 140, 160, 160, 140, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(menu);
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return x_->Popups().size() == 1; })) << "the menu did not show";

  std::atomic<bool> busy{true}, moved{false}, closed{false};
  bool menuLeft = false, uncoveredShown = false;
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
    a.background_pixel = 0xFF00FF;
    const vx::xtest::XBox part = {int(main.left) + 250, int(main.top) + 100, 100, 100};
    const ::Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), part.x, part.y, unsigned(part.width),
                                         unsigned(part.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy, cover);
    x_->Sync();
    vx::xtest::PollUntil([&] { return x_->Grab(part).at(50, 50) == 0xFF00FFu; }, 2000);
    XDestroyWindow(dpy, cover);
    x_->Sync();
    uncoveredShown = vx::xtest::PollUntil([&] { return ShowsFace(part); }, 2500);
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
}

}  // namespace
}  // namespace vx::user::test
