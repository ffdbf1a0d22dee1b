// CWnd's relations, placement, scroll bars and modal state.
#include <algorithm>
#include <deque>

#include "platform/mfc/ctrls.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/wnd.h"

CWnd* CWnd::GetOwner() const {
  if (m_hWndOwner) return FromHandle(m_hWndOwner);
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return FromHandle(owner ? owner : ::GetParent(m_hWnd));
}

CFrameWnd* CWnd::GetParentFrame() const {
  // The climb starts at the parent, so a frame never gets itself back; GetTopLevelFrame relies on
  // this to move up with each call. Windows without a permanent CWnd object are passed over.
  for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h)) {
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(h))) return frame;
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  // A window that is itself a frame is the starting point. If it is not one and has none above it,
  // the result is null.
  CFrameWnd* frame = const_cast<CFrameWnd*>(DYNAMIC_DOWNCAST(CFrameWnd, const_cast<CWnd*>(this)));
  if (!frame) frame = GetParentFrame();
  while (frame) {
    CFrameWnd* above = frame->GetParentFrame();
    if (!above) break;
    frame = above;
  }
  return frame;
}

// Searches breadth first: the children are queued in z-order, and each window's own children go
// behind those already waiting. If an id occurs at several depths, the shallowest match is
// returned.
CWnd* CWnd::GetDescendantWindow(int id, BOOL only_permanent) const {
  std::deque<HWND> pending;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) pending.push_back(c);
  while (!pending.empty()) {
    HWND h = pending.front();
    pending.pop_front();
    if (::GetDlgCtrlID(h) == id) {
      if (!only_permanent) return FromHandle(h);
      // A match without a permanent object does not end the search here; its children are queued
      // like those of other windows.
      if (CWnd* w = FromHandlePermanent(h)) return w;
    }
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) pending.push_back(c);
  }
  return nullptr;
}

namespace {
RECT WorkArea() {
  RECT r = {0, 0, 0, 0};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}
}  // namespace

void CWnd::CenterWindow(CWnd* alternate_owner) {
  RECT self;
  GetWindowRect(&self);
  int w = self.right - self.left, h = self.bottom - self.top;
  HWND parent = ::GetParent(m_hWnd);
  RECT area, bounds;
  // A child is centred in its parent's client area, in the client coordinates SetWindowPos expects
  // for it. Other windows are placed in screen coordinates, over the owner, or in the work area if
  // the owner is absent, hidden or minimized.
  if (GetStyle() & WS_CHILD) {
    ::GetClientRect(parent, &area);
    bounds = area;
  } else {
    bounds = WorkArea();
    HWND over = alternate_owner ? alternate_owner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) {
      ::GetWindowRect(over, &area);
    } else {
      area = bounds;
    }
  }
  int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
  // The left and top limits are applied last, so a window larger than the bounds keeps its top
  // left corner in view. With bounds 0 to 800 and w 1000, x is -100, min makes it -200 and max
  // brings it to 0.
  x = std::max(int(bounds.left), std::min(x, int(bounds.right) - w));
  y = std::max(int(bounds.top), std::min(y, int(bounds.bottom) - h));
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// A window's rectangle as its parent's client sees it (the screen for top-level windows).
RECT RectInParent(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  // GetParent also returns the owner of a popup, so WS_CHILD is tested before mapping; an owned
  // popup keeps its screen rectangle.
  if (HWND parent = ::GetParent(h); parent && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}
}  // namespace

void CWnd::RememberNormalRect() {
  // Takes the current rectangle as it is, so it must run while the window is neither minimized nor
  // maximized.
  m_rectNormal = RectInParent(m_hWnd);
  m_bNormalKnown = TRUE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  if (!wp || !m_hWnd) return FALSE;
  DWORD style = GetStyle();
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  wp->showCmd = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  bool special = (style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  // The current rectangle of a minimized or maximized window is not its normal one, so the
  // remembered one is preferred. If none was remembered, the current one is reported after all.
  wp->rcNormalPosition = special && m_bNormalKnown ? m_rectNormal : RectInParent(m_hWnd);
  return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  // The caller must have set length; GetWindowPlacement fills it in. This and the empty rectangle
  // below are refused before the window is touched.
  if (!wp || wp->length != sizeof(WINDOWPLACEMENT) || !m_hWnd) return FALSE;
  CRect r(wp->rcNormalPosition);
  if (r.Width() <= 0 || r.Height() <= 0) return FALSE;
  if (!(GetStyle() & WS_CHILD)) {
    RECT work = WorkArea(), seen;
    // Only a rectangle wholly outside the work area is moved. With a work area from 0 to 1000, one
    // from 1200 to 1500 shifts by -500 to 700 to 1000.
    if (!::IntersectRect(&seen, &work, &r)) {
      r.OffsetRect(std::max(0, int(work.left) - int(r.left)) - std::max(0, int(r.right) - int(work.right)),
                   std::max(0, int(work.top) - int(r.top)) - std::max(0, int(r.bottom) - int(work.bottom)));
      // A rectangle larger than the work area overshoots the near edge: 1100 to 2300 became -200
      // to 1000, and now becomes 0 to 1200.
      if (r.left < work.left) r.OffsetRect(work.left - r.left, 0);
      if (r.top < work.top) r.OffsetRect(0, work.top - r.top);
    }
  }
  // Read before the restore below, which would show a hidden window.
  bool visible = IsWindowVisible();
  // Restoring first lets MoveWindow set the normal rectangle; the requested state is applied on
  // top of it afterwards.
  if (GetStyle() & (WS_MAXIMIZE | WS_MINIMIZE)) ::ShowWindow(m_hWnd, SW_RESTORE);
  MoveWindow(r);
  UINT show = wp->showCmd;
  if (show == SW_SHOWMAXIMIZED || show == SW_MAXIMIZE) {
    ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
  } else if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE) {
    ::ShowWindow(m_hWnd, SW_SHOWMINNOACTIVE);
  } else if (show == SW_HIDE) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  } else if (visible || show == SW_SHOWNORMAL || show == SW_SHOW || show == SW_RESTORE) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  }
  return TRUE;
}

// ---- Scroll bars ---------------------------------------------------------------------------

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

namespace {
// The window and bar code a request for `bar` of `w` goes to.
std::pair<HWND, int> ScrollTarget(const CWnd* w, int bar) {
  if (CScrollBar* ctrl = w->GetScrollBarCtrl(bar)) return {ctrl->m_hWnd, SB_CTL};
  return {w->m_hWnd, bar};
}
}  // namespace

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
  auto [h, code] = ScrollTarget(this, bar);
  info->cbSize = sizeof(SCROLLINFO);
  info->fMask = mask;
  return ::GetScrollInfo(h, code, info);
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
  auto [h, code] = ScrollTarget(this, bar);
  // The caller chooses fMask here, unlike in GetScrollInfo, which sets it from its argument.
  info->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(h, code, info, redraw);
  return TRUE;
}

int CWnd::GetScrollPos(int bar) const {
  auto [h, code] = ScrollTarget(this, bar);
  return ::GetScrollPos(h, code);
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  auto [h, code] = ScrollTarget(this, bar);
  return ::SetScrollPos(h, code, pos, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT min, LPINT max) const {
  auto [h, code] = ScrollTarget(this, bar);
  ::GetScrollRange(h, code, min, max);
}

void CWnd::SetScrollRange(int bar, int min, int max, BOOL redraw) {
  auto [h, code] = ScrollTarget(this, bar);
  ::SetScrollRange(h, code, min, max, redraw);
}

int CWnd::GetScrollLimit(int bar) const {
  SCROLLINFO si = {};
  if (!GetScrollInfo(bar, &si, SIF_RANGE | SIF_PAGE)) return 0;
  // The last position that still shows a full page is nMax - (nPage - 1): a range of 0 to 100 with
  // a page of 10 gives 91. A page larger than the range gives nMin.
  int page = si.nPage ? int(si.nPage) - 1 : 0;
  return std::max(int(si.nMin), si.nMax - page);
}

void CWnd::EnableScrollBarCtrl(int bar, BOOL enable) {
  // Each direction may have a scroll bar control of its own, so both are handled one at a time.
  if (bar == SB_BOTH) {
    EnableScrollBarCtrl(SB_HORZ, enable);
    EnableScrollBarCtrl(SB_VERT, enable);
    return;
  }
  // A control stays in place and is enabled or disabled, while a standard bar is shown or hidden.
  if (CScrollBar* ctrl = GetScrollBarCtrl(bar)) {
    ctrl->EnableWindow(enable);
  } else {
    ::ShowScrollBar(m_hWnd, bar, enable);
  }
}

// ---- Modal state ---------------------------------------------------------------------------

namespace {
struct OwnedSearch {
  HWND owner;
  std::vector<HWND>* out;
};
BOOL CALLBACK CollectOwned(HWND h, LPARAM lParam) {
  auto* s = reinterpret_cast<OwnedSearch*>(lParam);
  // Climbs the whole owner chain, so a dialog owned by another dialog of the window is found too.
  for (HWND o = ::GetWindow(h, GW_OWNER); o; o = ::GetWindow(o, GW_OWNER)) {
    if (o == s->owner) {
      // Windows that were disabled already are left out, so EndModalState does not enable them.
      if (::IsWindowEnabled(h)) s->out->push_back(h);
      break;
    }
  }
  return TRUE;
}
}  // namespace

void CWnd::BeginModalState() {
  // Calls nest: only the first one disables windows, and only the matching last EndModalState
  // enables them again.
  if (m_cModalStack++ > 0) return;
  m_modalDisabled.clear();
  if (IsWindowEnabled()) m_modalDisabled.push_back(m_hWnd);
  OwnedSearch search = {m_hWnd, &m_modalDisabled};
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&search));
  for (HWND h : m_modalDisabled) ::EnableWindow(h, FALSE);
}

void CWnd::EndModalState() {
  // A call without a matching BeginModalState is ignored and leaves the count at zero.
  if (m_cModalStack == 0 || --m_cModalStack > 0) return;
  // A listed window may have been destroyed during the modal state, so each handle is checked
  // first.
  for (HWND h : m_modalDisabled)
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
  m_modalDisabled.clear();
}
