// Process-wide tables, thread queues, text conversions.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

// Leaked on purpose: threads may still touch them while the process ends.
struct Tables {
  std::recursive_mutex mu;
  std::unordered_map<DWORD, std::shared_ptr<Window>> windows;
  std::vector<DWORD> top_order;
  std::mutex queues_mu;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}

void DropThreadWindows(DWORD tid);

// Ends the thread's queue when the thread ends: its windows go, waiting senders get 0.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    DropThreadWindows(queue->tid);
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
      std::lock_guard<std::mutex> lock(queue->mu);
      queue->alive = false;
      orphans.swap(queue->incoming);
    }
    for (auto& sm : orphans) {
      if (sm->on_reply) sm->on_reply(0);
      if (sm->sender) {
        std::lock_guard<std::mutex> lock(sm->sender->mu);
        sm->done = true;
        sm->result = 0;
        sm->sender->Wake();
      }
    }
    std::lock_guard<std::mutex> lock(T().queues_mu);
    T().queues.erase(queue->tid);
  }
};
thread_local QueueHolder t_queue;

void DropThreadWindows(DWORD tid) {
  std::vector<std::shared_ptr<Window>> gone;
  {
    Guard g(T().mu);
    for (auto& [h, w] : T().windows)
      if (w->tid == tid) gone.push_back(w);
    for (auto& w : gone) {
      w->state = WindowState::Destroyed;
      T().windows.erase(w->handle);
      std::erase(T().top_order, w->handle);
      if (w->cls) w->cls->windows--;
    }
  }
  for (auto& w : gone) {
    if (w->parent == 0) UnpublishWindow(w->handle);
    ForgetWindowInput(w->handle);
  }
}

}  // namespace

ThreadQueue::ThreadQueue(DWORD id) : tid(id) { wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
ThreadQueue::~ThreadQueue() {
  if (HANDLE e = wake_event.load()) CloseHandle(e);
  if (wake_fd >= 0) close(wake_fd);
}
void ThreadQueue::Wake() {
  if (HANDLE e = wake_event.load()) SetEvent(e);
  // One signal is enough until the thread has taken it.
  if (wake_pending.exchange(true)) return;
  uint64_t one = 1;
  ssize_t r;
  do {
    r = write(wake_fd, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}
void ThreadQueue::DrainWake() {
  // Read first, then clear the flag. Cleared first, a Wake in between would set it and write, the
  // read would take that write too, and the flag would stay set over an empty eventfd: every later
  // Wake would skip its write and the thread would sleep through its messages. The read is done
  // even with the flag clear, because a Wake that raced the last drain may have left its signal.
  uint64_t value;
  while (read(wake_fd, &value, sizeof value) > 0) {
  }
  wake_pending.exchange(false);
}

std::recursive_mutex& Lock() { return T().mu; }

DWORD CurrentThreadId() { return GetCurrentThreadId(); }

DWORD ProcessId() { return GetCurrentProcessId(); }

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<ThreadQueue>(CurrentThreadId());
    std::lock_guard<std::mutex> lock(T().queues_mu);
    T().queues[t_queue.queue->tid] = t_queue.queue;
  }
  return t_queue.queue;
}
ThreadQueue& CurrentQueue() { return *CurrentQueuePtr(); }

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid) {
  if (tid == CurrentThreadId()) return CurrentQueuePtr();
  std::lock_guard<std::mutex> lock(T().queues_mu);
  auto it = T().queues.find(tid);
  return it == T().queues.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindWindowObject(DWORD handle) {
  Guard g(T().mu);
  auto it = T().windows.find(handle);
  if (it == T().windows.end() || it->second->state == WindowState::Destroyed) return nullptr;
  return it->second;
}
std::shared_ptr<Window> FindWindowObject(HWND hwnd) { return FindWindowObject(VxHandleToUlong(hwnd)); }

std::vector<std::shared_ptr<Window>> AllWindows() {
  Guard g(T().mu);
  std::vector<std::shared_ptr<Window>> all;
  all.reserve(T().windows.size());
  for (auto& [h, w] : T().windows) all.push_back(w);
  return all;
}

void RegisterWindowObject(const std::shared_ptr<Window>& w) {
  Guard g(T().mu);
  T().windows[w->handle] = w;
}
void RemoveWindowObject(DWORD handle) {
  Guard g(T().mu);
  T().windows.erase(handle);
}

std::vector<DWORD>& TopLevelOrder() { return T().top_order; }

// The desktop window is the same on every process: a fixed handle below the counter's range.
DWORD DesktopHandle() { return 0x10010; }

void SetError(DWORD error) { SetLastError(error); }

// ---- Text -----------------------------------------------------------------------------------
std::string ToUtf8(LPCWSTR text, size_t length) {
  return text ? vx::kernel::Utf16ToUtf8(std::u16string_view(text, length)) : std::string();
}
std::string ToUtf8(LPCWSTR text) {
  return text ? vx::kernel::Utf16ToUtf8(std::u16string_view(text)) : std::string();
}
std::u16string ToUtf16(const std::string& s) { return vx::kernel::Utf8ToUtf16(s); }
std::u16string ToUtf16(LPCSTR text) { return text ? ToUtf16(std::string(text)) : std::u16string(); }

std::string IntegerName(const void* name) {
  char buf[24];
  snprintf(buf, sizeof buf, "#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
  return buf;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return vx::kernel::EqualsNoCase(a, b); }

}  // namespace vx::user
