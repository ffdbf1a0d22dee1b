// Synthetic mouse and keyboard: focus, activation, capture, double clicks, key state, hooks.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/tests/recorder.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// Two visible top-level windows side by side, each with one child.
struct Desk {
  HWND left, right, left_child, right_child;
  Desk(UINT class_style = 0) {
    RegisterRecordingClass("Recorder", class_style);
    left = CreateWindowExA(0, "Recorder", "L", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    right = CreateWindowExA(0, "Recorder", "R", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    left_child = CreateWindowExA(0, "Recorder", "LC", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, left,
                                 reinterpret_cast<HMENU>(1), nullptr, nullptr);
    right_child = CreateWindowExA(0, "Recorder", "RC", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, right,
                                  reinterpret_cast<HMENU>(2), nullptr, nullptr);
    PumpPendingMessages();
    TheLog().Take();
  }
};

std::vector<MSG> Drain(UINT lo = 0, UINT hi = 0) {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, nullptr, lo, hi, PM_REMOVE)) {
    out.push_back(m);
    DispatchMessageA(&m);
  }
  return out;
}

TEST(Focus, MovesWithKillAndSetFocusNamingEachOther) {
  Desk d;
  SetFocus(d.right);  // activates R first
  TheLog().Take();
  EXPECT_EQ(SetFocus(d.right_child), d.right);
  EXPECT_EQ(GetFocus(), d.right_child);
  EXPECT_EQ(TheLog().Take({WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<std::string>{"R:KILLFOCUS", "RC:SETFOCUS"}));
  // Focus in another top-level window activates it.
  SetFocus(d.left_child);
  EXPECT_EQ(GetActiveWindow(), d.left);
  EXPECT_EQ(TheLog().Take({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<std::string>{"R:ACTIVATE", "L:ACTIVATE", "RC:KILLFOCUS", "L:SETFOCUS", "L:KILLFOCUS",
                                      "LC:SETFOCUS"}));
  // Destroying the focus window leaves focus with its parent.
  DestroyWindow(d.left_child);
  EXPECT_EQ(GetFocus(), d.left);
}

TEST(Activation, ClickOnAnInactiveWindowActivatesAndDelivers) {
  Desk d;
  SetActiveWindow(d.left);
  TheLog().Take();
  InjectMouseClick(250, 50);  // inside R, outside its child
  EXPECT_EQ(GetActiveWindow(), d.right);
  auto msgs = Drain(WM_MOUSEFIRST, WM_MOUSELAST);
  ASSERT_GE(msgs.size(), 3u);
  EXPECT_EQ(msgs[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(msgs[1].hwnd, d.right);
  EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 50);  // client coordinates
  EXPECT_EQ(msgs[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(msgs[2].message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(TheLog().Take({WM_MOUSEACTIVATE, WM_ACTIVATE}),
            (std::vector<std::string>{"R:MOUSEACTIVATE", "L:ACTIVATE", "R:ACTIVATE"}));
  // A click on the child goes to the child; its parent hears of it.
  InjectMouseClick(215, 15);
  msgs = Drain(WM_LBUTTONDOWN, WM_LBUTTONDOWN);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hwnd, d.right_child);
  EXPECT_EQ(msgs[0].lParam, MAKELPARAM(5, 5));
  EXPECT_EQ(TheLog().Take({WM_PARENTNOTIFY}), (std::vector<std::string>{"R:PARENTNOTIFY"}));
}

TEST(Capture, MouseGoesToTheCaptureWindowAndLossIsAnnounced) {
  Desk d;
  EXPECT_EQ(SetCapture(d.left), nullptr);
  InjectMouseMove(250, 50);  // over R
  auto msgs = Drain(WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hwnd, d.left);
  EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 250);
  TheLog().Take();
  EXPECT_EQ(SetCapture(d.right), d.left);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(TheLog().Take({WM_CAPTURECHANGED}), (std::vector<std::string>{"L:CAPTURECHANGED", "R:CAPTURECHANGED"}));
  InjectMouseMove(50, 50);  // over L again, no capture: to the window under the cursor
  msgs = Drain(WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].hwnd, d.left);
}

// A window that holds the capture from its button's press to its release, as a list or a button
// does.
LRESULT CALLBACK CaptureWhilePressed(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN) SetCapture(h);
  if (m == WM_LBUTTONUP) ReleaseCapture();
  return DefWindowProcA(h, m, w, l);
}

// The display's thread hands on a release and then a click elsewhere before the window holding
// the capture has read the release (its thread is busy): the click goes where the pointer is, as
// it would had the window kept up.
TEST(Capture, AClickAfterAnUnreadReleaseGoesWhereThePointerIs) {
  Desk d;
  WNDCLASSA wc{};
  wc.lpfnWndProc = CaptureWhilePressed;
  wc.lpszClassName = "CaptureWhilePressed";
  RegisterClassA(&wc);
  HWND pressed = CreateWindowExA(0, "CaptureWhilePressed", "P", WS_POPUP | WS_VISIBLE, 0, 200, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  InjectMouseMove(50, 250);
  InjectMouseButton(0, true);
  Drain();
  ASSERT_EQ(GetCapture(), pressed);

  std::thread display([] {
    InjectMouseButton(0, false);
    InjectMouseMove(250, 50);  // over R
    InjectMouseClick(250, 50);
  });
  Sleep(300);  // busy: the release waits unread meanwhile
  std::vector<MSG> downs;
  const uint64_t until = vx::kernel::NowMonotonicMs() + 5000;
  while (downs.empty() && vx::kernel::NowMonotonicMs() < until) {
    for (const MSG& m : Drain())
      if (m.message == WM_LBUTTONDOWN) downs.push_back(m);
    Sleep(5);
  }
  display.join();
  Drain();
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, d.right);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(pressed);
}

struct ClickCase {
  const char* name;
  UINT class_style;
  int gap_ms;
  int dx;
  std::vector<UINT> downs;  // the button-down messages of three clicks
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
class DoubleClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(DoubleClicks, NeedTheClassStyleAndCloseClicks) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  Desk d(GetParam().class_style);
  std::vector<UINT> downs;
  for (int i = 0; i < 3; ++i) {
    InjectMouseClick(60 + (i == 1 ? GetParam().dx : 0), 60);
    clock.Advance(GetParam().gap_ms);
    for (const MSG& m : Drain(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK))
      if (m.message != WM_LBUTTONUP) downs.push_back(m.message);
  }
  EXPECT_EQ(downs, GetParam().downs);
  vx::kernel::SetClockForTesting(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClicks,
    ::testing::Values(
        ClickCase{"quick_with_style", CS_DBLCLKS, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
        ClickCase{"quick_without_style", 0, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        ClickCase{"too_slow", CS_DBLCLKS, 600, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        ClickCase{"too_far", CS_DBLCLKS, 100, 5, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}}),
    [](const auto& info) { return std::string(info.param.name); });

// Presses the display timed are a double click by the person's timing, however late the program
// gets to the second one, and not when the person was slow though both arrive at once.
TEST(DoubleClicksOnTheDisplaysClock, FollowWhenThePersonPressed) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  Desk d(CS_DBLCLKS);
  const struct {
    DWORD person_gap_ms;
    int program_late_ms;
    UINT second;
  } cases[] = {{120, 900, WM_LBUTTONDBLCLK}, {700, 0, WM_LBUTTONDOWN}};
  DWORD when = 0xFFFFFF00;  // the display's clock wraps between the presses
  for (const auto& c : cases) {
    InjectMouseMove(60, 60);
    std::vector<UINT> downs;
    for (DWORD at : {when, when + c.person_gap_ms}) {
      InjectMouseButton(0, true, at);
      InjectMouseButton(0, false, at + 10);
      clock.Advance(c.program_late_ms);
      for (const MSG& m : Drain(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK))
        if (m.message != WM_LBUTTONUP) downs.push_back(m.message);
    }
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, c.second})) << c.person_gap_ms;
    when += 5000;
  }
  vx::kernel::SetClockForTesting(nullptr);
}

TEST(Keyboard, ScanCodesTransitionsAndKeyState) {
  Desk d;
  SetFocus(d.left);
  InjectKeyPress(VK_F1);
  Drain();  // the thread's key state now follows its messages
  InjectKey(VK_CONTROL, true);
  InjectKey('A', true);
  InjectKey('A', false);
  InjectKey(VK_LEFT, true);
  // The physical state changes at once; the thread's state follows the messages it takes.
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ((m.lParam >> 16) & 0xFF, 0x1E);  // the set-1 scan code of A
  EXPECT_EQ(m.lParam & 0xFFFF, 1);            // repeat count
  EXPECT_EQ((m.lParam >> 30) & 3, 0);         // was up, going down
  EXPECT_EQ(m.hwnd, d.left);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ((static_cast<DWORD>(m.lParam) >> 30) & 3, 3u);  // was down, going up
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ((m.lParam >> 16) & 0xFF, 0x4B);
  EXPECT_TRUE(m.lParam & (1 << 24));  // an extended key
  InjectKey(VK_LEFT, false);
  InjectKey(VK_CONTROL, false);
  Drain();
  // Ctrl+A types character 1; toggles flip on each press.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  InjectKeyPress(VK_CAPITAL);
  Drain();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  InjectText("ab");
  std::string typed;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    if (m.message == WM_CHAR) typed += static_cast<char>(m.wParam);
  }
  EXPECT_EQ(typed, "AB");  // Caps Lock is on
  // Without a focus window, keys go to the active window as system keys.
  SetFocus(nullptr);
  InjectKeyPress(VK_F5);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(m.hwnd, d.left);
}

// Keys typed while the program is busy (making a dialog, say) wait in its queue: each goes where
// the focus is when the program takes it, so a key typed ahead reaches the window that appeared.
TEST(Keyboard, AKeyTypedAheadGoesWhereTheFocusIsWhenItIsTaken) {
  Desk d;
  struct Case {
    const char* what;
    std::function<void()> before;  // the focus as the key is typed
    std::function<void()> after;   // what the program does before it takes the key
    std::vector<UINT> vks;         // keys held down in order and let go in reverse
    HWND Desk::*goes_to;
    UINT down_message;
  } cases[] = {
      {"the focus moved to a new window", [&] { SetFocus(d.left); }, [&] { SetFocus(d.right_child); },
       {VK_ESCAPE}, &Desk::right_child, WM_KEYDOWN},
      {"no focus when typed, then a focus", [&] { SetFocus(d.left); SetFocus(nullptr); },
       [&] { SetFocus(d.left_child); }, {VK_ESCAPE}, &Desk::left_child, WM_KEYDOWN},
      {"a focus when typed, none after: the active window's system key", [&] { SetFocus(d.left_child); },
       [&] { SetFocus(nullptr); }, {VK_ESCAPE}, &Desk::left, WM_SYSKEYDOWN},
      {"Alt stays a system key where it goes", [&] { SetFocus(d.left); }, [&] { SetFocus(d.right_child); },
       {VK_MENU, 'F'}, &Desk::right_child, WM_SYSKEYDOWN},
  };
  for (const Case& c : cases) {
    c.before();
    Drain();
    for (UINT vk : c.vks) InjectKey(vk, true);
    for (auto vk = c.vks.rbegin(); vk != c.vks.rend(); ++vk) InjectKey(*vk, false);
    c.after();
    std::vector<MSG> keys = Drain(WM_KEYFIRST, WM_KEYLAST);
    ASSERT_EQ(keys.size(), 2 * c.vks.size()) << c.what;
    for (const MSG& m : keys) EXPECT_EQ(m.hwnd, d.*c.goes_to) << c.what;
    EXPECT_EQ(keys.back().wParam, static_cast<WPARAM>(c.vks.front())) << c.what;
    // The last key pressed arrives as the down message the window expects, and its release after.
    const MSG& last_down = keys[c.vks.size() - 1];
    EXPECT_EQ(last_down.message, c.down_message) << c.what;
    EXPECT_EQ(keys[c.vks.size()].message, c.down_message + 1) << c.what;
  }
}

// Input waits behind messages the program posted, even those posted after it came: a command a
// menu posted on a click is carried out before the keys typed after that click.
TEST(Keyboard, PostedMessagesGoBeforeInputThatCameEarlier) {
  Desk d;
  SetFocus(d.left);
  Drain();
  InjectMouseMove(50, 50);  // over L
  InjectMouseButton(0, true);
  InjectKeyPress(VK_ESCAPE);
  PostMessageA(d.right, WM_USER + 7, 0, 0);
  PostMessageA(d.left, WM_USER + 8, 0, 0);
  std::vector<UINT> order;
  for (const MSG& m : Drain())
    if (m.message != WM_MOUSEMOVE && m.message != WM_SETCURSOR) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 7, WM_USER + 8, WM_LBUTTONDOWN, WM_KEYDOWN, WM_KEYUP}));
}

HHOOK g_mouse_hook;
LRESULT CALLBACK EatDowns(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION && w == WM_LBUTTONDOWN) return 1;
  return CallNextHookEx(g_mouse_hook, code, w, l);
}

TEST(Hooks, MouseHookCanEatMessages) {
  Desk d;
  g_mouse_hook = SetWindowsHookExA(WH_MOUSE, EatDowns, nullptr, GetCurrentThreadId());
  InjectMouseClick(50, 50);
  std::vector<UINT> got;
  for (const MSG& m : Drain(WM_MOUSEFIRST, WM_MOUSELAST)) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP}));
  UnhookWindowsHookEx(g_mouse_hook);
}

struct PointCase {
  const char* name;
  DWORD child_style;
  UINT flags;
  bool expect_child;
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }
class ChildFromPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(ChildFromPoint, HonoursTheSkipFlags) {
  RegisterRecordingClass();
  HWND top = CreateWindowExA(0, "Recorder", "T", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "Recorder", "C", WS_CHILD | GetParam().child_style, 10, 10, 20, 20, top,
                               nullptr, nullptr, nullptr);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{15, 15}, GetParam().flags), GetParam().expect_child ? child : top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{50, 50}, GetParam().flags), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{150, 50}, GetParam().flags), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildFromPoint,
    ::testing::Values(PointCase{"visible_all", WS_VISIBLE, CWP_ALL, true},
                      PointCase{"hidden_all", 0, CWP_ALL, true},
                      PointCase{"hidden_skipped", 0, CWP_SKIPINVISIBLE, false},
                      PointCase{"disabled_skipped", WS_VISIBLE | WS_DISABLED, CWP_SKIPDISABLED, false},
                      PointCase{"disabled_all", WS_VISIBLE | WS_DISABLED, CWP_ALL, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mouse, WindowFromPointAndLeaveTracking) {
  Desk d;
  EXPECT_EQ(WindowFromPoint(POINT{15, 15}), d.left_child);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), d.left);
  EXPECT_EQ(WindowFromPoint(POINT{150, 50}), nullptr);
  InjectMouseMove(50, 50);
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, d.left, 0};
  EXPECT_TRUE(TrackMouseEvent(&t));
  Drain();
  InjectMouseMove(250, 50);
  bool left_seen = false;
  for (const MSG& m : Drain())
    if (m.message == WM_MOUSELEAVE && m.hwnd == d.left) left_seen = true;
  EXPECT_TRUE(left_seen);
}

// A window the mouse passes through to what lies below it, as a group box does.
LRESULT CALLBACK SeeThroughProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m == WM_NCHITTEST ? HTTRANSPARENT : DefWindowProcA(h, m, w, l);
}

// The window a real click at `at` delivers its button press to.
HWND ClickedWindow(POINT at) {
  Drain();
  InjectMouseClick(at.x, at.y);
  for (const MSG& m : Drain(WM_LBUTTONDOWN, WM_LBUTTONDOWN)) return m.hwnd;
  return nullptr;
}

// Overlapping children take the mouse in their z-order as SetWindowPos and BringWindowToTop set
// it; a window answering HTTRANSPARENT lets it through, disabled or not (a disabled drop-down list
// whose closed list lay over the list below it kept that one from every click), and a disabled
// window that covers the point keeps it for its parent.
TEST(HitTesting, TheTopmostWindowInZOrderTakesTheClick) {
  RegisterRecordingClass();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SeeThroughProc;
  wc.lpszClassName = "SeeThrough";
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, "Recorder", "T", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  auto child = [&](const char* cls, int x, int y) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, x, y, 100, 100, top, nullptr, nullptr, nullptr);
  };
  HWND a = child("Recorder", 10, 10), b = child("Recorder", 50, 50);
  const POINT both = {70, 70};
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
  HWND glass = nullptr;
  struct Step {
    const char* what;
    std::function<void()> act;
    HWND* want;
  } steps[] = {
      {"the first made lies on top", [] {}, &a},
      {"HWND_TOP", [&] { SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, keep); }, &b},
      {"BringWindowToTop", [&] { BringWindowToTop(a); }, &a},
      {"HWND_BOTTOM", [&] { SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, keep); }, &b},
      {"after a window", [&] { SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep), SetWindowPos(a, b, 0, 0, 0, 0, keep); }, &b},
      {"see-through above", [&] { glass = child("SeeThrough", 0, 0); SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, keep); }, &b},
      {"disabled see-through above", [&] { EnableWindow(glass, FALSE); }, &b},
      {"disabled", [&] { EnableWindow(b, FALSE); }, &top},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    PumpPendingMessages();
    EXPECT_EQ(WindowFromPoint(both), *step.want);
    EXPECT_EQ(ClickedWindow(both), *step.want);
  }
  EXPECT_EQ(GetWindow(top, GW_CHILD), glass);
  EXPECT_EQ(GetWindow(glass, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  DestroyWindow(top);
}

// While its modal dialog is up, a disabled owner hears no click (a beep brings the dialog
// forward), and however it is raised the dialog stays above it.
TEST(Modal, TheDisabledOwnerRefusesClicksAndItsDialogStaysAbove) {
  RegisterRecordingClass();
  HWND owner = CreateWindowExA(0, "Recorder", "O", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExA(0, "Recorder", "D", WS_POPUP | WS_VISIBLE, 100, 50, 100, 100, owner, nullptr, nullptr, nullptr);
  EnableWindow(owner, FALSE);
  SetActiveWindow(dialog);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), owner) << "the owner rose over its dialog";
  EXPECT_EQ(WindowFromPoint(POINT{150, 100}), dialog);
  EXPECT_EQ(GetLastActivePopup(owner), dialog);
  EXPECT_EQ(GetWindow(owner, GW_ENABLEDPOPUP), dialog);
  SetActiveWindow(nullptr);
  TakeBeepsForTesting();
  EXPECT_EQ(ClickedWindow(POINT{20, 20}), nullptr) << "the disabled owner took the click";
  EXPECT_EQ(TakeBeepsForTesting().size(), 1u);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(ClickedWindow(POINT{150, 100}), dialog);
  EnableWindow(owner, TRUE);
  EXPECT_EQ(ClickedWindow(POINT{20, 20}), owner);
  DestroyWindow(owner);
}

// A window's own scroll bar: an arrow asks for a line, the track for a page, the thumb dragged
// for the positions it passes and the one it is let go at.
TEST(FrameScrollBars, ArrowsTrackAndThumbReportToTheWindow) {
  RegisterRecordingClass();
  HWND w = CreateWindowExA(0, "Recorder", "S", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 216, nullptr, nullptr, nullptr, nullptr);
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2, arrow = GetSystemMetrics(SM_CYVSCROLL);
  // The window hears its requests through DefWindowProc's sends, not the queue: record them.
  static std::vector<std::pair<int, int>> heard;
  heard.clear();
  SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_VSCROLL) heard.push_back({LOWORD(wp), HIWORD(wp)});
    return DefWindowProcA(h, m, wp, lp);
  }));
  InjectMouseClick(x, 216 - arrow / 2);
  Drain();
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  heard.clear();
  InjectMouseClick(x, 150);
  Drain();
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  heard.clear();
  // The thumb sits at the top of the track; dragged to the track's end it stands for the last
  // position.
  InjectMouseMove(x, arrow + 4);
  InjectMouseButton(0, true);
  InjectMouseMove(x, 120);
  InjectMouseMove(x, 214);
  InjectMouseButton(0, false);
  Drain();
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0].first, SB_THUMBTRACK);
  EXPECT_EQ(heard[heard.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 900}));
  EXPECT_EQ(heard.back().first, SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(w);
}

}  // namespace
}  // namespace vx::user::test
