#include "client/sending/FaxViewerWnd.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(FaxViewerWnd, CWKImageViewer)

BEGIN_MESSAGE_MAP(FaxViewerWnd, CWKImageViewer)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_SIZE()
  ON_WM_KEYDOWN()
  ON_MESSAGE(FaxViewerWnd::kSyncScrollBarsMessage, OnSyncScrollBars)
END_MESSAGE_MAP()

FaxViewerWnd::~FaxViewerWnd() = default;

int FaxViewerWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWKImageViewer::OnCreate(cs) == -1) return -1;
  // The page moves by dragging; a dragged rectangle does not zoom and page steps jump at once.
  m_bRubberBandZoom = FALSE;
  m_bSmoothScroll = FALSE;
  m_bContextMenu = FALSE;
  m_bitmapWindow.SetWndHandle(m_hWnd);
  m_bitmapWindow.SetToolType(kToolPan);
  return 0;
}

BOOL FaxViewerWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style |= WS_VSCROLL;
  return CWKImageViewer::PreCreateWindow(cs);
}

BOOL FaxViewerWnd::PreTranslateMessage(MSG* msg) {
  // Tab stays in the page view instead of moving the focus through the frame.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && msg->hwnd == m_hWnd) return TRUE;
  return CWKImageViewer::PreTranslateMessage(msg);
}

void FaxViewerWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  m_bitmapWindow.Paint(dc);
  ::EndPaint(m_hWnd, &ps);
  // The frame sets the zoom and the page on the bitmap window, which only repaints: the bars
  // follow once the paint is done (showing one resizes the pane, which is no work for a paint).
  const SIZE zoomed = m_bitmapWindow.GetZoomedSize();
  const POINT pan = m_bitmapWindow.GetPanOffset();
  if (zoomed.cx != barsFor_.cx || zoomed.cy != barsFor_.cy || pan.x != barsAt_.x || pan.y != barsAt_.y)
    PostMessage(kSyncScrollBarsMessage);
}

void FaxViewerWnd::OnSize(UINT type, int cx, int cy) {
  CWKImageViewer::OnSize(type, cx, cy);
  PanBy(0, 0);
}

void FaxViewerWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (!HandleScrollKey(key, repeat, flags)) CWKImageViewer::OnKeyDown(key, repeat, flags);
}

LRESULT FaxViewerWnd::OnSyncScrollBars(WPARAM, LPARAM) {
  SyncScrollBars();
  return 0;
}

void FaxViewerWnd::SyncScrollBars() {
  if (!m_hWnd) return;
  const SIZE zoomed = m_bitmapWindow.GetZoomedSize();
  barsFor_ = zoomed;
  CRect client;
  GetClientRect(&client);
  // The horizontal bar comes and goes with the need; showing it narrows the pane's height, which
  // the vertical bar's page then follows.
  const bool wide = zoomed.cx > client.Width();
  if (wide != ((GetStyle() & WS_HSCROLL) != 0)) {
    ::ShowScrollBar(m_hWnd, SB_HORZ, wide);
    GetClientRect(&client);
  }
  m_bitmapWindow.Pan(0, 0);  // within the page at the pane's new size
  const POINT pan = m_bitmapWindow.GetPanOffset();
  barsAt_ = pan;
  SCROLLINFO v = {sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, int(std::max<LONG>(zoomed.cy, 1)) - 1,
                  UINT(client.Height()), int(pan.y), 0};
  SetScrollInfo(SB_VERT, &v, FALSE);
  if (wide) {
    SCROLLINFO h = {sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, int(zoomed.cx) - 1, UINT(client.Width()), int(pan.x), 0};
    SetScrollInfo(SB_HORZ, &h, FALSE);
  }
  SendMessage(WM_NCPAINT, 1);
}

void FaxViewerWnd::PanBy(int dx, int dy) {
  m_bitmapWindow.Pan(dx, dy);
  SyncScrollBars();
}

BOOL FaxViewerWnd::OnScroll(UINT code, UINT pos, BOOL do_scroll) {
  if (!do_scroll) return TRUE;
  CRect client;
  GetClientRect(&client);
  const POINT pan = m_bitmapWindow.GetPanOffset();
  const SIZE zoomed = m_bitmapWindow.GetZoomedSize();
  // One request for each direction: the low byte across, the high byte down (0xFF: none).
  auto to = [&](BYTE request, int at, int page, int end) {
    switch (request) {
      case SB_LINEUP: return at - std::max(page / 10, 1);
      case SB_LINEDOWN: return at + std::max(page / 10, 1);
      case SB_PAGEUP: return at - page;
      case SB_PAGEDOWN: return at + page;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: return int(pos);
      case SB_TOP: return 0;
      case SB_BOTTOM: return end;
      default: return at;
    }
  };
  const int x = to(LOBYTE(code), pan.x, client.Width(), zoomed.cx);
  const int y = to(HIBYTE(code), pan.y, client.Height(), zoomed.cy);
  PanBy(x - pan.x, y - pan.y);
  return TRUE;
}

void FaxViewerWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  if (m_bitmapWindow.GetToolType() != kToolPan) return;
  dragFrom_ = point;
  dragging_ = true;
  SetCapture();
}

void FaxViewerWnd::OnMouseMove(UINT, CPoint point) {
  if (!dragging_) return;
  PanBy(dragFrom_.x - point.x, dragFrom_.y - point.y);
  dragFrom_ = point;
}

void FaxViewerWnd::OnLButtonUp(UINT, CPoint) {
  if (!dragging_) return;
  dragging_ = false;
  ReleaseCapture();
}

LRESULT FaxViewerWnd::OnMouseWheel(WPARAM wParam, LPARAM) {
  const int delta = short(HIWORD(wParam));
  PanBy(0, -delta / 2);
  return 0;
}
