// The headless desktop's mouse and keyboard: state, synthetic events, focus, activation, capture.
#include "platform/user/input.h"
#include "platform/user/dialog_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/user/window_station.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

HWND H(DWORD h) { return VxUlongToHandle<HWND>(h); }

struct InputState {
  // Read without the lock by the display's thread as it injects input while the window's thread
  // changes them: atomic, so each read sees a whole handle.
  std::atomic<DWORD> focus = 0;
  std::atomic<DWORD> active = 0;
  std::atomic<DWORD> capture = 0;
  POINT cursor = {0, 0};
  BYTE keys[256] = {};
  HCURSOR cursor_shape = nullptr;
  int cursor_count = 0;
  // The last button press, for double clicks.
  DWORD last_down_hwnd = 0;
  UINT last_down_button = 99;
  uint64_t last_down_ms = 0;
  bool last_down_on_server_clock = false;  // last_down_ms is the display's time, not ours
  POINT last_down_pt = {0, 0};
  bool last_was_double = false;
  // TrackMouseEvent.
  DWORD track_hwnd = 0;
  DWORD track_flags = 0;
  DWORD hover_ms = 0;
  // The top-level window the X server last reported the pointer on (0: synthetic input).
  std::atomic<DWORD> pointer_top = 0;
  // The owner a closing window could not hand the activation to because it was still disabled
  // (its program disables it around a modal window of its own): it takes the activation as it
  // is enabled again, unless another window was activated in between.
  DWORD heir = 0;
};
InputState& S() {
  static InputState* s = new InputState;
  return *s;
}

// Windows set-1 scan codes of the US keyboard, by virtual key (0: none).
UINT ScanCode(UINT vk, bool* extended) {
  *extended = false;
  if (vk >= 'A' && vk <= 'Z') {
    static const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return letters[vk - 'A'];
  }
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= VK_F1 && vk <= VK_F10) return 0x3B + (vk - VK_F1);
  switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL: return 0x1D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT:
    case VK_LSHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_RSHIFT: return 0x36;
    case VK_MULTIPLY: return 0x37;
    case VK_MENU:
    case VK_LMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    case VK_NUMPAD7: return 0x47;
    case VK_NUMPAD8: return 0x48;
    case VK_NUMPAD9: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_NUMPAD4: return 0x4B;
    case VK_NUMPAD5: return 0x4C;
    case VK_NUMPAD6: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_NUMPAD1: return 0x4F;
    case VK_NUMPAD2: return 0x50;
    case VK_NUMPAD3: return 0x51;
    case VK_NUMPAD0: return 0x52;
    case VK_DECIMAL: return 0x53;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    default: break;
  }
  *extended = true;
  switch (vk) {
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_DIVIDE: return 0x35;
    case VK_RCONTROL: return 0x1D;
    case VK_RMENU: return 0x38;
    case VK_APPS: return 0x5D;
    default: *extended = false; return 0;
  }
}

struct CharKey {
  char plain, shifted;
  UINT vk;
};
constexpr CharKey kPunctuation[] = {
    {'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS}, {'[', '{', VK_OEM_4},
    {']', '}', VK_OEM_6},     {';', ':', VK_OEM_1},    {'\'', '"', VK_OEM_7},
    {'`', '~', VK_OEM_3},     {'\\', '|', VK_OEM_5},   {',', '<', VK_OEM_COMMA},
    {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2}};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The physical state, as injection changes it.
bool Down(UINT vk) { return (S().keys[vk & 0xFF] & 0x80) != 0; }

// The state as the calling thread sees it: as of the last input message it retrieved.
const BYTE* ThreadKeys() {
  ThreadQueue& q = CurrentQueue();
  return q.keys_synced ? q.keys.data() : S().keys;
}

// Posts an input message with the key state of this moment.
std::shared_ptr<const KeySnapshot> KeysNow() {
  Guard g(Lock());
  auto keys = std::make_shared<KeySnapshot>();
  std::copy(std::begin(S().keys), std::end(S().keys), keys->begin());
  return keys;
}

void PostInput(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  PostToQueue(q, hwnd, msg, wp, lp, KeysNow());
}

UINT KeyFlags() {
  UINT f = 0;
  if (Down(VK_LBUTTON)) f |= MK_LBUTTON;
  if (Down(VK_RBUTTON)) f |= MK_RBUTTON;
  if (Down(VK_MBUTTON)) f |= MK_MBUTTON;
  if (Down(VK_SHIFT)) f |= MK_SHIFT;
  if (Down(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

void SetKey(UINT vk, bool down) {
  BYTE& k = S().keys[vk & 0xFF];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;  // a press flips the toggle
    k |= 0x80;
  } else {
    k &= ~0x80;
  }
}

// Left and right modifier keys also move their common key.
void SetKeyWithCommon(UINT vk, bool down) {
  Guard g(Lock());
  SetKey(vk, down);
  auto common = [&](UINT l, UINT r, UINT both) {
    if (vk == l || vk == r) {
      bool any = Down(l) || Down(r);
      if (any != Down(both)) SetKey(both, any);
    } else if (vk == both) {
      SetKey(l, down);
    }
  };
  common(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
  common(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
  common(VK_LMENU, VK_RMENU, VK_MENU);
}

// The window a key goes to now: the focus window, or without one the active window, where every
// key is a system key (`*no_focus`).
std::shared_ptr<Window> KeyWindow(bool* no_focus) {
  if (auto w = FindWindowObject(static_cast<DWORD>(S().focus))) return w;
  *no_focus = true;
  return FindWindowObject(static_cast<DWORD>(S().active));
}

std::shared_ptr<Window> TopOf(std::shared_ptr<Window> w) {
  Guard g(Lock());
  while (w && w->parent) w = FindWindowObject(w->parent);
  return w;
}

// What a mouse event at a screen point reaches: a window and the hit code its WM_NCHITTEST gave.
struct Hit {
  std::shared_ptr<Window> window;
  LRESULT code = HTNOWHERE;
};

LRESULT AskHitCode(const Window& w, POINT pt) {
  return SendImpl(w.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y), w.unicode);
}

// Below `hit` (a visible window under the point), the window the event reaches: in the client
// area the children in z-order, top first. A child that answers HTTRANSPARENT (a group box, a
// property sheet's tab control where its page lies, a closed drop-down list below its field) lets
// the point through to the siblings below it, disabled or not; a disabled child keeps the event
// from everything below where it does cover the point, and its parent takes it.
Hit DeepestAt(Hit hit, POINT pt) {
  for (;;) {
    const std::shared_ptr<Window>& w = hit.window;
    std::vector<DWORD> kids;
    {
      Guard g(Lock());
      kids = w->children;
    }
    POINT origin = ClientOriginOnScreen(*w);
    POINT local = {pt.x - origin.x, pt.y - origin.y};
    RECT client = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!PtInRect(&client, local)) return hit;
    Hit next;
    for (DWORD k : kids) {
      auto c = FindWindowObject(k);
      if (!c || !(c->style & WS_VISIBLE) || !PtInRect(&c->rect, local)) continue;
      LRESULT code = AskHitCode(*c, pt);
      if (code == HTTRANSPARENT) continue;
      if (c->style & WS_DISABLED) return hit;
      next = {c, code};
      break;
    }
    if (!next.window) return hit;
    hit = next;
  }
}

// The topmost visible window of this process under a screen point; the top-level window the X
// server saw the pointer on comes first (the window manager, not our own order, stacks them).
Hit TopmostAt(POINT pt, DWORD pointer_top = 0) {
  std::vector<DWORD> tops;
  {
    Guard g(Lock());
    tops = TopLevelOrder();
  }
  if (pointer_top && std::find(tops.begin(), tops.end(), pointer_top) != tops.end()) {
    std::erase(tops, pointer_top);
    tops.insert(tops.begin(), pointer_top);
  }
  for (DWORD h : tops) {
    auto w = FindWindowObject(h);
    if (!w || !(w->style & WS_VISIBLE) || w->state != WindowState::Alive) continue;
    if (!PtInRect(&w->rect, pt)) continue;
    LRESULT code = AskHitCode(*w, pt);
    if (code == HTTRANSPARENT) continue;
    return DeepestAt(Hit{w, code}, pt);
  }
  return {};
}

void PostMouse(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  if (HooksInstalled(WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh = {S().cursor, w->hwnd(), static_cast<UINT>(HTCLIENT), 0};
    if (CallHookChain(WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mh))) return;
  }
  PostInput(*w->queue, w->hwnd(), msg, wp, lp);
}

void EndTracking(DWORD new_window) {
  InputState& s = S();
  if (s.track_hwnd && s.track_hwnd != new_window && (s.track_flags & TME_LEAVE)) {
    if (auto t = FindWindowObject(s.track_hwnd))
      PostToQueue(*t->queue, t->hwnd(), (s.track_flags & TME_NONCLIENT) ? 0x02A2 : WM_MOUSELEAVE, 0, 0);
    s.track_hwnd = 0;
    s.track_flags = 0;
  } else if (s.track_hwnd && s.track_hwnd != new_window) {
    s.track_hwnd = 0;
    s.track_flags = 0;
  }
}

void CALLBACK HoverTick(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  InputState& s = S();
  if (!s.track_hwnd || !(s.track_flags & TME_HOVER)) return;
  auto w = FindWindowObject(s.track_hwnd);
  if (!w) return;
  POINT o = ClientOriginOnScreen(*w);
  s.track_flags &= ~TME_HOVER;
  PostToQueue(*w->queue, w->hwnd(), WM_MOUSEHOVER, KeyFlags(),
              MAKELPARAM(s.cursor.x - o.x, s.cursor.y - o.y));
}

// Whether a window's top-level window is disabled (its modal dialog is up): the mouse does not
// reach it.
bool RefusesMouse(const Window& w) {
  Guard g(Lock());
  const Window* top = &w;
  std::shared_ptr<Window> hold;
  while (top->parent && (hold = FindWindowObject(top->parent))) top = hold.get();
  return (top->style & WS_DISABLED) != 0;
}

// Where a mouse event goes: the capture window, or the window under the cursor with its hit code.
std::shared_ptr<Window> MouseTarget(LRESULT* hit) {
  InputState& s = S();
  if (s.capture) {
    *hit = HTCLIENT;
    return FindWindowObject(s.capture);
  }
  Hit at = TopmostAt(s.cursor, s.pointer_top);
  *hit = at.code;
  return at.window;
}

// Whether a thread has mouse input posted that it has not read yet.
bool HasUnreadMouseInput(ThreadQueue& q) {
  std::lock_guard<std::mutex> lock(q.mu);
  return q.alive && std::any_of(q.posted.begin(), q.posted.end(), [](const QueuedMessage& m) {
           return m.msg.message >= WM_MOUSEFIRST && m.msg.message <= WM_MOUSELAST;
         });
}

// Input is read in the order a person gives it. A window that holds the capture lets it go as it
// reads the release of its button: a click that follows before its thread has read that release
// belongs where the pointer is then, not to the window (a loaded machine, a person quick with the
// mouse). So a button of the mouse, changed on another thread than the capturing window's, waits
// for that window to read the mouse input it was given, and a moment more for it to handle the
// last of it; a window kept busy longer keeps the click.
void AwaitCaptureHolderInput() {
  constexpr uint64_t kUnreadLimitMs = 2000, kHandlingMs = 100;
  const DWORD capture = S().capture;
  if (!capture) return;
  auto w = FindWindowObject(capture);
  if (!w || !w->queue || w->queue->tid == GetCurrentThreadId() || !HasUnreadMouseInput(*w->queue)) return;
  const uint64_t start = vx::kernel::NowMonotonicMs();
  uint64_t read_at = 0;
  for (;;) {
    const uint64_t now = vx::kernel::NowMonotonicMs();
    if (S().capture != capture || now - start >= kUnreadLimitMs) return;
    if (!read_at && !HasUnreadMouseInput(*w->queue)) read_at = now;
    if (read_at && now - read_at >= kHandlingMs) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

POINT CursorPoint() {
  Guard g(Lock());
  return S().cursor;
}

int CharForKey(UINT vk) {
  const BYTE* keys = ThreadKeys();
  bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, caps = keys[VK_CAPITAL] & 1;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<int>(vk - 'A' + 1);
    bool upper = shift != static_cast<bool>(caps);
    return upper ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  }
  if (ctrl) return -1;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<int>(vk);
  for (const CharKey& k : kPunctuation)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  bool numlock = keys[VK_NUMLOCK] & 1;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return numlock ? static_cast<int>('0' + vk - VK_NUMPAD0) : -1;
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return numlock ? '.' : -1;
    case VK_DIVIDE: return '/';
    default: return -1;
  }
}

void ForgetWindowInput(DWORD handle) {
  Guard g(Lock());
  InputState& s = S();
  if (s.focus == handle) s.focus = 0;
  if (s.active == handle) s.active = 0;
  if (s.capture == handle) s.capture = 0;
  if (s.track_hwnd == handle) s.track_hwnd = 0, s.track_flags = 0;
  if (s.last_down_hwnd == handle) s.last_down_hwnd = 0;
  if (s.heir == handle) s.heir = 0;
}

void ForgetActive(DWORD handle, DWORD heir) {
  Guard g(Lock());
  if (S().active != handle) return;
  S().active = 0;
  S().heir = heir;
}

void ActivateIfHeir(HWND hwnd) {
  {
    Guard g(Lock());
    if (S().heir != VxHandleToUlong(hwnd)) return;
    S().heir = 0;
    if (S().active) return;
  }
  SetActiveWindow(hwnd);
}

void InjectMouseMove(int x, int y) { InjectMouseMoveOver(0, x, y); }

void NotePointer(DWORD top, int x, int y) {
  Guard g(Lock());
  S().cursor = {x, y};
  S().pointer_top = top;
}

void InjectMouseMoveOver(DWORD top, int x, int y) {
  InputState& s = S();
  NotePointer(top, x, y);
  LRESULT hit;
  auto w = MouseTarget(&hit);
  EndTracking(w && (hit == HTCLIENT || s.capture) ? w->handle : 0);
  if (!w) return;
  // A window disabled for a modal dialog of its own hears nothing of the mouse.
  if (!s.capture && RefusesMouse(*w)) return;
  if (!s.capture)
    SendImpl(w->hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w->hwnd()),
             MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE), w->unicode);
  if (hit == HTCLIENT) {
    POINT o = ClientOriginOnScreen(*w);
    PostMouse(w, WM_MOUSEMOVE, KeyFlags(), MAKELPARAM(x - o.x, y - o.y));
  } else if (hit != HTNOWHERE && hit != HTTRANSPARENT) {
    PostMouse(w, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(x, y));
  }
}

void InjectMouseButton(int button, bool down, DWORD server_time) {
  static const UINT vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (button < 0 || button > 2) return;
  AwaitCaptureHolderInput();
  SetKeyWithCommon(vks[button], down);
  InputState& s = S();
  LRESULT hit;
  auto w = MouseTarget(&hit);
  if (!w || hit == HTNOWHERE || hit == HTERROR) return;
  if (!s.capture && RefusesMouse(*w)) {
    // A click on a window that a modal dialog disabled beeps and brings the dialog forward.
    if (down) {
      MessageBeep(MB_OK);
      HWND root = TopOf(w)->hwnd();
      if (HWND popup = GetLastActivePopup(root); popup != root) SetActiveWindow(popup);
    }
    return;
  }
  UINT msg = down ? downs[button] : downs[button] + 1;
  if (down) {
    auto top = TopOf(w);
    if (top && top->handle != s.active && !(top->ex_style & WS_EX_NOACTIVATE)) {
      LRESULT ma = SendImpl(w->hwnd(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->hwnd()),
                            MAKELPARAM(static_cast<WORD>(hit), msg), w->unicode);
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) SetActiveWindow(top->hwnd());
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    }
    if (!s.capture)
      SendImpl(w->hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w->hwnd()),
               MAKELPARAM(static_cast<WORD>(hit), msg), w->unicode);
    // Two presses of one button on one window, close in time and place, make a double click.
    const bool on_server_clock = server_time != 0;
    const uint64_t now = on_server_clock ? server_time : vx::kernel::NowMonotonicMs();
    // The display's clock wraps at 32 bits; the two clocks are never compared.
    const uint64_t since = on_server_clock ? uint32_t(server_time - uint32_t(s.last_down_ms)) : now - s.last_down_ms;
    bool dbl = !s.last_was_double && s.last_down_hwnd == w->handle &&
               s.last_down_button == static_cast<UINT>(button) &&
               s.last_down_on_server_clock == on_server_clock && since <= GetDoubleClickTime() &&
               std::abs(s.cursor.x - s.last_down_pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(s.cursor.y - s.last_down_pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
               (hit != HTCLIENT || (w->cls->style & CS_DBLCLKS));
    s.last_down_hwnd = w->handle;
    s.last_down_button = static_cast<UINT>(button);
    s.last_down_ms = now;
    s.last_down_on_server_clock = on_server_clock;
    s.last_down_pt = s.cursor;
    s.last_was_double = dbl;
    if (dbl) msg = downs[button] + 2;
    if ((w->style & WS_CHILD) && !(w->ex_style & WS_EX_NOPARENTNOTIFY) && hit == HTCLIENT)
      if (auto p = FindWindowObject(w->parent)) {
        POINT po = ClientOriginOnScreen(*p);
        SendImpl(p->hwnd(), WM_PARENTNOTIFY, MAKEWPARAM(downs[button], 0),
                 MAKELPARAM(s.cursor.x - po.x, s.cursor.y - po.y), p->unicode);
      }
  }
  if (hit == HTCLIENT) {
    POINT o = ClientOriginOnScreen(*w);
    PostMouse(w, msg, KeyFlags(), MAKELPARAM(s.cursor.x - o.x, s.cursor.y - o.y));
  } else {
    PostMouse(w, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
              MAKELPARAM(s.cursor.x, s.cursor.y));
  }
}

void InjectMouseClick(int x, int y, int button) {
  InjectMouseMove(x, y);
  InjectMouseButton(button, true);
  InjectMouseButton(button, false);
}

void InjectMouseWheel(int delta) {
  // The wheel turns what lies under the pointer (a page view, a list), else what has the focus;
  // a window that does not scroll passes the wheel on to its parent.
  InputState& s = S();
  std::shared_ptr<Window> w;
  if (!s.capture) {
    LRESULT hit;
    w = MouseTarget(&hit);
    if (w && RefusesMouse(*w)) return;
  }
  if (!w) w = FindWindowObject(s.focus);
  if (!w) return;
  PostMouse(w, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(), static_cast<WORD>(static_cast<SHORT>(delta))),
            MAKELPARAM(S().cursor.x, S().cursor.y));
}

void InjectKey(UINT vkey, bool down, UINT scan_code, bool extended) {
  vkey &= 0xFF;
  bool was_down = Down(vkey);
  bool ext = false;
  if (!scan_code) scan_code = ScanCode(vkey, &ext);
  extended = extended || ext;
  SetKeyWithCommon(vkey, down);
  const bool system_key = Down(VK_MENU) || vkey == VK_MENU || vkey == VK_F10;
  bool no_focus = false;
  auto target = KeyWindow(&no_focus);
  if (!target) return;
  bool alt = Down(VK_MENU);
  LPARAM lp = 1 | ((scan_code & 0xFF) << 16) | (extended ? 1 << 24 : 0) | (alt ? 1 << 29 : 0) |
              ((was_down || !down) ? 1 << 30 : 0) | (down ? 0 : static_cast<LPARAM>(1u << 31));
  lp = static_cast<LPARAM>(static_cast<DWORD>(lp));
  if (HooksInstalled(WH_KEYBOARD) && CallHookChain(WH_KEYBOARD, HC_ACTION, vkey, lp)) return;
  PostKeyToQueue(*target->queue, target->hwnd(), KeyMessage(down, system_key || no_focus), vkey, lp, KeysNow(),
                 system_key);
}

KeyTarget KeyTargetFor(const ThreadQueue& q) {
  bool no_focus = false;
  auto w = KeyWindow(&no_focus);
  if (!w || w->queue.get() != &q) return {};
  return {w->hwnd(), no_focus};
}

UINT KeyMessage(bool down, bool system) {
  return system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
}

void InjectKeyPress(UINT vkey) {
  InjectKey(vkey, true);
  InjectKey(vkey, false);
}

void InjectText(const std::string& text) {
  for (unsigned char ch : text) {
    SHORT code = VkKeyScanA(static_cast<CHAR>(ch));
    if (code == -1) {
      if (auto w = FindWindowObject(S().focus)) PostToQueue(*w->queue, w->hwnd(), WM_CHAR, ch, 1);
      continue;
    }
    bool shift = (code >> 8) & 1;
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKeyPress(code & 0xFF);
    if (shift) InjectKey(VK_SHIFT, false);
  }
}

}  // namespace vx::user

using namespace vx::user;

SHORT GetKeyState(int vkey) {
  Guard g(Lock());
  BYTE k = ThreadKeys()[vkey & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}
SHORT GetAsyncKeyState(int vkey) {
  Guard g(Lock());
  return (S().keys[vkey & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}
BOOL GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  Guard g(Lock());
  const BYTE* keys = ThreadKeys();
  std::copy(keys, keys + 256, state);
  return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT map_type) {
  bool ext;
  switch (map_type) {
    case MAPVK_VK_TO_VSC: return ScanCode(code, &ext);
    case MAPVK_VSC_TO_VK:
      for (UINT vk = 1; vk < 256; ++vk)
        if (ScanCode(vk, &ext) == code && !ext && vk != VK_LSHIFT && vk != VK_LCONTROL && vk != VK_LMENU)
          return vk;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      if (code >= 'A' && code <= 'Z') return code;
      if (code >= '0' && code <= '9') return code;
      for (const CharKey& k : kPunctuation)
        if (k.vk == code) return static_cast<UINT>(k.plain);
      if (code == VK_SPACE) return ' ';
      return 0;
    }
    default: return 0;
  }
}
UINT MapVirtualKeyW(UINT code, UINT map_type) { return MapVirtualKeyA(code, map_type); }

SHORT VkKeyScanA(CHAR c) {
  unsigned char ch = static_cast<unsigned char>(c);
  if (ch >= 'a' && ch <= 'z') return static_cast<SHORT>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<SHORT>(0x100 | ch);
  if (ch >= '0' && ch <= '9') return ch;
  for (int d = 0; d < 10; ++d)
    if (kShiftedDigits[d] == ch) return static_cast<SHORT>(0x100 | ('0' + d));
  for (const CharKey& k : kPunctuation) {
    if (k.plain == ch) return static_cast<SHORT>(k.vk);
    if (k.shifted == ch) return static_cast<SHORT>(0x100 | k.vk);
  }
  switch (ch) {
    case ' ': return VK_SPACE;
    case '\r':
    case '\n': return VK_RETURN;
    case '\t': return VK_TAB;
    case 8: return VK_BACK;
    case 27: return VK_ESCAPE;
    default: return -1;
  }
}
SHORT VkKeyScanW(WCHAR ch) { return ch < 0x80 ? VkKeyScanA(static_cast<CHAR>(ch)) : -1; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  Guard g(Lock());
  *point = S().cursor;
  return TRUE;
}
BOOL SetCursorPos(int x, int y) {
  InjectMouseMove(x, y);
  return TRUE;
}
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  POINT at;
  {
    Guard g(Lock());
    old = S().cursor_shape;
    S().cursor_shape = cursor;
    at = S().cursor;
  }
  // On the X display the shape shows on the top-level window under the pointer.
  if (cursor != old && X11DisplayActive())
    if (HWND under = WindowFromPoint(at))
      X11ShowCursorShape(VxHandleToUlong(GetAncestor(under, GA_ROOT)), reinterpret_cast<uintptr_t>(cursor));
  return old;
}
HCURSOR GetCursor() {
  Guard g(Lock());
  return S().cursor_shape;
}
// LoadCursor and LoadIcon live with the other resource images (resource_icons.cpp).
int ShowCursor(BOOL show) {
  Guard g(Lock());
  return show ? ++S().cursor_count : --S().cursor_count;
}

HWND WindowFromPoint(POINT point) {
  Hit at = TopmostAt(point);
  return at.window ? at.window->hwnd() : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  auto p = FindWindowObject(parent);
  if (!p) return nullptr;
  std::vector<DWORD> kids;
  RECT client;
  {
    Guard g(Lock());
    kids = p->children;
    client = {0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  }
  if (!PtInRect(&client, point)) return nullptr;
  for (DWORD k : kids) {
    auto c = FindWindowObject(k);
    if (!c || !PtInRect(&c->rect, point)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT)) continue;
    return c->hwnd();
  }
  return parent;
}
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

HWND SetFocus(HWND hwnd) {
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = FindWindowObject(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  HWND old = H(S().focus);
  if (HooksInstalled(WH_CBT) &&
      CallHookChain(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)))
    return nullptr;
  if (w) {
    auto top = TopOf(w);
    if (top && top->handle != S().active) {
      SetActiveWindow(top->hwnd());
      if (S().focus == w->handle) return old;
      old = H(S().focus);  // activation may have moved the focus
    }
  }
  if (old == hwnd) return old;
  {
    Guard g(Lock());
    S().focus = VxHandleToUlong(hwnd);
  }
  if (auto o = FindWindowObject(old))
    SendImpl(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, o->unicode);
  if (w && S().focus == w->handle)
    SendImpl(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, w->unicode);
  // The default button of the dialogs the focus left and entered follows it.
  const HWND left = DialogAroundControl(old), entered = DialogAroundControl(GetFocus());
  if (left && left != entered) ShowDefaultButton(left);
  if (entered) ShowDefaultButton(entered);
  return old;
}
HWND GetFocus() { return H(S().focus); }

HWND SetActiveWindow(HWND hwnd) {
  std::shared_ptr<Window> w;
  if (hwnd) {
    w = FindWindowObject(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    w = TopOf(w);
    hwnd = w->hwnd();
  }
  HWND old = H(S().active);
  if (old == hwnd) return old;
  if (HooksInstalled(WH_CBT)) {
    CBTACTIVATESTRUCT cas = {FALSE, old};
    if (CallHookChain(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cas)))
      return nullptr;
  }
  {
    Guard g(Lock());
    S().active = VxHandleToUlong(hwnd);
    if (hwnd) S().heir = 0;
  }
  if (auto o = FindWindowObject(old)) {
    SendImpl(old, WM_NCACTIVATE, FALSE, 0, o->unicode);
    SendImpl(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd), o->unicode);
  }
  if (!w) {
    if (S().focus) SetFocus(nullptr);
    return old;
  }
  if (!old) SendImpl(hwnd, WM_ACTIVATEAPP, TRUE, 0, w->unicode);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendImpl(hwnd, WM_NCACTIVATE, TRUE, 0, w->unicode);
  SendImpl(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old), w->unicode);
  return old;
}
HWND GetActiveWindow() { return H(S().active); }
BOOL SetForegroundWindow(HWND hwnd) {
  if (FindWindowObject(hwnd)) return SetActiveWindow(hwnd) || GetActiveWindow() == GetAncestor(hwnd, GA_ROOT);
  // A window of another process: the headless desktop has no foreground to give.
  return IsWindow(hwnd);
}
HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND SetCapture(HWND hwnd) {
  HWND old = H(S().capture);
  {
    Guard g(Lock());
    S().capture = VxHandleToUlong(hwnd);
  }
  if (old && old != hwnd)
    if (auto o = FindWindowObject(old))
      SendImpl(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd), o->unicode);
  return old;
}
HWND GetCapture() { return H(S().capture); }
BOOL ReleaseCapture() {
  HWND old = H(S().capture);
  {
    Guard g(Lock());
    S().capture = 0;
  }
  if (auto o = FindWindowObject(old)) SendImpl(old, WM_CAPTURECHANGED, 0, 0, o->unicode);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InputState& s = S();
  if (track->dwFlags & TME_QUERY) {
    track->hwndTrack = H(s.track_hwnd);
    track->dwFlags = s.track_flags;
    track->dwHoverTime = s.hover_ms;
    return TRUE;
  }
  if (track->dwFlags & TME_CANCEL) {
    if (s.track_hwnd == VxHandleToUlong(track->hwndTrack)) {
      s.track_flags &= ~(track->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!(s.track_flags & (TME_HOVER | TME_LEAVE))) s.track_hwnd = 0;
    }
    return TRUE;
  }
  auto w = FindWindowObject(track->hwndTrack);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Tracking a window the mouse is not over ends at once with WM_MOUSELEAVE.
  HWND under = WindowFromPoint(s.cursor);
  if (under != track->hwndTrack && (track->dwFlags & TME_LEAVE)) {
    PostToQueue(*w->queue, w->hwnd(), WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  s.track_hwnd = w->handle;
  s.track_flags = track->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
  if (track->dwFlags & TME_HOVER) {
    s.hover_ms = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
    SetTimer(nullptr, 0, std::max<DWORD>(s.hover_ms, 1), HoverTick);
  }
  return TRUE;
}
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

UINT GetDoubleClickTime() { return 500; }
// Headless, a beep is only recorded (tests check that a refusal beeped).
BOOL MessageBeep(UINT type) {
  vx::user::NoteBeep(type);
  return TRUE;
}

namespace {
// The process's one window station: a handle that is no object of the handle table.
HWINSTA const kWindowStation = reinterpret_cast<HWINSTA>(intptr_t(-6));
}  // namespace

HWINSTA GetProcessWindowStation() { return kWindowStation; }

BOOL GetUserObjectInformationA(HANDLE object, int index, PVOID info, DWORD size, LPDWORD needed) {
  if (needed) *needed = sizeof(USEROBJECTFLAGS);
  if (object != kWindowStation || index != UOI_FLAGS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!info || size < sizeof(USEROBJECTFLAGS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  USEROBJECTFLAGS flags{};
  flags.dwFlags = vx::user::ModalHookSet() || vx::user::X11DisplayActive() ? WSF_VISIBLE : 0;
  std::memcpy(info, &flags, sizeof flags);
  return TRUE;
}
