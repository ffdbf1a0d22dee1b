// Waiting on kernel objects and the thread's input at once: the queue sets a per-thread
// auto-reset kernel event with every wake, and the wait includes it.
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/internal.h"

using namespace vx::user;

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout_ms, DWORD wake_mask,
                                  DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ThreadQueue& q = CurrentQueue();
  if (!q.wake_event.load()) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!e) return WAIT_FAILED;
    q.wake_event = e;
  }
  std::vector<HANDLE> all(handles, handles + count);
  all.push_back(q.wake_event.load());
  uint64_t deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    if (GetQueueStatus(wake_mask) & 0xFFFF) return WAIT_OBJECT_0 + count;
    int left = TimeoutUntil(deadline);
    DWORD slice = left < 0 ? INFINITE : static_cast<DWORD>(left);
    // Timers fall due without a wake: look again when the next one is due.
    if (wake_mask & QS_TIMER) {
      std::lock_guard<std::mutex> lock(q.mu);
      uint64_t now = vx::kernel::NowMonotonicMs();
      for (const Timer& t : q.timers) {
        DWORD until = t.due_ms > now ? static_cast<DWORD>(std::min<uint64_t>(t.due_ms - now, 1000)) : 0;
        if (slice == INFINITE || until < slice) slice = until;
      }
    }
    DWORD r;
    if (flags & MWMO_WAITALL) {
      r = count ? WaitForMultipleObjects(count, handles, TRUE, slice) : WAIT_TIMEOUT;
      if (r == WAIT_TIMEOUT && count == 0 && slice) WaitForSingleObject(q.wake_event.load(), slice);
    } else {
      r = WaitForMultipleObjects(count + 1, all.data(), FALSE, slice);
    }
    if (r == WAIT_OBJECT_0 + count && !(flags & MWMO_WAITALL)) continue;  // input arrived: look again
    if (r == WAIT_TIMEOUT) {
      if (TimeoutUntil(deadline) == 0) return WAIT_TIMEOUT;
      continue;
    }
    return r;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeout_ms, wake_mask, wait_all ? MWMO_WAITALL : 0);
}
