/*
 * Turns a window hit-test code into a tracker drag and shapes the rectangle as it moves.
 * TrackFromHitTest records the start rectangle and enters the CRectTracker loop, which calls back
 * AdjustRect for the limit and fixed sides and DrawTrackerRect for the rubber band.
 */
#include "classlib/frames/toolbar/WKRectTracker.h"

#include <algorithm>

int CWKRectTracker::HandleFromHitTest(UINT nHitTest) {
  switch (nHitTest) {
    case HTLEFT: return hitLeft;
    case HTRIGHT: return hitRight;
    case HTTOP: return hitTop;
    case HTTOPLEFT: return hitTopLeft;
    case HTTOPRIGHT: return hitTopRight;
    case HTBOTTOM: return hitBottom;
    case HTBOTTOMLEFT: return hitBottomLeft;
    case HTBOTTOMRIGHT: return hitBottomRight;
    default: return hitMiddle;
  }
}

BOOL CWKRectTracker::TrackFromHitTest(UINT nHitTest, CWnd* wnd, CPoint point, CWnd* clip, BOOL bAllowInvert) {
  // Must come before TrackHandle, as AdjustRect reads the size and the fixed sides from it during
  // the drag.
  m_rectStart = m_rect;
  m_bAllowInvert = bAllowInvert;
  return TrackHandle(HandleFromHitTest(nHitTest), wnd, point, clip);
}

void CWKRectTracker::DrawTrackerRect(LPCRECT rect, CWnd* clip, CDC* dc, CWnd* wnd) {
  CRect r = *rect;
  r.NormalizeRect();
  if (clip) ::MapWindowPoints(wnd->m_hWnd, clip->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  CSize size = m_bFinalErase ? CSize(0, 0) : CSize(2, 2);
  if (m_bFinalErase) {
    dc->DrawDragRect(nullptr, size, &m_rectLast, m_sizeLast);
  } else {
    dc->DrawDragRect(&r, size, m_bErase ? &m_rectLast : nullptr, m_sizeLast);
  }
  m_rectLast = r;
  m_sizeLast = size;
}

void CWKRectTracker::AdjustRect(int handle, LPRECT rect) {
  if (!m_rectLimit.IsRectEmpty()) {
    if (handle != hitMiddle) {
      ::IntersectRect(rect, rect, &m_rectLimit);
    } else {
      // A move clamps only the top-left corner and rebuilds the size from the start. With a limit
      // of 0 to 100 and a height of 30, a top of 120 becomes 90 and the bottom 120.
      int width = m_rectStart.Width(), height = m_rectStart.Height();
      rect->left = std::max(m_rectLimit.left, std::min(m_rectLimit.right, rect->left));
      rect->top = std::max(m_rectLimit.top, std::min(m_rectLimit.bottom - 10, rect->top));
      rect->right = rect->left + width;
      rect->bottom = rect->top + height;
    }
  }
  CRectTracker::AdjustRect(handle, rect);
  // Restored last, so the fixed sides override both the limit and the base class.
  if (m_nStyle & WKRT_FIXEDHEIGHT) {
    rect->top = m_rectStart.top;
    rect->bottom = m_rectStart.bottom;
  }
  if (m_nStyle & WKRT_FIXEDWIDTH) {
    rect->left = m_rectStart.left;
    rect->right = m_rectStart.right;
  }
}
