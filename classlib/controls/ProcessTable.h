// The system's process table as the process lookup reads it: which processes exist and the
// executable each one runs. On Linux this is the /proc file system.
//
// This stands in for the process-status and tool-help libraries, which have no Linux module in
// platform/kernel yet; it belongs there once one is written.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::classlib {

// True when the table can be read at all.
bool ProcessTableAvailable();

// The executable of process `pid`; false when the process does not exist or its executable
// cannot be read (another user's process, a kernel thread).
bool ProcessExecutable(DWORD pid, std::string* path);

// A snapshot of the process table: the ids and the name each entry gives (its executable, or
// its short command name when the executable cannot be read).
struct ProcessEntry {
  DWORD pid;
  std::string exe_file;
};
std::vector<ProcessEntry> ProcessSnapshot();

// Tests read a table of their own making (folders named by process id holding an "exe" link and
// a "comm" file); an empty path goes back to the system's.
void SetProcessTableRootForTesting(const std::string& root);

}  // namespace vx::classlib
