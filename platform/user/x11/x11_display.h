// The X11 display: top-level windows shown as X windows.
//
// Started whenever DISPLAY names an X server, as on every desktop; VX_DISPLAY=none keeps the
// desktop headless (tests, scripts and services ask for that), and so does a start without DISPLAY
// or with an X server that cannot be opened. Each visible top-level window becomes an X window of
// its size, position and title; its memory surface is copied to the X window whenever a DC of it
// is released (after every paint) and when X asks for exposure. Mouse buttons, motion, the wheel
// and keys on an X window become the messages of the window system, exactly as synthetic input
// does. One thread of the driver follows the window table and reads the X events; a second hands
// the input and activation to the windows (which may wait on a busy program), so the first never
// waits on a window's thread; pixels go out on the thread that drew them.
#pragma once

#include <vector>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/kernel/types.h"

namespace vx::user {

// Starts the driver once when there is a display to show on (see above); later calls do nothing.
// Called when a top-level window is created.
void StartDisplayDriverIfPresent();
// The X window showing a top-level window (0: none, or no X display).
unsigned long X11WindowOf(uint32_t top_window);

// Whether top-level windows go to an X display (starts the driver when there is one).
bool X11DisplayActive();
// The X server's monitors (RandR), the primary first; empty without a display.
std::vector<RECT> X11Monitors();

// The CLIPBOARD selection: offers the process's clipboard text to other X clients (false when
// there is no X display), and reads the text of another client that owns it (nothing when no
// other client does, or it does not answer within a second).
bool X11OfferClipboardText(const std::string& utf8);
std::optional<std::string> X11ReadForeignClipboardText();

// While a menu is open every press of the pointer comes to the program, outside its windows too
// (where it closes the menu): grabs the pointer for a top-level window's X window, or lets it go.
void X11GrabPointer(uint32_t top_window, bool grab);

// Shows a cursor on a top-level window's X window: a system cursor (IDC_...) as the X font cursor
// of its look, any other as the arrow.
void X11ShowCursorShape(uint32_t top_window, uintptr_t cursor);

// Tray icons on the X display: docked into an XEmbed system tray when one runs (an owner of the
// selection _NET_SYSTEM_TRAY_S<screen>), else shown as a small window of their own at the bottom
// right of the screen. `key` names the icon; showing it again updates its tip and picture. The
// picture is `icon` drawn at the tray's size (a generic glyph without one). `on_mouse` gets the
// mouse messages on the icon (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
// WM_MOUSEMOVE...) on the driver's thread.
void X11ShowTrayIcon(uint64_t key, const std::string& tip, HICON icon, std::function<void(UINT)> on_mouse);
void X11RemoveTrayIcon(uint64_t key);
// The X window of a tray icon (0: none yet), for tests.
unsigned long X11TrayIconWindow(uint64_t key);

}  // namespace vx::user
