// Texts the framework itself supplies: a resource module may define them too (its text wins).
#pragma once

#include "platform/kernel/types.h"

#define AFX_IDS_IDLEMESSAGE 0xE001       // the status prompt when nothing else is shown
#define AFX_IDS_HIDE 0xF011              // 61457: the close item of a bar's floating frame
#define AFX_IDP_NO_ACTIVE_CHILD 0xF109   // 61705: a window command with no document window open

namespace vx::mfc {
// The framework's own text for `id`, or null when the framework has none.
const char* FrameworkString(UINT id);
}  // namespace vx::mfc
