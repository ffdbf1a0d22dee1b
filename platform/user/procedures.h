// Calling window procedures in their own character set.
#pragma once

#include "platform/user/internal.h"

namespace vx::user {

// Notes whether a procedure takes W (UTF-16) or A (UTF-8) texts, so CallWindowProc converts
// text messages for a procedure put in place by a subclass of the other kind.
void RememberProcedure(WNDPROC proc, bool unicode);
bool ProcedureIsUnicode(WNDPROC proc, bool fallback);

// Calls `proc` with the message converted from the caller's character set to the procedure's.
LRESULT CallConverted(WNDPROC proc, bool proc_unicode, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                      bool caller_unicode);

}  // namespace vx::user
