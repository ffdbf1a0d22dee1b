// The bar that carries a docked MDI child's view, and the plain window inside it that holds the
// view while the bar is docked and passes the user's presses on to the bar (so a press on the
// view area drags the bar and a double click floats or docks it).
#pragma once

#include "classlib/frames/docking/WKSizeControlBar.h"

class CWKMDIChildWndSizeDock;
class CWKSizeViewBar;

// Activation pushed to a view bar: wParam = activate, lParam = reason.
#define WKM_VIEWBARACTIVATE 0x80B6
#define VIEWBAR_REASON_STATE 1    // the frame or the floating frame tells the bar its state
#define VIEWBAR_REASON_WRAPPER 2  // a press in the wrapper
#define VIEWBAR_REASON_MINIFRAME 3  // a press in the floating frame

// WM_FLOATSTATUS states.
#ifndef FS_ACTIVATE
#define FS_ACTIVATE 0x04
#define FS_DEACTIVATE 0x08
#endif

class CWKSizeBarWrapper : public CWnd {
 public:
  BOOL Create(CWKSizeViewBar* pBar);
  // Takes the view in, covering the bar's client area.
  void Attach(CWKSizeViewBar* pBar, CView* pView);
  // Gives the view back to the bar and hides.
  void Detach();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWKSizeViewBar* m_pBar = nullptr;
  CView* m_pView = nullptr;
  BOOL m_bDestroying = FALSE;
};

class CWKSizeViewBar : public CWKSizeControlBar {
  DECLARE_DYNAMIC(CWKSizeViewBar)

 public:
  CWKSizeViewBar();

  // The child's view moves into the bar, the child hides; FALSE when it has no view.
  BOOL DockChild(CWKMDIChildWndSizeDock* pChild);
  // The view goes back into the child (shown again with `bShow`).
  void UndockChild(BOOL bShow);
  void OnSizeChanged(int cx, int cy, BOOL bFloating, int nFlags) override;
  // The view shows its own tips; the bar has none.
  INT_PTR OnToolHitTest(CPoint, TOOLINFOA*) const override { return -1; }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The child whose view it holds while its window lives, else null.
  CWKMDIChildWndSizeDock* LiveChild() const;
  BOOL IsChildActive();

  CWKMDIChildWndSizeDock* m_pChildWnd = nullptr;
  CView* m_pView = nullptr;
  CWKSizeBarWrapper m_wndWrapper;
  BOOL m_bChildMaximized = FALSE;
  BOOL m_bDestroying = FALSE;

 protected:
  BOOL m_bChildWasDocked = FALSE;  // the bar went while it held the view
  LRESULT OnViewBarActivate(BOOL bActivate, int nReason);
  // Moves the view to fill `target`'s client area (and focuses it for the active child).
  void FitView(CWnd* target);
};
