// The monitor's entry table for the wide-character spooler interface.
//
// Handles the spooler gets: the monitor handle (the current PortMonitor), port handles from
// OpenPort (the FaxPort, valid until a ClosePort that succeeds) and Xcv handles (each with the
// access it was granted, valid until XcvClosePort). A handle keeps its port alive: a port that is
// deleted, or a monitor that is rebuilt or shut down, is freed only when no handle holds it. A
// handle the monitor did not give, or gave and took back, fails with ERROR_INVALID_HANDLE.
//
// One lock guards the monitor, its list and the handle tables; each port's own lock guards its
// document, so a long write to one port does not hold up the others.
#pragma once

#include <memory>

#include "platform/spooler/spooler.h"

namespace peltrane {

class FaxPort;

// InitializePrintMonitor2: null for a spooler that is not local. An existing monitor is replaced.
MONITOR2* InitializeMonitor2(MONITORINIT* init, PHANDLE monitor);

// The port behind a handle from OpenPort that is still open; null (ERROR_INVALID_HANDLE) else.
// For the document entries, which work on the port under its own lock.
std::shared_ptr<FaxPort> OpenPortOf(HANDLE handle);

}  // namespace peltrane
