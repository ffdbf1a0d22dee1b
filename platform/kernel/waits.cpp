// WaitForSingleObject and WaitForMultipleObjects.
//
// A wait first tries its objects; if none satisfies it, it registers its thread's waiter with each
// object, then loops: read the waiter's sequence, try the objects again, sleep until the sequence
// moves or the time is up. An object bumps the sequence of every registered waiter whenever its
// state changes, so no change between the try and the sleep is lost, and nothing polls.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/waiter.h"

namespace vx::kernel {

bool WaitableObject::AddWaiterLocked(Waiter* waiter) {
  waiters_.push_back(waiter);
  return true;
}

void WaitableObject::RemoveWaiterLocked(Waiter* waiter) {
  auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
  if (it != waiters_.end()) waiters_.erase(it);
}

void WaitableObject::WakeWaitersLocked() {
  for (Waiter* waiter : waiters_) waiter->Wake();
}

namespace {

constexpr DWORD kNoneYet = 0xFFFFFFFE;

// The order in which a wait for all locks its objects: this process's objects by address, then
// shared ones by name, so that two waits never lock the same pair in opposite orders.
bool LockOrder(WaitableObject* a, WaitableObject* b) {
  const std::string* na = a->SharedName();
  const std::string* nb = b->SharedName();
  if (!na && !nb) return std::less<WaitableObject*>()(a, b);
  if (!na || !nb) return !na;
  return *na < *nb;
}

class WaitSet {
 public:
  explicit WaitSet(std::vector<std::shared_ptr<WaitableObject>> objects)
      : objects_(std::move(objects)) {
    for (auto& o : objects_)
      if (std::find(unique_.begin(), unique_.end(), o.get()) == unique_.end())
        unique_.push_back(o.get());
  }

  bool HasDuplicates() const { return unique_.size() != objects_.size(); }
  bool Shared() const {
    for (WaitableObject* o : unique_)
      if (o->SharedName()) return true;
    return false;
  }

  // One try: the wait's result, or kNoneYet (with the processes to watch meanwhile).
  DWORD TryAny(DWORD tid, std::vector<int>* watched) {
    for (size_t i = 0; i < objects_.size(); ++i) {
      WaitableObject* o = objects_[i].get();
      o->LockState();
      if (o->IsSignalledLocked(tid)) {
        bool abandoned = o->AcquireLocked(tid);
        o->UnlockState();
        return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      }
      if (watched) {
        int pid = o->WatchedProcessLocked();
        if (pid > 0) watched->push_back(pid);
      }
      o->UnlockState();
    }
    return kNoneYet;
  }

  DWORD TryAll(DWORD tid, std::vector<int>* watched) {
    std::vector<WaitableObject*> order = unique_;
    std::sort(order.begin(), order.end(), LockOrder);
    for (WaitableObject* o : order) o->LockState();
    bool all = true;
    for (WaitableObject* o : order) {
      if (!o->IsSignalledLocked(tid)) {
        all = false;
        if (watched) {
          int pid = o->WatchedProcessLocked();
          if (pid > 0) watched->push_back(pid);
        }
      }
    }
    DWORD result = kNoneYet;
    if (all) {
      result = WAIT_OBJECT_0;
      for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i]->AcquireLocked(tid) && result == WAIT_OBJECT_0)
          result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
      }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->UnlockState();
    return result;
  }

  bool Register(Waiter* waiter) {
    for (size_t i = 0; i < unique_.size(); ++i) {
      unique_[i]->LockState();
      bool ok = unique_[i]->AddWaiterLocked(waiter);
      unique_[i]->UnlockState();
      if (!ok) {
        Unregister(waiter, i);
        return false;
      }
    }
    return true;
  }

  void Unregister(Waiter* waiter, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      unique_[i]->LockState();
      unique_[i]->RemoveWaiterLocked(waiter);
      unique_[i]->UnlockState();
    }
  }
  size_t UniqueCount() const { return unique_.size(); }

 private:
  std::vector<std::shared_ptr<WaitableObject>> objects_;
  std::vector<WaitableObject*> unique_;
};

DWORD Wait(DWORD count, const HANDLE* handles, bool wait_all, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupHandleAs<WaitableObject>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  WaitSet set(std::move(objects));
  if (wait_all && set.HasDuplicates()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const DWORD tid = GetCurrentThreadId();
  auto attempt = [&](std::vector<int>* watched) {
    return wait_all ? set.TryAll(tid, watched) : set.TryAny(tid, watched);
  };

  DWORD result = attempt(nullptr);
  if (result != kNoneYet) return result;
  if (ms == 0) return WAIT_TIMEOUT;

  Waiter& waiter = Waiter::ForThisThread();
  if (!waiter.PreparePollMode(set.Shared())) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return WAIT_FAILED;
  }
  if (!set.Register(&waiter)) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return WAIT_FAILED;
  }
  using Steady = std::chrono::steady_clock;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(ms);
  std::vector<int> watched;
  for (;;) {
    uint32_t seen = waiter.Sequence();
    watched.clear();
    result = attempt(&watched);
    if (result != kNoneYet) break;
    int64_t remaining = -1;
    if (ms != INFINITE) {
      remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now())
                      .count();
      if (remaining <= 0) {
        result = WAIT_TIMEOUT;
        break;
      }
    }
    // A process's end is seen through poll(), so a wait that watches one sleeps there.
    if (!watched.empty() && !waiter.PreparePollMode(true)) {
      SetLastError(ERROR_NO_SYSTEM_RESOURCES);
      result = WAIT_FAILED;
      break;
    }
    waiter.Sleep(seen, remaining, watched.data(), static_cast<int>(watched.size()));
  }
  set.Unregister(&waiter, set.UniqueCount());
  return result;
}

}  // namespace
}  // namespace vx::kernel

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) { return vx::kernel::Wait(1, &handle, false, ms); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD ms) {
  return vx::kernel::Wait(count, handles, wait_all != FALSE, ms);
}
