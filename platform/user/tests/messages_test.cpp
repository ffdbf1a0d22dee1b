// Queues: send across threads, post and retrieve, filters, quit, timers and idle processing, hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/tests/recorder.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// A window whose procedure answers WM_USER with wParam*2 and records the thread it ran on.
std::atomic<DWORD> g_ran_on{0};
LRESULT CALLBACK Doubler(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) {
    g_ran_on = GetCurrentThreadId();
    return static_cast<LRESULT>(w * 2);
  }
  if (m == WM_USER + 1) {  // answers early, then keeps working
    ReplyMessage(5);
    return 6;
  }
  if (m == WM_USER + 2) return InSendMessage();
  return DefWindowProcA(h, m, w, l);
}

HWND MakeDoubler() {
  static bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Doubler;
    wc.lpszClassName = "Doubler";
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExA(0, "Doubler", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Runs a window on its own thread until it is told to quit.
struct WindowThread {
  std::thread thread;
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> tid{0};
  WindowThread() {
    thread = std::thread([this] {
      hwnd = MakeDoubler();
      tid = GetCurrentThreadId();
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    });
    while (!tid) std::this_thread::yield();
  }
  ~WindowThread() {
    PostThreadMessageA(tid, WM_QUIT, 0, 0);
    thread.join();
  }
};

struct SendCase {
  const char* name;
  UINT msg;
  WPARAM wp;
  LRESULT expected;
  bool same_thread;
};
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendAcrossThreads : public ::testing::TestWithParam<SendCase> {};

TEST_P(SendAcrossThreads, RunsOnTheWindowsThreadAndReturnsItsAnswer) {
  const SendCase& c = GetParam();
  std::unique_ptr<WindowThread> other;
  HWND target;
  DWORD expected_tid;
  if (c.same_thread) {
    target = MakeDoubler();
    expected_tid = GetCurrentThreadId();
  } else {
    other = std::make_unique<WindowThread>();
    while (!other->hwnd) std::this_thread::yield();
    target = other->hwnd;
    expected_tid = other->tid;
  }
  g_ran_on = 0;
  EXPECT_EQ(SendMessageA(target, c.msg, c.wp, 0), c.expected);
  if (c.msg == WM_USER) {
    EXPECT_EQ(g_ran_on.load(), expected_tid);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendAcrossThreads,
    ::testing::Values(SendCase{"same_thread", WM_USER, 21, 42, true},
                      SendCase{"other_thread", WM_USER, 21, 42, false},
                      SendCase{"early_reply_wins", WM_USER + 1, 0, 5, false},
                      SendCase{"in_send_other_thread", WM_USER + 2, 0, 1, false},
                      SendCase{"in_send_same_thread", WM_USER + 2, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two threads that send to each other while each is waiting for the other: the waits serve.
TEST(SendAcrossThreads, NestedSendsBetweenTwoThreadsDoNotDeadlock) {
  static HWND g_back;  // the main thread's window, which the other thread calls back
  WNDCLASSA wc = {};
  wc.lpszClassName = "Ping";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 10) return SendMessageA(g_back, WM_USER + 11, w, 0) + 1;
    if (m == WM_USER + 11) return static_cast<LRESULT>(w) * 10;
    return DefWindowProcA(h, m, w, l);
  };
  ASSERT_NE(RegisterClassA(&wc), 0);
  g_back = CreateWindowExA(0, "Ping", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::atomic<HWND> remote{nullptr};
  std::atomic<DWORD> remote_tid{0};
  std::thread t([&] {
    remote = CreateWindowExA(0, "Ping", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    remote_tid = GetCurrentThreadId();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  });
  while (!remote_tid) std::this_thread::yield();
  EXPECT_EQ(SendMessageA(remote, WM_USER + 10, 4, 0), 41);
  PostThreadMessageA(remote_tid, WM_QUIT, 0, 0);
  t.join();
}

// Many threads send and post to one thread's window as fast as they can; the window's thread
// waits in GetMessage between them. A wake-up lost on the way would leave it asleep for good, so a
// watchdog ends the process instead of letting the test hang. It watches for progress, not for
// the whole run's time: on a machine loaded with other tests each hand-over between threads waits
// for a processor, and the run took over 30 s where it takes one alone.
TEST(SendAcrossThreads, ManySendersNeverLeaveTheReceiverAsleep) {
  constexpr int kSenders = 3, kSends = 20000;
  static std::atomic<int> handled{0};  // messages the window's thread has taken, sent or posted
  WNDCLASSA wc = {};
  wc.lpszClassName = "Busy";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    ++handled;
    return m == WM_USER + 20 ? static_cast<LRESULT>(w) + 1 : DefWindowProcA(h, m, w, l);
  };
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND busy = CreateWindowExA(0, "Busy", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::atomic<int> wrong{0};
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    int seen = -1, still = 0;
    for (; !finished && still < 100; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      const int now = handled;
      still = now == seen ? still + 1 : 0;
      seen = now;
    }
    if (!finished) {
      fprintf(stderr, "the receiving thread slept through its messages: none for 10 s\n");
      std::_Exit(1);
    }
  });
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kSends; ++i) {
        if (SendMessageA(busy, WM_USER + 20, static_cast<WPARAM>(i), 0) != i + 1) ++wrong;
        if (i % 7 == s) PostMessageA(busy, WM_USER + 21, 0, 0);
      }
      PostMessageA(busy, WM_USER + 22, 0, 0);
    });
  int done = 0;
  MSG msg;
  while (done < kSenders && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_USER + 22) ++done;
    DispatchMessageA(&msg);
  }
  for (auto& t : senders) t.join();
  finished = true;
  watchdog.join();
  EXPECT_EQ(wrong.load(), 0);
  DestroyWindow(busy);
}

TEST(SendAcrossThreads, TimeoutAndDeadThread) {
  std::atomic<HWND> gone{nullptr};
  std::thread([&] { gone = MakeDoubler(); }).join();
  EXPECT_FALSE(IsWindow(gone));  // a thread's windows end with it
  DWORD_PTR result = 77;
  EXPECT_EQ(SendMessageTimeoutA(gone, WM_USER, 1, 0, SMTO_NORMAL, 200, &result), 0);
  EXPECT_EQ(result, 0u);

  // A thread that does not pump: the send gives up after its time-out.
  std::atomic<bool> release{false};
  std::atomic<HWND> h{nullptr};
  std::thread busy([&] {
    h = MakeDoubler();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  });
  while (!h) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeoutA(h, WM_USER, 1, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  release = true;
  busy.join();
}

TEST(Queue, PostedMessagesInOrderWithFiltersAndQuitLast) {
  RegisterRecordingClass();
  HWND a = CreateWindowExA(0, "Recorder", "a", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  PostQuitMessage(3);
  PostMessageA(a, WM_USER + 1, 1, 0);
  PostMessageA(b, WM_USER + 2, 2, 0);
  PostMessageA(nullptr, WM_USER + 3, 3, 0);  // to the thread
  PostMessageA(a, WM_USER + 4, 4, 0);
  MSG m;
  // Window filter, then a range filter, then PM_NOREMOVE leaves the message in place.
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 4, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(m.wParam, 4u);
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));  // the quit comes after everything posted
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Posting WM_COPYDATA is refused: its bytes would outlive the call.
  EXPECT_FALSE(PostMessageA(a, WM_COPYDATA, 0, 0));
  // Messages left for a window that is gone are dropped.
  PostMessageA(a, WM_USER + 5, 0, 0);
  DestroyWindow(a);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
}

TEST(Queue, TranslateMessageTurnsKeysIntoCharacters) {
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Recorder", "k", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetFocus(h);
  PumpPendingMessages();
  InjectKey(VK_SHIFT, true);
  InjectKeyPress('A');
  InjectKey(VK_SHIFT, false);
  InjectKeyPress('1');
  std::string chars;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    if (m.message == WM_CHAR) chars += static_cast<char>(m.wParam);
  }
  EXPECT_EQ(chars, "A1");
}

TEST(Timers, FireWhenDueCoalesceAndStop) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Recorder", "t", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(99);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(1000);  // ten periods late: one WM_TIMER only
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(100);
  // Posted messages come before timers.
  PostMessageA(h, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));
  clock.Advance(500);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  // A thread timer with a procedure: DispatchMessage calls it.
  static int calls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  ASSERT_NE(id, 0u);
  clock.Advance(50);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageA(&m);
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
  // A timer of a destroyed window stops.
  SetTimer(h, 1, 10, nullptr);
  DestroyWindow(h);
  clock.Advance(100);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  vx::kernel::SetClockForTesting(nullptr);
}

// The idle hook runs once after each burst, after a served send, and at every timer tick.
TEST(Idle, RunsAfterBurstsSentMessagesAndTicks) {
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Recorder", "i", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> events;
  std::atomic<int> idle_calls{0};
  SetThreadIdleHook([&](LONG count) {
    events.push_back("idle" + std::to_string(count));
    ++idle_calls;
    return count < 1;  // asks for one more call, then stops
  });
  PostMessageA(h, WM_USER, 0, 0);
  PostMessageA(h, WM_USER, 0, 0);
  // The other thread acts only once idle processing has finished, so the order is fixed.
  auto wait_idle = [&](int calls) {
    while (idle_calls.load() < calls) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::thread sender([&] {
    wait_idle(2);
    SendMessageA(h, WM_USER + 7, 0, 0);  // served inside GetMessage
    wait_idle(4);
    PostMessageA(h, WM_CLOSE, 0, 0);
  });
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    events.push_back(m.message == WM_CLOSE ? "close" : "msg");
    if (m.message == WM_CLOSE) break;
  }
  sender.join();
  // Two posted messages, idle (0, 1), the served send wakes idle again (0, 1), then close.
  EXPECT_EQ(events, (std::vector<std::string>{"msg", "msg", "idle0", "idle1", "idle0", "idle1", "close"}));

  // A timer tick wakes idle processing too.
  events.clear();
  SetTimer(h, 1, 20, nullptr);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  // Idle after the close above, then again after the first tick.
  EXPECT_EQ(events, (std::vector<std::string>{"idle0", "idle1", "idle0", "idle1"}));
  KillTimer(h, 1);
  SetThreadIdleHook(nullptr);
}

TEST(MsgWait, WakesForObjectsAndForInput) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 50, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD me = GetCurrentThreadId();
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostThreadMessageA(me, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  t.join();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  std::thread s([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(event);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
  s.join();
  CloseHandle(event);
}

TEST(RegisteredMessages, SameNameSameNumberInRange) {
  UINT a = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
  UINT b = RegisterWindowMessageA("_WKPREPARE_BITMAP_");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessageA("msh_scroll_lines_msg"), a);
  EXPECT_EQ(RegisterWindowMessageW(u"_WKPREPARE_BITMAP_"), b);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

// ---- Hooks --------------------------------------------------------------------------------
std::vector<std::string> g_hook_trace;
HHOOK g_h1, g_h2;
LRESULT CALLBACK Hook1(int code, WPARAM w, LPARAM l) {
  g_hook_trace.push_back("h1");
  return CallNextHookEx(g_h1, code, w, l);
}
LRESULT CALLBACK Hook2(int code, WPARAM w, LPARAM l) {
  g_hook_trace.push_back("h2");
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  if (cwp->message == WM_USER + 50) g_hook_trace.push_back("h2 saw WM_USER+50");
  return CallNextHookEx(g_h2, code, w, l);
}
LRESULT CALLBACK VetoCreate(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(l);
    if (cbt->lpcs->lpszName && std::string(cbt->lpcs->lpszName) == "vetoed") return 1;
  }
  return CallNextHookEx(nullptr, code, w, l);
}
LRESULT CALLBACK GetMsgHook(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  if (m->message == WM_USER + 60) m->wParam = 99;  // a GetMessage hook may change the message
  return CallNextHookEx(nullptr, code, w, l);
}

TEST(Hooks, ChainsRunNewestFirstAndUnhook) {
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Recorder", "h", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_h1 = SetWindowsHookExA(WH_CALLWNDPROC, Hook1, nullptr, GetCurrentThreadId());
  g_h2 = SetWindowsHookExA(WH_CALLWNDPROC, Hook2, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_h1, nullptr);
  SendMessageA(h, WM_USER + 50, 0, 0);
  EXPECT_EQ(g_hook_trace, (std::vector<std::string>{"h2", "h2 saw WM_USER+50", "h1"}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_h2));
  EXPECT_FALSE(UnhookWindowsHookEx(g_h2));
  g_hook_trace.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(g_hook_trace, (std::vector<std::string>{"h1"}));
  UnhookWindowsHookEx(g_h1);

  HHOOK cbt = SetWindowsHookExA(WH_CBT, VetoCreate, nullptr, GetCurrentThreadId());
  EXPECT_EQ(CreateWindowExA(0, "Recorder", "vetoed", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(CreateWindowExA(0, "Recorder", "fine", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  UnhookWindowsHookEx(cbt);

  HHOOK gm = SetWindowsHookExA(WH_GETMESSAGE, GetMsgHook, nullptr, GetCurrentThreadId());
  PostMessageA(h, WM_USER + 60, 1, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 99u);
  UnhookWindowsHookEx(gm);
  // Another thread's hooks do not see this thread's messages.
  std::thread other([] { g_h1 = SetWindowsHookExA(WH_CALLWNDPROC, Hook1, nullptr, GetCurrentThreadId()); });
  other.join();
  g_hook_trace.clear();
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_TRUE(g_hook_trace.empty());
  EXPECT_EQ(SetWindowsHookExA(12345, Hook1, nullptr, 0), nullptr);
}

// What the WH_CALLWNDPROC and WH_CALLWNDPROCRET hooks saw: "<kind> <message> from <wParam>" and
// the result for the second kind.
std::vector<std::string> g_call_trace;
LRESULT CALLBACK CallWndHook(int code, WPARAM w, LPARAM l) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  if (cwp->message >= WM_USER)
    g_call_trace.push_back("call " + std::to_string(cwp->message - WM_USER) + " from " + std::to_string(w));
  return CallNextHookEx(nullptr, code, w, l);
}
LRESULT CALLBACK CallWndRetHook(int code, WPARAM w, LPARAM l) {
  auto* r = reinterpret_cast<CWPRETSTRUCT*>(l);
  if (r->message >= WM_USER)
    g_call_trace.push_back("ret " + std::to_string(r->message - WM_USER) + " from " + std::to_string(w) +
                           " = " + std::to_string(r->lResult));
  return CallNextHookEx(nullptr, code, w, l);
}
LRESULT CALLBACK AnswerWParamPlusOne(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m >= WM_USER ? static_cast<LRESULT>(w + 1) : DefWindowProcA(h, m, w, l);
}

TEST(Hooks, CallWndProcHooksTellWhoSentAndSeeTheAnswer) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = AnswerWParamPlusOne;
  wc.lpszClassName = "AnswerPlusOne";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "AnswerPlusOne", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HHOOK call = SetWindowsHookExA(WH_CALLWNDPROC, CallWndHook, nullptr, GetCurrentThreadId());
  HHOOK ret = SetWindowsHookExA(WH_CALLWNDPROCRET, CallWndRetHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(ret, nullptr);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 41, 0), 42);
  // The same from another thread: served here, so this thread's hooks run, told it came from
  // another thread of this process.
  LRESULT other_answer = 0;
  std::thread sender([&] { other_answer = SendMessageA(h, WM_USER + 2, 6, 0); });
  MSG m;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_call_trace.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  }
  sender.join();
  EXPECT_EQ(other_answer, 7);
  EXPECT_EQ(g_call_trace, (std::vector<std::string>{"call 1 from 1", "ret 1 from 1 = 42", "call 2 from 0",
                                                    "ret 2 from 1 = 7"}));
  UnhookWindowsHookEx(call);
  UnhookWindowsHookEx(ret);
  g_call_trace.clear();
  SendMessageA(h, WM_USER + 3, 0, 0);
  EXPECT_TRUE(g_call_trace.empty());
  DestroyWindow(h);
}

}  // namespace
}  // namespace vx::user::test
