// Popups that stand open over a window until the person is done with them: a combo box's dropped
// list, a date picker's calendar, a tool tip. The keys and commands that would close the window
// under them (Escape, Enter, Alt+F4, the window manager's close) close the popup first, and the
// window stays with what the person put in it. Menus close the same way inside their own loop.
#pragma once

#include "platform/user/user.h"

namespace vx::user {

enum class PopupKind {
  Opened,  // the person opened it (a list, a calendar): Escape, Enter and closing the window close it
  Tip,     // it came by itself (a tool tip): only Escape is spent on it
};

// `popup` is open over the top-level window of `closer`'s owner or parent; `closer` hears
// WM_CANCELMODE when the popup is to close. Only the thread that owns the windows calls these.
void NotePopupOpen(HWND popup, HWND closer, PopupKind kind);
void NotePopupClosed(HWND popup);

// What a control with its popup open answers WM_GETDLGCODE with, for the message in `lp`: it
// wants Enter and Escape, which close the popup; Tab still moves on (and the popup closes as the
// control loses the focus).
LRESULT PopupOpenDialogCode(LPARAM lp);

// Closes the popups open over `window`'s top-level window (those of `kind` Opened, and the tips
// too when `tips_too`): true when one was open.
bool CloseOpenPopups(HWND window, bool tips_too);

}  // namespace vx::user
