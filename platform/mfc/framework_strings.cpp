/*
 * Picks static English texts by id in a switch, so callers never free them.
 */
#include "platform/mfc/framework_strings.h"

const char* vx::mfc::FrameworkString(UINT id) {
  switch (id) {
    case AFX_IDS_IDLEMESSAGE: return "Ready";
    case AFX_IDS_HIDE: return "&Hide";
    case AFX_IDP_NO_ACTIVE_CHILD: return "No document window is open for this command.";
    default: return nullptr;
  }
}
