// Threads: CreateThread and the C run-time's _beginthread(ex), exit codes, waiting on a thread,
// priorities (best effort), thread-local slots.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/priority.h"

namespace vx::kernel {
namespace {

// The state behind a thread handle, shared between the creator and the thread so that the exit
// code outlives the run. The inherited `state_mutex_` guards the finished flag and exit code;
// `resume_mutex_` guards the suspend flag and the announcement of the id.
class ThreadObject : public WaitableObject {
 public:
  explicit ThreadObject(bool suspended) : suspended_(suspended) {}

  bool IsSignalledLocked(DWORD) override { return finished_; }

  // The first call wins: a later one changes neither the exit code nor the waiters. The code is
  // stored before waiters are woken, under the lock ExitCode takes, so a woken waiter reads the
  // final value.
  void Finish(DWORD exit_code) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (finished_) return;
    exit_code_ = exit_code;
    finished_ = true;
    WakeWaitersLocked();
  }
  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return finished_ ? exit_code_ : STILL_ACTIVE;
  }
  void WaitUntilResumed() {
    std::unique_lock<std::mutex> lock(resume_mutex_);
    resume_cv_.wait(lock, [&] { return !suspended_; });
  }
  // ResumeThread's contract: the previous suspend count.
  DWORD Resume() {
    std::lock_guard<std::mutex> lock(resume_mutex_);
    // Suspension is a flag here, not a nesting count, so the answer is 1 for the call that
    // releases the thread and 0 after that.
    DWORD previous = suspended_ ? 1 : 0;
    suspended_ = false;
    resume_cv_.notify_all();
    return previous;
  }

  // The id is stored under the mutex WaitForTid sleeps with; otherwise the wake-up could fall
  // between its check and its sleep and be lost.
  void SetTid(DWORD id) {
    std::lock_guard<std::mutex> lock(resume_mutex_);
    tid = id;
    resume_cv_.notify_all();
  }
  DWORD WaitForTid() {
    std::unique_lock<std::mutex> lock(resume_mutex_);
    resume_cv_.wait(lock, [&] { return tid.load() != 0; });
    return tid.load();
  }

  // 0 means the thread has not announced itself yet.
  std::atomic<DWORD> tid{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

 private:
  bool finished_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
  std::mutex resume_mutex_;
  std::condition_variable resume_cv_;
  bool suspended_;
};

// Waiting on the own process can end by timeout but not by a signal.
class ProcessSelf : public WaitableObject {
 public:
  bool IsSignalledLocked(DWORD) override { return false; }  // we are running
};

// ExitThread unwinds to the thread's start with this.
struct ThreadExit {
  DWORD code;
};

// The thread object of the running thread; threads we did not start get one on first use, and
// it is signalled when they end.
struct CurrentThread {
  std::shared_ptr<ThreadObject> object;
  // True for threads started by StartThread, which Trampoline finishes; the destructor below
  // finishes the others with code 0 as their thread-local data is torn down.
  bool ours = false;
  ~CurrentThread() {
    if (object && !ours) {
      AbandonMutexesOfThisThread();
      object->Finish(0);
    }
  }
};
thread_local CurrentThread t_current;

// Carries the start data into the new thread. Trampoline owns it once pthread_create succeeds;
// until then StartThread must delete it.
struct StartBlock {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
  HANDLE close_at_end = nullptr;  // _beginthread's handle closes itself
};

void* Trampoline(void* arg) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(arg));
  std::shared_ptr<ThreadObject> self = block->object;
  // The id goes out before the wait for resume, or creating a suspended thread with `thread_id`
  // set would block until someone resumed it.
  self->SetTid(GetCurrentThreadId());
  // A thread starts at its creator's nice, which carries the creator's own thread priority.
  vx::kernel::ApplyThreadPriority(GetCurrentThreadId(), self->priority);
  // Set before the start routine runs, so that ExitThread sees a thread of ours and throws, and
  // CurrentThreadObject returns this object instead of making a second one.
  t_current.object = self;
  t_current.ours = true;
  self->WaitUntilResumed();
  DWORD code = 0;
  try {
    code = block->start(block->parameter);
  } catch (const ThreadExit& exit) {
    code = exit.code;
  }
  // Comes before Finish, so nobody waiting on the thread wakes before this step is done.
  AbandonMutexesOfThisThread();
  self->Finish(code);
  if (block->close_at_end) RemoveHandleIf(block->close_at_end, self.get());
  return nullptr;
}

// Returns null only when no thread was started, so callers may then free the parameter they
// passed.
HANDLE StartThread(SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                   LPDWORD thread_id, bool close_at_end) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>((flags & CREATE_SUSPENDED) != 0);
  HANDLE handle = AddHandle(object);
  if (!handle) return nullptr;
  auto* block = new StartBlock{object, start, parameter, close_at_end ? handle : nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads; waiting goes through the ThreadObject, and a detached thread frees
  // its own resources.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // pthread_attr_setstacksize refuses sizes below the minimum; those, and 0, keep the system's
  // default.
  if (stack_size >= static_cast<SIZE_T>(PTHREAD_STACK_MIN)) pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete block;
    RemoveHandle(handle);
    // pthread_create returns its error and does not set errno, hence `rc` is handed on.
    FailWithErrno(rc);
    return nullptr;
  }
  if (thread_id) {
    // The id is the kernel's thread id, known once the thread runs; a suspended thread runs up
    // to its resume point, so this wait is short either way.
    *thread_id = object->WaitForTid();
  }
  return handle;
}

struct ThreadStartC {
  void(CDECL* start)(void*);
  void* arg;
};
// The unique_ptr frees the block on a normal return and also when ExitThread unwinds through here.
// The C routine returns nothing, so the exit code is 0.
DWORD WINAPI RunCStart(LPVOID p) {
  std::unique_ptr<ThreadStartC> s(static_cast<ThreadStartC*>(p));
  s->start(s->arg);
  return 0;
}
struct ThreadStartEx {
  unsigned(WINAPI* start)(void*);
  void* arg;
};
DWORD WINAPI RunExStart(LPVOID p) {
  std::unique_ptr<ThreadStartEx> s(static_cast<ThreadStartEx*>(p));
  return s->start(s->arg);
}

// Thread-local slots.
constexpr DWORD kTlsSlots = 128;
std::mutex g_tls_mutex;
// Guarded by `g_tls_mutex`. The values in `t_tls` need no lock, as each thread has its own array,
// which starts out null.
bool g_tls_used[kTlsSlots];
thread_local LPVOID t_tls[kTlsSlots];

}  // namespace

// Adopts a thread that StartThread did not create on its first call; later calls in the same
// thread return the same object.
std::shared_ptr<WaitableObject> CurrentThreadObject() {
  if (!t_current.object) {
    t_current.object = std::make_shared<ThreadObject>(false);
    t_current.object->tid = GetCurrentThreadId();
  }
  return t_current.object;
}

std::shared_ptr<WaitableObject> CurrentProcessObject() {
  // Allocated once and not freed, so it stays usable while static objects are destroyed at exit.
  static auto* self = new std::shared_ptr<ProcessSelf>(std::make_shared<ProcessSelf>());
  return *self;
}

}  // namespace vx::kernel

using vx::kernel::ThreadObject;

DWORD GetCurrentThreadId() {
  // The system call is made once per thread and its result kept.
  thread_local DWORD tid = static_cast<DWORD>(syscall(SYS_gettid));
  return tid;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  return vx::kernel::StartThread(stack_size, start, parameter, flags, thread_id, false);
}

// On our own threads this throws, so destructors on the stack run on the way to Trampoline. A
// catch-all handler in between that does not rethrow would keep the thread alive.
void ExitThread(DWORD exit_code) {
  if (vx::kernel::t_current.ours) throw vx::kernel::ThreadExit{exit_code};
  // A thread we did not start: end it the system's way.
  vx::kernel::AbandonMutexesOfThisThread();
  // This records the real exit code first; the destructor of `t_current` calls Finish(0)
  // afterwards, which then has no effect.
  if (vx::kernel::t_current.object) vx::kernel::t_current.object->Finish(exit_code);
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  auto t = vx::kernel::LookupHandleAs<ThreadObject>(thread);
  if (!t) return FALSE;
  if (!exit_code) return vx::kernel::Fail(ERROR_INVALID_PARAMETER);
  *exit_code = t->ExitCode();
  return TRUE;
}

DWORD ResumeThread(HANDLE thread) {
  auto t = vx::kernel::LookupHandleAs<ThreadObject>(thread);
  if (!t) return static_cast<DWORD>(-1);
  return t->Resume();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto t = vx::kernel::LookupHandleAs<ThreadObject>(thread);
  if (!t) return FALSE;
  // Stored before `tid` is read, while Trampoline publishes `tid` before it reads the priority.
  // Whichever way the two interleave, at least one side applies the new value.
  t->priority = priority;
  // A thread not started yet takes its priority when it starts.
  if (t->tid.load() != 0) vx::kernel::ApplyThreadPriority(t->tid.load(), t->priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto t = vx::kernel::LookupHandleAs<ThreadObject>(thread);
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  return t->priority.load();
}

DWORD TlsAlloc() {
  std::lock_guard<std::mutex> lock(vx::kernel::g_tls_mutex);
  for (DWORD i = 0; i < vx::kernel::kTlsSlots; ++i) {
    if (!vx::kernel::g_tls_used[i]) {
      vx::kernel::g_tls_used[i] = true;
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(vx::kernel::g_tls_mutex);
  if (index >= vx::kernel::kTlsSlots || !vx::kernel::g_tls_used[index])
    return vx::kernel::Fail(ERROR_INVALID_PARAMETER);
  vx::kernel::g_tls_used[index] = false;
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  if (index >= vx::kernel::kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Clears the error so that a caller can tell a stored null from a failed call.
  SetLastError(ERROR_SUCCESS);
  return vx::kernel::t_tls[index];
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index >= vx::kernel::kTlsSlots) return vx::kernel::Fail(ERROR_INVALID_PARAMETER);
  vx::kernel::t_tls[index] = value;
  return TRUE;
}

uintptr_t _beginthread(void(CDECL* start)(void*), unsigned stack_size, void* arglist) {
  if (!start) return static_cast<uintptr_t>(-1);
  auto* s = new vx::kernel::ThreadStartC{start, arglist};
  // The thread removes this handle itself when it ends, which may happen before the caller gets to
  // use the returned value.
  HANDLE h = vx::kernel::StartThread(stack_size, vx::kernel::RunCStart, s, 0, nullptr, true);
  if (!h) {
    delete s;
    return static_cast<uintptr_t>(-1);
  }
  return reinterpret_cast<uintptr_t>(h);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(WINAPI* start)(void*), void* arglist,
                         unsigned flags, unsigned* thread_id) {
  // Failure is 0 here but -1 in _beginthread, so callers of the two must test differently.
  if (!start) return 0;
  auto* s = new vx::kernel::ThreadStartEx{start, arglist};
  DWORD tid = 0;
  HANDLE h = vx::kernel::StartThread(stack_size, vx::kernel::RunExStart, s, flags,
                                     thread_id ? &tid : nullptr, false);
  if (!h) {
    delete s;
    return 0;
  }
  if (thread_id) *thread_id = tid;
  return reinterpret_cast<uintptr_t>(h);
}

void _endthread() { ExitThread(0); }
void _endthreadex(unsigned exit_code) { ExitThread(exit_code); }
