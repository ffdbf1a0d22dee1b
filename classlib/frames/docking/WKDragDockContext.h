// Dragging a sizeable bar: the outline shows the row it would dock into (a share of the row when
// the row holds other bars) or the floating frame it would get; at the drop the bar docks, and
// the row makes room for it, or floats.
#pragma once

#include "classlib/frames/docking/WKDragOutline.h"
#include "platform/mfc/mfc.h"

class CWKSizeDockBar;

// The status prompt shown while a bar that may dock anywhere is dragged.
#define ID_SIZEBAR_DRAGPROMPT 26430

class CWKDragDockContext : public CDockContext {
 public:
  explicit CWKDragDockContext(CControlBar* pBar) : CDockContext(pBar) {}
  ~CWKDragDockContext() override = default;

  void StartDrag(CPoint pt) override;
  void ToggleDocking() override { CDockContext::ToggleDocking(); }

  // The dock bar the bar would go to with the rectangles as they are now; null: it floats.
  CDockBar* DockingTest();
  void Move(CPoint pt);
  void DrawFeedback();
  void CancelDrag();
  void EndDrag();

  CRect m_rectDock, m_rectHorzStrip, m_rectVertStrip;
  CDockBar* m_pTargetDockBar = nullptr;
  CPoint m_ptStart, m_ptLast;
  DWORD m_dwDockStyle = 0;  // the sides the bar may dock on, at the start of the drag
  DWORD m_dwAlign = 0;
  // What the feedback shows now (screen coordinates): the rectangle, and whether it is the
  // floating frame's outline.
  CRect m_rectShown;
  BOOL m_bShownFloating = FALSE;
  CSize m_sizeShown;
  // The same outline as windows, for screens that show windows only.
  CWKDragOutline m_outline;

 protected:
  HDC m_hDrawDC = nullptr;
  BOOL m_bLocked = FALSE;
};
