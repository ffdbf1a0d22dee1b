// The entry point of each loadable monitor library: the monitor keeps no per-thread state, so it
// turns off the thread attach and detach notices when a process loads it.
#pragma once

#include "platform/kernel/kernel.h"

extern "C" __attribute__((visibility("default"))) BOOL DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
