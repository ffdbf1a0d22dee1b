// The MDI client window: it makes, activates, arranges and forgets the document frames inside it.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/mfc/mdi.h"

namespace {

// What the window procedure remembers for one client window, held in States() under its handle.
// WM_CREATE resets it, CreateChild adds to `children`, Forget removes from it, and WM_NCDESTROY
// erases the entry.
struct ClientState {
  std::vector<HWND> children;  // in the order they were made
  HWND active = nullptr;
  HMENU window_menu = nullptr;
  // Children take their ids from first_id upward. next_id only grows while the client lives, so an
  // id is not reused after its child has gone.
  UINT first_id = AFX_IDM_FIRST_MDICHILD;
  UINT next_id = AFX_IDM_FIRST_MDICHILD;
};

std::mutex& Lock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<HWND, ClientState>& States() {
  static auto* m = new std::map<HWND, ClientState>;
  return *m;
}
// A copy of the state (the window procedure sends messages, which may come back here).
ClientState Get(HWND client) {
  std::lock_guard<std::mutex> g(Lock());
  // Indexing makes a default entry when the handle is not in the map yet.
  return States()[client];
}
// Runs `change` on the stored state with the lock held. The mutex is not recursive, so `change`
// must keep to plain field edits: a Get, an Update or a message that comes back here would lock it
// a second time.
template <typename F>
void Update(HWND client, F change) {
  std::lock_guard<std::mutex> g(Lock());
  change(States()[client]);
}

bool Usable(HWND child) { return ::IsWindow(child) && ::IsWindowVisible(child); }

// Passes the active state from one child to another and tells both. A null `child` only
// deactivates the old one; naming the child that is already active sends nothing. It does not show
// a hidden child, so callers do that first.
void Activate(HWND client, HWND child) {
  ClientState s = Get(client);
  HWND old = s.active;
  if (old == child) return;
  bool keep_maximized = old && ::IsWindow(old) && ::IsZoomed(old);
  // Stored before the messages go out, so a handler that sends WM_MDIGETACTIVE gets the new child,
  // and a nested Activate for that child returns at once.
  Update(client, [&](ClientState& st) { st.active = child; });
  if (old && ::IsWindow(old)) {
    ::SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    ::SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (!child) return;
  // A maximised child hands the maximised state on to the one taking its place.
  if (keep_maximized && !::IsZoomed(child)) {
    ::ShowWindow(child, SW_SHOWMAXIMIZED);
    ::ShowWindow(old, SW_RESTORE);
  }
  ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
  ::SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
}

// The next (or previous) child after `from` that can be shown, in creation order.
HWND Neighbour(HWND client, HWND from, bool previous) {
  ClientState s = Get(client);
  auto& c = s.children;
  if (c.empty()) return nullptr;
  auto it = std::find(c.begin(), c.end(), from);
  // A `from` that is not listed counts as place 0.
  size_t start = it == c.end() ? 0 : size_t(it - c.begin());
  for (size_t step = 1; step <= c.size(); ++step) {
    // Wraps round in both directions. With three children and start 0, previous tries 2, 1, 0 and
    // next tries 1, 2, 0. The last step lands on the start itself, which counts only when `from`
    // was not listed.
    size_t i = previous ? (start + c.size() - step % c.size()) % c.size() : (start + step) % c.size();
    if (c[i] != from && Usable(c[i])) return c[i];
  }
  return nullptr;
}

// Rebuilds the child entries at the end of the window menu: old entries go first, then the
// separator before them, then one entry is added for each visible child. Callers run it after a
// change of the list or of the active child.
void RefreshWindowMenu(HWND client) {
  ClientState s = Get(client);
  if (!s.window_menu || !::IsMenu(s.window_menu)) return;
  // Runs from the end, because deleting by position shifts the items after it.
  for (int i = ::GetMenuItemCount(s.window_menu) - 1; i >= 0; --i) {
    UINT id = ::GetMenuItemID(s.window_menu, i);
    // A popup reports the id UINT(-1), which lies above this range, so submenus stay.
    if (id >= s.first_id && id < s.first_id + 0x100) ::DeleteMenu(s.window_menu, UINT(i), MF_BYPOSITION);
  }
  int n = ::GetMenuItemCount(s.window_menu);
  // Only a real separator: a popup's item count can set the same bit.
  if (n > 0 && (::GetMenuState(s.window_menu, UINT(n - 1), MF_BYPOSITION) & (MF_POPUP | MF_SEPARATOR)) == MF_SEPARATOR) {
    ::DeleteMenu(s.window_menu, UINT(n - 1), MF_BYPOSITION);
  }
  int shown = 0;
  for (HWND c : s.children) {
    if (!Usable(c)) continue;
    // The separator comes with the first visible child, so a menu without any gets none.
    if (shown == 0) ::AppendMenuA(s.window_menu, MF_SEPARATOR, 0, nullptr);
    char title[256] = {};
    ::GetWindowTextA(c, title, sizeof title);
    std::string item = "&" + std::to_string(++shown) + " " + title;
    ::AppendMenuA(s.window_menu, MF_STRING | (c == s.active ? MF_CHECKED : 0), UINT_PTR(::GetDlgCtrlID(c)), item.c_str());
  }
}

// Places the visible children that are not minimised. `how` is the message itself, and `tile`
// matters only when tiling. Maximised children are restored first, so that the new rectangle
// applies to a normal window.
void Arrange(HWND client, UINT how, WPARAM tile) {
  RECT r;
  ::GetClientRect(client, &r);
  std::vector<HWND> open;
  for (HWND c : Get(client).children)
    if (Usable(c) && !::IsIconic(c)) open.push_back(c);
  if (open.empty()) return;
  int n = int(open.size());
  if (how == WM_MDICASCADE) {
    int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
    int w = r.right * 3 / 4, h = r.bottom * 3 / 4;
    for (int i = 0; i < n; ++i) {
      if (::IsZoomed(open[size_t(i)])) ::ShowWindow(open[size_t(i)], SW_RESTORE);
      ::MoveWindow(open[size_t(i)], i * step, i * step, w, h, TRUE);
    }
    return;
  }
  // Each edge is computed from the full size, so rounding leaves no gap: three rows in a height of
  // 100 have edges 0, 33, 66 and 100, the last row being 34 high.
  for (int i = 0; i < n; ++i) {
    HWND c = open[size_t(i)];
    if (::IsZoomed(c)) ::ShowWindow(c, SW_RESTORE);
    if (tile == MDITILE_HORIZONTAL) {
      ::MoveWindow(c, 0, r.bottom * i / n, r.right, r.bottom * (i + 1) / n - r.bottom * i / n, TRUE);
    } else {
      ::MoveWindow(c, r.right * i / n, 0, r.right * (i + 1) / n - r.right * i / n, r.bottom, TRUE);
    }
  }
}

HWND CreateChild(HWND client, const MDICREATESTRUCTA* mcs) {
  ClientState s = Get(client);
  RECT r;
  ::GetClientRect(client, &r);
  int n = int(std::count_if(s.children.begin(), s.children.end(), [](HWND c) { return ::IsWindow(c); }));
  int step = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFRAME);
  // Default places step down the diagonal and wrap at half the client area. With a step of 30 and
  // a width of 200, the fourth child starts at 90 and the fifth at 120 % 100 = 20. The max keeps
  // the divisor above zero while the client has no size.
  int x = mcs->x == CW_USEDEFAULT ? (n * step) % std::max(1, int(r.right) / 2) : mcs->x;
  int y = mcs->y == CW_USEDEFAULT ? (n * step) % std::max(1, int(r.bottom) / 2) : mcs->y;
  int cx = mcs->cx == CW_USEDEFAULT || mcs->cx == 0 ? r.right * 3 / 4 : mcs->cx;
  int cy = mcs->cy == CW_USEDEFAULT || mcs->cy == 0 ? r.bottom * 3 / 4 : mcs->cy;
  // Visible and maximised are held back here and applied with ShowWindow below, once the child is
  // listed. WS_POPUP cannot go together with WS_CHILD.
  DWORD style = (mcs->style | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                 WS_MAXIMIZEBOX) & ~(WS_VISIBLE | WS_MAXIMIZE | WS_POPUP);
  UINT id = s.next_id;
  // Taken before the window is made, since its creation sends messages that may create another
  // child. A failed creation uses up the id.
  Update(client, [&](ClientState& st) { ++st.next_id; });
  HWND child = ::CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                                 reinterpret_cast<HMENU>(uintptr_t(id)), static_cast<HINSTANCE>(mcs->hOwner),
                                 const_cast<MDICREATESTRUCTA*>(mcs));
  if (!child) return nullptr;
  Update(client, [&](ClientState& st) { st.children.push_back(child); });
  if (mcs->style & WS_VISIBLE) {
    HWND active = Get(client).active;
    // A new child opens maximised when it asks for that or when the active one is maximised.
    bool maximize = (mcs->style & WS_MAXIMIZE) || (active && ::IsZoomed(active));
    ::ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
    Activate(client, child);
  }
  RefreshWindowMenu(client);
  return child;
}

// Drops a child that is being destroyed and activates its neighbour. It runs while the window
// still exists, so the maximised state can still be read. An unlisted window is ignored.
void Forget(HWND client, HWND child) {
  ClientState s = Get(client);
  if (std::find(s.children.begin(), s.children.end(), child) == s.children.end()) return;
  bool was_active = s.active == child;
  bool was_maximized = ::IsZoomed(child);
  // Found before the erase, because Neighbour needs the child's place in the list: of A, B, C,
  // closing B gives C and closing C gives A.
  HWND next = was_active ? Neighbour(client, child, false) : nullptr;
  Update(client, [&](ClientState& st) {
    st.children.erase(std::remove(st.children.begin(), st.children.end(), child), st.children.end());
    // With this cleared, the Activate below sees no old child and does not send the dying window a
    // second round of messages.
    if (st.active == child) st.active = nullptr;
  });
  if (was_active) {
    if (next && was_maximized) ::ShowWindow(next, SW_SHOWMAXIMIZED);
    ::SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), reinterpret_cast<LPARAM>(next));
    Activate(client, next);
  }
  RefreshWindowMenu(client);
}

LRESULT CALLBACK MdiClientProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
      // Starts from a fresh state, then takes the menu and first id if the creator passed them. A
      // first id of 0 keeps the default.
      Update(h, [&](ClientState& st) {
        st = ClientState();
        if (ccs) {
          st.window_menu = static_cast<HMENU>(ccs->hWindowMenu);
          if (ccs->idFirstChild) st.first_id = st.next_id = ccs->idFirstChild;
        }
      });
      return 0;
    }
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateChild(h, reinterpret_cast<MDICREATESTRUCTA*>(lParam)));
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(wParam);
      // The list is not touched here: destroying the child brings WM_PARENTNOTIFY, which calls
      // Forget.
      if (::IsWindow(child) && ::GetParent(child) == h) ::DestroyWindow(child);
      return 0;
    }
    case WM_PARENTNOTIFY:
      // The parent test passes over windows nested deeper than the document frames.
      if (LOWORD(wParam) == WM_DESTROY && ::GetParent(reinterpret_cast<HWND>(lParam)) == h) Forget(h, reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (::IsWindow(child) && ::GetParent(child) == h) {
        if (!::IsWindowVisible(child)) ::ShowWindow(child, SW_SHOWNOACTIVATE);
        Activate(h, child);
        RefreshWindowMenu(h);
      }
      return 0;
    }
    case WM_MDINEXT: {
      // A null wParam means the active child; a nonzero lParam asks for the previous one.
      HWND from = wParam ? reinterpret_cast<HWND>(wParam) : Get(h).active;
      if (HWND next = Neighbour(h, from, lParam != 0)) {
        Activate(h, next);
        RefreshWindowMenu(h);
      }
      return 0;
    }
    case WM_MDIMAXIMIZE: ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED); return 0;
    case WM_MDIRESTORE: ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE); return 0;
    case WM_MDIGETACTIVE: {
      HWND active = Get(h).active;
      // A handle whose window has gone is reported as no active child.
      if (active && !::IsWindow(active)) active = nullptr;
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && ::IsZoomed(active);
      return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDISETMENU: {
      HWND frame = ::GetParent(h);
      HMENU old = ::GetMenu(frame);
      // A null wParam leaves the frame's menu as it is, and a null lParam keeps the present window
      // menu. The result is the frame's earlier menu, read before the change.
      if (wParam && reinterpret_cast<HMENU>(wParam) != old) {
        ::SetMenu(frame, reinterpret_cast<HMENU>(wParam));
        ::DrawMenuBar(frame);
      }
      if (lParam) Update(h, [&](ClientState& st) { st.window_menu = reinterpret_cast<HMENU>(lParam); });
      RefreshWindowMenu(h);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: RefreshWindowMenu(h); return reinterpret_cast<LRESULT>(::GetMenu(::GetParent(h)));
    case WM_MDICASCADE: Arrange(h, WM_MDICASCADE, 0); return TRUE;
    case WM_MDITILE: Arrange(h, WM_MDITILE, wParam); return TRUE;
    case WM_MDIICONARRANGE: return 0;
    case WM_SIZE:
      // Maximised children follow the client's new size; the others keep theirs.
      for (HWND c : Get(h).children)
        if (::IsWindow(c) && ::IsZoomed(c)) ::MoveWindow(c, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_NCDESTROY: {
      // The last message a window gets, so nothing later brings the entry back through Get. The
      // lock is released before DefWindowProcA runs.
      std::lock_guard<std::mutex> g(Lock());
      States().erase(h);
      break;
    }
    default: break;
  }
  return ::DefWindowProcA(h, message, wParam, lParam);
}

}  // namespace

namespace vx::mfc {
void RegisterMdiClientClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MdiClientProc;
    // A class brush may be a system colour index plus one instead of a real brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_APPWORKSPACE + 1));
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = VX_MDICLIENT_CLASS;
    ::RegisterClassA(&wc);
  });
}
}  // namespace vx::mfc

BOOL TranslateMDISysAccel(HWND client, LPMSG msg) {
  if (!client || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // A negative key state means the key is down; every shortcut here needs Ctrl.
  if (::GetKeyState(VK_CONTROL) >= 0) return FALSE;
  HWND active = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  if (!active) return FALSE;
  switch (msg->wParam) {
    case VK_F6:
    case VK_TAB:
      ::SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(active), ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
      return TRUE;
    // Posted, so the child closes only after this call has returned to the message loop.
    case VK_F4:
      ::PostMessageA(active, WM_SYSCOMMAND, SC_CLOSE, 0);
      return TRUE;
    default:
      return FALSE;
  }
}
