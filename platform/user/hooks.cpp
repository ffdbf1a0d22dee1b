// Hook chains: per thread, plus process-wide hooks (thread id 0) after them.
#include <algorithm>

#include "platform/user/internal.h"

namespace vx::user {
namespace {

struct Hook {
  int kind;
  HOOKPROC proc;
  DWORD tid;  // 0: every thread of the process
  bool unicode;
};

struct HookTable {
  std::mutex mu;
  std::vector<std::shared_ptr<Hook>> hooks;  // newest first
  // Changes together with the vector under mu, but is atomic so that HooksInstalled can read it
  // before taking the lock.
  std::atomic<int> count{0};
};
HookTable& Table() {
  // Never deleted, so the table stays usable while static objects are destroyed at exit.
  static HookTable* t = new HookTable;
  return *t;
}

bool ValidKind(int kind) {
  switch (kind) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
    case WH_CALLWNDPROCRET: return true;
    default: return false;
  }
}

// The calling thread's chain for one kind: its own hooks, then the process-wide ones.
std::vector<std::shared_ptr<Hook>> Chain(int kind) {
  DWORD tid = CurrentThreadId();
  // Shared copies let the callers run a hook procedure after the lock is gone, even if that hook
  // is removed meanwhile.
  std::vector<std::shared_ptr<Hook>> chain;
  std::lock_guard<std::mutex> lock(Table().mu);
  // Two passes put thread hooks first whatever their age: with A (tid 0), B (tid 7), C (tid 0)
  // stored newest first, thread 7 gets B, A, C.
  for (auto& h : Table().hooks)
    if (h->kind == kind && h->tid == tid) chain.push_back(h);
  for (auto& h : Table().hooks)
    if (h->kind == kind && h->tid == 0) chain.push_back(h);
  return chain;
}

HHOOK Install(int kind, HOOKPROC proc, DWORD tid, bool unicode) {
  if (!ValidKind(kind) || !proc) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto h = std::make_shared<Hook>(Hook{kind, proc, tid, unicode});
  std::lock_guard<std::mutex> lock(Table().mu);
  Table().hooks.insert(Table().hooks.begin(), h);
  Table().count++;
  // The handle is the hook's address, which the table's reference keeps alive until
  // UnhookWindowsHookEx.
  return reinterpret_cast<HHOOK>(h.get());
}

}  // namespace

bool HooksInstalled(int kind) {
  if (Table().count.load() == 0) return false;
  std::lock_guard<std::mutex> lock(Table().mu);
  DWORD tid = CurrentThreadId();
  return std::any_of(Table().hooks.begin(), Table().hooks.end(), [&](const auto& h) {
    return h->kind == kind && (h->tid == 0 || h->tid == tid);
  });
}

LRESULT CallHookChain(int kind, int code, WPARAM wp, LPARAM lp) {
  auto chain = Chain(kind);
  if (chain.empty()) return 0;
  // Only the first hook runs here; later ones run if it calls CallNextHookEx. No lock is held, so
  // the procedure may itself add or remove hooks.
  return chain.front()->proc(code, wp, lp);
}

}  // namespace vx::user

using namespace vx::user;

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
  return Install(kind, proc, thread_id, false);
}
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
  return Install(kind, proc, thread_id, true);
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // Only compared as an address until the table is known to hold it, since a stale handle may
  // point to freed memory.
  Hook* self = reinterpret_cast<Hook*>(hook);
  int kind;
  {
    std::lock_guard<std::mutex> lock(Table().mu);
    auto it = std::find_if(Table().hooks.begin(), Table().hooks.end(),
                           [&](const auto& h) { return h.get() == self; });
    if (it == Table().hooks.end()) return 0;
    kind = (*it)->kind;
  }
  // The block above has released the mutex, which Chain locks again and which is not recursive.
  auto chain = Chain(kind);
  auto it = std::find_if(chain.begin(), chain.end(), [&](const auto& h) { return h.get() == self; });
  // Gives 0 when the hook belongs to another thread's chain, was removed since the lookup, or is
  // the last one.
  if (it == chain.end() || ++it == chain.end()) return 0;
  return (*it)->proc(code, wParam, lParam);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> lock(Table().mu);
  auto& hooks = Table().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(),
                         [&](const auto& h) { return h.get() == reinterpret_cast<Hook*>(hook); });
  if (it == hooks.end()) {
    SetError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  // Drops the table's reference only; a chain already copied can still call this hook.
  hooks.erase(it);
  Table().count--;
  return TRUE;
}

BOOL CallMsgFilterA(LPMSG msg, int code) {
  if (!msg || !HooksInstalled(WH_MSGFILTER)) return FALSE;
  return CallHookChain(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}
BOOL CallMsgFilterW(LPMSG msg, int code) { return CallMsgFilterA(msg, code); }
