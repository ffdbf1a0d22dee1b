/*
 * Turns Windows-style priority classes and thread priorities into Linux nice values. The class and
 * the non-normal thread priorities sit in one mutex-guarded state, and NiceFor combines them with
 * the process's starting nice. A thread change updates one thread; a class change walks the
 * process's threads and recomputes each.
 */
#include "platform/kernel/priority.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/kernel/kernel.h"

namespace vx::kernel {
namespace {

struct Priorities {
  std::mutex mutex;
  // The nice the process started with (under `nice` it is not 0): the normal class's level.
  const int base = getpriority(PRIO_PROCESS, 0);
  DWORD priority_class = NORMAL_PRIORITY_CLASS;
  std::map<DWORD, int> threads;  // priorities other than normal, by thread id
};

Priorities& State() {
  // Never deleted, so threads still running during program exit can use it.
  static auto* state = new Priorities;
  return *state;
}

int ThreadPriorityLocked(Priorities& s, DWORD tid) {
  auto it = s.threads.find(tid);
  return it == s.threads.end() ? THREAD_PRIORITY_NORMAL : it->second;
}

// Lowering a nice value needs privileges we usually lack: best effort, the request is kept.
void SetNiceLocked(Priorities& s, DWORD tid) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(s.base, s.priority_class, ThreadPriorityLocked(s, tid)));
}

}  // namespace

// With base 0, normal class and priority 2 the result is 0 - 10 = -10; in the high class it is -10
// - 10 = -20. Time-critical takes a fixed step of -15, and the clamp keeps to the nice range.
int NiceFor(int base, DWORD priority_class, int priority) {
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  int level = priority_class == IDLE_PRIORITY_CLASS       ? 19
              : priority_class == HIGH_PRIORITY_CLASS     ? base - 10
              : priority_class == REALTIME_PRIORITY_CLASS ? -20
                                                          : base;
  int step = priority >= THREAD_PRIORITY_TIME_CRITICAL ? -15 : -priority * 5;
  return std::clamp(level + step, -20, 19);
}

void ApplyThreadPriority(DWORD tid, const std::atomic<int>& recorded) {
  Priorities& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Read under the mutex, so when two changes race, the last to run applies the newest recorded
  // value.
  const int priority = recorded.load();
  if (priority == THREAD_PRIORITY_NORMAL)
    s.threads.erase(tid);
  else
    s.threads[tid] = priority;
  SetNiceLocked(s, tid);
}

void ApplyPriorityClass(DWORD priority_class) {
  Priorities& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.priority_class = priority_class;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    SetNiceLocked(s, static_cast<DWORD>(std::strtoul(e->d_name, nullptr, 10)));
  }
  closedir(tasks);
}

DWORD CurrentPriorityClass() {
  Priorities& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.priority_class;
}

}  // namespace vx::kernel
