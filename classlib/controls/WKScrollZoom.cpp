/*
 * Keeps a content's logical size, zoom and device size together and derives scroll ranges, bar
 * states and positions from them. SetScrollSizes comes first; it and SetZoomLevel recompute the
 * device size, and UpdateBars then fits the bars to the window. Conversions run on a short-lived
 * DC that PrepareMapMode sets up and ApplyZoom scales, in that order. The scroll position itself
 * is kept in the host window's bars, so the scrolling methods read it from there and write it
 * back.
 */
#include "classlib/controls/WKScrollZoom.h"

#include <algorithm>
#include <cstdlib>

#include "platform/registry/registry.h"

#ifndef WM_RECALCPARENT
#define WM_RECALCPARENT 0x0368
#endif

namespace vx::classlib {

namespace {

// A DC of the whole screen for conversions outside painting.
class ScreenDC {
 public:
  ScreenDC() : dc_(::GetDC(nullptr)) {}
  ~ScreenDC() { ::ReleaseDC(nullptr, dc_); }
  // A copy would release the same DC a second time.
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  operator HDC() const { return dc_; }  // NOLINT

 private:
  HDC dc_;
};

// Works on the extents the DC has now, so repeated calls multiply. GDI ignores new extents in the
// fixed map modes, so the DC must already be in MM_ANISOTROPIC.
void ScaleViewportExt(HDC dc, int num, int den) {
  SIZE ext;
  ::GetViewportExtEx(dc, &ext);
  ::SetViewportExtEx(dc, MulDiv(ext.cx, num, den), MulDiv(ext.cy, num, den), nullptr);
}

}  // namespace

// Leaves the DC in MM_ANISOTROPIC with the extents for 100 per cent, whichever mode was chosen, so
// that ApplyZoom can scale them.
void ScrollZoom::PrepareMapMode(HDC dc) const {
  ::SetMapMode(dc, m_nMapMode);
  // In this mode the scale is the content's own: the full logical size maps to m_viewportExt.
  if (m_nMapMode == MM_ANISOTROPIC) {
    ::SetWindowExtEx(dc, m_totalLog.cx, m_totalLog.cy, nullptr);
    ::SetViewportExtEx(dc, m_viewportExt.cx, m_viewportExt.cy, nullptr);
    return;
  }
  ::SetMapMode(dc, MM_ANISOTROPIC);  // keeps the extents of the mode just set
  // At 137 per cent the viewport extent becomes 1370 against 1000, whereas an extent of 1 would
  // round back to 1 and lose the zoom.
  if (m_nMapMode == MM_TEXT) {
    // Scaled up so that zooming keeps its precision.
    ::SetWindowExtEx(dc, 1000, 1000, nullptr);
    ::SetViewportExtEx(dc, 1000, 1000, nullptr);
  }
}

void ScrollZoom::ApplyZoom(HDC dc) const { ScaleViewportExt(dc, m_nZoom, 100); }

CSize ScrollZoom::ClientSize() const {
  CRect r;
  Host().GetClientRect(&r);
  return r.Size();
}

void ScrollZoom::SetScrollSizes(int map_mode, CSize total, const CSize& page, const CSize& line) {
  const int old_mode = m_nMapMode;
  m_nMapMode = map_mode;
  m_totalLog = total;
  // Outside MM_TEXT the y axis points up, so a content that starts at 0 runs down to a negative
  // bottom.
  m_rectLog = CRect(0, 0, total.cx, map_mode == MM_TEXT ? total.cy : -total.cy);
  m_bRelativeSteps = FALSE;
  {
    ScreenDC dc;
    PrepareMapMode(dc);
    POINT steps[2] = {{page.cx, page.cy}, {line.cx, line.cy}};
    ::LPtoDP(dc, steps, 2);
    // Page and line are converted before the zoom is applied, so scroll steps keep their size in
    // pixels at any level; only the total size below is zoomed.
    m_pageDev = CSize(steps[0].x, steps[0].y);
    m_lineDev = CSize(steps[1].x, steps[1].y);
    ApplyZoom(dc);
    POINT t = {total.cx, total.cy};
    ::LPtoDP(dc, &t, 1);
    m_totalDev = CSize(t.x, t.y);
  }
  // The conversion gives negative heights when the axis points up, and the range arithmetic needs
  // sizes.
  m_totalDev.cy = std::abs(m_totalDev.cy);
  m_pageDev.cy = std::abs(m_pageDev.cy);
  m_lineDev.cy = std::abs(m_lineDev.cy);
  // A zero step is replaced by a tenth of the next larger measure, the page before the line that
  // may depend on it: a total of 1000 gives a page of 100 and a line of 10.
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  // Before the window exists only the sizes are stored.
  if (Host().m_hWnd) {
    UpdateBars();
    if (old_mode != m_nMapMode) Host().Invalidate(TRUE);
  }
}

// Returns the previous level. An align of 0 stands for the stored default.
int ScrollZoom::SetZoomLevel(int zoom, int align) {
  if (align == 0) align = m_nZoomAlign;
  // The anchor must be read under the old zoom, because the same device point names another
  // logical point once m_nZoom has changed.
  const CPoint anchor = GetZoomAnchor(align);
  const int old = m_nZoom;
  m_nZoom = std::clamp(zoom, 10, 1000);
  if (m_nZoom == old) return old;
  {
    ScreenDC dc;
    PrepareMapMode(dc);
    ApplyZoom(dc);
    POINT t = {m_totalLog.cx, m_totalLog.cy};
    ::LPtoDP(dc, &t, 1);
    m_totalDev = CSize(t.x, std::abs(t.y));
  }
  if (Host().m_hWnd) {
    // This needs the new zoom and the new m_totalDev, which turn the anchor into a position and
    // limit it.
    ScrollToLogicalPoint(anchor, align);
    UpdateBars();
    Host().Invalidate(TRUE);
  }
  return old;
}

// Division drops the fraction towards zero, so 15 at 150 per cent becomes 22. A coordinate times
// the zoom must fit in an int, which at 1000 per cent allows about 2.1 million.
void ScrollZoom::ZoomRect(CRect& rect) const {
  if (m_nZoom == 100) return;
  rect.left = rect.left * m_nZoom / 100;
  rect.top = rect.top * m_nZoom / 100;
  rect.right = rect.right * m_nZoom / 100;
  rect.bottom = rect.bottom * m_nZoom / 100;
}

CPoint ScrollZoom::GetDeviceScrollPosition() const {
  return CPoint(Host().GetScrollPos(SB_HORZ), Host().GetScrollPos(SB_VERT));
}

BOOL ScrollZoom::HasBar(int bar, BOOL enabled_control_only) const {
  // A separate bar control takes precedence over the window's style. Only such a control is tested
  // for being enabled; for the window's own bars the style bit decides either way.
  if (CScrollBar* ctrl = Host().GetScrollBarCtrl(bar)) return enabled_control_only ? ctrl->IsWindowEnabled() : TRUE;
  return (Host().GetStyle() & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

CPoint ScrollZoom::Convert(CPoint point, bool to_device) const {
  ScreenDC dc;
  PrepareMapMode(dc);
  // The window origin is set to the content's top left, so device points count from the content's
  // corner and not the client's. A scroll position can therefore be converted as it stands.
  ApplyZoom(dc);
  ::SetWindowOrgEx(dc, m_rectLog.left, m_rectLog.top, nullptr);
  if (to_device)
    ::LPtoDP(dc, &point, 1);
  else
    ::DPtoLP(dc, &point, 1);
  return point;
}

// Align 2 takes the bottom edge and 3 the centre; other values keep the top left. An axis without
// a bar uses the content's own end or middle. With a bar at 100 and a client 400 high, the centre
// lies at 300.
CPoint ScrollZoom::GetZoomAnchor(int align) {
  CPoint p = GetDeviceScrollPosition();
  const CSize client = ClientSize();
  const BOOL vert = HasBar(SB_VERT, FALSE), horz = HasBar(SB_HORZ, FALSE);
  if (align == 2) {
    p.y = vert ? p.y + client.cy : m_totalDev.cy - 1;
  } else if (align == 3) {
    p.y = vert ? p.y + client.cy / 2 : m_totalDev.cy / 2;
    p.x = horz ? p.x + client.cx / 2 : m_totalDev.cx / 2;
  }
  return DeviceToLogical(p);
}

// Turns the anchor back into a scroll position: a centre at 300 in a client 400 high asks for
// position 100.
CPoint ScrollZoom::AnchoredDevicePoint(CPoint point, int align) const {
  CPoint p = LogicalToDevice(point);
  if (align == 0) align = m_nZoomAlign;
  const CSize client = ClientSize();
  if (align == 2) {
    p.y -= client.cy;
  } else if (align == 3) {
    p.y -= client.cy / 2;
    p.x -= client.cx / 2;
  }
  return p;
}

void ScrollZoom::ScrollToLogicalPoint(CPoint point, int align) {
  CPoint p = AnchoredDevicePoint(point, align);
  CSize need, range;
  CPoint move;
  GetScrollBarState(ClientSize(), need, range, move, FALSE);
  // The range is negative when the content is smaller than the client, so the outer max must come
  // last to give 0.
  p.x = std::max(0, std::min(p.x, range.cx));
  p.y = std::max(0, std::min(p.y, range.cy));
  ScrollToDevicePosition(p);
}

void ScrollZoom::ScrollToDevicePosition(CPoint point) {
  CSize need, range;
  CPoint move;
  GetScrollBarState(ClientSize(), need, range, move, FALSE);
  CWnd& w = Host();
  const int old_x = w.GetScrollPos(SB_HORZ), old_y = w.GetScrollPos(SB_VERT);
  // A bar that isn't needed is touched only to bring it back from a position other than 0.
  if (need.cx || old_x != 0) w.SetScrollPos(SB_HORZ, point.x, TRUE);
  if (need.cy || old_y != 0) w.SetScrollPos(SB_VERT, point.y, TRUE);
  // The position is read back because the bar limits it to its range, and the pixels must move by
  // what was really accepted. Going from 50 to 80 moves the picture by -30.
  const int dx = old_x - w.GetScrollPos(SB_HORZ), dy = old_y - w.GetScrollPos(SB_VERT);
  if (dx || dy) ::ScrollWindow(w.m_hWnd, dx, dy, nullptr, nullptr);
}

// A separate bar control takes no room from this window, so its size stays 0.
void ScrollZoom::GetScrollBarSizes(CSize& bars) {
  bars = CSize(0, 0);
  const DWORD style = Host().GetStyle();
  if (!Host().GetScrollBarCtrl(SB_VERT)) {
    bars.cx = ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_BORDER) bars.cx -= ::GetSystemMetrics(SM_CXBORDER);
  }
  if (!Host().GetScrollBarCtrl(SB_HORZ)) {
    bars.cy = ::GetSystemMetrics(SM_CYHSCROLL);
    if (style & WS_BORDER) bars.cy -= ::GetSystemMetrics(SM_CYBORDER);
  }
}

// Gives the client size as it would be without bars: 783 wide beside a bar of 17 gives 800. FALSE
// means the window is too small to hold the bars.
BOOL ScrollZoom::GetTrueClientSize(CSize& size, CSize& bars) {
  size = ClientSize();
  GetScrollBarSizes(bars);
  const DWORD style = Host().GetStyle();
  if (bars.cx != 0 && (style & WS_VSCROLL)) size.cx += bars.cx;
  if (bars.cy != 0 && (style & WS_HSCROLL)) size.cy += bars.cy;
  return size.cx > bars.cx && size.cy > bars.cy;
}

// With inside_client the bars take their room from the given client size, so a bar on one axis
// lengthens the range of the other. Without it the ranges stay the plain differences.
void ScrollZoom::GetScrollBarState(CSize client, CSize& need, CSize& range, CPoint& move, BOOL inside_client) {
  CSize bars;
  GetScrollBarSizes(bars);
  range = CSize(m_totalDev.cx - client.cx, m_totalDev.cy - client.cy);
  move = GetDeviceScrollPosition();
  need.cx = range.cx > 0;
  if (!need.cx)
    move.x = 0;
  else if (inside_client)
    range.cy += bars.cy;
  need.cy = range.cy > 0;
  if (!need.cy)
    move.y = 0;
  else if (inside_client)
    range.cx += bars.cx;
  // The vertical bar alone can make the width too small. A content of 390 x 350 in 400 x 300 with
  // bars of 17 starts with ranges -10 and 50; the vertical bar makes them 7 and 50, and the
  // horizontal bar then added makes the second 67.
  if (need.cy && !need.cx && range.cx > 0) {
    need.cx = TRUE;
    range.cy += bars.cy;
  }
  if (range.cx > 0 && move.x >= range.cx) move.x = range.cx;
  if (range.cy > 0 && move.y >= range.cy) move.y = range.cy;
}

void ScrollZoom::UpdateBars() {
  // Showing or hiding a bar can change the client size and lead back here, so the nested call is
  // dropped. Each way out below clears the flag again.
  if (m_bInUpdateBars) return;
  m_bInUpdateBars = TRUE;
  CWnd& w = Host();
  CSize client, bars;
  BOOL inside_client;
  CRect parent_rect;
  CWnd* parent = w.GetParent();
  // A non-zero answer is taken to mean that the parent has supplied the area, and the bars are
  // then not counted as part of it.
  if (parent && parent->SendMessage(WM_RECALCPARENT, 0, reinterpret_cast<LPARAM>(&parent_rect))) {
    client = parent_rect.Size();
    GetScrollBarSizes(bars);
    inside_client = FALSE;
  } else {
    if (!GetTrueClientSize(client, bars)) {
      CRect r;
      w.GetClientRect(&r);
      if (r.Width() > 0 && r.Height() > 0) w.EnableScrollBarCtrl(SB_BOTH, FALSE);
      m_bInUpdateBars = FALSE;
      return;
    }
    inside_client = TRUE;
  }
  // Steps given in per cent follow the window's size: 90 per cent of a height of 400 is a page of
  // 360. They use the size before the bars are taken off.
  if (m_bRelativeSteps) {
    m_pageDev = CSize(MulDiv(m_nPagePercent, client.cx, 100), MulDiv(m_nPagePercent, client.cy, 100));
    m_lineDev = CSize(MulDiv(m_nLinePercent, client.cx, 100), MulDiv(m_nLinePercent, client.cy, 100));
  }
  CSize need, range;
  CPoint move;
  GetScrollBarState(client, need, range, move, inside_client);
  // A horizontal bar costs height and a vertical one width.
  if (need.cx) client.cy -= bars.cy;
  if (need.cy) client.cx -= bars.cx;
  // The content moves before the ranges change, because a shrinking range would shift the bar's
  // position without moving the pixels.
  ScrollToDevicePosition(move);
  const int axes[2] = {SB_HORZ, SB_VERT};
  for (int i = 0; i < 2; ++i) {
    const BOOL needed = i == 0 ? need.cx : need.cy;
    w.EnableScrollBarCtrl(axes[i], needed);
    if (!needed) continue;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // With a page size set, the last position is nMax - nPage + 1, so the total less 1 is right:
    // 1000 and a page of 400 end at 600, the same as the range.
    info.nMax = (i == 0 ? m_totalDev.cx : m_totalDev.cy) - 1;
    info.nPage = UINT(i == 0 ? client.cx : client.cy);
    if (!w.SetScrollInfo(axes[i], &info, TRUE)) w.SetScrollRange(axes[i], 0, i == 0 ? range.cx : range.cy, TRUE);
  }
  m_bInUpdateBars = FALSE;
}

void ScrollZoom::CalcWindowRect(LPRECT rect, UINT type) {
  if (type == 1) {  // adjustOutside
    CSize bars;
    GetScrollBarSizes(bars);
    // Both tests use the size before it grows. For 800 x 600 and a content of 700 x 900 only the
    // width is enlarged, to hold the vertical bar.
    const CSize size(rect->right - rect->left, rect->bottom - rect->top);
    if (m_totalDev.cy > size.cy) rect->right += bars.cx;
    if (m_totalDev.cx > size.cx) rect->bottom += bars.cy;
  } else {
    ::AdjustWindowRect(rect, Host().GetStyle(), FALSE);
  }
}

BOOL ScrollZoom::OnScroll(UINT code, UINT pos, BOOL do_scroll) {
  CWnd& w = Host();
  const int old_x = w.GetScrollPos(SB_HORZ), old_y = w.GetScrollPos(SB_VERT);
  // Codes not listed, among them 0xFF and the end of a drag, leave the axis where it is. SB_BOTTOM
  // asks for a position far beyond the content and relies on OnScrollBy to limit it.
  auto step = [pos](BYTE c, int at, int line, int page) {
    switch (c) {
      case SB_LINEUP: return at - line;
      case SB_LINEDOWN: return at + line;
      case SB_PAGEUP: return at - page;
      case SB_PAGEDOWN: return at + page;
      case SB_THUMBTRACK: return int(pos);
      case SB_TOP: return 0;
      case SB_BOTTOM: return 0x7FFFFFFF;
      default: return at;
    }
  };
  const int x = step(LOBYTE(code), old_x, m_lineDev.cx, m_pageDev.cx);
  const int y = step(HIBYTE(code), old_y, m_lineDev.cy, m_pageDev.cy);
  // Differences in 64 bits: the far end (0x7FFFFFFF) less a negative position must not wrap.
  const long long dx = (long long)x - old_x, dy = (long long)y - old_y;
  BOOL result = OnScrollBy(CSize(int(std::clamp<long long>(dx, INT32_MIN, INT32_MAX)),
                                 int(std::clamp<long long>(dy, INT32_MIN, INT32_MAX))),
                           do_scroll);
  // Painted at once, so that each step of a smooth scroll is visible before the next one.
  if (result && do_scroll) w.UpdateWindow();
  return result;
}

// Returns FALSE when the limited position equals the present one, which is how a smooth scroll
// learns that it has reached the end. Without do_scroll it only tells whether a move is possible.
BOOL ScrollZoom::OnScrollBy(CSize by, BOOL do_scroll) {
  CWnd& w = Host();
  if (!HasBar(SB_VERT, TRUE)) by.cy = 0;
  if (!HasBar(SB_HORZ, TRUE)) by.cx = 0;
  const int old_x = w.GetScrollPos(SB_HORZ), old_y = w.GetScrollPos(SB_VERT);
  // The sum is made in 64 bits, since a far jump added to the position could overflow an int.
  auto limit = [](int at, int by, int max) {
    long long v = (long long)at + by;
    return int(std::max<long long>(0, std::min<long long>(v, max)));
  };
  const int x = limit(old_x, by.cx, w.GetScrollLimit(SB_HORZ));
  const int y = limit(old_y, by.cy, w.GetScrollLimit(SB_VERT));
  if (x == old_x && y == old_y) return FALSE;
  if (do_scroll) {
    ::ScrollWindow(w.m_hWnd, old_x - x, old_y - y, nullptr, nullptr);
    if (x != old_x) w.SetScrollPos(SB_HORZ, x, TRUE);
    if (y != old_y) w.SetScrollPos(SB_VERT, y, TRUE);
  }
  return TRUE;
}

BOOL ScrollZoom::DoMouseWheel(UINT, short delta, CPoint) {
  const BOOL vert = HasBar(SB_VERT, TRUE), horz = HasBar(SB_HORZ, TRUE);
  if (!vert && !horz) return FALSE;
  const UINT lines = GetMouseScrollLines();
  // A notch is 120 and turning away from the user is positive, so the sign is reversed: a delta of
  // 120 with 3 lines gives -3, towards the start.
  const int n = MulDiv(-delta, int(lines), 120);
  const int page = vert ? m_pageDev.cy : m_pageDev.cx, line = vert ? m_lineDev.cy : m_lineDev.cx;
  // A line count of 0xFFFFFFFF is the system's value for a page per wheel move, so the product
  // with n isn't used for it.
  int displacement;
  if (n == -1 || lines == 0xFFFFFFFF)
    displacement = delta > 0 ? -page : page;
  else
    displacement = std::min(n * line, page);
  const BOOL moved = OnScrollBy(vert ? CSize(0, displacement) : CSize(displacement, 0), TRUE);
  if (moved) Host().UpdateWindow();
  return moved;
}

// Asks the wheel driver's helper window first and returns its answer as it is. Failing that,
// Windows 9x is asked through the system parameters and NT through the user's registry, with 3 as
// the default.
UINT ScrollZoom::ReadMouseScrollLines() {
  static UINT message = 0;
  static bool tried = false;
  if (!tried) {
    tried = true;
    message = ::RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
  }
  if (message) {
    if (HWND helper = ::FindWindowA("MouseZ", "Magellan MSWHEEL"))
      return UINT(::SendMessageA(helper, message, 0, 0));
  }
  UINT lines = 3;
  if (::GetVersion() & 0x80000000) {
    UINT value = 0;
    if (::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &value, 0)) lines = value;
    return lines;
  }
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char text[128] = {};
    // One byte is held back for the terminator, because a registry string may be stored without
    // one.
    DWORD size = sizeof text - 1, type = 0;
    if (::RegQueryValueExA(key, "WheelScrollLines", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
        ERROR_SUCCESS) {
      text[std::min<DWORD>(size, sizeof text - 1)] = 0;
      // A text of "-1" becomes 0xFFFFFFFF, the page value, and text that isn't a number becomes 0.
      lines = UINT(std::strtoul(text, nullptr, 10));
    }
    ::RegCloseKey(key);
  }
  return lines;
}

int ScrollZoom::FittingZoom(CSize room, CSize content) {
  // Without content there is nothing to fit: no zoom (and no division by zero).
  if (content.cx == 0 || content.cy == 0) return 0;
  auto fit = [](int have, int need) {
    // The double keeps large sizes from overflowing, and the cut at 1000 comes before the
    // conversion to int. Fractions are dropped so that the content never exceeds the room; only
    // the floor of 10 can override that.
    double z = have * 100.0 / std::abs(need);
    return z >= 1000 ? 1000 : int(z);
  };
  return std::max(10, std::min(fit(room.cx, content.cx), fit(room.cy, content.cy)));
}

// The zoom is deliberately not applied, so the room is measured at 100 per cent and the fitting
// level doesn't depend on the present one. Taking the difference of two points removes the effect
// of any origin.
CSize ScrollZoom::RoomInLogicalUnits(CSize device) const {
  CClientDC dc(const_cast<CWnd*>(&Host()));
  PrepareMapMode(dc.m_hDC);
  POINT r[2] = {{0, 0}, {device.cx, device.cy}};
  ::DPtoLP(dc.m_hDC, r, 2);
  return CSize(r[1].x - r[0].x, std::abs(r[1].y - r[0].y));
}

}  // namespace vx::classlib
