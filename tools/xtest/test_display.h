// The X setup of a display test: an X server of the test's own, the display driver asked for, and
// the test's own connection to the server (for screenshots and playing other clients).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::xtest {

// The test's connection, or nullptr with the reason when no X server could be had.
inline Display* StartTestDisplay(Xvfb& xvfb, std::string* why) {
  if (!xvfb.Start(why)) return nullptr;
  setenv("VX_DISPLAY", "x11", 1);
  XInitThreads();  // before any other Xlib call of the process, as the driver's thread needs
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) *why = "cannot open the test's X server " + xvfb.display();
  return dpy;
}

// A fixture whose cases run on an X server of their own. The server is up before Base sets up,
// so every window Base makes already goes to X; without Xvfb the case is skipped and Base is
// neither set up nor torn down.
template <class Base = ::testing::Test>
class OnTestDisplay : public Base {
 protected:
  void SetUp() override {
    std::string why;
    dpy_ = StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
    base_set_up_ = true;
    Base::SetUp();
  }
  void TearDown() override {
    if (base_set_up_) Base::TearDown();
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
  }

  Xvfb xvfb_;
  Display* dpy_ = nullptr;

 private:
  bool base_set_up_ = false;
};

}  // namespace vx::xtest
