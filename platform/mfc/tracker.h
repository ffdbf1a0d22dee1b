// CRectTracker: a rectangle the user moves or resizes by its handles, or draws from nothing
// (rubber band). Track and TrackRubberBand run a modal mouse loop: the rectangle follows the
// mouse with an inverted frame until the button goes up (TRUE: m_rect is the new rectangle) or
// Escape or a lost capture cancels (FALSE: m_rect as before).
#pragma once

#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/wnd.h"

class CRectTracker {
 public:
  enum StyleFlags {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8,
  };

  CRectTracker() = default;
  CRectTracker(const RECT* rect, UINT style) : m_rect(*rect), m_nStyle(style) {}
  virtual ~CRectTracker() = default;

  void Draw(CDC* dc) const;
  // The rectangle with its outside handles and border.
  void GetTrueRect(LPRECT out) const;
  int HitTest(CPoint point) const;
  int NormalizeHit(int hit) const;
  BOOL SetCursor(CWnd* wnd, UINT hit_test) const;

  // `point` is in `wnd`'s client coordinates; `clip` limits where the rectangle may go.
  BOOL Track(CWnd* wnd, CPoint point, BOOL allow_invert = FALSE, CWnd* clip = nullptr);
  BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allow_invert = TRUE);

  // Keeps a rectangle being resized at least m_sizeMin big (the handle's side gives way).
  virtual void AdjustRect(int handle, LPRECT rect);
  virtual void DrawTrackerRect(LPCRECT rect, CWnd* clip, CDC* dc, CWnd* wnd);
  virtual void OnChangedRect(const CRect&) {}

  CRect m_rect;
  UINT m_nStyle = 0;
  int m_nHandleSize = 8;
  CSize m_sizeMin = CSize(8, 8);  // set in Track from the handle size unless changed
  BOOL m_bAllowInvert = FALSE;

 protected:
  BOOL TrackHandle(int handle, CWnd* wnd, CPoint point, CWnd* clip);
  CRect m_rectLast;
  CSize m_sizeLast;
  BOOL m_bErase = FALSE;
  BOOL m_bFinalErase = FALSE;

 private:
  bool rubber_band_ = false;
};
