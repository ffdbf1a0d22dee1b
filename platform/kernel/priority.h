// The process's priority class and its threads' priorities over Linux's nice values, which belong
// to each thread: a thread's nice is its priority within the class, counted from the nice the
// process was started with, so changing one never undoes the other.
#pragma once

#include <atomic>

#include "platform/kernel/types.h"

namespace vx::kernel {

// The nice value for a thread of `priority` in a process of `priority_class`, the process
// having started at nice `base`.
int NiceFor(int base, DWORD priority_class, int priority);

// Records the thread's priority and gives the thread its nice value. The priority is read under
// the lock, so a thread starting while its priority is set ends with the latest one.
void ApplyThreadPriority(DWORD tid, const std::atomic<int>& priority);
// Sets the class and moves every thread of the process along with it.
void ApplyPriorityClass(DWORD priority_class);
DWORD CurrentPriorityClass();

}  // namespace vx::kernel
