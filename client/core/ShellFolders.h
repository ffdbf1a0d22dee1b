// Two small file-system helpers: the user's roaming application data folder as the shell's
// registry record of folders names it, and whether a file can be opened exclusively yet.
#pragma once

#include "platform/kernel/types.h"

// The folder derived from the current user's "Local AppData" shell folder: its last two
// components replaced by "Application Data". Found once per run; empty when it cannot be read.
LPCSTR GetShellAppDataFolder();
// Forgets the folder found, so that the next call reads the registry again.
void ResetShellAppDataFolderForTesting();

// 0 when the file opens for reading with no sharing, else the error of that attempt.
DWORD GetFileOpenError(LPCSTR path);
