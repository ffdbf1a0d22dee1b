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

#include <functional>
#include <memory>

#include "platform/spooler/spooler.h"

namespace peltrane {

class FaxPort;
class PortMonitor;

// InitializePrintMonitor2: null for a spooler that is not local. An existing monitor is replaced.
MONITOR2* InitializeMonitor2(MONITORINIT* init, PHANDLE monitor);

// The port behind a handle from OpenPort that is still open; null (ERROR_INVALID_HANDLE) else.
// For the document entries, which work on the port under its own lock.
std::shared_ptr<FaxPort> OpenPortOf(HANDLE handle);

// What the 8-bit entry table (EightBitEntries.h) shares with this one.
//
// The wide table itself: its port and document entries serve both tables.
const MONITOR2& WideEntryTable();
// The current monitor as the wide entries' monitor handle; null when none runs.
HANDLE CurrentMonitorHandle();
// Builds the monitor unless one runs: FALSE, and the running one stays, when it does.
bool BuildMonitorUnlessRunning();
// Runs `fn` on the current monitor under the lock that guards the port list; without a monitor,
// FALSE with ERROR_INVALID_HANDLE. `fn` must not wait for the user.
BOOL WithMonitor(const std::function<BOOL(PortMonitor&)>& fn);

}  // namespace peltrane
