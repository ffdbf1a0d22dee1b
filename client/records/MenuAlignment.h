// Where the client's context menus open: to the left of the point when the application runs
// right to left (Arabic or Hebrew resources), else to its right.
#pragma once

#include "platform/kernel/types.h"

// `rightToLeftFlags` when the application runs right to left, else `leftToRightFlags`.
UINT ContextMenuFlags(UINT rightToLeftFlags, UINT leftToRightFlags);
