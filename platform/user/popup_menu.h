// The window a tracked popup menu shows in.
#pragma once

#include "platform/user/user.h"

namespace vx::user {

// Creates and shows the "#32768" window of `menu` at (x, y) as TPM_* alignment flags ask, inside
// the monitor there; owner-drawn items are measured and drawn by `owner`.
HWND OpenPopupMenuWindow(HMENU menu, HWND owner, UINT flags, int x, int y);

}  // namespace vx::user
