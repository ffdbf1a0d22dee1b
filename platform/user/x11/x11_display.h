// The X11 display: top-level windows shown as X windows.
//
// Asked for with VX_DISPLAY=x11 and DISPLAY set; otherwise the desktop stays headless. Each
// visible top-level window becomes an X window of its size, position and title; its memory surface
// is copied to the X window whenever a DC of it is released (after every paint) and when X asks
// for exposure. Mouse buttons, motion, the wheel and keys on an X window become the messages of
// the window system, exactly as synthetic input does. One thread of the driver follows the window
// table and reads the X events; pixels go out on the thread that drew them.
#pragma once

#include <cstdint>

namespace vx::user {

// Starts the driver once when it is asked for; later calls do nothing. Called when a top-level
// window is created.
void StartDisplayDriverIfAsked();
// The X window showing a top-level window (0: none, or no X display).
unsigned long X11WindowOf(uint32_t top_window);

}  // namespace vx::user
