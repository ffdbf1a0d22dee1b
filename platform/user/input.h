// Input state shared by the message code: the cursor, the keyboard's characters.
#pragma once

#include "platform/user/internal.h"

namespace vx::user {

// The cursor position (screen coordinates), for MSG.pt.
POINT CursorPoint();
// The character a key down gives with the current Shift and Caps Lock state, or -1.
int CharForKey(UINT vkey);

}  // namespace vx::user
