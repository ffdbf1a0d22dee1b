// A document window of the MDI client that holds a floating bar in its own float dock bar, so
// that a bar can live among the documents.
#pragma once

#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"

class CWKMDIFloatWnd : public CWKMDIChildWndSizeDock {
  DECLARE_DYNCREATE(CWKMDIFloatWnd)

 public:
  CWKMDIFloatWnd() : m_wndDockBar(TRUE) {}
  // The window (hidden) and its float dock bar laid out for bars of style `dwBarStyle`.
  virtual BOOL CreateFloat(CMDIFrameWnd* pFrame, DWORD dwBarStyle);
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The bar it holds alone (single-bar dock bar), or null.
  CControlBar* GetSingleBar() const;
  // The MDI float window holding `pBar`, or null when the bar is elsewhere.
  static CWKMDIFloatWnd* HoldingBar(const CControlBar* pBar);

  CDockBar m_wndDockBar;
  BOOL m_bCreating = FALSE;
};
