/*
 * Lets the user move, resize or draw a rectangle with the mouse, and paints its border and
 * handles. A press is turned into a handle code, which decides the edges of the starting rectangle
 * that follow the mouse in a modal loop. New positions are held to the minimum size by AdjustRect
 * and shown by DrawTrackerRect, which remembers the last frame so that the next call can erase it.
 * m_rect may be inverted (left beyond right, top below bottom), so drawing and hit testing work on
 * an upright copy.
 */
#include "platform/mfc/tracker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/mfc/mouse_loop.h"

namespace {
CRect Normalized(CRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}
}  // namespace

void CRectTracker::GetTrueRect(LPRECT out) const {
  CRect r = Normalized(m_rect);
  // Outside handles share one pixel with the rectangle, so they stick out by the handle size less
  // one: 7 pixels on each side for the default 8.
  if (m_nStyle & (resizeOutside | hatchedBorder)) r.InflateRect(m_nHandleSize - 1, m_nHandleSize - 1);
  *out = r;
}

int CRectTracker::HitTest(CPoint p) const {
  CRect r = Normalized(m_rect);
  CRect outer = r;
  int h = m_nHandleSize;
  bool outside = (m_nStyle & resizeOutside) != 0;
  // Grown by the same amount as in GetTrueRect, so this early test cannot reject a point on an
  // outside handle.
  if (outside) outer.InflateRect(h - 1, h - 1);
  if (!outer.PtInRect(p)) return hitNothing;
  if (m_nStyle & (resizeInside | resizeOutside)) {
    // The eight handles: squares at the corners and the sides' middles.
    int xs[3] = {outside ? r.left - h + 1 : r.left, (r.left + r.right - h) / 2, outside ? r.right - 1 : r.right - h};
    int ys[3] = {outside ? r.top - h + 1 : r.top, (r.top + r.bottom - h) / 2, outside ? r.bottom - 1 : r.bottom - h};
    // Column and row in xs and ys for each handle, in the order of the TrackerHit values, so that
    // index i is itself the hit code. With left 100, right 200 and size 8, outside handles start
    // at x 93, 146 and 199.
    const int handles[8][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    for (int i = 0; i < 8; ++i) {
      CRect box(xs[handles[i][0]], ys[handles[i][1]], xs[handles[i][0]] + h, ys[handles[i][1]] + h);
      if (box.PtInRect(p)) return NormalizeHit(i);
    }
  }
  // Handles were tried first, so they win over the middle where they overlap it. Between two
  // outside handles the margin counts as nothing.
  return r.PtInRect(p) ? hitMiddle : hitNothing;
}

// An inverted rectangle swaps its handles: the top-left of an upside-down rectangle is drawn at
// its bottom-left.
int CRectTracker::NormalizeHit(int hit) const {
  // These two codes have no mirror image, and hitNothing is -1, which must not index the tables.
  if (hit == hitMiddle || hit == hitNothing) return hit;
  bool flip_x = m_rect.left > m_rect.right, flip_y = m_rect.top > m_rect.bottom;
  static const int swap_x[8] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight, hitTop, hitLeft, hitBottom, hitRight};
  static const int swap_y[8] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft, hitBottom, hitRight, hitTop, hitLeft};
  // The flips are applied one after the other, so a rectangle inverted both ways maps top-left to
  // top-right and then to bottom-right, the corner of m_rect that is really drawn there.
  if (flip_x) hit = swap_x[hit];
  if (flip_y) hit = swap_y[hit];
  return hit;
}

BOOL CRectTracker::SetCursor(CWnd* wnd, UINT hit_test) const {
  // FALSE means no cursor was set, so the caller still has to choose one. That covers the
  // non-client area and points off the rectangle.
  if (hit_test != HTCLIENT) return FALSE;
  CPoint p;
  ::GetCursorPos(&p);
  wnd->ScreenToClient(&p);
  int hit = HitTest(p);
  if (hit == hitNothing) return FALSE;
  // Indexed by the hit code, 0 to 8; hitNothing has already returned.
  static LPCSTR const cursors[9] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                    IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
  ::SetCursor(::LoadCursorA(nullptr, cursors[hit]));
  return TRUE;
}

void CRectTracker::Draw(CDC* dc) const {
  CRect r = Normalized(m_rect);
  int saved = dc->SaveDC();
  ::SetBkMode(*dc, TRANSPARENT);
  if (m_nStyle & (solidLine | dottedLine)) {
    // Width 0 gives a one-pixel line, which PS_DOT needs: wider pens of that style come out solid.
    HPEN pen = ::CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ old_pen = ::SelectObject(*dc, pen);
    // The null brush leaves the window's contents inside the border untouched. Both old objects go
    // back before the pen is deleted, because a pen still selected into a device context must not
    // be deleted.
    HGDIOBJ old_brush = ::SelectObject(*dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(*dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(*dc, old_brush);
    ::SelectObject(*dc, old_pen);
    ::DeleteObject(pen);
  }
  if (m_nStyle & (resizeInside | resizeOutside)) {
    int h = m_nHandleSize;
    bool outside = (m_nStyle & resizeOutside) != 0;
    // The same positions as in HitTest. A change to one must be made in the other, or the handles
    // seen and the handles that react drift apart.
    int xs[3] = {outside ? r.left - h + 1 : r.left, (r.left + r.right - h) / 2, outside ? r.right - 1 : r.right - h};
    int ys[3] = {outside ? r.top - h + 1 : r.top, (r.top + r.bottom - h) / 2, outside ? r.bottom - 1 : r.bottom - h};
    // Three columns by three rows without the centre give the eight handles, drawn by inverting
    // what is beneath them.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != 1 || j != 1) dc->PatBlt(xs[i], ys[j], h, h, DSTINVERT);
  }
  dc->RestoreDC(saved);
}

void CRectTracker::AdjustRect(int handle, LPRECT rect) {
  // A move keeps the size, so there is no minimum to enforce.
  if (handle == hitMiddle) return;
  // The moving side gives way; with inversion allowed a rectangle may pass through zero only by
  // jumping over the minimum.
  auto keep = [&](LONG* moving, LONG fixed, int min) {
    // The signed size, negative once the moving side has crossed the fixed one. With a minimum of
    // 8, a size of 5 becomes 8; -3 becomes -8 if inversion is allowed and 8 if not; -20 stays only
    // if it is allowed.
    int size = *moving - fixed;
    if (std::abs(size) < min) {
      int sign = size < 0 && m_bAllowInvert ? -1 : 1;
      *moving = fixed + sign * min;
    } else if (size < 0 && !m_bAllowInvert) {
      *moving = fixed + min;
    }
  };
  bool left = handle == hitTopLeft || handle == hitBottomLeft || handle == hitLeft;
  bool right = handle == hitTopRight || handle == hitBottomRight || handle == hitRight;
  bool top = handle == hitTopLeft || handle == hitTopRight || handle == hitTop;
  bool bottom = handle == hitBottomLeft || handle == hitBottomRight || handle == hitBottom;
  if (right) keep(&rect->right, rect->left, m_sizeMin.cx);
  if (bottom) keep(&rect->bottom, rect->top, m_sizeMin.cy);
  if (left) {
    // `keep` expects the moving side to be the larger one, so left and top are negated first. Left
    // 95 with right 100 becomes -95 against -100, size 5; a minimum of 8 moves it to -92, which is
    // left 92.
    LONG mirrored_left = -rect->left, mirrored_right = -rect->right;
    keep(&mirrored_left, mirrored_right, m_sizeMin.cx);
    rect->left = -mirrored_left;
  }
  if (top) {
    LONG mirrored_top = -rect->top, mirrored_bottom = -rect->bottom;
    keep(&mirrored_top, mirrored_bottom, m_sizeMin.cy);
    rect->top = -mirrored_top;
  }
}

void CRectTracker::DrawTrackerRect(LPCRECT rect, CWnd* clip, CDC* dc, CWnd* wnd) {
  CRect r = Normalized(*rect);
  // The limit is taken in the clip window's client coordinates and mapped to those of `wnd`, where
  // the frame is drawn.
  if (clip) {
    RECT limit;
    clip->GetClientRect(&limit);
    ::MapWindowPoints(clip->m_hWnd, wnd->m_hWnd, reinterpret_cast<POINT*>(&limit), 2);
    ::IntersectRect(&r, &r, &limit);
  }
  CSize size(1, 1);
  // While tracking, the new frame is drawn and the previous one passed along for erasing, except
  // on the first call, which has none. The final call passes no new frame, only the old one.
  if (!m_bFinalErase) {
    dc->DrawDragRect(&r, size, m_bErase ? &m_rectLast : nullptr, m_sizeLast);
  } else {
    dc->DrawDragRect(nullptr, size, &m_rectLast, m_sizeLast);
  }
  m_rectLast = r;
  m_sizeLast = size;
}

BOOL CRectTracker::Track(CWnd* wnd, CPoint point, BOOL allow_invert, CWnd* clip) {
  // The code refers to the sides of m_rect itself, even if inverted, so TrackHandle can change the
  // matching members directly.
  int hit = HitTest(point);
  if (hit == hitNothing) return FALSE;
  m_bAllowInvert = allow_invert;
  rubber_band_ = false;
  return TrackHandle(hit, wnd, point, clip);
}

BOOL CRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allow_invert) {
  m_bAllowInvert = allow_invert;
  // Starts as an empty rectangle at the press and drags its bottom-right corner; with inversion
  // allowed the user can then pull in any direction.
  m_rect.SetRect(point.x, point.y, point.x, point.y);
  rubber_band_ = true;
  return TrackHandle(hitBottomRight, wnd, point, nullptr);
}

BOOL CRectTracker::TrackHandle(int handle, CWnd* wnd, CPoint start, CWnd* clip) {
  CRect before = m_rect;
  CRect moving = m_rect;
  CPoint offset = start;
  CClientDC dc(wnd);
  // Reset for each run, because a tracker can be used again and would otherwise erase a frame left
  // from the last time.
  m_bErase = FALSE;
  m_bFinalErase = FALSE;
  bool drawn = false;
  char what[96];
  snprintf(what, sizeof what, "rectangle tracker from (%d,%d)", int(start.x), int(start.y));
  bool moved = false;
  bool done = vx::mfc::RunMouseLoop(wnd->m_hWnd, what, [&](const MSG& msg) {
    switch (msg.message) {
      case WM_MOUSEMOVE:
      // The release takes the same path as a move, so its position counts even if no move came
      // before it.
      case WM_LBUTTONUP: {
        CPoint p(msg.lParam);
        if (msg.hwnd != wnd->m_hWnd) {
          ::MapWindowPoints(msg.hwnd, wnd->m_hWnd, &p, 1);
        }
        int dx = p.x - offset.x, dy = p.y - offset.y;
        // Worked out from the starting rectangle and the whole distance, not from the last step,
        // so clamping does not build up. With width 20 and minimum 8, dragging the right side by
        // -30 shows 8, and coming back to -10 shows 10.
        CRect next = before;
        switch (handle) {
          case hitMiddle: next.OffsetRect(dx, dy); break;
          case hitTopLeft: next.left += dx, next.top += dy; break;
          case hitTopRight: next.right += dx, next.top += dy; break;
          case hitBottomRight: next.right += dx, next.bottom += dy; break;
          case hitBottomLeft: next.left += dx, next.bottom += dy; break;
          case hitTop: next.top += dy; break;
          case hitRight: next.right += dx; break;
          case hitBottom: next.bottom += dy; break;
          case hitLeft: next.left += dx; break;
        }
        // A rubber band that has not left its starting point is no rectangle yet.
        if (!(rubber_band_ && dx == 0 && dy == 0)) AdjustRect(handle, &next);
        // The first message draws the frame even if nothing changed; after that an unchanged
        // rectangle is not redrawn.
        if (!(next == moving) || !drawn) {
          moved = moved || !(next == before);
          moving = next;
          m_rect = moving;
          DrawTrackerRect(&moving, clip, &dc, wnd);
          m_bErase = TRUE;
          drawn = true;
        }
        return msg.message == WM_LBUTTONUP ? vx::mfc::LoopStep::Done : vx::mfc::LoopStep::Continue;
      }
      case WM_KEYDOWN:
        return msg.wParam == VK_ESCAPE ? vx::mfc::LoopStep::Cancel : vx::mfc::LoopStep::Continue;
      case WM_RBUTTONDOWN:
        return vx::mfc::LoopStep::Cancel;
      default:
        return vx::mfc::LoopStep::Continue;
    }
  });
  // The frame is removed on success and on cancel alike, but only if one was drawn.
  if (drawn) {
    m_bFinalErase = TRUE;
    DrawTrackerRect(&moving, clip, &dc, wnd);
  }
  if (!done) {
    m_rect = before;
    return FALSE;
  }
  // AdjustRect kept it upright unless inversion was allowed; NormalizeRect turns it back then.
  m_rect = moving;
  if (!moved) return FALSE;  // a click without a drag changes nothing
  // Called with the old rectangle once m_rect holds the new one, so an override can compare the
  // two.
  OnChangedRect(before);
  return TRUE;
}
