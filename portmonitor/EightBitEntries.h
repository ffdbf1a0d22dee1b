// The monitor's 8-bit build: the entry table of the older spooler interface over the same monitor,
// ports, documents and client talk as the wide table (MonitorEntries.h).
//
// Its texts are 8-bit (UTF-8) and are converted at each entry; port names and paths stay wide
// inside. Its table has no monitor handle, so the entries reach the one monitor of the process.
// Ports are added and configured through the port dialogs (PortDialogs.h) in place of the Xcv
// commands. The client is started as the spooler's own user, without a token.
#pragma once

#include <string>

#include "platform/kernel/types.h"
#include "platform/spooler/spooler.h"

namespace peltrane {

// InitializeMonitorEx: builds the monitor and fills `table`; FALSE when a monitor runs already
// (the running one stays) or `table` is null.
BOOL InitializeMonitorEx(LPSTR registry_root, MONITOR* table);

// The 8-bit build's launcher: the application with the command word as its whole command line,
// as the process's own user, on the default desktop. The process handle, or null.
HANDLE LaunchClientProgramA(const std::u16string& application, const char16_t* command_word);

}  // namespace peltrane
