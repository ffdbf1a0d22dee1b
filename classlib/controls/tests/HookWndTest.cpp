// Window hooks: the chain's order and relinking, the window's own procedure put back, unhooking
// on the window's end, a subclasser that came later, and hover messages on a hand-driven clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKHookWnd.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/thread_state.h"
#include "tools/testmain/vx_test.h"

namespace {

// Checks window hooks by the order in which they write to one shared log. OwnProc, NamedHook and
// LaterProc each add an entry when the probe message reaches them, so the log shows the path the
// message took. Probe clears the log first; tests that watch destruction or hovering clear it
// themselves. Each test wraps a raw window in a CWnd, hooks it through that, and detaches the
// wrapper before destroying the window.
constexpr UINT kProbe = WM_APP + 7;
std::vector<std::string> g_log;

LRESULT CALLBACK OwnProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe) g_log.push_back("own");
  if (message == WM_NCDESTROY) g_log.push_back("own-ncdestroy");
  // Ticks of the hover timer are left out of the log, so only the window's other timers show up
  // here.
  if (message == WM_TIMER && wParam != WKHOOKWND_HOVER_TIMER_ID) g_log.push_back("own-timer-" + std::to_string(wParam));
  return ::DefWindowProc(hWnd, message, wParam, lParam);
}

// A window of a class of its own, 200 by 100 at (100, 100).
HWND MakeWindow() {
  // The static initialiser registers the class once per process; a second registration under the
  // same name would fail and return 0.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnProc;
    wc.lpszClassName = "HookTestWnd";
    return ::RegisterClassA(&wc);
  }();
  EXPECT_NE(atom, 0);
  return ::CreateWindowExA(0, "HookTestWnd", "t", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

class NamedHook : public CWKHookWnd {
 public:
  explicit NamedHook(std::string name) : name_(std::move(name)) {}
  // Logs first and then calls the base class, which hands the message on to the next hook or the
  // window's own procedure.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kProbe) {
      g_log.push_back(name_);
      // The framework's record names the message being handled.
      last_seen = AfxGetThreadState()->m_lastSentMsg.message;
    }
    if (message == WM_HOOKWND_MOUSEENTER || message == WM_HOOKWND_MOUSELEAVE)
      g_log.push_back(name_ + (message == WM_HOOKWND_MOUSEENTER ? "-enter" : "-leave"));
    return CWKHookWnd::WindowProc(message, wParam, lParam);
  }
  UINT last_seen = 0;

 private:
  std::string name_;
};

// SendMessage returns only after the message has been handled, so the log is complete when it is
// copied out.
std::vector<std::string> Probe(HWND hWnd) {
  g_log.clear();
  ::SendMessage(hWnd, kProbe, 0, 0);
  return g_log;
}

using Log = std::vector<std::string>;

TEST(HookWnd, ChainRunsNewestFirstAndRelinksWhenHooksGo) {
  HWND w = MakeWindow();
  CWnd wnd;
  wnd.Attach(w);
  // Read before the first hook goes on, to compare once the last one is gone.
  WNDPROC own = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(w, GWLP_WNDPROC));
  NamedHook a("a"), b("b"), c("c");
  a.HookWindow(&wnd);
  b.HookWindow(&wnd);
  c.HookWindow(&wnd);
  EXPECT_EQ(Probe(w), (Log{"c", "b", "a", "own"}));
  // The map gives the head of the chain, which is the hook added last.
  EXPECT_EQ(CWKHookWndMap::Get().Lookup(w), &c);

  b.UnhookWindow();  // the middle one
  EXPECT_EQ(Probe(w), (Log{"c", "a", "own"}));
  c.UnhookWindow();  // the head
  EXPECT_EQ(Probe(w), (Log{"a", "own"}));
  a.UnhookWindow();
  EXPECT_EQ(Probe(w), (Log{"own"}));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(w, GWLP_WNDPROC)), own);
  EXPECT_EQ(CWKHookWndMap::Get().Lookup(w), nullptr);
  wnd.Detach();
  ::DestroyWindow(w);
}

TEST(HookWnd, TheFrameworksMessageRecordIsSetForTheHookAndRestoredAfter) {
  HWND w = MakeWindow();
  CWnd wnd;
  wnd.Attach(w);
  NamedHook a("a");
  a.HookWindow(&wnd);
  // Plants a recognisable value: the hook must see the probe in the record, and this value must be
  // back afterwards.
  AfxGetThreadState()->m_lastSentMsg.message = 0x1234;
  Probe(w);
  EXPECT_EQ(a.last_seen, kProbe);
  EXPECT_EQ(AfxGetThreadState()->m_lastSentMsg.message, 0x1234u);
  a.UnhookWindow();
  wnd.Detach();
  ::DestroyWindow(w);
}

TEST(HookWnd, DestroyingTheWindowUnhooksAllBeforeItsProcedureSeesTheEnd) {
  HWND w = MakeWindow();
  CWnd wnd;
  wnd.Attach(w);
  NamedHook a("a"), b("b");
  a.HookWindow(&wnd);
  b.HookWindow(&wnd);
  // The wrapper lets go while both hooks are still on, so it is the window's destruction that has
  // to release them.
  wnd.Detach();
  g_log.clear();
  ::DestroyWindow(w);
  EXPECT_EQ(g_log, (Log{"own-ncdestroy"}));
  EXPECT_EQ(a.GetHookedWindow(), nullptr);
  EXPECT_EQ(b.GetHookedWindow(), nullptr);
  EXPECT_EQ(CWKHookWndMap::Get().Lookup(w), nullptr);
}

TEST(HookWnd, HookingAnAttachedHookMovesItInsteadOfJoiningTwoChains) {
  HWND w1 = MakeWindow(), w2 = MakeWindow();
  CWnd wnd1, wnd2;
  wnd1.Attach(w1);
  wnd2.Attach(w2);
  NamedHook a("a"), b("b"), c("c");
  a.HookWindow(&wnd1);
  b.HookWindow(&wnd1);
  c.HookWindow(&wnd2);
  // Hooked again without unhooking first: b must leave the first chain, where a remains, and
  // become the newest on the second, ahead of c.
  b.HookWindow(&wnd2);
  EXPECT_EQ(Probe(w1), (Log{"a", "own"}));
  EXPECT_EQ(Probe(w2), (Log{"b", "c", "own"}));
  wnd1.Detach();
  wnd2.Detach();
  ::DestroyWindow(w1);
  ::DestroyWindow(w2);
}

// Someone who subclasses after the chain and calls what was there before.
WNDPROC g_laterNext = nullptr;
LRESULT CALLBACK LaterProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe) g_log.push_back("later");
  return ::CallWindowProc(g_laterNext, hWnd, message, wParam, lParam);
}

TEST(HookWnd, ALaterSubclasserSurvivesTheLastUnhookAndTheChainCanComeBack) {
  HWND w = MakeWindow();
  CWnd wnd;
  wnd.Attach(w);
  NamedHook a("a"), b("b");
  a.HookWindow(&wnd);
  // The returned procedure is the one the chain installed, so LaterProc runs first and passes
  // messages down into the chain.
  g_laterNext = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LaterProc)));
  EXPECT_EQ(Probe(w), (Log{"later", "a", "own"}));
  a.UnhookWindow();
  // Putting the window's own procedure back here would cut LaterProc out, so the last unhook must
  // leave the top procedure alone.
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(w, GWLP_WNDPROC)), LaterProc);
  // LaterProc still calls the chain's procedure, which must reach the window's own one even with
  // no hooks left.
  EXPECT_EQ(Probe(w), (Log{"later", "own"}));
  // The new hook runs below LaterProc, not above it.
  b.HookWindow(&wnd);
  EXPECT_EQ(Probe(w), (Log{"later", "b", "own"}));
  wnd.Detach();
  g_log.clear();
  ::DestroyWindow(w);
  EXPECT_EQ(g_log, (Log{"own-ncdestroy"}));
  EXPECT_EQ(b.GetHookedWindow(), nullptr);
}

TEST(HookWnd, HoverEnterAndLeaveWithinATimerTickAndTheWindowsOwnTimerKept) {
  vx::kernel::ManualClock clock;
  // Timers now follow this clock, so they come due only when the test advances it.
  vx::kernel::SetClockForTesting(&clock);
  vx::user::SetScreenSizeForTesting(1024, 768);
  HWND w = MakeWindow();
  CWnd wnd;
  wnd.Attach(w);
  ::SetTimer(w, 1, 1000, nullptr);  // the window's own timer 1
  NamedHook a("a");
  a.HookWindow(&wnd);
  ASSERT_TRUE(a.StartHoverTimer());
  // Starts with the cursor outside the window, which covers 100 to 299 across and 100 to 199 down,
  // so the move to (150, 150) counts as entering.
  vx::user::InjectMouseMove(600, 600);
  vx::user::PumpPendingMessages();
  g_log.clear();

  vx::user::InjectMouseMove(150, 150);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(g_log, (Log{"a-enter"}));
  EXPECT_TRUE(a.IsMouseOver());

  // The cursor jumps away: no mouse move reaches the window, the timer notices.
  g_log.clear();
  ::SetCursorPos(700, 700);
  // Enough for the hover timer to notice, while the window's own timer of 1000 is not yet due.
  clock.Advance(100);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(g_log, (Log{"a-leave"}));

  g_log.clear();
  clock.Advance(1000);
  vx::user::PumpPendingMessages();
  // The clock stands at 1100 since the timers were set, so timer 1 has come due; the search allows
  // other entries beside it.
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "own-timer-1"), g_log.end());
  a.UnhookWindow();
  wnd.Detach();
  ::DestroyWindow(w);
  // The clock is a local object, so it must be taken out of use before the test returns.
  vx::kernel::SetClockForTesting(nullptr);
}

}  // namespace
