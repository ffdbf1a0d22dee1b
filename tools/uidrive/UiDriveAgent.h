// The agent that lets uidrive drive this process's windows (see UiDriveProtocol.h). Started
// only when VX_UIDRIVE=1 is in the environment: it then also keeps every modal dialog open
// until uidrive answers it or the dialog ends by itself, on a display or headless alike.
#pragma once

namespace vx::uidrive {

// Call on the thread that runs the windows, before the first modal window.
void StartAgentIfAsked();

}  // namespace vx::uidrive
