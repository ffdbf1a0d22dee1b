// A person at the test's X display on a thread of their own, for tests whose windows live in the
// test's process: a modal window's loop holds the test's thread until somebody answers it on the
// screen, so the person acts meanwhile, through the X server only (x_input.h), with a connection
// of their own. They may look up where the program's windows lie (WhereOnScreen).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/user/user.h"
#include "tools/xtest/x_input.h"

namespace vx::xtest {

// Where a window is on the screen: its place inside its top-level window, from the top-level
// window's X window (found by its title).
inline XBox WhereOnScreen(XInput& x, HWND window) {
  HWND top = ::GetAncestor(window, GA_ROOT);
  char title[256] = {};
  ::GetWindowTextA(top, title, sizeof title);
  const XBox shown = x.Box(x.WaitForTopLevel(title));
  RECT outer{}, inner{};
  ::GetWindowRect(top, &outer);
  ::GetWindowRect(window, &inner);
  return {shown.x + inner.left - outer.left, shown.y + inner.top - outer.top, inner.right - inner.left,
          inner.bottom - inner.top};
}

// A click in the middle of a window, as a person aims at a control.
inline void ClickMiddle(XInput& x, HWND window) {
  const XBox box = WhereOnScreen(x, window);
  x.ClickAt(box.x + box.width / 2, box.y + box.height / 2);
}

class PersonAtTheScreen {
 public:
  explicit PersonAtTheScreen(std::function<void(XInput&)> acts)
      : thread_([this, acts = std::move(acts)] {
          XInput x;
          if (x.ok()) acts(x);
          else ADD_FAILURE() << "the person has no display";
          done_ = true;
        }) {}
  PersonAtTheScreen(const PersonAtTheScreen&) = delete;
  PersonAtTheScreen& operator=(const PersonAtTheScreen&) = delete;
  ~PersonAtTheScreen() { thread_.join(); }
  bool done() const { return done_; }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace vx::xtest
