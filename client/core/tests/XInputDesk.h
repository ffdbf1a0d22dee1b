// A person's desk for tests that work the client through the X server only: an X server of the
// test's own, openbox on it when asked, and the pointer and keyboard moved through the XTest
// extension (tools/xtest/x_input.h) as a person moves them. The program is never driven from
// inside: the tests only ask it where its windows and controls lie and read what it stored.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "tools/xtest/person_at_the_screen.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vx::client::testing {

// Where a window is on the screen: its place inside its top-level window, from the top-level
// window's X window (found by its title).
inline vx::xtest::XBox WhereOnScreen(vx::xtest::XInput& x, HWND window) {
  HWND top = ::GetAncestor(window, GA_ROOT);
  char title[256] = {};
  ::GetWindowTextA(top, title, sizeof title);
  const vx::xtest::XBox shown = x.Box(x.WaitForTopLevel(title));
  RECT outer{}, inner{};
  ::GetWindowRect(top, &outer);
  ::GetWindowRect(window, &inner);
  return {shown.x + inner.left - outer.left, shown.y + inner.top - outer.top, inner.right - inner.left,
          inner.bottom - inner.top};
}

using vx::xtest::PersonAtTheScreen;

class XInputDesk {
 public:
  // The X server, and openbox on it when `manager`; false with the reason when either is missing.
  bool Start(bool manager, std::string* why) {
    if (!xvfb_.Start(why)) return false;
    input_ = std::make_unique<vx::xtest::XInput>();
    if (!input_->ok()) {
      *why = "no XTest extension on " + xvfb_.display();
      return false;
    }
    return !manager || manager_.Start(why);
  }

  vx::xtest::XInput& x() { return *input_; }
  Display* dpy() const { return input_->display(); }

  static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Click(POINT at) {
    input_->ClickAt(int(at.x), int(at.y));
    input_->Sync();
  }
  void Press(const std::string& chord) {
    EXPECT_TRUE(input_->Press(chord)) << chord;
    input_->Sync();
  }
  // A drag with the left button in a few steps, as a hand moves.
  void Drag(POINT from, POINT to) {
    input_->MoveTo(int(from.x), int(from.y));
    input_->ButtonDown();
    for (int step = 1; step <= 4; ++step)
      input_->MoveTo(int(from.x + (to.x - from.x) * step / 4), int(from.y + (to.y - from.y) * step / 4));
    input_->ButtonUp();
    input_->Sync();
  }
  void Wheel(POINT at, int notches) {
    input_->MoveTo(int(at.x), int(at.y));
    input_->Wheel(notches);
    input_->Sync();
  }

  // The screen as the X server shows it, kept as a test artefact.
  void Shot(const std::string& name) { input_->Keep(input_->GrabScreen(), "x11-input/" + name + ".png"); }

  // How many pixels of a screen rectangle are dark (text, check marks, lines) on the screen.
  int DarkPixels(const RECT& r) {
    return input_->Grab(vx::xtest::XBox{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)}).DarkPixels();
  }

  // The X window that has the keyboard focus.
  ::Window Focus() const {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy(), &focus, &revert);
    return focus;
  }

  // Where an X window (inside a window manager's frame or not) stands among the screen's
  // top-level windows, 0 the lowest; -1 when it is not on the screen.
  int StackIndex(::Window xid) const {
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    // The child of the root that holds the window: the window itself, or its frame.
    for (::Window w = xid; w;) {
      if (!XQueryTree(dpy(), w, &root, &parent, &kids, &count)) return -1;
      if (kids) XFree(kids);
      if (parent == root) {
        xid = w;
        break;
      }
      w = parent;
    }
    int index = -1;
    if (XQueryTree(dpy(), root, &root, &parent, &kids, &count)) {
      for (unsigned i = 0; i < count; ++i)
        if (kids[i] == xid) index = int(i);
      if (kids) XFree(kids);
    }
    return index;
  }

  // The decorations a window manager put round an X window: left, right, top, bottom (empty when
  // it says nothing).
  std::vector<long> FrameExtents(::Window xid) const {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(dpy(), xid, XInternAtom(dpy(), "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &got, &format, &count, &after, &data) == Success &&
        data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return out;
  }

 private:
  vx::xtest::Xvfb xvfb_;
  std::unique_ptr<vx::xtest::XInput> input_;
  vx::xtest::WindowManager manager_;
};

}  // namespace vx::client::testing
