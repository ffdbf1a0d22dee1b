// Top-level windows and the window manager on an X server of the test's own, with openbox and
// without, worked through the X server (XTest) as a person works them: the caption's minimise
// button minimises (iconified by a window manager, the small caption without one) and the window
// comes back as it was; a window of fixed size tells the manager it cannot be sized; a window
// that can be sized takes the size the manager gives it and paints all of it. Screenshots go to
// the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <string>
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
  bool Viewable() const {
    XWindowAttributes a = {};
    return XGetWindowAttributes(dpy_, Xid(), &a) && a.map_state == IsViewable;
  }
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
  // Asks the window manager to change the window's _NET_WM_STATE, as its keys or a task bar do.
  void AskManager(const char* message, std::vector<long> values) {
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Xid();
    ev.xclient.message_type = XInternAtom(dpy_, message, False);
    ev.xclient.format = 32;
    for (size_t i = 0; i < values.size() && i < 5; ++i) ev.xclient.data.l[i] = values[i];
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(dpy_);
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
    AskManager("_NET_ACTIVE_WINDOW", {2 /* a pager or task list */, CurrentTime, 0});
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
  EXPECT_TRUE(vx::xtest::PumpUntil([&] {
    const vx::xtest::Shot s = x_->Grab(vx::xtest::XBox{int(middle.x) - 50, int(middle.y) - 50, 100, 100});
    for (uint32_t px : s.pixels)
      if (px != (uint32_t(GetRValue(kFace)) << 16 | GetGValue(kFace) << 8 | GetBValue(kFace))) return false;
    return true;
  }, 10)) << "the restored window is not painted";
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

    AskManager("_NET_WM_STATE", {1 /* add */, long(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                                 long(XInternAtom(dpy_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 1});
    RECT r;
    if (c.sizable) {
      ASSERT_TRUE(vx::xtest::PumpUntil([&] {
        GetWindowRect(hwnd_, &r);
        return r.right - r.left > 900 && r.bottom - r.top > 600;
      }, 10)) << "the window did not take the manager's size";
      // The whole X window shows the painted client area: no white beyond the old size.
      const RECT right = {r.right - 60, r.bottom - 60, r.right - 10, r.bottom - 10};
      EXPECT_TRUE(vx::xtest::PumpUntil([&] {
        const vx::xtest::Shot s = x_->Grab(vx::xtest::XBox{int(right.left), int(right.top), 50, 50});
        for (uint32_t px : s.pixels)
          if (px != (uint32_t(GetRValue(kFace)) << 16 | GetGValue(kFace) << 8 | GetBValue(kFace))) return false;
        return true;
      }, 10)) << "the new area is not painted";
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

}  // namespace
}  // namespace vx::user::test
