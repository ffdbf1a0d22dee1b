// The window a tracked popup menu shows in.
#pragma once

#include "platform/user/user.h"

namespace vx::user {

// Where a popup of `size` opens inside `monitor`. Without `exclude` it opens at `at` as the TPM_*
// alignment flags ask and flips to the other side of the point on an axis where it would leave
// the monitor. With `exclude` (the item it opens from: a parent item, a menu bar item) it opens
// beside that rectangle, right of it or, with TPM_VERTICAL, below it, and flips to its other side
// when there is no room. Whatever still sticks out is pushed back onto the monitor.
POINT PlacePopup(SIZE size, POINT at, UINT flags, const RECT* exclude, const RECT& monitor);

// Creates and shows the "#32768" window of `menu` at (x, y) as PlacePopup places it, inside the
// monitor there; owner-drawn items are measured and drawn by `owner`.
HWND OpenPopupMenuWindow(HMENU menu, HWND owner, UINT flags, int x, int y, const RECT* exclude = nullptr);

// The item of an open popup window under a screen point (-1: none), an item's rectangle on the
// screen, and the highlighted item (-1: none), which a person's pointer and keys move.
int PopupMenuItemAt(HWND popup, POINT screen);
RECT PopupMenuItemRect(HWND popup, int item);
int PopupMenuHot(HWND popup);
void SetPopupMenuHot(HWND popup, int item);

}  // namespace vx::user
