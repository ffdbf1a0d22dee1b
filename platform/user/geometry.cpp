// Window positions and sizes, showing and hiding, coordinates, monitors, rectangles.
#include <algorithm>

#include "platform/user/internal.h"
#include "platform/user/x11/x11_display.h"

namespace vx::user {
namespace {

HWND H(DWORD h) { return VxUlongToHandle<HWND>(h); }
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each order list runs from the topmost window to the lowest. The handle is taken out and put back
// just behind `after`: with siblings [1, 2, 3], placing 3 after 1 goes through [1, 2] to [1, 3,
// 2]. HWND_TOP is null, so a null `after` means the top.
void MoveInZOrder(const std::shared_ptr<Window>& w, HWND after) {
  Guard g(Lock());
  std::vector<DWORD>* siblings = &TopLevelOrder();
  if (w->parent) {
    auto p = FindWindowObject(w->parent);
    if (!p) return;
    siblings = &p->children;
  }
  // Erasing first keeps the handle in the list once, and it settles the odd case of a window
  // placed after itself: the search below misses and the window goes to the end.
  std::erase(*siblings, w->handle);
  if (after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
  if (after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
  if (after == HWND_BOTTOM) {
    siblings->push_back(w->handle);
    return;
  }
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    // Topmost windows stay above the others.
    auto it = siblings->begin();
    // In [T1, T2, A, B] with T1 and T2 topmost, raising B erases it, steps over T1 and T2, stops
    // at A and gives [T1, T2, B, A]. A topmost window or a child skips the scan and goes to the
    // front. The scan reads the style bit, so the bit has to be updated before it.
    if (!(w->ex_style & WS_EX_TOPMOST) && !w->parent)
      while (it != siblings->end()) {
        auto o = FindWindowObject(*it);
        if (!o || !(o->ex_style & WS_EX_TOPMOST)) break;
        ++it;
      }
    siblings->insert(it, w->handle);
    return;
  }
  // An `after` that is no sibling puts the window at the bottom.
  auto it = std::find(siblings->begin(), siblings->end(), VxHandleToUlong(after));
  siblings->insert(it == siblings->end() ? siblings->end() : it + 1, w->handle);
}

// Returns a copy made under the lock, so a caller can keep the order from before a move and
// compare it later. A child whose parent is gone gets an empty list.
std::vector<DWORD> SiblingOrder(const Window& w) {
  Guard g(Lock());
  if (!w.parent) return TopLevelOrder();
  auto p = FindWindowObject(w.parent);
  return p ? p->children : std::vector<DWORD>{};
}

// A child that changed places among its siblings: where it overlaps a sibling it passed, the one
// now above is drawn again, so that it shows over the other.
void RedrawRestacked(const Window& w, const std::vector<DWORD>& before) {
  std::vector<DWORD> after = SiblingOrder(w);
  auto index = [](const std::vector<DWORD>& order, DWORD h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  bool raised = false;
  for (DWORD h : after) {
    if (h == w.handle) continue;
    // A sibling was passed when its side of the window changed. Raising 3 in [1, 2, 3] gives [3,
    // 1, 2]: 1 and 2 were above and now are not, so 3 itself needs drawing. Lowering 1 gives [2,
    // 3, 1], and 2 and 3 are each drawn again where they overlap it.
    const bool above_before = index(before, h) < index(before, w.handle), above_now = index(after, h) < index(after, w.handle);
    if (above_before == above_now) continue;
    auto o = FindWindowObject(h);
    RECT overlap;
    if (!o || !(o->style & WS_VISIBLE) || !IntersectRect(&overlap, &o->rect, &w.rect)) continue;
    if (above_now)
      RedrawWindow(o->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    else
      raised = true;
  }
  // The window is drawn once after the loop, however many siblings it rose above.
  if (raised) RedrawWindow(w.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Whether top-level window `h` is owned, directly or through other owned windows, by `owner`.
bool OwnedBy(DWORD h, DWORD owner) {
  // Walks up the owner chain until it meets `owner`, a window without an owner, or a handle that
  // no longer has an object.
  for (auto w = FindWindowObject(h); w && w->owner;) {
    if (w->owner == owner) return true;
    w = FindWindowObject(w->owner);
  }
  return false;
}

// A top-level window's owned windows (its dialogs, their message boxes) stay above it: after it
// moves in the z-order they are lifted to just above it, in their own order.
void KeepOwnedAbove(const Window& w) {
  // With W owning D1 and D1 owning D2, the order [W, A, D1, D2] collects [D1, D2], shrinks to [W,
  // A] and becomes [D1, D2, W, A]. Owned windows already above W are not collected and keep their
  // places.
  Guard g(Lock());
  std::vector<DWORD>& order = TopLevelOrder();
  auto at = std::find(order.begin(), order.end(), w.handle);
  if (at == order.end()) return;
  std::vector<DWORD> below_owned;
  for (auto it = at + 1; it != order.end(); ++it)
    if (OwnedBy(*it, w.handle)) below_owned.push_back(*it);
  if (below_owned.empty()) return;
  for (DWORD h : below_owned) std::erase(order, h);
  at = std::find(order.begin(), order.end(), w.handle);
  order.insert(at, below_owned.begin(), below_owned.end());
}

// The next window to activate when `gone` stops being active: its owner, else the topmost visible
// top-level window of this process.
HWND NextActive(const Window& gone) {
  // The owner must be shown with all its parents and be enabled. A disabled owner is passed over
  // here, and HeirOf reports it instead.
  if (gone.owner) {
    auto o = FindWindowObject(gone.owner);
    if (o && ReallyVisible(*o) && !(o->style & WS_DISABLED)) return o->hwnd();
  }
  Guard g(Lock());
  for (DWORD h : TopLevelOrder()) {
    // The window that is going may still be in the list, so it is skipped by handle. Tool windows
    // are never picked by this scan, though one can still be chosen above as the owner.
    if (h == gone.handle) continue;
    auto o = FindWindowObject(h);
    if (o && o->state == WindowState::Alive && (o->style & WS_VISIBLE) &&
        !(o->style & WS_DISABLED) && !(o->ex_style & WS_EX_TOOLWINDOW))
      return o->hwnd();
  }
  return nullptr;
}

// The owner that takes the activation back once its program enables it again: a shown owner
// that is disabled as `gone` goes.
DWORD HeirOf(const Window& gone) {
  auto o = gone.owner ? FindWindowObject(gone.owner) : nullptr;
  return o && ReallyVisible(*o) && (o->style & WS_DISABLED) ? o->handle : 0;
}

RECT WorkArea() {
  RECT r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  r.bottom -= kTaskBarHeight;
  return r;
}

}  // namespace

// Gives the thickness of the frame on each side. One border kind is chosen, edges add to it, and
// caption and menu add to the top only. If the dialog frame were 3 wide and the caption 18 high, a
// captioned window would get {3, 21, 3, 3}.
RECT NonClientInsets(DWORD style, DWORD ex_style, bool menu) {
  RECT in = {0, 0, 0, 0};
  int bx = 0, by = 0;
  // The widest frame is tested first, since styles overlap: WS_CAPTION is WS_BORDER and
  // WS_DLGFRAME together. That is also why the caption tests compare with the whole mask; a plain
  // WS_BORDER window would pass a simple non-zero test.
  if (style & WS_THICKFRAME) {
    bx = GetSystemMetrics(SM_CXFRAME);
    by = GetSystemMetrics(SM_CYFRAME);
  } else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) ||
             (ex_style & WS_EX_DLGMODALFRAME)) {
    bx = GetSystemMetrics(SM_CXDLGFRAME);
    by = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    bx = GetSystemMetrics(SM_CXBORDER);
    by = GetSystemMetrics(SM_CYBORDER);
  }
  if (ex_style & WS_EX_CLIENTEDGE) {
    bx += GetSystemMetrics(SM_CXEDGE);
    by += GetSystemMetrics(SM_CYEDGE);
  }
  if (ex_style & WS_EX_STATICEDGE) {
    bx += GetSystemMetrics(SM_CXBORDER);
    by += GetSystemMetrics(SM_CYBORDER);
  }
  in = {bx, by, bx, by};
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (menu) in.top += GetSystemMetrics(SM_CYMENU);
  return in;
}

// With wParam FALSE the window procedure gets a bare RECT and shrinks it to the client area in the
// window's own coordinate space. The result is stored relative to the window's corner: {100, 50,
// 300, 200} shrunk to {103, 71, 297, 197} is kept as {3, 21, 197, 147}. Without `send` the client
// area is the whole window.
void ComputeClientRect(const std::shared_ptr<Window>& w, bool send) {
  RECT r = w->rect;
  if (send) SendImpl(w->hwnd(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r), w->unicode);
  Guard g(Lock());
  w->client = {r.left - w->rect.left, r.top - w->rect.top, r.right - w->rect.left,
               r.bottom - w->rect.top};
}

// A child's rect is relative to its parent's client area, so each parent adds its own position and
// its client offset. A child at (10, 5) in a top-level window at (100, 50) with client offset (3,
// 21) lies at (113, 76). A parent that is gone ends the walk with the sum so far.
POINT WindowOriginOnScreen(const Window& w) {
  Guard g(Lock());
  POINT p = {w.rect.left, w.rect.top};
  DWORD parent = w.parent;
  while (parent) {
    auto pw = FindWindowObject(parent);
    if (!pw) break;
    p.x += pw->rect.left + pw->client.left;
    p.y += pw->rect.top + pw->client.top;
    parent = pw->parent;
  }
  return p;
}

POINT ClientOriginOnScreen(const Window& w) {
  POINT p = WindowOriginOnScreen(w);
  Guard g(Lock());
  return POINT{p.x + w.client.left, p.y + w.client.top};
}

// A window counts as visible only if it and its whole chain of parents carry WS_VISIBLE; a parent
// that cannot be found counts as hidden. Owners play no part.
bool ReallyVisible(const Window& w) {
  Guard g(Lock());
  if (!(w.style & WS_VISIBLE)) return false;
  DWORD parent = w.parent;
  while (parent) {
    auto p = FindWindowObject(parent);
    if (!p || !(p->style & WS_VISIBLE)) return false;
    parent = p->parent;
  }
  return true;
}

// Takes focus, mouse capture and activation away from a window that is going out of sight. Focus
// inside a child window passes to its parent, while for other windows it is dropped. If no window
// can take the activation, ForgetActive is told which disabled owner may claim it later.
void LeaveActivationAndFocus(const Window& w) {
  HWND hwnd = w.hwnd();
  HWND focus = GetFocus();
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
    HWND next = (w.style & WS_CHILD) ? H(w.parent) : nullptr;
    SetFocus(next);
  }
  if (GetCapture() == hwnd || IsChild(hwnd, GetCapture())) ReleaseCapture();
  if (GetActiveWindow() == hwnd) {
    HWND next = NextActive(w);
    if (next)
      SetActiveWindow(next);
    else
      ForgetActive(w.handle, HeirOf(w));
  }
}

}  // namespace vx::user

using namespace vx::user;

// Works in a fixed order: offer the change to the window, store the rectangle, recompute the
// client area, restack, switch visibility, redraw, report the change, activate. The lock is held
// only for short reads and writes of the window's fields and released before each message, because
// the window procedure may call back into these functions.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT old_rect, old_client;
  DWORD old_style;
  {
    Guard g(Lock());
    old_rect = w->rect;
    old_client = w->client;
    old_style = w->style;
  }
  // Values the caller asked to ignore are replaced by the current ones, so the
  // WM_WINDOWPOSCHANGING handler sees real numbers.
  if (flags & SWP_NOMOVE) x = old_rect.left, y = old_rect.top;
  if (flags & SWP_NOSIZE) cx = old_rect.right - old_rect.left, cy = old_rect.bottom - old_rect.top;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  // The two client flags are results worked out further down, so any the caller passed are
  // stripped here.
  WINDOWPOS pos = {hwnd, after, x, y, cx, cy, flags & ~(kSwpNoClientSize | kSwpNoClientMove)};
  if (!(flags & SWP_NOSENDCHANGING))
    SendImpl(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos), w->unicode);
  // The handler may have destroyed the window. `w` keeps the object alive, so only a fresh lookup
  // of the handle can tell.
  if (!FindWindowObject(hwnd)) return FALSE;
  // The handler may have rewritten `pos`, including its flags, so from here `pos` decides and not
  // the arguments. Sizes are clamped again and the no-move and no-size flags applied again for the
  // same reason.
  RECT new_rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  if (pos.flags & SWP_NOMOVE) OffsetRect(&new_rect, old_rect.left - new_rect.left, old_rect.top - new_rect.top);
  if (pos.flags & SWP_NOSIZE) {
    new_rect.right = new_rect.left + old_rect.right - old_rect.left;
    new_rect.bottom = new_rect.top + old_rect.bottom - old_rect.top;
  }
  // A pure move leaves this false and skips WM_NCCALCSIZE; the client rectangle is relative to the
  // window's corner, so it stays right.
  bool sized = (new_rect.right - new_rect.left != old_rect.right - old_rect.left) ||
               (new_rect.bottom - new_rect.top != old_rect.bottom - old_rect.top);
  {
    Guard g(Lock());
    w->rect = new_rect;
  }
  if (sized || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params = {};
    // On the way in the three rectangles are the new window, the old window and the old client
    // area, all in parent coordinates. On the way out the first holds the new client area, which
    // is then made relative to the new corner.
    params.rgrc[0] = new_rect;
    params.rgrc[1] = old_rect;
    params.rgrc[2] = {old_rect.left + old_client.left, old_rect.top + old_client.top,
                      old_rect.left + old_client.right, old_rect.top + old_client.bottom};
    params.lppos = &pos;
    SendImpl(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params), w->unicode);
    Guard g(Lock());
    RECT& c = params.rgrc[0];
    w->client = {c.left - new_rect.left, c.top - new_rect.top, c.right - new_rect.left,
                 c.bottom - new_rect.top};
  }
  // Stays empty when the z-order is left alone, which is how the redraw step knows there is
  // nothing to compare. It must be filled before MoveInZOrder changes the list.
  std::vector<DWORD> order_before;
  if (!(pos.flags & SWP_NOZORDER)) {
    order_before = SiblingOrder(*w);
    MoveInZOrder(w, pos.hwndInsertAfter);
    if (!w->parent) KeepOwnedAbove(*w);
  }
  // These record real changes only: showing a window that is already visible sets neither, so it
  // is not published or activated again.
  bool shown = false, hidden = false;
  {
    Guard g(Lock());
    if ((pos.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    } else if ((pos.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
  }
  RECT new_client;
  {
    Guard g(Lock());
    new_client = w->client;
  }
  POINT old_origin = {old_rect.left + old_client.left, old_rect.top + old_client.top};
  POINT new_origin = {new_rect.left + new_client.left, new_rect.top + new_client.top};
  // Both origins are in parent coordinates and include the client offset, so a window can move
  // while its client area stays put, and the flag follows the client area.
  if (old_origin.x == new_origin.x && old_origin.y == new_origin.y) pos.flags |= kSwpNoClientMove;
  if (new_client.right - new_client.left == old_client.right - old_client.left &&
      new_client.bottom - new_client.top == old_client.bottom - old_client.top)
    pos.flags |= kSwpNoClientSize;
  // WM_WINDOWPOSCHANGED reports the final position and size, even where the flags said to ignore
  // them.
  pos.x = new_rect.left, pos.y = new_rect.top;
  pos.cx = new_rect.right - new_rect.left, pos.cy = new_rect.bottom - new_rect.top;

  if (!w->parent) SizeSurfaceOf(*w);
  if (!(pos.flags & SWP_NOREDRAW)) {
    // A window that was shown, resized or had its frame changed is drawn in full. One that only
    // moved is drawn again just when it is a child.
    if (shown || ((sized || (pos.flags & SWP_FRAMECHANGED)) && (w->style & WS_VISIBLE))) {
      RedrawWindow(hwnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if (!SameRect(old_rect, new_rect) && (w->style & WS_VISIBLE) && w->parent) {
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    if (!order_before.empty() && w->parent && (w->style & WS_VISIBLE) && SameRect(old_rect, new_rect))
      RedrawRestacked(*w, order_before);
    // What the window uncovered in its parent is drawn again.
    if ((hidden || (!SameRect(old_rect, new_rect) && (old_style & WS_VISIBLE))) && w->parent)
      if (auto p = FindWindowObject(w->parent)) {
        RECT in_parent = old_rect;
        OffsetRect(&in_parent, 0, 0);
        InvalidateWindow(p, &in_parent, true, true);
      }
  }
  if (!w->parent && (shown || hidden)) PublishWindow(*w);
  // Runs after WS_VISIBLE is cleared and before WM_WINDOWPOSCHANGED, so that handler already finds
  // focus and activation moved on.
  if (hidden) LeaveActivationAndFocus(*w);
  SendImpl(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), w->unicode);
  // Only a top-level window that has just become visible is activated, and only if it survived the
  // message above.
  if (shown && !w->parent && !(pos.flags & SWP_NOACTIVATE) && FindWindowObject(hwnd))
    SetActiveWindow(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Deferred positioning: the calls are collected and applied in order at the end.
namespace {
// An HDWP is a pointer to one of these on the heap. EndDeferWindowPos frees it, and so does
// DeferWindowPos when it fails on a bad window.
struct DeferList {
  std::vector<WINDOWPOS> items;
};
}  // namespace

// The count only reserves room; the list can grow past it.
HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* list = new DeferList;
  list->items.reserve(count);
  return reinterpret_cast<HDWP>(list);
}
HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!dwp) return nullptr;
  auto* list = reinterpret_cast<DeferList*>(dwp);
  if (!IsWindow(hwnd)) {
    // The whole batch is dropped here, so after a null return the old handle must not be used
    // again, not even to end the batch.
    delete list;
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A second call for the same window replaces the first entirely but keeps its place in the
  // order. Flags are not merged: a move followed by a call with SWP_NOMOVE loses the move.
  for (WINDOWPOS& p : list->items)
    if (p.hwnd == hwnd) {
      p = {hwnd, after, x, y, cx, cy, flags};
      return dwp;
    }
  list->items.push_back({hwnd, after, x, y, cx, cy, flags});
  return dwp;
}
BOOL EndDeferWindowPos(HDWP dwp) {
  if (!dwp) return FALSE;
  std::unique_ptr<DeferList> list(reinterpret_cast<DeferList*>(dwp));
  BOOL ok = TRUE;
  // One failure, such as a window destroyed since it was added, does not stop the rest; it only
  // turns the result to FALSE.
  for (const WINDOWPOS& p : list->items)
    if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
  return ok;
}

// Turns each command into style changes and one SetWindowPos call. For valid commands the result
// is whether the window was visible before, not whether the call worked, so it is read before any
// message goes out.
BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool was_visible = (w->style & WS_VISIBLE) != 0;
  auto show_message = [&](bool show) {
    if (show != was_visible) SendImpl(hwnd, WM_SHOWWINDOW, show, 0, w->unicode);
  };
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  switch (cmd) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      show_message(false);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      show_message(true);
      RECT r;
      {
        Guard g(Lock());
        // The normal rectangle is saved only when leaving the normal state. A window at {10, 10,
        // 210, 110} that is maximized and then minimized still restores to that place, not to the
        // maximized one.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore_rect = w->rect;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        int mw = GetSystemMetrics(SM_CXMINIMIZED), mh = GetSystemMetrics(SM_CYMINIMIZED);
        // The minimized window sits at the lower left, above the task bar or at the bottom of the
        // parent's client area. With a bottom of 570 and a minimized size of 160 by 24 it gets {0,
        // 546, 160, 570}.
        int bottom = w->parent ? 0 : GetSystemMetrics(SM_CYSCREEN) - kTaskBarHeight;
        if (w->parent)
          if (auto p = FindWindowObject(w->parent)) bottom = p->client.bottom - p->client.top;
        r = {0, bottom - mh, mw, bottom};
      }
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOACTIVATE);
      if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(nullptr);
      return was_visible;
    }
    case SW_SHOWMAXIMIZED: {
      show_message(true);
      RECT r = {0, 0, 0, 0};
      {
        Guard g(Lock());
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore_rect = w->rect;
        // The style changes before SetWindowPos, so the window procedure already sees the new
        // state when SWP_FRAMECHANGED makes it compute the frame.
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        if (w->parent) {
          if (auto p = FindWindowObject(w->parent))
            r = {0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
        } else {
          SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
        }
      }
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
      return was_visible;
    }
    // These commands share one path; SW_SHOWNOACTIVATE differs only in not activating. A minimized
    // or maximized window returns to its saved rectangle, and any other is shown where it is.
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      UINT activate = cmd == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0;
      if (w->style & WS_MINIMIZE) {
        // A minimized window may refuse to open.
        if (!SendImpl(hwnd, WM_QUERYOPEN, 0, 0, w->unicode)) return was_visible;
      }
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        show_message(true);
        RECT r;
        {
          Guard g(Lock());
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          r = w->restore_rect;
        }
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW | activate);
        return was_visible;
      }
      show_message(true);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW | activate);
      return was_visible;
    }
    // Unlike the restoring commands, this leaves a minimized or maximized window in that state.
    case SW_SHOW:
      show_message(true);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
      return was_visible;
    case SW_SHOWNA:
      show_message(true);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW | SWP_NOACTIVATE);
      return was_visible;
    default: SetError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = FindWindowObject(hwnd);
  if (!rect) return FALSE;
  if (!w) {
    // The desktop handle is answered with the whole screen when no window object is found for it.
    if (VxHandleToUlong(hwnd) == DesktopHandle()) {
      *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      return TRUE;
    }
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Guard g(Lock());
  *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = FindWindowObject(hwnd);
  if (!rect) return FALSE;
  if (!w) {
    if (VxHandleToUlong(hwnd) == DesktopHandle()) {
      *rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      return TRUE;
    }
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT o = WindowOriginOnScreen(*w);
  Guard g(Lock());
  *rect = {o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  auto w = FindWindowObject(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  auto w = FindWindowObject(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null or desktop handle stands for screen coordinates, with origin (0, 0). From a client origin
// of (103, 71) to one of (3, 21) the shift is (100, 50), so point (5, 5) becomes (105, 55) and the
// result is 0x00320064, with the vertical shift in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a = {0, 0}, b = {0, 0};
  if (from && VxHandleToUlong(from) != DesktopHandle()) {
    auto w = FindWindowObject(from);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    a = ClientOriginOnScreen(*w);
  }
  if (to && VxHandleToUlong(to) != DesktopHandle()) {
    auto w = FindWindowObject(to);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    b = ClientOriginOnScreen(*w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count && points; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A shift of zero also returns 0, so the error is cleared to let callers tell it from a bad
  // window.
  SetError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  // WS_OVERLAPPED is zero and cannot be tested; a style that is neither popup nor child means an
  // overlapped window, which has a caption.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  RECT in = NonClientInsets(style, ex_style, menu);
  // Grows a client rectangle to its window: with insets {3, 21, 3, 3}, {0, 0, 200, 100} becomes
  // {-3, -21, 203, 103}.
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

// Monitors: a table a test set (several monitors on one desktop, the first the primary), the X
// server's monitors on a display, else the whole screen as one. Handles are 0x10001 + the
// monitor's index.
namespace {
// The table is never freed, so it stays usable while other static objects are being destroyed at
// exit. Callers hold the lock while they use the reference.
std::vector<RECT>& MonitorTable() {
  static std::vector<RECT>* t = new std::vector<RECT>;
  return *t;
}
// Returns a copy that always has at least one entry; MonitorFromRect reads the first without
// checking.
std::vector<RECT> Monitors() {
  {
    Guard g(Lock());
    if (!MonitorTable().empty()) return MonitorTable();
  }
  // On a display its monitors; headless the screen.
  if (X11DisplayActive())
    if (std::vector<RECT> shown = X11Monitors(); !shown.empty()) return shown;
  return {RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
}
HMONITOR MonitorHandle(size_t i) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001 + i)); }
// Area shared by two rectangles, zero if they only touch. {0, 0, 100, 100} and {80, 50, 200, 200}
// share 20 by 50, which is 1000.
long long Overlap(const RECT& a, const RECT& b) {
  long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}
// Squared distance between the nearest edges, zero along an axis where they overlap. Gaps of 3 and
// 4 give 25; the values are only compared, so no root is needed.
long long GapSquared(const RECT& a, const RECT& b) {
  long long dx = std::max<long long>({0, b.left - a.right, a.left - b.right});
  long long dy = std::max<long long>({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}
}  // namespace

namespace vx::user {
// An empty list removes the override, and Monitors goes back to the display or the screen.
void SetMonitorLayout(std::vector<RECT> monitors) {
  Guard g(Lock());
  MonitorTable() = std::move(monitors);
}
}  // namespace vx::user

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return nullptr;
  std::vector<RECT> all = Monitors();
  // The monitor holding most of the rectangle; with none, the nearest or the primary as asked.
  size_t best = 0;
  long long most = 0;
  // The comparison is strict, so of two monitors with equal shares the lower index wins. An empty
  // rectangle overlaps none and falls through to the flags.
  for (size_t i = 0; i < all.size(); ++i)
    if (long long o = Overlap(*rect, all[i]); o > most) most = o, best = i;
  if (most > 0) return MonitorHandle(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  // `best` is still 0 here because nothing overlapped, which matches starting from the first
  // monitor's distance.
  long long nearest = GapSquared(*rect, all[0]);
  for (size_t i = 1; i < all.size(); ++i)
    if (long long d = GapSquared(*rect, all[i]); d < nearest) nearest = d, best = i;
  return MonitorHandle(best);
}
HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // The point becomes a one-pixel rectangle, since an empty one would overlap no monitor.
  RECT r = {point.x, point.y, point.x + 1, point.y + 1};
  return MonitorFromRect(&r, flags);
}
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  return MonitorFromRect(&r, flags);
}
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  std::vector<RECT> all = Monitors();
  // The subtraction is unsigned, so a null handle or one below 0x10001 wraps to a huge index and
  // fails the range check.
  uintptr_t i = reinterpret_cast<uintptr_t>(monitor) - 0x10001;
  if (i >= all.size() || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  info->rcMonitor = all[i];
  // The task bar sits on the primary monitor only.
  info->rcWork = i == 0 ? WorkArea() : all[i];
  // WorkArea spans the whole screen metrics, so it is cut to the primary monitor. On a screen 1600
  // wide with a primary of 800, the right edge comes back to 800.
  if (i == 0) IntersectRect(&info->rcWork, &info->rcWork, &all[0]);
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) { return GetMonitorInfoA(monitor, info); }

// ---- Rectangles -----------------------------------------------------------------------------
BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = {left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// A null or reversed rectangle counts as empty too.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && SameRect(*a, *b); }
// The left and top edges belong to the rectangle, the right and bottom do not: {0, 0, 10, 10}
// holds (9, 9) but not (10, 9).
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // The result is built in a local first, so `dst` may be the same rectangle as `a` or `b`, as
  // GetMonitorInfoA relies on.
  RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle is left out of the union, so its coordinates do not stretch the result.
  if (IsRectEmpty(a)) {
    *dst = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    return !IsRectEmpty(b);
  }
  if (IsRectEmpty(b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
  return TRUE;
}
// Taking {0, 0, 30, 100} from {0, 0, 100, 100} leaves {30, 0, 100, 100}. A hole or a band through
// the middle would not leave one rectangle, so `a` is returned whole. If `b` covers `a`, the left
// edge moves to the right one, and the empty result returns FALSE.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a, inter;
  if (IntersectRect(&inter, a, b)) {
    // Only a cut that leaves a rectangle changes the result.
    if (inter.top == r.top && inter.bottom == r.bottom) {
      if (inter.left == r.left) r.left = inter.right;
      else if (inter.right == r.right) r.right = inter.left;
    } else if (inter.left == r.left && inter.right == r.right) {
      if (inter.top == r.top) r.top = inter.bottom;
      else if (inter.bottom == r.bottom) r.bottom = inter.top;
    }
  }
  *dst = r;
  return !IsRectEmpty(&r);
}
