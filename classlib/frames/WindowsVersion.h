// Which family of the system the program runs on, for the few places that still behave
// differently on the old consumer line (for example whether list boxes report every deleted
// item with WM_DELETEITEM).
#pragma once

#include "platform/kernel/kernel.h"

// TRUE on the NT line from version 4 on; FALSE on anything older, on the consumer line and when
// the version cannot be read.
BOOL IsWindowsNT4OrLater();

namespace vx::frames {
// The same decision over any version query, so callers and tests can supply their own.
using VersionQuery = BOOL (*)(OSVERSIONINFOA*);
BOOL IsWindowsNT4OrLaterBy(VersionQuery query);
}  // namespace vx::frames
