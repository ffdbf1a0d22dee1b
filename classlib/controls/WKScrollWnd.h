// CWKScrollWnd: a child window that scrolls and zooms (10 to 1000 per cent) a content of a fixed
// logical size. Content smaller than the window is placed at one of nine positions; zoom keeps an
// anchor in place, fits the window once or on every resize, or follows a rectangle dragged with
// the mouse. Page scrolls can run in small timed steps; keys, the wheel and a context menu of
// zoom levels and modes scroll and zoom too. Derived classes paint through OnPrepareDC.
#pragma once

#include "classlib/controls/WKScrollZoom.h"

// Commands of the context menu.
#define ID_WKSCROLL_ZOOM_FIRST 26790  // 10 %; up to 26802, 1000 %
#define ID_WKSCROLL_ZOOM_100 26793
#define ID_WKSCROLL_ZOOM_LAST 26802
#define ID_WKSCROLL_ZOOM_TO_WINDOW 26803
#define ID_WKSCROLL_FIT_TO_WINDOW 26804
#define ID_WKSCROLL_RUBBER_BAND 26805
#define ID_WKSCROLL_SMOOTH 26806

class CWKScrollWnd : public CWnd, public vx::classlib::ScrollZoom {
  DECLARE_DYNCREATE(CWKScrollWnd)

 public:
  CWKScrollWnd() = default;

  // The zoom levels of commands 26790..26802.
  static const int kZoomLevels[13];

  void ZoomToWindow();
  void SetContentAlignment(int mode);
  int GetContentAlignment() const { return m_nContentAlign; }
  // Where the content's top-left corner lies in the client area (and the zoom on the DC's
  // viewport extent); a temporary client DC when dc is NULL.
  CPoint GetViewportOrigin(CDC* dc);
  UINT GetMouseScrollLines() override;

  virtual void FillOutsideRect(CDC* dc, CBrush* brush);
  virtual BOOL Initialize() { return TRUE; }
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
  BOOL OnScroll(UINT code, UINT pos, BOOL do_scroll) override;
  virtual BOOL ScrollSmoothly(UINT code, UINT pos, BOOL do_scroll);
  virtual BOOL BuildContextMenu(CMenu* menu, CPoint& point);
  virtual BOOL HandleScrollKey(UINT key, UINT repeat, UINT flags);

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  int m_nContentAlign = 0;
  BOOL m_bSmoothScroll = FALSE;
  int m_nLineSteps = 4;
  int m_nPageSteps = 12;
  DWORD m_dwStepInterval = 10;
  BOOL m_bInSmoothScroll = FALSE;
  BOOL m_bFitToWindow = FALSE;
  BOOL m_bContextMenu = TRUE;
  BOOL m_bRubberBandZoom = FALSE;

 protected:
  CWnd& Host() override { return *this; }
  // Whether the window sits in a dialog, where Tab moves the focus instead of scrolling.
  BOOL IsInDialog() const;

  void OnHScroll(UINT code, UINT pos, CScrollBar*);
  void OnVScroll(UINT code, UINT pos, CScrollBar*);
  LRESULT OnWindowPosChanged(WPARAM, LPARAM);
  LRESULT OnContextMenu(WPARAM, LPARAM);
  void OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnMouseWheel(WPARAM, LPARAM);
  LRESULT OnMouseActivate(WPARAM, LPARAM);
  int OnCreate(LPCREATESTRUCT cs);
  void OnKeyDown(UINT key, UINT repeat, UINT flags) { CWnd::OnKeyDown(key, repeat, flags); }
  void OnZoomCommand(UINT id);
  void OnToggleFitToWindow();
  void OnToggleRubberBandZoom();
  void OnToggleSmoothScrolling();
  DECLARE_MESSAGE_MAP()
};
