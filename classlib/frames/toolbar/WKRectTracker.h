// A rectangle tracker that keeps the rectangle inside a limit, can hold its vertical or horizontal
// extent, starts from a window hit-test code and draws a 2-pixel rubber band. Splitters of the
// sizeable dock bars drag with it.
#pragma once

#include "platform/mfc/mfc.h"

// Extra styles: keep the start rectangle's top and bottom, or its left and right.
#define WKRT_FIXEDHEIGHT 0x100
#define WKRT_FIXEDWIDTH 0x200

class CWKRectTracker : public CRectTracker {
 public:
  CWKRectTracker() = default;
  CWKRectTracker(const RECT* rect, UINT style) : CRectTracker(rect, style) {}
  ~CWKRectTracker() override = default;

  // Tracks from a hit-test code (HTLEFT..HTBOTTOMRIGHT size by that edge or corner; any other
  // code moves the rectangle). `point` is in `wnd`'s client coordinates.
  BOOL TrackFromHitTest(UINT nHitTest, CWnd* wnd, CPoint point, CWnd* clip = nullptr, BOOL bAllowInvert = FALSE);
  static int HandleFromHitTest(UINT nHitTest);

  void DrawTrackerRect(LPCRECT rect, CWnd* clip, CDC* dc, CWnd* wnd) override;
  void AdjustRect(int handle, LPRECT rect) override;

  CRect m_rectLimit;  // empty: no limit
  CRect m_rectStart;
};
