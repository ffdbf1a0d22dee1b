// A process id that no process has: one of ours that has ended and been reaped.
#pragma once

#include <unistd.h>

#include "platform/kernel/types.h"
#include "tools/testmain/vx_test.h"

inline DWORD EndedProcessId() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  vx::test::WaitChild(child);
  return DWORD(child);
}
