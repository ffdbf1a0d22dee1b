// The X setup of a display test: an X server of the test's own, the display driver asked for, and
// the test's own connection to the server (for screenshots and playing other clients).
#pragma once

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

}  // namespace vx::xtest
