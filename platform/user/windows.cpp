// Window creation and destruction, window data, the window tree and window lookup.
#include <algorithm>
#include <cstring>

#include "platform/user/classes.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_state.h"
#include "platform/user/internal.h"
#include "platform/user/procedures.h"

namespace vx::user {
namespace {

// Creates and destroys windows, keeps the tree they form, and answers lookups and data queries on
// them. A window with a parent is listed in that parent's children; one without is listed in
// TopLevelOrder, topmost first. These lists change under Lock(), while messages, hooks and
// enumeration callbacks run outside it, on copied handle lists whose entries are looked up again,
// because such a call may destroy windows. Create registers a window before its procedure gets the
// first message, and FreeWindow removes it after the last. A handle with no window object here is
// tried with IsForeignWindow, which fills a DirectoryEntry with the few facts that can be read
// about it.
HWND H(DWORD h) { return VxUlongToHandle<HWND>(h); }

// The owner of a top-level window is always a top-level window.
DWORD RootOf(DWORD handle) {
  Guard g(Lock());
  auto w = FindWindowObject(handle);
  // Stops at the last window whose parent can still be found. An unknown handle comes back
  // unchanged, so the result does not prove that the window exists.
  while (w && w->parent) {
    auto p = FindWindowObject(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : handle;
}

// Replaces CW_USEDEFAULT by real numbers, in place. Only overlapped top-level windows get a
// cascade position and a share of the screen; popups and children get 0.
void DefaultPosition(DWORD style, bool top_level, int& x, int& y, int& cx, int& cy) {
  static int cascade = 0;
  bool overlapped = top_level && !(style & WS_POPUP);
  if (x == CW_USEDEFAULT) {
    if (overlapped) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // A default x decides y as well, whatever y was passed. With a step of 24, eight windows
      // land at 0, 24, up to 168, and the ninth starts at 0 again.
      x = y = (cascade++ % 8) * step;
    } else {
      x = y = 0;
    }
  }
  if (cx == CW_USEDEFAULT) {
    if (overlapped) {
      // A default width sets the height too: a 1920 by 1080 screen gives 1440 by 810.
      cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    } else {
      cx = cy = 0;
    }
  }
  // Negative sizes become 0, so the rectangle built from them cannot be inverted. This also
  // catches a height of CW_USEDEFAULT next to an ordinary width, since that constant is negative.
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
}

// Sends WM_DESTROY to `w`, destroys its children, then sends WM_NCDESTROY and frees it.
void FreeWindow(const std::shared_ptr<Window>& w) {
  {
    Guard g(Lock());
    // Set before WM_DESTROY goes out, so that a DestroyWindow call from inside the handler returns
    // FALSE instead of starting over.
    w->state = WindowState::Destroying;
  }
  SendImpl(w->hwnd(), WM_DESTROY, 0, 0, w->unicode);
  std::vector<DWORD> kids;
  {
    Guard g(Lock());
    // A copy is needed because each child erases itself from w->children as it is freed.
    kids = w->children;
  }
  // Looked up again, since the messages of one child may already have destroyed the next.
  for (DWORD k : kids)
    if (auto c = FindWindowObject(k)) FreeWindow(c);
  // Sent after the children are gone but while the handle still resolves, so the procedure can
  // still use its window in this last message.
  SendImpl(w->hwnd(), WM_NCDESTROY, 0, 0, w->unicode);
  // Timers, input state and menus are dropped after the last message, which also covers what the
  // handlers set up during destruction.
  ForgetWindowTimers(*w);
  ForgetWindowInput(w->handle);
  ForgetWindowMenus(*w);
  {
    Guard g(Lock());
    w->state = WindowState::Destroyed;
    if (w->parent) {
      if (auto p = FindWindowObject(w->parent)) std::erase(p->children, w->handle);
    } else {
      std::erase(TopLevelOrder(), w->handle);
    }
    // Balances the increment in Create; the failure path there without messages has its own
    // decrement.
    w->cls->windows--;
    RemoveWindowObject(w->handle);
  }
  // The object outlives its removal from the table because the caller still holds a shared_ptr to
  // it.
  if (!w->parent) UnpublishWindow(w->handle);
  DestroySurfaceOf(*w);
}

// Tells the ancestors of a child window that it was created or destroyed. It does nothing for
// windows without WS_CHILD or with WS_EX_NOPARENTNOTIFY.
void NotifyParent(const std::shared_ptr<Window>& w, UINT event) {
  if (!(w->style & WS_CHILD) || (w->ex_style & WS_EX_NOPARENTNOTIFY)) return;
  // The notice climbs the chain of parents until a top-level window or a window that asked not to
  // hear it.
  DWORD parent = w->parent;
  while (parent) {
    auto p = FindWindowObject(parent);
    if (!p) break;
    // For a button in a child panel of a dialog, the panel hears first, then the dialog; the
    // dialog is no child, so the climb ends there. The check comes after the send, so the window
    // that ends the climb has heard the notice too.
    SendImpl(p->hwnd(), WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(w->hwnd()), p->unicode);
    if (!(p->style & WS_CHILD) || (p->ex_style & WS_EX_NOPARENTNOTIFY)) break;
    parent = p->parent;
  }
}

// Does the work of both CreateWindowEx forms: resolves parent or owner, builds and registers the
// object, asks the hook, sends the creation messages, publishes a top-level window and shows it
// last. class_arg and title_arg go into the creation record as they are, while `unicode` names the
// character set of that record. Null means failure, or that the window was destroyed during its
// own creation.
HWND Create(DWORD ex_style, std::shared_ptr<WindowClass> cls, const void* class_arg,
            const void* title_arg, std::string title, DWORD style, int x, int y, int cx, int cy,
            HWND parent_arg, HMENU menu, HINSTANCE instance, LPVOID param, bool unicode) {
  if (!cls) {
    SetError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  DWORD parent = 0, owner = 0;
  // HWND_MESSAGE is a marker rather than a window, so it must be kept away from the handle lookup
  // below.
  bool message_only = parent_arg == HWND_MESSAGE;
  if (parent_arg && !message_only) {
    auto p = FindWindowObject(parent_arg);
    if (!p) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The same argument is the parent of a WS_CHILD window and the owner of others. A dialog
    // created with a button as its parent is owned by the top-level window around that button.
    if (style & WS_CHILD)
      parent = p->handle;
    else
      owner = RootOf(p->handle);
  } else if ((style & WS_CHILD) && !message_only) {
    SetError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // With no parent recorded, a remaining WS_CHILD would make later code read `menu` as a control
  // id and look for a parent.
  if (message_only) style &= ~WS_CHILD;
  DefaultPosition(style, parent == 0, x, y, cx, cy);

  auto w = std::make_shared<Window>();
  w->handle = AllocateWindowHandle();
  if (!w->handle) {
    SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  w->cls = cls;
  // The window gets its own copy of the procedure, so subclassing it through GWL_WNDPROC leaves
  // the class and its other windows as they were.
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  // An overlapped window always has a caption and a border.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if (style & WS_CHILD) style |= 0;
  // The visible, minimized and maximized bits are held back here and acted on by ShowWindow at the
  // end. The local `style` keeps them, so the creation record still shows what was asked for.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->ex_style = ex_style;
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a plain
  // border does not earn the edge.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME)) w->ex_style |= WS_EX_WINDOWEDGE;
  // A sunken static is a static with the thin sunken edge round it.
  if (EqualNoCase(cls->name, "Static") && (style & SS_SUNKEN)) w->ex_style |= WS_EX_STATICEDGE;
  w->parent = parent;
  w->owner = owner;
  w->instance = instance;
  // For a child the menu argument is not a menu but its control id, the number GetDlgItem searches
  // for.
  if (style & WS_CHILD)
    w->id = reinterpret_cast<LONG_PTR>(menu);
  else
    w->menu = menu;
  // Zero-filled, and its size is the limit WindowLong checks indexes against.
  w->extra.assign(cls->wnd_extra, 0);
  // Ties the window to the creating thread; DestroyWindow refuses calls from other threads.
  w->tid = CurrentThreadId();
  w->queue = CurrentQueuePtr();
  w->rect = {x, y, x + cx, y + cy};
  // Provisional: the whole window counts as client area until ComputeClientRect runs after
  // WM_NCCREATE.
  w->client = {0, 0, cx, cy};
  {
    // Registration comes before the hook and the first message, because both receive the handle
    // and may call back with it.
    Guard g(Lock());
    cls->windows++;
    RegisterWindowObject(w);
    if (parent) {
      // A new child goes to the end of its siblings, whereas a new top-level window goes to the
      // front, which is the top.
      FindWindowObject(parent)->children.push_back(w->handle);
    } else {
      auto& order = TopLevelOrder();
      order.insert(order.begin(), w->handle);
    }
  }
  RememberProcedure(w->proc, w->unicode);

  // Filled by position, height before width. The record lives on this stack frame, so a procedure
  // must copy what it wants to keep after the message.
  CREATESTRUCTA csa = {param, instance, menu, parent_arg, cy, cx, y, x, static_cast<LONG>(style),
                       static_cast<LPCSTR>(title_arg), static_cast<LPCSTR>(class_arg), ex_style};
  std::string title_utf8 = title;  // keeps the A form alive for the A procedures
  LPARAM cs = reinterpret_cast<LPARAM>(&csa);

  // A creation hook may veto the window.
  bool vetoed = false;
  if (HooksInstalled(WH_CBT)) {
    CBT_CREATEWNDA cbt = {&csa, HWND_TOP};
    vetoed = CallHookChain(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(w->hwnd()),
                           reinterpret_cast<LPARAM>(&cbt)) != 0;
  }
  // Undoes a failed creation. With messages it goes through FreeWindow; without, it only reverses
  // the registration, for a window that never accepted WM_NCCREATE. Each path lowers the class's
  // window count once.
  auto fail = [&](bool destroy_messages) -> HWND {
    if (destroy_messages) {
      FreeWindow(w);
    } else {
      Guard g(Lock());
      w->state = WindowState::Destroyed;
      if (parent) {
        if (auto p = FindWindowObject(parent)) std::erase(p->children, w->handle);
      } else {
        std::erase(TopLevelOrder(), w->handle);
      }
      cls->windows--;
      RemoveWindowObject(w->handle);
    }
    return nullptr;
  };
  if (vetoed) return fail(false);

  // Only top-level windows that are overlapped or have a sizing frame are asked for their size
  // limits, and this comes before WM_NCCREATE.
  if (!parent && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
    MINMAXINFO mmi = {};
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    CallProcedure(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi), unicode);
  }
  // Zero refuses the window here, whereas WM_CREATE below refuses with -1.
  if (!CallProcedure(w, WM_NCCREATE, 0, cs, unicode)) {
    // The procedure refused: the window goes without WM_DESTROY (it was never created).
    SendImpl(w->hwnd(), WM_NCDESTROY, 0, 0, w->unicode);
    return fail(false);
  }
  // Done before WM_CREATE so that a handler which lays out children finds the real client area.
  ComputeClientRect(w, true);
  if (!parent) SizeSurfaceOf(*w);
  if (CallProcedure(w, WM_CREATE, 0, cs, unicode) == -1) {
    fail(true);
    // Set after the cleanup, since the messages sent by it may change the last error.
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!FindWindowObject(w->handle)) return nullptr;  // destroyed from inside WM_CREATE
  {
    Guard g(Lock());
    // Marked alive only once WM_CREATE has accepted the window.
    w->state = WindowState::Alive;
  }
  if (!parent) {
    EnsureServing();
    PublishWindow(*w);
  }
  SendImpl(w->hwnd(), WM_SIZE, SIZE_RESTORED,
           MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top), w->unicode);
  // The client rectangle is relative to the window: a window at (100, 50) with its client area at
  // (4, 24) reports (104, 74).
  POINT origin = {w->rect.left + w->client.left, w->rect.top + w->client.top};
  SendImpl(w->hwnd(), WM_MOVE, 0, MAKELPARAM(origin.x, origin.y), w->unicode);
  NotifyParent(w, WM_CREATE);
  // The size, move and notify messages run handlers that may have destroyed the window, so the
  // handle is checked before it is shown.
  if (!FindWindowObject(w->handle)) return nullptr;
  // Maximize wins over minimize, and either one shows the window even without WS_VISIBLE.
  if (style & WS_MAXIMIZE)
    ShowWindow(w->hwnd(), SW_SHOWMAXIMIZED);
  else if (style & WS_MINIMIZE)
    ShowWindow(w->hwnd(), SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(w->hwnd(), SW_SHOW);
  // Showing sends messages as well, hence one more check before the handle is given out.
  return FindWindowObject(w->handle) ? w->hwnd() : nullptr;
}

}  // namespace

// The topmost visible, enabled window that `owner` owns, directly or through other owned windows
// (a modal dialog, a message box over it); 0 when none.
DWORD EnabledPopupOf(DWORD owner) {
  Guard g(Lock());
  // The list runs from the top down, so the first match is the topmost.
  for (DWORD h : TopLevelOrder()) {
    auto w = FindWindowObject(h);
    if (!w || h == owner || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
    // If a main window owns a dialog that owns a message box, the box's chain goes dialog, main
    // window, so the box is found for the main window. An owner that no longer exists ends the
    // chain.
    for (DWORD o = w->owner; o; ) {
      if (o == owner) return h;
      auto ow = FindWindowObject(o);
      o = ow ? ow->owner : 0;
    }
  }
  return 0;
}

namespace {

// A null `want` accepts any title, while an empty string accepts only an empty one. Case is
// ignored.
bool TitleMatches(const std::string& have, const std::string* want) {
  return !want || EqualNoCase(have, *want);
}

}  // namespace

}  // namespace vx::user

using namespace vx::user;

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // The record keeps a null title as null, while the string form turns it into an empty text.
  return Create(ex_style, FindClassA(class_name), class_name, title, title ? title : "", style, x,
                y, width, height, parent, menu, instance, param, false);
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // The procedures see the creation record in their own character set; CallProcedure converts
  // the A record built here when the procedure is a W one, so the W texts go through UTF-8 once.
  std::string cls8 = (class_name && (reinterpret_cast<uintptr_t>(class_name) >> 16))
                         ? ToUtf8(class_name)
                         : std::string();
  std::string title8 = ToUtf8(title);
  // A class given as an atom has no text to convert, so its raw value is passed on. Both strings
  // live until Create returns, which the record's pointers rely on.
  const void* cls_arg = cls8.empty() ? static_cast<const void*>(class_name) : cls8.c_str();
  // The last argument is false because the record holds A texts; the window's own character set
  // comes from its class.
  return Create(ex_style, FindClassW(class_name), cls_arg, title ? title8.c_str() : nullptr, title8,
                style, x, y, width, height, parent, menu, instance, param, false);
}

// Works from the outside in: the hook may object, parents are told, owned windows go, the window
// is hidden and loses activation and focus, and only then FreeWindow sends the destroy messages.
BOOL DestroyWindow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->tid != CurrentThreadId()) {
    SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Reached when a handler of WM_DESTROY or WM_NCDESTROY destroys its own window again.
  if (w->state == WindowState::Destroying) return FALSE;
  if (HooksInstalled(WH_CBT) &&
      CallHookChain(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0) != 0)
    return FALSE;
  NotifyParent(w, WM_DESTROY);
  // Owned windows go before their owner.
  std::vector<DWORD> owned;
  {
    Guard g(Lock());
    for (DWORD h : TopLevelOrder())
      if (auto o = FindWindowObject(h); o && o->owner == w->handle) owned.push_back(h);
  }
  for (DWORD h : owned)
    if (FindWindowObject(h)) DestroyWindow(H(h));
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  // Hiding sends messages, and a handler may have finished the destruction already; that counts as
  // success.
  if (!FindWindowObject(hwnd)) return TRUE;
  LeaveActivationAndFocus(*w);
  FreeWindow(w);
  return TRUE;
}

// The desktop handle is tested by itself because it has no window object.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (VxHandleToUlong(hwnd) == DesktopHandle()) return TRUE;
  if (FindWindowObject(hwnd)) return TRUE;
  return IsForeignWindow(VxHandleToUlong(hwnd), nullptr);
}

BOOL IsWindowVisible(HWND hwnd) {
  if (auto w = FindWindowObject(hwnd)) return ReallyVisible(*w);
  DirectoryEntry e;
  // The entry is read only after the lookup succeeds; the order of the two operands matters.
  return IsForeignWindow(VxHandleToUlong(hwnd), &e) && e.visible;
}

BOOL IsWindowEnabled(HWND hwnd) {
  if (auto w = FindWindowObject(hwnd)) return !(w->style & WS_DISABLED);
  DirectoryEntry e;
  return IsForeignWindow(VxHandleToUlong(hwnd), &e) && !(e.style & WS_DISABLED);
}

// Returns whether the window was disabled before, not whether the call worked, so an unknown
// handle and an enabled window both give FALSE. When the state already fits, no message is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    {
      Guard g(Lock());
      w->style &= ~WS_DISABLED;
    }
    // The published entry has to follow the style, because IsWindowEnabled reads it for windows
    // that have no object in the caller's process.
    if (!w->parent) PublishWindow(*w);
    SendImpl(hwnd, WM_ENABLE, TRUE, 0, w->unicode);
    if (!(w->style & WS_CHILD)) ActivateIfHeir(hwnd);
  } else if (!enable && !was_disabled) {
    // Sent while the window still counts as enabled, before the style bit changes.
    SendImpl(hwnd, WM_CANCELMODE, 0, 0, w->unicode);
    {
      Guard g(Lock());
      w->style |= WS_DISABLED;
    }
    if (!w->parent) PublishWindow(*w);
    // Focus on a descendant counts too, since a disabled window must not leave its controls with
    // the keyboard. The dialog's focus has to be remembered before SetFocus clears it.
    if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) {
      // A dialog disabled for a modal window it owns gives its control the focus back after.
      RememberDialogFocus(hwnd);
      SetFocus(nullptr);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    SendImpl(hwnd, WM_ENABLE, FALSE, 0, w->unicode);
  }
  return was_disabled;
}

// Going through GetWindowLongA makes this work for foreign windows as well; an unknown handle
// yields style 0 and so FALSE.
BOOL IsIconic(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE) != 0; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0; }
BOOL IsWindowUnicode(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->unicode;
}
HWND GetDesktopWindow() { return VxUlongToHandle<HWND>(DesktopHandle()); }

// ---- Window data ----------------------------------------------------------------------------
namespace {

// Backs the Get and Set forms of window long, long pointer and word. An index of 0 or more
// addresses the class's extra bytes with `width` bytes; a negative one names a field, and `width`
// plays no part. It returns the old value, so 0 may be either a value or a failure.
LONG_PTR WindowLong(HWND hwnd, int index, bool set, LONG_PTR value, int width, bool unicode) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    DirectoryEntry e;
    // Of a foreign window only the styles and the owner can be read; setting anything is refused
    // as an invalid handle.
    if (!set && IsForeignWindow(VxHandleToUlong(hwnd), &e)) {
      switch (index) {
        case GWL_STYLE: return static_cast<LONG>(e.style);
        case GWL_EXSTYLE: return static_cast<LONG>(e.ex_style);
        case GWL_HWNDPARENT: return e.owner;
        default: break;
      }
      SetError(ERROR_ACCESS_DENIED);
      return 0;
    }
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index >= 0) {
    Guard g(Lock());
    // With 8 extra bytes, index 4 and width 4 end exactly at 8 and pass; index 4 with width 8
    // would end at 12 and fails.
    if (static_cast<size_t>(index) + width > w->extra.size()) {
      SetError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR old = 0;
    if (width == 4) {
      LONG v;
      // Copied with memcpy because the index need not be aligned for the type.
      memcpy(&v, w->extra.data() + index, 4);
      old = v;
      if (set) {
        LONG nv = static_cast<LONG>(value);
        memcpy(w->extra.data() + index, &nv, 4);
      }
    } else if (width == 2) {
      WORD v;
      memcpy(&v, w->extra.data() + index, 2);
      old = v;
      if (set) {
        WORD nv = static_cast<WORD>(value);
        memcpy(w->extra.data() + index, &nv, 2);
      }
    } else {
      memcpy(&old, w->extra.data() + index, sizeof old);
      if (set) memcpy(w->extra.data() + index, &value, sizeof value);
    }
    // Clears the error so that a caller can tell a stored 0 from a failed read of the extra bytes.
    SetError(0);
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: {
      WNDPROC old;
      {
        // Procedure and character set change under one lock because they belong together: the
        // second says in which form the first expects its texts.
        Guard g(Lock());
        old = w->proc;
        if (set) {
          w->proc = reinterpret_cast<WNDPROC>(value);
          w->unicode = unicode;
        }
      }
      if (set) RememberProcedure(reinterpret_cast<WNDPROC>(value), unicode);
      return reinterpret_cast<LONG_PTR>(old);
    }
    case GWL_HINSTANCE: {
      Guard g(Lock());
      LONG_PTR old = reinterpret_cast<LONG_PTR>(w->instance);
      if (set) w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    }
    case GWL_HWNDPARENT: {
      LONG_PTR old;
      bool changed = false;
      {
        Guard g(Lock());
        // Yields the parent for a window that has one, otherwise the owner. Setting changes only
        // the owner, and only without a parent; SetParent moves windows in the tree.
        old = w->parent ? w->parent : w->owner;
        if (set && !w->parent) {
          w->owner = VxHandleToUlong(reinterpret_cast<HWND>(value));
          changed = true;
        }
      }
      if (changed) PublishWindow(*w);
      return old;
    }
    case GWL_ID: {
      Guard g(Lock());
      LONG_PTR old = w->id;
      if (set) w->id = value;
      return old;
    }
    case GWL_USERDATA: {
      Guard g(Lock());
      LONG_PTR old = w->user_data;
      if (set) w->user_data = value;
      return old;
    }
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD old = index == GWL_STYLE ? w->style : w->ex_style;
      if (!set) return static_cast<LONG>(old);
      // The procedure gets a pointer to this record and may change styleNew. That is why the store
      // below takes ss.styleNew rather than `value`.
      STYLESTRUCT ss = {old, static_cast<DWORD>(value)};
      SendImpl(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss),
               unicode);
      {
        Guard g(Lock());
        if (index == GWL_STYLE)
          w->style = ss.styleNew;
        else
          w->ex_style = ss.styleNew;
      }
      // Published before WM_STYLECHANGED, so a handler of that message already finds the entry up
      // to date.
      if (!w->parent) PublishWindow(*w);
      SendImpl(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss),
               unicode);
      return static_cast<LONG>(old);
    }
    default: SetError(ERROR_INVALID_INDEX); return 0;
  }
}

}  // namespace

// The plain Long forms cut the result to 32 bits, so on a 64-bit build pointers need the LongPtr
// forms.
LONG GetWindowLongA(HWND h, int i) { return static_cast<LONG>(WindowLong(h, i, false, 0, 4, false)); }
LONG GetWindowLongW(HWND h, int i) { return static_cast<LONG>(WindowLong(h, i, false, 0, 4, true)); }
LONG SetWindowLongA(HWND h, int i, LONG v) { return static_cast<LONG>(WindowLong(h, i, true, v, 4, false)); }
LONG SetWindowLongW(HWND h, int i, LONG v) { return static_cast<LONG>(WindowLong(h, i, true, v, 4, true)); }
LONG_PTR GetWindowLongPtrA(HWND h, int i) { return WindowLong(h, i, false, 0, sizeof(LONG_PTR), false); }
LONG_PTR GetWindowLongPtrW(HWND h, int i) { return WindowLong(h, i, false, 0, sizeof(LONG_PTR), true); }
LONG_PTR SetWindowLongPtrA(HWND h, int i, LONG_PTR v) { return WindowLong(h, i, true, v, sizeof(LONG_PTR), false); }
LONG_PTR SetWindowLongPtrW(HWND h, int i, LONG_PTR v) { return WindowLong(h, i, true, v, sizeof(LONG_PTR), true); }
WORD GetWindowWord(HWND h, int i) { return static_cast<WORD>(WindowLong(h, i, false, 0, 2, false)); }
WORD SetWindowWord(HWND h, int i, WORD v) { return static_cast<WORD>(WindowLong(h, i, true, v, 2, false)); }

// ---- Text -----------------------------------------------------------------------------------
int GetWindowTextA(HWND hwnd, LPSTR buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  // Cleared first, so the caller has an empty string on the failure paths too.
  buffer[0] = 0;
  // A window of this process is asked by message, so its procedure can supply the text; a foreign
  // one gives its published title and gets no message.
  if (FindWindowObject(hwnd))
    return static_cast<int>(SendImpl(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count),
                                     reinterpret_cast<LPARAM>(buffer), false));
  DirectoryEntry e;
  if (!IsForeignWindow(VxHandleToUlong(hwnd), &e)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Leaves room for the terminator: a title of 10 bytes with max_count 5 gives 4 bytes and a zero.
  size_t n = std::min(e.title.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, e.title.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count) {
  if (!buffer || max_count <= 0) return 0;
  buffer[0] = 0;
  if (FindWindowObject(hwnd))
    return static_cast<int>(SendImpl(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count),
                                     reinterpret_cast<LPARAM>(buffer), true));
  DirectoryEntry e;
  if (!IsForeignWindow(VxHandleToUlong(hwnd), &e)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::u16string t = ToUtf16(e.title);
  size_t n = std::min(t.size(), static_cast<size_t>(max_count - 1));
  // n counts UTF-16 units, hence the multiplication.
  memcpy(buffer, t.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}
int GetWindowTextLengthA(HWND hwnd) {
  if (FindWindowObject(hwnd)) return static_cast<int>(SendImpl(hwnd, WM_GETTEXTLENGTH, 0, 0, false));
  DirectoryEntry e;
  // Counts UTF-8 bytes, where the W form counts UTF-16 units: a title of one "é" gives 2 here and
  // 1 there.
  return IsForeignWindow(VxHandleToUlong(hwnd), &e) ? static_cast<int>(e.title.size()) : 0;
}
int GetWindowTextLengthW(HWND hwnd) {
  if (FindWindowObject(hwnd)) return static_cast<int>(SendImpl(hwnd, WM_GETTEXTLENGTH, 0, 0, true));
  DirectoryEntry e;
  return IsForeignWindow(VxHandleToUlong(hwnd), &e) ? static_cast<int>(ToUtf16(e.title).size()) : 0;
}
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  // Only windows of this process can be renamed; a foreign handle is reported as invalid.
  if (!FindWindowObject(hwnd)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(SendImpl(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), false));
}
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!FindWindowObject(hwnd)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(SendImpl(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), true));
}

// ---- The tree -------------------------------------------------------------------------------
HWND GetParent(HWND hwnd) {
  if (auto w = FindWindowObject(hwnd)) {
    // The style decides which link is reported: the parent for WS_CHILD, otherwise the owner.
    if (w->style & WS_CHILD) return H(w->parent);
    return H(w->owner);
  }
  DirectoryEntry e;
  if (IsForeignWindow(VxHandleToUlong(hwnd), &e)) return H(e.owner);
  SetError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Moves a window under a new parent, or to the top level when that is null or the desktop. Style
// bits stay as they are, so a caller that changes the kind of window must adjust WS_CHILD itself;
// GetParent and IsChild go by that bit.
HWND SetParent(HWND child, HWND new_parent) {
  auto w = FindWindowObject(child);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::shared_ptr<Window> p;
  if (new_parent && VxHandleToUlong(new_parent) != DesktopHandle()) {
    p = FindWindowObject(new_parent);
    if (!p) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  DWORD old;
  bool was_top;
  {
    // Leaving the old list and joining the new one share one lock, so no other holder of it finds
    // the window in neither.
    Guard g(Lock());
    old = w->parent;
    was_top = old == 0;
    if (old) {
      if (auto op = FindWindowObject(old)) std::erase(op->children, w->handle);
    } else {
      std::erase(TopLevelOrder(), w->handle);
    }
    if (p) {
      w->parent = p->handle;
      // A moved window lands on top of its new siblings, unlike a newly created child, which goes
      // last.
      p->children.insert(p->children.begin(), w->handle);
    } else {
      w->parent = 0;
      TopLevelOrder().insert(TopLevelOrder().begin(), w->handle);
    }
  }
  // Only windows without a parent are published, so the entry goes when a top-level window becomes
  // a child.
  if (was_top && p) UnpublishWindow(w->handle);
  if (!p) PublishWindow(*w);
  return old ? H(old) : GetDesktopWindow();
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = FindWindowObject(hwnd);
  if (!w) return nullptr;
  // RootOf takes the same lock again, so it has to allow nesting.
  Guard g(Lock());
  switch (flags) {
    case GA_PARENT: return w->parent ? H(w->parent) : GetDesktopWindow();
    case GA_ROOT: return H(RootOf(w->handle));
    // Alternates between climbing to the root and stepping to its owner. From a button in a dialog
    // owned by a main window it goes to the dialog, then to the main window.
    case GA_ROOTOWNER: {
      DWORD h = RootOf(w->handle);
      for (;;) {
        auto r = FindWindowObject(h);
        if (!r || !r->owner) return H(h);
        h = RootOf(r->owner);
      }
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    DirectoryEntry e;
    if (cmd == GW_OWNER && IsForeignWindow(VxHandleToUlong(hwnd), &e)) return H(e.owner);
    // The desktop has no object; its first child is the topmost top-level window of this process.
    if (VxHandleToUlong(hwnd) == DesktopHandle() && cmd == GW_CHILD) {
      Guard g(Lock());
      return TopLevelOrder().empty() ? nullptr : H(TopLevelOrder().front());
    }
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Guard g(Lock());
  if (cmd == GW_OWNER) return H(w->owner);
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : H(w->children.front());
  if (cmd == GW_ENABLEDPOPUP) return H(EnabledPopupOf(w->handle));
  // Points at the live list, not a copy, so the lock must stay held until the neighbour has been
  // read.
  const std::vector<DWORD>* siblings = &TopLevelOrder();
  if (w->parent) {
    auto p = FindWindowObject(w->parent);
    if (!p) return nullptr;
    siblings = &p->children;
  }
  auto it = std::find(siblings->begin(), siblings->end(), w->handle);
  if (it == siblings->end()) return nullptr;
  switch (cmd) {
    // First means topmost and last means bottommost, so GW_HWNDNEXT steps downwards.
    case GW_HWNDFIRST: return H(siblings->front());
    case GW_HWNDLAST: return H(siblings->back());
    case GW_HWNDNEXT: return (it + 1 == siblings->end()) ? nullptr : H(*(it + 1));
    case GW_HWNDPREV: return it == siblings->begin() ? nullptr : H(*(it - 1));
    default: return nullptr;
  }
}
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

BOOL IsChild(HWND parent, HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  DWORD target = VxHandleToUlong(parent);
  Guard g(Lock());
  // Climbs from hwnd upwards and stops at the first window that is not a child. A window is not
  // its own child, and owned windows do not count.
  while (w && (w->style & WS_CHILD) && w->parent) {
    if (w->parent == target) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

HWND GetLastActivePopup(HWND hwnd) {
  DWORD popup = EnabledPopupOf(VxHandleToUlong(hwnd));
  // Falls back to the window itself when it owns no visible, enabled popup.
  return popup ? H(popup) : hwnd;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (const DirectoryEntry& e : ListDesktopWindows())
    if (!proc(H(e.hwnd), lParam)) return FALSE;
  return TRUE;
}

namespace {
// Visits a window before its descendants: with children A and B, and A1 inside A, the order is A,
// A1, B. False means that the callback asked to stop.
bool EnumChildren(DWORD parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<DWORD> kids;
  {
    Guard g(Lock());
    auto p = FindWindowObject(parent);
    // A parent that has disappeared counts as having no children, so the enumeration goes on with
    // the next sibling.
    if (!p) return true;
    kids = p->children;
  }
  for (DWORD k : kids) {
    // The callback may have destroyed windows that are still in the copied list.
    if (!FindWindowObject(k)) continue;
    if (!proc(H(k), lParam)) return false;
    if (!EnumChildren(k, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // Without a parent the top-level windows are listed, but not their children.
  if (!parent) return EnumWindows(proc, lParam);
  return EnumChildren(VxHandleToUlong(parent), proc, lParam);
}

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lParam) {
  // Gathered under the lock and called back without it; a thread that has no windows gives TRUE.
  std::vector<DWORD> mine;
  {
    Guard g(Lock());
    for (DWORD h : TopLevelOrder())
      if (auto w = FindWindowObject(h); w && w->tid == thread_id) mine.push_back(h);
  }
  for (DWORD h : mine)
    if (FindWindowObject(h) && !proc(H(h), lParam)) return FALSE;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  if (auto w = FindWindowObject(hwnd)) {
    if (process_id) *process_id = ProcessId();
    return w->tid;
  }
  DirectoryEntry e;
  if (IsForeignWindow(VxHandleToUlong(hwnd), &e)) {
    if (process_id) *process_id = e.pid;
    return e.tid;
  }
  SetError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

namespace {
// Finds the first window after `after` that fits class and title, where a null criterion accepts
// anything. The class comes as a name in `cls` or as an atom in `cls_arg`.
HWND Find(HWND parent, HWND after, const std::string* cls, const void* cls_arg,
          const std::string* title) {
  ATOM atom = 0;
  if (cls_arg && (reinterpret_cast<uintptr_t>(cls_arg) >> 16) == 0)
    atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(cls_arg));
  // Under a real parent only direct children are searched; otherwise the list of desktop windows
  // is.
  if (parent && parent != HWND_MESSAGE && VxHandleToUlong(parent) != DesktopHandle()) {
    std::vector<DWORD> kids;
    {
      Guard g(Lock());
      auto p = FindWindowObject(parent);
      if (!p) return nullptr;
      kids = p->children;
    }
    bool started = after == nullptr;
    for (DWORD k : kids) {
      if (!started) {
        // The `after` window itself is skipped: among children 5, 6, 7 with `after` 5, the search
        // starts at 6. If it is not in the list, nothing is found.
        started = k == VxHandleToUlong(after);
        continue;
      }
      auto w = FindWindowObject(k);
      if (!w) continue;
      if (atom && w->cls->atom != atom) continue;
      if (cls && !EqualNoCase(w->cls->name, *cls)) continue;
      // Compares the stored text and sends no WM_GETTEXT, so no procedure runs during the search.
      if (!TitleMatches(w->text, title)) continue;
      return H(k);
    }
    return nullptr;
  }
  bool started = after == nullptr;
  for (const DirectoryEntry& e : ListDesktopWindows()) {
    if (!started) {
      started = e.hwnd == VxHandleToUlong(after);
      continue;
    }
    if (atom) {
      // An atom is compared through the window's class object, so this matches only windows of
      // this process.
      auto w = FindWindowObject(e.hwnd);
      if (!w || w->cls->atom != atom) continue;
    }
    if (cls && !EqualNoCase(e.class_name, *cls)) continue;
    if (!TitleMatches(e.title, title)) continue;
    return H(e.hwnd);
  }
  return nullptr;
}
// Tells a text pointer from an integer passed in its place: values below 65536, null included, are
// not names and must not be dereferenced.
bool IsName(const void* p) { return p && (reinterpret_cast<uintptr_t>(p) >> 16) != 0; }
}  // namespace

HWND FindWindowA(LPCSTR class_name, LPCSTR title) {
  return FindWindowExA(nullptr, nullptr, class_name, title);
}
HWND FindWindowW(LPCWSTR class_name, LPCWSTR title) {
  return FindWindowExW(nullptr, nullptr, class_name, title);
}
HWND FindWindowExA(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title) {
  // Find receives pointers to these strings only if the caller gave the criterion, which keeps an
  // empty title apart from no title.
  std::string c = IsName(class_name) ? class_name : "", t = title ? title : "";
  HWND found = Find(parent, child_after, IsName(class_name) ? &c : nullptr, class_name,
                    title ? &t : nullptr);
  if (!found) SetError(ERROR_FILE_NOT_FOUND);
  return found;
}
HWND FindWindowExW(HWND parent, HWND child_after, LPCWSTR class_name, LPCWSTR title) {
  std::string c = IsName(class_name) ? ToUtf8(class_name) : "", t = ToUtf8(title);
  HWND found = Find(parent, child_after, IsName(class_name) ? &c : nullptr, class_name,
                    title ? &t : nullptr);
  if (!found) SetError(ERROR_FILE_NOT_FOUND);
  return found;
}

// Searches direct children only; when ids repeat, the first in the children list wins.
HWND GetDlgItem(HWND dialog, int id) {
  std::vector<DWORD> kids;
  {
    Guard g(Lock());
    auto p = FindWindowObject(dialog);
    if (!p) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    kids = p->children;
  }
  for (DWORD k : kids)
    if (auto w = FindWindowObject(k); w && static_cast<int>(w->id) == id) return H(k);
  SetError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}
int GetDlgCtrlID(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  // Only children keep their id here; for other windows the same creation argument is a menu.
  if (!w || !(w->style & WS_CHILD)) return 0;
  return static_cast<int>(w->id);
}
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item gives 0, the same as a message answered with 0; the last error set by
  // GetDlgItem tells more.
  return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  auto w = FindWindowObject(hwnd);
  if (!w || !name) return FALSE;
  Guard g(Lock());
  // Integer names are turned into text, so both kinds of name share one map. Names that differ in
  // case are different keys.
  std::string key = IsName(name) ? std::string(name) : IntegerName(name);
  // Replaces an earlier value of the same name without freeing it; the window merely stores the
  // handle.
  w->props[key] = data;
  return TRUE;
}
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  auto w = FindWindowObject(hwnd);
  if (!w || !name) return nullptr;
  Guard g(Lock());
  std::string key = IsName(name) ? std::string(name) : IntegerName(name);
  auto it = w->props.find(key);
  // A property stored as null looks the same as a missing one.
  return it == w->props.end() ? nullptr : it->second;
}
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  auto w = FindWindowObject(hwnd);
  if (!w || !name) return nullptr;
  Guard g(Lock());
  std::string key = IsName(name) ? std::string(name) : IntegerName(name);
  auto it = w->props.find(key);
  if (it == w->props.end()) return nullptr;
  // Saved before the erase makes the iterator invalid. The handle goes back to the caller, who has
  // to release whatever it refers to.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}
