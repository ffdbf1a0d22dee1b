// Invalid areas, WM_PAINT / WM_ERASEBKGND / WM_NCPAINT, and the DCs windows draw with. Every
// top-level window has one memory surface; a window's DC draws into its top-level window's
// surface at the window's place, clipped to what of it is visible.
#include <algorithm>
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/user/x11/x11_display.h"
#include "platform/user/controls.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

RECT ClientBox(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

std::shared_ptr<Window> TopOf(std::shared_ptr<Window> w) {
  Guard g(Lock());
  while (w && w->parent) w = FindWindowObject(w->parent);
  return w;
}

// Adds to `covered` the visible windows of `kids` (top first) that lie above the one numbered
// `below` (all of them when `below` is 0); `shift` takes their rectangles (in their parent's
// client coordinates) into the caller's coordinates.
void AddCovering(const std::vector<DWORD>& kids, DWORD below, POINT shift, std::vector<RECT>& covered) {
  for (DWORD k : kids) {
    if (k == below) break;
    auto c = FindWindowObject(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT r = c->rect;
    OffsetRect(&r, shift.x, shift.y);
    covered.push_back(r);
  }
}

// The part of `w` (in its top-level window's coordinates) that its ancestors leave visible:
// `area` is the window's client or whole rectangle in its own window coordinates. `covered`
// receives what lies over it there: the siblings above a window that clips its siblings (at
// each level up to the top-level window) and the children of a window that clips its children.
RECT VisibleInSurface(const Window& w, RECT area, POINT* origin, std::vector<RECT>* covered = nullptr) {
  Guard g(Lock());
  std::vector<RECT> over;  // in w's window coordinates until the end
  if (w.style & WS_CLIPCHILDREN) AddCovering(w.children, 0, POINT{w.client.left, w.client.top}, over);
  // Window coordinates -> the top-level window's coordinates.
  POINT o = {0, 0};
  const Window* cur = &w;
  std::shared_ptr<Window> hold;
  RECT visible = area;
  while (cur->parent) {
    o.x += cur->rect.left;
    o.y += cur->rect.top;
    bool clips_siblings = cur->style & WS_CLIPSIBLINGS;
    DWORD self = cur->handle;
    hold = FindWindowObject(cur->parent);
    if (!hold) break;
    cur = hold.get();
    // Into the parent's window coordinates, clipped to its client area.
    o.x += cur->client.left;
    o.y += cur->client.top;
    RECT clip = cur->client;
    OffsetRect(&clip, -o.x, -o.y);  // the parent's client in w's window coordinates
    IntersectRect(&visible, &visible, &clip);
    if (clips_siblings) AddCovering(cur->children, self, POINT{clip.left, clip.top}, over);
  }
  *origin = o;
  OffsetRect(&visible, o.x, o.y);
  if (covered) {
    for (RECT& r : over) {
      OffsetRect(&r, o.x, o.y);
      RECT part;
      if (IntersectRect(&part, &r, &visible)) covered->push_back(part);
    }
  }
  return visible;
}

HDC SurfaceDC(const Window& w, bool whole_window, const RECT* clip_in_client) {
  auto top = TopOf(FindWindowObject(w.handle));
  if (!top) return nullptr;
  RECT area = whole_window ? RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}
                           : w.client;
  if (clip_in_client) {
    RECT c = *clip_in_client;
    OffsetRect(&c, w.client.left, w.client.top);
    IntersectRect(&area, &area, &c);
  }
  POINT o;
  std::vector<RECT> covered;
  RECT visible = VisibleInSurface(w, area, &o, &covered);
  POINT origin = whole_window ? o : POINT{o.x + w.client.left, o.y + w.client.top};
  if (IsRectEmpty(&visible)) visible = {0, 0, 0, 0};
  return vx::gdi::CreateWindowSurfaceDC(top->handle, origin, visible, covered);
}

void ClearUpdate(Window& w) {
  w.update_pending = false;
  w.update = {0, 0, 0, 0};
  w.erase_pending = false;
}

}  // namespace

void InvalidateWindow(const std::shared_ptr<Window>& w, const RECT* rect, bool erase, bool children) {
  RECT box = ClientBox(*w);
  if (rect) IntersectRect(&box, &box, rect);
  std::vector<DWORD> kids;
  // A window's update area is one rectangle, the union of what was invalidated: its paint (and
  // erase) covers the whole union, so the children it does not clip are invalidated by the union
  // too. Only by the new part, a child between two invalidated parts was erased and never redrawn.
  RECT spread = box;
  {
    Guard g(Lock());
    if (!IsRectEmpty(&box)) {
      UnionRect(&w->update, &w->update, &box);
      w->update_pending = true;
      if (erase) w->erase_pending = true;
      spread = w->update;
    }
    if (children) kids = w->children;
  }
  if (!IsRectEmpty(&box) && w->queue) w->queue->Wake();
  if (IsRectEmpty(&box)) return;
  box = spread;
  for (DWORD k : kids) {
    auto c = FindWindowObject(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT in_child = box;
    OffsetRect(&in_child, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    // A parent that does not clip its children erases over their frames too: a child's edge or
    // border is drawn again with its client area.
    RECT over_frame;
    if (erase && !(w->style & WS_CLIPCHILDREN) && IntersectRect(&over_frame, &box, &c->rect)) {
      const RECT in = NonClientInsets(c->style, c->ex_style, false);
      if (in.left || in.top || in.right || in.bottom) {
        Guard g(Lock());
        c->frame_pending = true;
      }
    }
    InvalidateWindow(c, &in_child, erase, true);
  }
}

// A window that shows above its siblings whatever their order, as a combo box's dropped list
// does: it paints after them, so nothing of theirs covers it.
bool DrawnAboveSiblings(const Window& w) { return GetPropA(w.hwnd(), kDrawnAboveSiblings) != nullptr; }

std::shared_ptr<Window> FindPaintWindow(DWORD tid, HWND filter) {
  std::shared_ptr<Window> best;
  int best_depth = 1 << 30;
  for (auto& w : AllWindows()) {
    if (w->tid != tid || w->state != WindowState::Alive) continue;
    {
      // Another thread may be invalidating the window right now (RedrawWindow from a worker).
      Guard g(Lock());
      if (!w->update_pending && !w->internal_paint) continue;
    }
    if (filter && w->hwnd() != filter && !IsChild(filter, w->hwnd())) continue;
    if (!ReallyVisible(*w)) continue;
    int depth = 0;
    {
      Guard g(Lock());
      for (DWORD p = w->parent; p; ++depth) {
        auto pw = FindWindowObject(p);
        p = pw ? pw->parent : 0;
      }
    }
    if (DrawnAboveSiblings(*w)) depth += 1 << 20;
    // Parents paint before their children.
    if (depth < best_depth) best = w, best_depth = depth;
  }
  return best;
}

void SizeSurfaceOf(const Window& w) {
  if (w.parent) return;
  StartDisplayDriverIfPresent();  // the first top-level window brings up the display
  vx::gdi::ResizeWindowSurface(w.handle, std::max(0, static_cast<int>(w.rect.right - w.rect.left)),
                               std::max(0, static_cast<int>(w.rect.bottom - w.rect.top)));
}

void DestroySurfaceOf(const Window& w) {
  if (!w.parent) vx::gdi::DestroyWindowSurface(w.handle);
}

LRESULT EraseWithClassBrush(const Window& w, HDC dc) {
  HBRUSH brush = w.cls->background;
  if (!brush || !dc) return 0;
  // A class brush of "system colour + 1" names that colour's brush.
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v <= 31) brush = GetSysColorBrush(static_cast<int>(v - 1));
  RECT r = ClientBox(w);
  FillRect(dc, &r, brush);
  return 1;
}

void PaintNonClient(const Window& w) {
  RECT in = NonClientInsets(w.style, w.ex_style, false);
  if (in.left == 0 && in.top == 0 && !(w.style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = SurfaceDC(w, true, nullptr);
  if (!dc) return;
  RECT whole = {0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  RECT r = whole;
  if (w.style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_ACTIVEBORDER));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_ACTIVEBORDER));
    InflateRect(&r, -1, -1);
  } else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (w.style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (w.ex_style & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (w.ex_style & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    CaptionLayout layout = LayOutCaption(w);
    RECT cap = layout.caption;
    cap.bottom -= 1;  // a line of the frame's face between the caption and what lies below
    // Drawn, not left as the surface was: a window grown wider kept its old frame's edge there.
    RECT line = {cap.left, cap.bottom, cap.right, cap.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    // A child frame (an MDI child) looks active when its frame window told it so.
    bool active = (w.style & WS_CHILD) ? w.caption_active : GetActiveWindow() == w.hwnd();
    FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT text = cap;
    text.left += 4;
    for (const RECT& b : {layout.minimize, layout.maximize, layout.close})
      if (!IsRectEmpty(&b)) text.right = std::min(text.right, b.left);
    std::string title;
    {
      Guard g(Lock());
      title = w.text;
    }
    DrawTextA(dc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    PaintCaptionButtons(w, dc, layout);
  }
  if (w.menu && !(w.style & WS_CHILD)) {
    PaintMenuBar(w.menu, dc, MenuBarRect(w));
  }
  RECT c = w.client;
  if (w.style & WS_VSCROLL) {
    RECT bar = {c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    ctl::DrawFrameScrollBar(w.hwnd(), dc, SB_VERT, bar);
  }
  if (w.style & WS_HSCROLL) {
    RECT bar = {c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    ctl::DrawFrameScrollBar(w.hwnd(), dc, SB_HORZ, bar);
  }
  if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL)) {
    RECT corner = {c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  vx::gdi::ReleaseWindowSurfaceDC(dc);
}

}  // namespace vx::user

using namespace vx::user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_ALLCHILDREN | RDW_FRAME);
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateWindow(w, rect, erase, !(w->style & WS_CLIPCHILDREN));
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  RECT box;
  if (region && GetRgnBox(region, &box) != NULLREGION) return InvalidateRect(hwnd, &box, erase);
  return InvalidateRect(hwnd, nullptr, erase);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!hwnd) {
    std::vector<DWORD> tops;
    {
      Guard g(Lock());
      tops = TopLevelOrder();
    }
    for (DWORD h : tops) RedrawWindow(VxUlongToHandle<HWND>(h), nullptr, nullptr, flags);
    return TRUE;
  }
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT box, *area = nullptr;
  if (rect) {
    box = *rect;
    area = &box;
  } else if (region && GetRgnBox(region, &box) != NULLREGION) {
    area = &box;
  }
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (flags & RDW_INVALIDATE) {
    InvalidateWindow(w, area, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_FRAME) {
      bool wake = false;
      {
        Guard g(Lock());
        w->frame_pending = true;
        // A window with no client area to paint (a minimised caption) still gets its paint, in
        // which its frame is drawn: else its frame kept the picture of its old size.
        wake = !w->update_pending && !w->internal_paint;
        if (wake) w->internal_paint = true;
      }
      if (wake && w->queue) w->queue->Wake();
    }
  }
  if (flags & RDW_INTERNALPAINT) {
    {
      Guard g(Lock());
      w->internal_paint = true;
    }
    w->queue->Wake();
  }
  if (flags & RDW_VALIDATE) {
    Guard g(Lock());
    if (!area) {
      ClearUpdate(*w);
    } else {
      // Validating a part leaves the rest of the box to paint; a box keeps what remains whole.
      RECT rest;
      if (SubtractRect(&rest, &w->update, area))
        w->update = rest;
      else
        ClearUpdate(*w);
    }
    if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
    if (flags & RDW_NOFRAME) w->frame_pending = false;
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    // Windows drawn above their siblings (a dropped list) come after all the others.
    std::vector<std::shared_ptr<Window>> order = {w}, later;
    for (; !order.empty(); order.swap(later), later.clear())
    for (size_t i = 0; i < order.size(); ++i) {
      auto cur = order[i];
      if (!FindWindowObject(cur->handle) || !ReallyVisible(*cur)) continue;
      // The flags are read under the lock as well: the window's own thread changes them while
      // another thread (a worker that redraws) looks.
      bool frame, paint, erase;
      {
        Guard g(Lock());
        frame = cur->frame_pending;
        cur->frame_pending = false;
      }
      if (frame) SendImpl(cur->hwnd(), WM_NCPAINT, 1, 0, cur->unicode);
      {
        Guard g(Lock());
        paint = (flags & RDW_UPDATENOW) && (cur->update_pending || cur->internal_paint);
        if (paint) cur->internal_paint = false;
        erase = !(flags & RDW_UPDATENOW) && cur->erase_pending;
      }
      if (paint) {
        SendImpl(cur->hwnd(), WM_PAINT, 0, 0, cur->unicode);
      } else if (erase) {
        HDC dc = GetDCEx(cur->hwnd(), nullptr, 0);
        {
          Guard g(Lock());
          cur->erase_pending = false;
        }
        SendImpl(cur->hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, cur->unicode);
        ReleaseDC(cur->hwnd(), dc);
      }
      if (children) {
        std::vector<std::shared_ptr<Window>> kids;
        {
          Guard g(Lock());
          for (DWORD k : cur->children)
            if (auto c = FindWindowObject(k)) kids.push_back(c);
        }
        for (auto& c : kids) (DrawnAboveSiblings(*c) ? later : order).push_back(c);
      }
    }
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  auto w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  bool pending;
  {
    Guard g(Lock());
    pending = w->update_pending;
    if (rect) *rect = pending ? w->update : RECT{0, 0, 0, 0};
  }
  if (pending && erase && w->erase_pending) RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  return pending;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = FindWindowObject(hwnd);
  if (!w || !ps) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool frame;
  {
    Guard g(Lock());
    frame = w->frame_pending;
    w->frame_pending = false;
  }
  if (frame) SendImpl(hwnd, WM_NCPAINT, 1, 0, w->unicode);
  RECT box;
  bool erase;
  {
    Guard g(Lock());
    box = w->update_pending ? w->update : RECT{0, 0, 0, 0};
    erase = w->erase_pending;
    ClearUpdate(*w);
    w->internal_paint = false;
  }
  *ps = PAINTSTRUCT{};
  ps->rcPaint = box;
  ps->hdc = SurfaceDC(*w, false, &box);
  if (erase) ps->fErase = !SendImpl(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0, w->unicode);
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) vx::gdi::ReleaseWindowSurfaceDC(ps->hdc);
  return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD) {
  // The desktop's DC stands for the screen: bitmaps made compatible with it have the display's
  // depth, as code that draws off screen and copies to a window expects.
  if (!hwnd || VxHandleToUlong(hwnd) == DesktopHandle()) return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT box, *area = nullptr;
  if (clip && GetRgnBox(clip, &box) != NULLREGION) area = &box;
  return SurfaceDC(*w, false, area);
}
HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }
// The desktop as it shows under popup menus: the desktop colour with the process's visible
// top-level windows over it, bottom first. Popup menu windows and transparent windows are left
// out, so that what paints a shadow reads what lies under it, not itself.
namespace {
// Each snapshot's bitmap, by its DC, till the DC is released.
std::map<HDC, HBITMAP>& Snapshots() {
  static auto* m = new std::map<HDC, HBITMAP>;
  return *m;
}

HDC DesktopSnapshotDC() {
  int cx = GetSystemMetrics(SM_CXVIRTUALSCREEN), cy = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, cx, cy);
  DeleteDC(dc);
  SelectObject(mem, bmp);
  {
    Guard g(Lock());
    Snapshots()[mem] = bmp;
  }
  RECT all = {0, 0, cx, cy};
  FillRect(mem, &all, GetSysColorBrush(COLOR_DESKTOP));
  std::vector<DirectoryEntry> windows = ListDesktopWindows();
  for (auto e = windows.rbegin(); e != windows.rend(); ++e) {
    if (!e->visible || (e->ex_style & WS_EX_TRANSPARENT) || EqualNoCase(e->class_name, kPopupMenuClass)) continue;
    HBITMAP surface = vx::gdi::GetWindowSurfaceBitmap(e->hwnd);
    RECT r;
    if (!surface || !GetWindowRect(VxUlongToHandle<HWND>(e->hwnd), &r)) continue;
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ old = SelectObject(src, surface);
    BitBlt(mem, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  return mem;
}
}  // namespace

HDC GetWindowDC(HWND hwnd) {
  if (VxHandleToUlong(hwnd) == DesktopHandle()) return DesktopSnapshotDC();
  auto w = FindWindowObject(hwnd);
  if (!w) return GetDC(hwnd);
  return SurfaceDC(*w, true, nullptr);
}
int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  HBITMAP snapshot = nullptr;
  {
    Guard g(Lock());
    if (auto it = Snapshots().find(dc); it != Snapshots().end()) {
      snapshot = it->second;
      Snapshots().erase(it);
    }
  }
  if (snapshot) {
    DeleteDC(dc);
    DeleteObject(snapshot);
    return 1;
  }
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  return 1;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN,
                   LPRECT update_rect, UINT flags) {
  auto w = FindWindowObject(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT area = ClientBox(*w);
  if (scroll) IntersectRect(&area, &area, scroll);
  if (clip) IntersectRect(&area, &area, clip);
  if (auto top = TopOf(w); top && !IsRectEmpty(&area)) {
    POINT o;
    RECT client_area = area;
    OffsetRect(&client_area, w->client.left, w->client.top);
    RECT in_surface = VisibleInSurface(*w, client_area, &o);
    vx::gdi::ScrollWindowSurface(top->handle, in_surface, dx, dy);
  }
  // What the move uncovered: a band at the side the contents left.
  RECT uncovered = area;
  if (dx > 0) uncovered.right = std::min(area.right, area.left + dx);
  else if (dx < 0) uncovered.left = std::max(area.left, area.right + dx);
  else if (dy > 0) uncovered.bottom = std::min(area.bottom, area.top + dy);
  else if (dy < 0) uncovered.top = std::max(area.top, area.bottom + dy);
  else uncovered = {0, 0, 0, 0};
  if (dx != 0 && dy != 0) uncovered = area;  // both ways at once: draw it all again
  if (update_rect) *update_rect = uncovered;
  if ((flags & SW_SCROLLCHILDREN) || !scroll) {
    std::vector<DWORD> kids;
    {
      Guard g(Lock());
      kids = w->children;
    }
    for (DWORD k : kids)
      if (auto c = FindWindowObject(k))
        SetWindowPos(c->hwnd(), nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  if ((flags & SW_INVALIDATE) && !IsRectEmpty(&uncovered))
    InvalidateWindow(w, &uncovered, (flags & SW_ERASE) != 0, (flags & SW_SCROLLCHILDREN) != 0);
  return IsRectEmpty(&uncovered) ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }
