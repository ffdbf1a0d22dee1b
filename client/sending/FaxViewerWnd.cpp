#include "client/sending/FaxViewerWnd.h"

IMPLEMENT_DYNCREATE(FaxViewerWnd, CWKImageViewer)

BEGIN_MESSAGE_MAP(FaxViewerWnd, CWKImageViewer)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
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
  m_bitmapWindow.Pan(dragFrom_.x - point.x, dragFrom_.y - point.y);
  dragFrom_ = point;
}

void FaxViewerWnd::OnLButtonUp(UINT, CPoint) {
  if (!dragging_) return;
  dragging_ = false;
  ReleaseCapture();
}

LRESULT FaxViewerWnd::OnMouseWheel(WPARAM wParam, LPARAM) {
  const int delta = short(HIWORD(wParam));
  m_bitmapWindow.Pan(0, -delta / 2);
  return 0;
}
