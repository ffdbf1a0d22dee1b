/*
 * Connects an MFC view's messages to the scroll and zoom logic inherited from ScrollZoom. Scroll
 * bar and wheel messages are repacked and passed to that base, which calls back through the
 * overrides here to move the window. Drawing and the conversion between device and logical points
 * both rely on OnPrepareDC, so what is painted and what is computed from a rectangle agree.
 */
#include "classlib/controls/WKZoomView.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CWKZoomView, CView)

BEGIN_MESSAGE_MAP(CWKZoomView, CView)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_CREATE()
END_MESSAGE_MAP()

int CWKZoomView::OnCreate(LPCREATESTRUCT cs) {
  // Initialize runs once the window exists; a FALSE from it returns -1, which makes the window
  // creation fail.
  if (CView::OnCreate(cs) == -1 || !Initialize()) return -1;
  return 0;
}

void CWKZoomView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc, nullptr);
  OnDraw(&dc);
}

void CWKZoomView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  UpdateBars();
}

// One word carries both axes, horizontal code in the low byte and vertical in the high byte, with
// 0xFF for the axis that does not move. A vertical SB_LINEDOWN, which is 1, becomes 0x01FF.
void CWKZoomView::OnHScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(code, 0xFF), pos, TRUE); }
void CWKZoomView::OnVScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(0xFF, code), pos, TRUE); }

LRESULT CWKZoomView::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  const UINT flags = LOWORD(wParam);
  // Inside a splitter the wheel belongs to the splitter, which scrolls its panes together.
  if ((flags & (MK_SHIFT | MK_CONTROL)) || GetParentSplitter(TRUE)) return FALSE;
  // The casts to short keep the sign: a backward notch arrives as 0xFF88 and must become -120, and
  // screen coordinates can be negative with several monitors.
  return DoMouseWheel(flags, short(HIWORD(wParam)), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
}

UINT CWKZoomView::GetMouseScrollLines() {
  // Read once per process, so a later change of the system setting is not picked up.
  static const UINT lines = ReadMouseScrollLines();
  return lines;
}

CPoint CWKZoomView::GetDeviceScrollPosition() const {
  CPoint p = ScrollZoom::GetDeviceScrollPosition();
  if (m_bCenter) {
    const CSize client = ClientSize();
    // Centred content gets a negative position: 100 pixels in a client 300 wide give -100, which
    // OnPrepareDC turns into an origin of 100.
    if (m_totalDev.cx < client.cx) p.x = -((client.cx - m_totalDev.cx) / 2);
    if (m_totalDev.cy < client.cy) p.y = -((client.cy - m_totalDev.cy) / 2);
  }
  return p;
}

void CWKZoomView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  PrepareMapMode(dc->m_hDC);
  CPoint origin(0, 0);
  // Printing skips zoom, scrolling and the window origin, leaving the viewport at 0,0.
  if (!dc->IsPrinting()) {
    ApplyZoom(dc->m_hDC);
    const CPoint scroll = GetDeviceScrollPosition();
    origin = CPoint(-scroll.x, -scroll.y);
    const CSize client = ClientSize();
    if (m_bCenter) {
      if (m_totalDev.cx < client.cx) origin.x = (client.cx - m_totalDev.cx) / 2;
      if (m_totalDev.cy < client.cy) origin.y = (client.cy - m_totalDev.cy) / 2;
    } else if (m_bAlignBottom && client.cy > m_totalDev.cy) {
      // Content 300 high in a client 500 high starts at 200, so that it rests on the bottom edge.
      origin.y = client.cy - m_totalDev.cy;
    }
    ::SetWindowOrgEx(dc->m_hDC, m_rectLog.left, m_rectLog.top, nullptr);
  }
  ::SetViewportOrgEx(dc->m_hDC, origin.x, origin.y, nullptr);
  CView::OnPrepareDC(dc, info);
}

void CWKZoomView::ScrollToLogicalPoint(CPoint point, int align) {
  // Clamped to the bars' current ranges rather than to a fresh computation.
  CPoint p = AnchoredDevicePoint(point, align);
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  GetScrollRange(SB_HORZ, &min_x, &max_x);
  GetScrollRange(SB_VERT, &min_y, &max_y);
  p.x = std::max(0, std::min(p.x, max_x));
  p.y = std::max(0, std::min(p.y, max_y));
  ScrollToDevicePosition(p);
}

void CWKZoomView::ScrollToDevicePosition(CPoint point) {
  const int old_x = SetScrollPos(SB_HORZ, point.x, TRUE);
  const int old_y = SetScrollPos(SB_VERT, point.y, TRUE);
  // The positions are read back because the bars may have limited them. Going from 40 to 100 gives
  // -60, which shifts the picture left.
  const int dx = old_x - GetScrollPos(SB_HORZ), dy = old_y - GetScrollPos(SB_VERT);
  if (dx || dy) ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
}

void CWKZoomView::ZoomToRectangle(CRect rect, int align) {
  CRect logical;
  {
    CClientDC dc(this);
    OnPrepareDC(&dc, nullptr);
    CRect content = m_rectLog;
    ::LPtoDP(dc.m_hDC, reinterpret_cast<POINT*>(&content), 2);
    // A mapping mode with y pointing up yields top and bottom swapped, and IntersectRect treats
    // such a rectangle as empty.
    content.NormalizeRect();
    rect.NormalizeRect();
    CRect both;
    if (!::IntersectRect(&both, &rect, &content)) return;
    logical = both;
    ::DPtoLP(dc.m_hDC, reinterpret_cast<POINT*>(&logical), 2);
  }
  // The logical height can be negative for the same reason, so its absolute value is used.
  const CSize want(logical.Width(), std::abs(logical.Height()));
  if (want.cx == 0 || want.cy == 0) return;
  CSize client, bars;
  GetTrueClientSize(client, bars);
  const int zoom = FittingZoom(RoomInLogicalUnits(client), want);
  if (!zoom) return;
  SetZoomLevel(zoom, 0);
  if (!m_hWnd) return;
  // 0 selects the view's default alignment. Then 2 anchors at the bottom left and 3 at the centre;
  // other values keep the top left corner.
  if (align == 0) align = m_nZoomAlign;
  CPoint anchor = logical.TopLeft();
  if (align == 2) anchor = CPoint(logical.left, logical.bottom);
  if (align == 3) anchor = CPoint((logical.left + logical.right) / 2, (logical.top + logical.bottom) / 2);
  ScrollToLogicalPoint(anchor, align);
  UpdateBars();
  Invalidate(TRUE);
}
