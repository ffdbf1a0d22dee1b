// Events, mutexes and semaphores of this process, critical sections and interlocked operations,
// and the Create/Open functions that choose between local and named objects.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kernel/sync_objects.h"

namespace vx::kernel {
namespace {

// Implements Win32 events, mutexes, semaphores, critical sections and interlocked calls over the
// C++ standard library. The Create calls pass their settings to CreateObject, which either builds
// a process-local object or asks the named layer for a shared one, and returns a handle. Later
// calls look the handle up and act through the object's interface. Local objects change state
// under state_mutex_ and wake waiters before releasing it. Each thread also keeps a list of the
// mutexes it owns, which must stay in step with acquiring and releasing so that thread exit can
// abandon them.
class LocalEvent : public EventObject {
 public:
  LocalEvent(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
  // Takes no lock itself, yet reads the flag that Set and Reset change under state_mutex_, so the
  // caller must already hold that mutex. The same holds for AcquireLocked and for the other local
  // classes.
  bool IsSignalledLocked(DWORD) override { return signalled_; }
  bool AcquireLocked(DWORD) override {
    // An auto-reset event is used up by the wait it satisfies, so one Set lets one waiter through.
    // A manual-reset event stays signalled until Reset.
    if (!manual_) signalled_ = false;
    return false;
  }
  void Set() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    signalled_ = true;
    WakeWaitersLocked();
  }
  void Reset() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    signalled_ = false;
  }

 private:
  const bool manual_;
  bool signalled_;
};

class LocalMutex : public MutexObject, public std::enable_shared_from_this<LocalMutex> {
 public:
  // The owner sees its own mutex as signalled, which lets it wait again without deadlocking on
  // itself.
  bool IsSignalledLocked(DWORD tid) override { return owner_ == 0 || owner_ == tid; }
  // Returns true only when this acquisition takes over a mutex whose previous owner ended without
  // releasing it. The caller must have seen IsSignalledLocked return true for the same thread,
  // because a foreign owner would be overwritten here.
  bool AcquireLocked(DWORD tid) override {
    if (owner_ == tid) {
      ++recursion_;
      return false;
    }
    owner_ = tid;
    recursion_ = 1;
    // Runs on the first acquisition only, not on recursive ones. The list entry is a shared_ptr,
    // so an owned mutex stays alive even when no handle refers to it any more.
    NoteMutexOwned(shared_from_this());
    // The abandoned state is reported once: the first new owner gets true and later ones get
    // false.
    bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  BOOL Release(DWORD tid) override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (owner_ != tid || recursion_ == 0) return Fail(ERROR_NOT_OWNER);
    // Each release undoes one acquisition. A thread that acquired three times must release three
    // times before owner_ is cleared and others can get in.
    if (--recursion_ == 0) {
      owner_ = 0;
      // Edits the calling thread's list, which is the right one because tid has just been checked
      // to be the owner and ReleaseMutex passes the current thread's id.
      NoteMutexReleased(this);
      WakeWaitersLocked();
    }
    return TRUE;
  }
  void AbandonByExitingThread(DWORD tid) override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    // A mutex that this thread does not own is left untouched. Otherwise all recursion levels are
    // dropped at once, since nobody remains to release them.
    if (owner_ != tid) return;
    owner_ = 0;
    recursion_ = 0;
    abandoned_ = true;
    WakeWaitersLocked();
  }

 private:
  DWORD owner_ = 0;
  DWORD recursion_ = 0;
  bool abandoned_ = false;
};

class LocalSemaphore : public SemaphoreObject {
 public:
  LocalSemaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}
  bool IsSignalledLocked(DWORD) override { return count_ > 0; }
  bool AcquireLocked(DWORD) override {
    // Has no check of its own: the count must be above zero, as IsSignalledLocked tests, or it
    // would go negative.
    --count_;
    return false;
  }
  BOOL Release(LONG count, LONG* previous) override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (count <= 0) return Fail(ERROR_INVALID_PARAMETER);
    // Compares with the room left instead of adding first, so a huge count cannot overflow. With a
    // maximum of 5 and a count of 3, releasing 2 passes and releasing 3 fails, leaving the count
    // at 3.
    if (count > maximum_ - count_) return Fail(ERROR_TOO_MANY_POSTS);
    // Written only on success, and before the addition, so the caller gets the old count.
    if (previous) *previous = count_;
    count_ += count;
    WakeWaitersLocked();
    return TRUE;
  }

 private:
  LONG count_;
  const LONG maximum_;
};

// The mutexes each thread owns, so that its end abandons them.
struct OwnedList {
  std::vector<std::shared_ptr<OwnedMutex>> mutexes;
  ~OwnedList() { AbandonMutexesOfThisThread(); }
};
// Being thread_local, the list is destroyed when its thread ends, and that destructor is what
// abandons the mutexes still held.
thread_local OwnedList t_owned;

HANDLE AddOrNull(std::shared_ptr<KernelObject> object) {
  return object ? AddHandle(std::move(object)) : nullptr;
}

// Create*: a null or empty name makes a local object; else the named one, with
// ERROR_ALREADY_EXISTS when it was there (and ERROR_SUCCESS otherwise, as callers test it).
template <class MakeLocal>
HANDLE CreateObject(NamedKind kind, const std::string* name, const NamedParams& params,
                    MakeLocal make_local) {
  if (!name || name->empty()) {
    HANDLE h = AddOrNull(make_local());
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
  }
  bool existed = false;
  std::shared_ptr<KernelObject> object = CreateNamedObject(kind, *name, params, &existed);
  if (!object) return nullptr;
  HANDLE h = AddHandle(std::move(object));
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Unlike creation, opening needs a name: null and empty are both errors, because a local object
// cannot be found by name.
HANDLE OpenObject(NamedKind kind, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddOrNull(OpenNamedObject(kind, name));
}


}  // namespace

std::shared_ptr<EventObject> MakeLocalEvent(bool manual_reset, bool initial_state) {
  return std::make_shared<LocalEvent>(manual_reset, initial_state);
}

void NoteMutexOwned(const std::shared_ptr<OwnedMutex>& mutex) {
  auto& list = t_owned.mutexes;
  // A mutex is listed at most once, whatever the number of calls.
  if (std::find(list.begin(), list.end(), mutex) == list.end()) list.push_back(mutex);
}

void NoteMutexReleased(const OwnedMutex* mutex) {
  auto& list = t_owned.mutexes;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::shared_ptr<OwnedMutex>& m) { return m.get() == mutex; }),
             list.end());
}

void AbandonMutexesOfThisThread() {
  std::vector<std::shared_ptr<OwnedMutex>> owned;
  // Emptying the thread's list first means the loop works on a private copy, which also holds the
  // references until every mutex has been abandoned.
  owned.swap(t_owned.mutexes);
  const DWORD tid = GetCurrentThreadId();
  for (auto& m : owned) m->AbandonByExitingThread(tid);
}

}  // namespace vx::kernel

using vx::kernel::NamedKind;
using vx::kernel::NamedParams;

// ---- events
static HANDLE CreateEventImpl(BOOL manual_reset, BOOL initial_state, const std::string* name) {
  NamedParams p;
  p.manual_reset = manual_reset != FALSE;
  p.initial_state = initial_state != FALSE;
  // The settings travel twice: in p for the named layer and through the lambda for a local event.
  // Capturing by reference is sound because CreateObject calls the lambda before it returns.
  return vx::kernel::CreateObject(NamedKind::kEvent, name, p, [&] {
    return vx::kernel::MakeLocalEvent(p.manual_reset, p.initial_state);
  });
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  std::string n = name ? name : "";
  return CreateEventImpl(manual_reset, initial_state, name ? &n : nullptr);
}
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  // A null name must stay null here; n lives until the call returns, so passing its address is
  // fine.
  return CreateEventImpl(manual_reset, initial_state, name ? &n : nullptr);
}
HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  return vx::kernel::OpenObject(NamedKind::kEvent, name);
}
HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return vx::kernel::OpenObject(NamedKind::kEvent, name ? n.c_str() : nullptr);
}

BOOL SetEvent(HANDLE event) {
  auto e = vx::kernel::LookupHandleAs<vx::kernel::EventObject>(event);
  if (!e) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = vx::kernel::LookupHandleAs<vx::kernel::EventObject>(event);
  if (!e) return FALSE;
  e->Reset();
  return TRUE;
}

// ---- mutexes
static HANDLE CreateMutexImpl(BOOL initial_owner, const std::string* name) {
  NamedParams p;
  p.initial_owner = initial_owner != FALSE;
  HANDLE h = vx::kernel::CreateObject(NamedKind::kMutex, name, p, [] {
    // Must be owned by a shared_ptr, because AcquireLocked calls shared_from_this.
    return std::make_shared<vx::kernel::LocalMutex>();
  });
  // A local mutex asked for by its creator is taken here; a named one only when it was new
  // (the named layer takes it itself).
  if (h && initial_owner && (!name || name->empty())) {
    // CreateObject has just set the last error that callers test, so it is kept across the wait.
    DWORD error = GetLastError();
    // A zero timeout is enough, as a new mutex has no owner. Going through a wait instead of
    // setting the owner directly also enters the mutex in this thread's list.
    WaitForSingleObject(h, 0);
    SetLastError(error);
  }
  return h;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  std::string n = name ? name : "";
  return CreateMutexImpl(initial_owner, name ? &n : nullptr);
}
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return CreateMutexImpl(initial_owner, name ? &n : nullptr);
}
HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return vx::kernel::OpenObject(NamedKind::kMutex, name);
}
HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return vx::kernel::OpenObject(NamedKind::kMutex, name ? n.c_str() : nullptr);
}

BOOL ReleaseMutex(HANDLE mutex) {
  // This reference keeps the mutex alive while Release removes the thread's own entry for it.
  auto m = vx::kernel::LookupHandleAs<vx::kernel::MutexObject>(mutex);
  if (!m) return FALSE;
  return m->Release(GetCurrentThreadId());
}

// ---- semaphores
static HANDLE CreateSemaphoreImpl(LONG initial, LONG maximum, const std::string* name) {
  // Checked before any object is made, for local and named semaphores alike. An initial count of
  // zero is allowed; a maximum of zero is not.
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  NamedParams p;
  p.initial_count = initial;
  p.maximum_count = maximum;
  return vx::kernel::CreateObject(NamedKind::kSemaphore, name, p, [&] {
    return std::make_shared<vx::kernel::LocalSemaphore>(initial, maximum);
  });
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCSTR name) {
  std::string n = name ? name : "";
  return CreateSemaphoreImpl(initial, maximum, name ? &n : nullptr);
}
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return CreateSemaphoreImpl(initial, maximum, name ? &n : nullptr);
}
HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  return vx::kernel::OpenObject(NamedKind::kSemaphore, name);
}
HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return vx::kernel::OpenObject(NamedKind::kSemaphore, name ? n.c_str() : nullptr);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LPLONG previous_count) {
  auto s = vx::kernel::LookupHandleAs<vx::kernel::SemaphoreObject>(semaphore);
  if (!s) return FALSE;
  return s->Release(release_count, previous_count);
}

// ---- critical sections: recursive mutexes owned by the kernel layer
void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // The section owns this heap mutex until DeleteCriticalSection. Entering, trying and leaving
  // dereference impl without a check, so they are valid only between the two calls.
  section->impl = new std::recursive_mutex;
  section->spin_count = 0;
}
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count) {
  InitializeCriticalSection(section);
  // Set after the plain initialisation, which zeroes it. The value is only stored: entering does
  // not consult it.
  section->spin_count = static_cast<LONG>(spin_count);
  return TRUE;
}
void EnterCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->impl)->lock();
}
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<std::recursive_mutex*>(section->impl)->unlock();
}
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
}

// ---- interlocked operations on plain LONGs
static std::atomic_ref<LONG> Ref(volatile LONG* value) { return std::atomic_ref<LONG>(*const_cast<LONG*>(value)); }
// fetch_add returns the old value, so one is added to report the new one: 4 becomes 5 and 5 is
// returned. InterlockedExchangeAdd returns the old value instead.
LONG InterlockedIncrement(volatile LONG* value) { return Ref(value).fetch_add(1) + 1; }
LONG InterlockedDecrement(volatile LONG* value) { return Ref(value).fetch_sub(1) - 1; }
LONG InterlockedExchange(volatile LONG* target, LONG value) { return Ref(target).exchange(value); }
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) { return Ref(target).fetch_add(value); }
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  // On a mismatch this call writes the value it found into comparand; on a match comparand already
  // equals the old value. Returning it therefore gives the previous value in both cases.
  Ref(target).compare_exchange_strong(comparand, exchange);
  return comparand;
}
