// Sending, posting and retrieving messages; timers; idle processing.
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/kernel/clock.h"
#include "platform/user/dialog_loop.h"
#include "platform/user/input.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

// Each thread has a ThreadQueue of sent messages, posted messages, timers and a quit flag, guarded
// by its mutex. Posting or sending to a thread adds an entry under that lock and then wakes the
// thread's poll. A sender to another thread's window waits in AwaitReply and goes on serving its
// own incoming messages meanwhile. Retrieval repeats RetrieveOnce and WaitForInput until something
// matches, and DispatchMessageA hands the message to the window's procedure. Procedures, hooks and
// reply callbacks run with no queue lock held here, since they may send or post in turn.
constexpr UINT kMinTimerMs = 10;

DWORD Now() { return static_cast<DWORD>(vx::kernel::NowMonotonicMs()); }

// Completes a sent message at most once: if ReplyMessage has answered already, done is set and the
// later result is dropped. For a waiting sender, done and result change under the sender's queue
// lock, the one AwaitReply reads them under. With a callback, the callback carries the answer
// instead.
void Reply(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
  if (sm->on_reply) {
    if (!sm->done) {
      sm->done = true;
      sm->result = result;
      sm->on_reply(result);
    }
    return;
  }
  if (sm->sender) {
    std::lock_guard<std::mutex> lock(sm->sender->mu);
    if (sm->done) return;
    sm->done = true;
    sm->result = result;
    sm->sender->Wake();
  } else {
    sm->done = true;
  }
}

// No filter passes everything, -1 passes only messages without a window, and a handle passes that
// window and its children.
bool MatchesWindow(HWND have, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return have == nullptr;
  return have == filter || IsChild(filter, have);
}

// Two zeros mean no limit; a zero upper bound alone means no upper limit, so 0x100 and 0 take
// everything from 0x100 up.
bool MatchesRange(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (hi == 0) hi = ~0u;
  return msg >= lo && msg <= hi;
}

}  // namespace

// Reports only the events of the extra descriptor. A wake and a time-out both return 0, so callers
// look at the queue again to learn what happened.
short WaitWithQueue(ThreadQueue& q, int extra_fd, int timeout_ms) {
  pollfd fds[2] = {{q.wake_fd, POLLIN, 0}, {extra_fd, POLLIN, 0}};
  int n = extra_fd >= 0 ? 2 : 1;
  int r;
  do {
    r = poll(fds, n, timeout_ms);
  } while (r < 0 && errno == EINTR);
  return r > 0 && n == 2 ? fds[1].revents : 0;
}

// Gives poll its argument: -1 waits without end and 0 does not wait. A distant deadline is cut to
// 1 << 30 ms to fit an int; the caller's loop then works out the rest.
int TimeoutUntil(uint64_t deadline) {
  if (deadline == ~0ull) return -1;
  uint64_t now = vx::kernel::NowMonotonicMs();
  return now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1 << 30));
}

// Serves incoming messages while waiting for `sm`'s answer; false on time-out.
bool AwaitReply(const std::shared_ptr<SentMessage>& sm, ThreadQueue& target, uint64_t deadline) {
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    // Drained before the checks, not after: a wake that comes in between stays pending and ends
    // the poll below at once, so no answer is slept through.
    q.DrainWake();
    {
      std::lock_guard<std::mutex> lock(q.mu);
      if (sm->done) return true;
    }
    // The target may send back to this thread while it handles the message; if that were not
    // served here, both would wait for each other.
    ServeIncoming(q);
    {
      std::lock_guard<std::mutex> lock(q.mu);
      if (sm->done) return true;
    }
    int timeout = TimeoutUntil(deadline);
    if (timeout == 0) {
      // Withdraws the message if the target has not taken it yet. If it has, nothing is found to
      // erase and the procedure runs on; the shared pointer keeps the record alive for its late
      // result.
      std::lock_guard<std::mutex> lock(target.mu);
      std::erase(target.incoming, sm);
      return false;
    }
    WaitWithQueue(q, -1, timeout);
  }
}

// The largest 32-bit value means no deadline; others are added in 64 bits, so they do not wrap.
uint64_t DeadlineAfter(UINT timeout_ms) {
  return timeout_ms == 0xFFFFFFFF ? ~0ull : vx::kernel::NowMonotonicMs() + timeout_ms;
}

namespace {

// Picks the route by who owns the window: a broadcast sends to the top-level windows one by one,
// an unknown handle goes to SendToForeignWindow, the caller's own window is called directly, and
// another thread's goes through its queue. The ok flag tells a failed send from a procedure that
// answered 0.
LRESULT SendCore(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool unicode, UINT timeout_ms,
                 bool* ok) {
  *ok = true;
  if (hwnd == HWND_BROADCAST) {
    std::vector<DWORD> tops;
    {
      // Only the list is copied under the lock, as the sends below run window procedures.
      Guard g(Lock());
      tops = TopLevelOrder();
    }
    for (DWORD h : tops) {
      bool sent;
      // Each window gets the whole time-out: three silent ones in other threads at 1000 ms can
      // hold the caller for 3000 ms. Their results are dropped.
      SendCore(VxUlongToHandle<HWND>(h), msg, wp, lp, unicode, timeout_ms, &sent);
    }
    return 0;
  }
  auto w = FindWindowObject(hwnd);
  if (!w) return SendToForeignWindow(hwnd, msg, wp, lp, timeout_ms, ok);
  // Queueing here would make the thread wait for itself. A direct call is not bound by the
  // time-out.
  if (w->tid == CurrentThreadId()) return CallProcedure(w, msg, wp, lp, unicode);
  auto target = w->queue;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wparam = wp;
  sm->lparam = lp;
  sm->unicode = unicode;
  sm->sender = CurrentQueuePtr();
  sm->sender_pid = ProcessId();
  sm->sender_tid = CurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(target->mu);
    // Checked under the lock that guards the list, so nothing is added to a queue already marked
    // dead, where no one would answer it.
    if (!target->alive) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      *ok = false;
      return 0;
    }
    target->incoming.push_back(sm);
  }
  target->Wake();
  if (!AwaitReply(sm, *target, DeadlineAfter(timeout_ms))) {
    SetError(ERROR_TIMEOUT);
    *ok = false;
    return 0;
  }
  std::lock_guard<std::mutex> lock(sm->sender->mu);
  return sm->result;
}

// Thread timers get ids of their own, apart from any window's.
UINT_PTR NextThreadTimerId() {
  static std::atomic<UINT_PTR> next{0x100};
  return next++;
}

// One pass over the thread's sources in the order a queue hands them out: sent messages are
// served, then posted messages, input (keys and the mouse), quit, paint, timers. Posted messages
// go before input that came earlier: a command a click posted (a menu's) is carried out before
// the keys typed after the click, which then reach the window the command opened.
bool RetrieveOnce(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove,
                  bool* is_quit) {
  *is_quit = false;
  if (ServeIncoming(q) > 0) q.activity = true;
  for (;;) {
    MSG m;
    bool found = false;
    // Where waiting keys go, looked up before the queue's lock is taken (it needs the window
    // table's), and only when a key waits: most retrievals find none.
    bool key_waits;
    {
      std::lock_guard<std::mutex> lock(q.mu);
      // A waiting key is given its window here, at retrieval, so it follows the focus as it is
      // now.
      key_waits = std::any_of(q.posted.begin(), q.posted.end(), [](const QueuedMessage& x) { return x.to_focus; });
    }
    const KeyTarget keys_go_to = key_waits ? KeyTargetFor(q) : KeyTarget{};
    {
      std::lock_guard<std::mutex> lock(q.mu);
      for (QueuedMessage& queued : q.posted) {
        if (!queued.to_focus || !keys_go_to.hwnd) continue;
        // Only the direction, down or up, is taken from the old message; plain or system is
        // decided again for the new target.
        const bool down = queued.msg.message == WM_KEYDOWN || queued.msg.message == WM_SYSKEYDOWN;
        queued.msg.hwnd = keys_go_to.hwnd;
        queued.msg.message = KeyMessage(down, queued.system_key || keys_go_to.system);
      }
      auto wanted = [&](const QueuedMessage& queued, bool input) {
        // A key snapshot marks an entry as input. WM_QUIT passes whatever the range, but the
        // window filter still applies to it.
        return (queued.keys != nullptr) == input &&
               (MatchesRange(queued.msg.message, lo, hi) || queued.msg.message == WM_QUIT) &&
               MatchesWindow(queued.msg.hwnd, filter);
      };
      // With a key waiting in front of a posted WM_COMMAND, this pass finds the command and the
      // key waits for a later call.
      auto it = std::find_if(q.posted.begin(), q.posted.end(), [&](const QueuedMessage& x) { return wanted(x, false); });
      if (it == q.posted.end())
        it = std::find_if(q.posted.begin(), q.posted.end(), [&](const QueuedMessage& x) { return wanted(x, true); });
      if (it != q.posted.end()) {
        m = it->msg;
        if (remove) {
          // The thread's key state moves on to that of the input message only when it is taken
          // out; a peek leaves the state alone.
          if (it->keys) {
            q.keys = *it->keys;
            q.keys_synced = true;
          }
          q.posted.erase(it);
        }
        found = true;
      }
    }
    if (!found) break;
    // Messages left for windows that are gone are dropped.
    if (m.hwnd && !FindWindowObject(m.hwnd)) {
      // A peek left the message in the queue, so it must be erased here or the loop would find it
      // for ever. The lock was released in between, so it is searched for by its contents.
      if (!remove) {
        std::lock_guard<std::mutex> lock(q.mu);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
          if (it->msg.hwnd == m.hwnd && it->msg.message == m.message && it->msg.wParam == m.wParam &&
              it->msg.lParam == m.lParam) {
            q.posted.erase(it);
            break;
          }
      }
      continue;
    }
    *out = m;
    *is_quit = m.message == WM_QUIT;
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(q.mu);
    // Quit is a flag, not an entry: it comes out only when no posted message matches, and neither
    // window filter nor range holds it back.
    if (q.quit_posted) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, Now(), CursorPoint()};
      if (remove) q.quit_posted = false;
      *is_quit = true;
      return true;
    }
  }
  if (MatchesRange(WM_PAINT, lo, hi)) {
    // WM_PAINT is made on the spot and has no entry to remove, so it comes again as long as
    // FindPaintWindow names a window.
    if (auto pw = FindPaintWindow(q.tid, filter)) {
      *out = MSG{pw->hwnd(), WM_PAINT, 0, 0, Now(), CursorPoint()};
      return true;
    }
  }
  // A timer is matched by its exact window, without children; -1 takes the thread's own timers. A
  // period of 100 due at 1000 but taken at 1350 is next due at 1450.
  if (MatchesRange(WM_TIMER, lo, hi)) {
    uint64_t now = vx::kernel::NowMonotonicMs();
    std::lock_guard<std::mutex> lock(q.mu);
    for (Timer& t : q.timers) {
      if (t.due_ms > now) continue;
      HWND th = VxUlongToHandle<HWND>(t.hwnd);
      if (filter && !(filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) ? t.hwnd == 0
                                                                                    : th == filter))
        continue;
      *out = MSG{th, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), Now(), CursorPoint()};
      // Missed periods do not pile up: one WM_TIMER, then a whole period from now.
      if (remove) t.due_ms = now + t.period_ms;
      return true;
    }
  }
  return false;
}

// Without timers the result is the largest value, which TimeoutUntil takes as no deadline.
uint64_t NextTimerDue(ThreadQueue& q) {
  std::lock_guard<std::mutex> lock(q.mu);
  uint64_t due = ~0ull;
  for (const Timer& t : q.timers) due = std::min(due, t.due_ms);
  return due;
}

void RunIdle(ThreadQueue& q) {
  if (!q.activity) return;
  // Cleared before the hook runs, so messages the hook causes to be served count as new activity
  // and bring another idle round.
  q.activity = false;
  if (!q.idle_hook) return;
  // A copy is called, so the hook may replace itself through SetThreadIdleHook while it runs.
  IdleHook hook = q.idle_hook;
  // The hook gets 0, 1, 2 and so on until it returns false or new work is queued.
  for (LONG count = 0;; ++count) {
    if (!hook(count)) break;
    std::lock_guard<std::mutex> lock(q.mu);
    if (!q.posted.empty() || !q.incoming.empty() || q.quit_posted) break;
  }
}

// Waits until the thread has something to retrieve (or `deadline`), serving sent messages and
// running the idle hook when the queue empties.
void WaitForInput(ThreadQueue& q, uint64_t deadline) {
  // Idle work comes first because it may take time or set timers; the wait is worked out after it.
  RunIdle(q);
  uint64_t wake_at = std::min(deadline, NextTimerDue(q));
  int timeout = TimeoutUntil(wake_at);
  // A test may drive the clock by hand: with timers set, wake now and then so timers it made due
  // are seen.
  if (NextTimerDue(q) != ~0ull && (timeout < 0 || timeout > 1000)) timeout = 1000;
  WaitWithQueue(q, -1, timeout);
}

bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags, bool wait) {
  ThreadQueue& q = CurrentQueue();
  bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    // Drained before looking, so a message that arrives after the look still ends the wait.
    q.DrainWake();
    bool is_quit;
    if (RetrieveOnce(q, out, filter, lo, hi, remove, &is_quit)) {
      if (remove) q.activity = true;
      // Recorded before the hook is called: what the hook changes reaches the caller, but not
      // GetMessageTime or GetMessagePos.
      q.last_msg = *out;
      if (HooksInstalled(WH_GETMESSAGE))
        CallHookChain(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE,
                      reinterpret_cast<LPARAM>(out));
      return true;
    }
    if (!wait) return false;
    WaitForInput(q, ~0ull);
  }
}

}  // namespace

// Takes messages until the list is empty, including those that arrive meanwhile, and returns how
// many. The lock is dropped before each procedure runs, since that may itself send, post or wait
// on this queue.
int ServeIncoming(ThreadQueue& q) {
  int served = 0;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(q.mu);
      if (q.incoming.empty()) break;
      sm = q.incoming.front();
      q.incoming.pop_front();
    }
    LRESULT result = 0;
    // If the window is gone the answer is 0; it still has to be given, or the sender would go on
    // waiting.
    if (auto w = FindWindowObject(sm->hwnd)) {
      // Works as a stack: a procedure that waits can serve further messages, and ReplyMessage
      // answers the innermost one.
      q.serving.push_back(sm);
      result = CallProcedure(w, sm->msg, sm->wparam, sm->lparam, sm->unicode, sm.get());
      q.serving.pop_back();
    }
    if (!sm->notify_only || sm->on_reply) Reply(sm, result);
    ++served;
  }
  if (served) q.activity = true;
  return served;
}

LRESULT SendImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool unicode) {
  bool ok;
  return SendCore(hwnd, msg, wp, lp, unicode, 0xFFFFFFFF, &ok);
}

namespace {

void Enqueue(ThreadQueue& q, QueuedMessage queued) {
  {
    std::lock_guard<std::mutex> lock(q.mu);
    if (!q.alive) return;
    q.posted.push_back(std::move(queued));
  }
  // Woken after the lock is released, so the other thread does not run straight into it.
  q.Wake();
}

}  // namespace

// With a key snapshot the message counts as input and is retrieved after plain posted ones;
// without one it is a plain posted message.
void PostToQueue(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                 std::shared_ptr<const KeySnapshot> keys) {
  Enqueue(q, QueuedMessage{MSG{hwnd, msg, wp, lp, Now(), CursorPoint()}, std::move(keys)});
}

// The first flag lets RetrieveOnce give the message to the window that has the focus by then, so
// the window passed here is provisional.
void PostKeyToQueue(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                    std::shared_ptr<const KeySnapshot> keys, bool system_key) {
  Enqueue(q, QueuedMessage{MSG{hwnd, msg, wp, lp, Now(), CursorPoint()}, std::move(keys), true, system_key});
}

bool PostImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    // Its bytes live only as long as the sender's call: it can only be sent.
    SetError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  if (!hwnd) {
    // Without a window the message goes to the calling thread's own queue.
    PostToQueue(CurrentQueue(), nullptr, msg, wp, lp);
    return true;
  }
  if (hwnd == HWND_BROADCAST) {
    for (const DirectoryEntry& e : ListDesktopWindows()) PostImpl(VxUlongToHandle<HWND>(e.hwnd), msg, wp, lp);
    return true;
  }
  if (auto w = FindWindowObject(hwnd)) {
    PostToQueue(*w->queue, hwnd, msg, wp, lp);
    return true;
  }
  DirectoryEntry e;
  if (IsForeignWindow(VxHandleToUlong(hwnd), &e)) return PostToProcess(e, msg, wp, lp);
  SetError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// RetrieveOnce does not check that a timer's window still exists, so timers left behind would go
// on producing WM_TIMER for a dead handle.
void ForgetWindowTimers(Window& w) {
  if (!w.queue) return;
  std::lock_guard<std::mutex> lock(w.queue->mu);
  std::erase_if(w.queue->timers, [&](const Timer& t) { return t.hwnd == w.handle; });
}

void SetThreadIdleHook(IdleHook hook) { CurrentQueue().idle_hook = std::move(hook); }

// Posted messages, input and timers stay where they are.
int ServeSentMessages() {
  ThreadQueue& q = CurrentQueue();
  q.DrainWake();
  return ServeIncoming(q);
}

int PumpPendingMessages() { return PumpPendingMessages(nullptr); }

int PumpPendingMessages(HWND modal_dialog) {
  int count = 0;
  MSG msg;
  // A window that never validates would repaint for ever; a bound keeps a test from hanging.
  while (count < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Quit is posted again so that the loop around this one sees it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Tested for every message, because handling the last one may have destroyed the dialog.
    if (modal_dialog && IsWindow(modal_dialog) && DialogLoopTakes(modal_dialog, &msg)) {
      ++count;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++count;
  }
  return count;
}

}  // namespace vx::user

using namespace vx::user;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendImpl(hwnd, msg, wParam, lParam, false);
}
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendImpl(hwnd, msg, wParam, lParam, true);
}

namespace {
LRESULT SendTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT timeout_ms, PDWORD_PTR result,
                    bool unicode) {
  bool ok;
  LRESULT r = SendCore(hwnd, msg, wp, lp, unicode, timeout_ms, &ok);
  if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
  return ok ? 1 : 0;
}
BOOL SendNotify(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool unicode) {
  auto w = FindWindowObject(hwnd);
  // Only a window of another thread here is notified without waiting; the rest take the ordinary
  // send, which has no time limit.
  if (!w || w->tid == CurrentThreadId()) {
    bool ok;
    SendCore(hwnd, msg, wp, lp, unicode, 0xFFFFFFFF, &ok);
    return ok;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd, sm->msg = msg, sm->wparam = wp, sm->lparam = lp, sm->unicode = unicode;
  // No sender queue is stored, as nobody waits; ServeIncoming then skips the reply.
  sm->notify_only = true;
  sm->sender_pid = ProcessId();
  sm->sender_tid = CurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(w->queue->mu);
    if (!w->queue->alive) return FALSE;
    w->queue->incoming.push_back(sm);
  }
  w->queue->Wake();
  return TRUE;
}
}  // namespace

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout_ms,
                            PDWORD_PTR result) {
  return SendTimeout(hwnd, msg, wParam, lParam, timeout_ms, result, false);
}
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout_ms,
                            PDWORD_PTR result) {
  return SendTimeout(hwnd, msg, wParam, lParam, timeout_ms, result, true);
}
BOOL SendNotifyMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotify(h, m, w, l, false); }
BOOL SendNotifyMessageW(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotify(h, m, w, l, true); }

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostImpl(hwnd, msg, wParam, lParam);
}
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostImpl(hwnd, msg, wParam, lParam);
}
// The message has no window, so DispatchMessageA calls no window procedure for it; the receiving
// loop has to look at it itself.
BOOL PostThreadMessageA(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = QueueOfThread(thread_id);
  if (!q) {
    SetError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  PostToQueue(*q, nullptr, msg, wParam, lParam);
  return TRUE;
}
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageA(thread_id, msg, wParam, lParam);
}
// Sets a flag, so two calls before the next retrieval give one WM_QUIT with the later code.
void PostQuitMessage(int exit_code) {
  ThreadQueue& q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    q.quit_posted = true;
    q.quit_code = exit_code;
  }
  q.Wake();
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) return -1;
  Retrieve(msg, hwnd, lo, hi, PM_REMOVE, true);
  return msg->message != WM_QUIT;
}
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) { return GetMessageA(msg, hwnd, lo, hi); }
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  // Lets a caller pass null just to learn whether something is waiting.
  MSG tmp;
  return Retrieve(msg ? msg : &tmp, hwnd, lo, hi, remove, false);
}
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  return PeekMessageA(msg, hwnd, lo, hi, remove);
}

// Looks without removing, so it returns at once if something is waiting already. Sent messages are
// served on the way but do not end the wait.
BOOL WaitMessage() {
  ThreadQueue& q = CurrentQueue();
  MSG m;
  bool is_quit;
  q.DrainWake();
  while (!RetrieveOnce(q, &m, nullptr, 0, 0, false, &is_quit)) {
    WaitForInput(q, ~0ull);
    q.DrainWake();
  }
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  ThreadQueue& q = CurrentQueue();
  DWORD status = 0;
  {
    std::lock_guard<std::mutex> lock(q.mu);
    for (const QueuedMessage& qm : q.posted) {
      const MSG& m = qm.msg;
      // The order matters: WM_MOUSEMOVE lies inside the mouse range, so it is tested before the
      // range that counts as buttons.
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
        status |= QS_KEY;
      else if (m.message == WM_MOUSEMOVE)
        status |= QS_MOUSEMOVE;
      else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
        status |= QS_MOUSEBUTTON;
      else
        status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (!q.incoming.empty()) status |= QS_SENDMESSAGE;
    if (q.quit_posted) status |= QS_POSTMESSAGE;
    uint64_t now = vx::kernel::NowMonotonicMs();
    for (const Timer& t : q.timers)
      if (t.due_ms <= now) status |= QS_TIMER;
  }
  if (FindPaintWindow(q.tid, nullptr)) status |= QS_PAINT;
  status &= flags;
  // Both halves hold the same bits: what is new since the last call is not kept apart from what is
  // waiting.
  return MAKELONG(status, status);
}
BOOL GetInputState() { return (GetQueueStatus(QS_INPUT) & 0xFFFF) != 0; }
LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue().last_msg.time); }
DWORD GetMessagePos() {
  const MSG& m = CurrentQueue().last_msg;
  return MAKELONG(m.pt.x, m.pt.y);
}
LPARAM GetMessageExtraInfo() { return 0; }

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int ch = CharForKey(static_cast<UINT>(msg->wParam));
  if (ch < 0) return FALSE;
  // The character comes before anything else already queued, as typing expects.
  ThreadQueue& q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    UINT char_msg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // Without a key snapshot it counts as a posted message, and at the front it is found first. No
    // wake is needed, since the thread changes its own queue.
    q.posted.push_front(
        QueuedMessage{MSG{msg->hwnd, char_msg, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt}, nullptr});
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // Comes before the window checks, because a thread timer has a callback but no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Now());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = FindWindowObject(msg->hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window procedure runs only in the thread that owns the window.
  if (w->tid != CurrentThreadId()) {
    SetError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  if (msg->message == WM_PAINT) {
    // Cleared before the procedure runs, so a request made while painting is not lost.
    Guard g(Lock());
    w->internal_paint = false;
  }
  WNDPROC proc;
  {
    // Only the pointer is read under the lock; the procedure is called without it.
    Guard g(Lock());
    proc = w->proc;
  }
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}
LRESULT DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

BOOL InSendMessage() { return !CurrentQueue().serving.empty(); }
DWORD InSendMessageEx(LPVOID) { return InSendMessage() ? ISMEX_SEND : ISMEX_NOSEND; }
// Lets a procedure answer early, so the sender goes on while the procedure still runs; its own
// return value is then ignored. False if no sent message is being served, it is answered already,
// or nobody waits for it.
BOOL ReplyMessage(LRESULT result) {
  ThreadQueue& q = CurrentQueue();
  if (q.serving.empty()) return FALSE;
  auto sm = q.serving.back();
  if (sm->done) return FALSE;
  if (sm->on_reply) {
    sm->done = true;
    sm->result = result;
    sm->on_reply(result);
    return TRUE;
  }
  if (!sm->sender) return FALSE;
  std::lock_guard<std::mutex> lock(sm->sender->mu);
  sm->done = true;
  sm->result = result;
  sm->sender->Wake();
  return TRUE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  // An interval of 0 becomes 10 ms, which keeps a timer from being due all the time.
  elapse_ms = std::clamp<UINT>(elapse_ms, kMinTimerMs, 0x7FFFFFFF);
  std::shared_ptr<ThreadQueue> q;
  DWORD handle = 0;
  if (hwnd) {
    auto w = FindWindowObject(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->queue;
    handle = w->handle;
  } else {
    q = CurrentQueuePtr();
  }
  std::lock_guard<std::mutex> lock(q->mu);
  if (!hwnd) {
    // A thread timer keeps the id passed in only if it names one that exists; otherwise a new id
    // is made and the caller has to use the returned one.
    bool known = id && std::any_of(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == 0 && t.id == id; });
    if (!known) id = NextThreadTimerId();
  }
  Timer t{handle, id, elapse_ms, vx::kernel::NowMonotonicMs() + elapse_ms, proc};
  // Setting a timer with the same window and id replaces it and starts its period afresh.
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& x) { return x.hwnd == handle && x.id == id; });
  if (it != q->timers.end())
    *it = t;
  else
    q->timers.push_back(t);
  // The owning thread may be asleep on a longer time-out, set before this timer existed; waking
  // makes it work the wait out again.
  q->Wake();
  // Zero means failure, so a window timer with id 0 reports 1; it is still stored, and killed,
  // under 0.
  return id ? id : 1;
}

// WM_TIMER is made at retrieval and not queued by the timer, so after this only one already
// retrieved can still be dispatched. False means no such timer was set.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = FindWindowObject(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  } else {
    q = CurrentQueuePtr();
  }
  DWORD handle = VxHandleToUlong(hwnd);
  std::lock_guard<std::mutex> lock(q->mu);
  size_t before = q->timers.size();
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == handle && t.id == id; });
  return q->timers.size() != before;
}
