// The clipboard across X clients: the process's text offered as the CLIPBOARD selection, and the
// selection of another client read as text. Used by the clipboard when the X display is active.
#pragma once

#include <optional>
#include <string>

#include <X11/Xlib.h>

namespace vx::user {

// Called by the display driver: once when it opens the display, and with each event it reads
// (true: the event was the clipboard's).
void X11ClipboardInit(Display* dpy);
bool X11ClipboardEvent(XEvent& ev);

}  // namespace vx::user
