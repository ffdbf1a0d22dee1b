// A person at the screen on a thread of their own, for windows whose modal loop holds the test's
// thread until somebody answers them on the screen: `acts` gets its own connection to the display
// and works through the X server alone. The test's thread runs the modal loop meanwhile (with no
// test hook, so the loop waits for input as it does for a user) and waits for done().
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "tools/xtest/x_input.h"

namespace vx::xtest {

class PersonAtTheScreen {
 public:
  explicit PersonAtTheScreen(std::function<void(XInput&)> acts)
      : thread_([this, acts = std::move(acts)] {
          XInput x;
          if (x.ok()) acts(x);
          else ADD_FAILURE() << "the person has no display";
          done_ = true;
        }) {}
  ~PersonAtTheScreen() { thread_.join(); }
  bool done() const { return done_; }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace vx::xtest
