// The viewer's page pane: the current page at the frame's zoom, painted by its bitmap window,
// dragged with the mouse, scrolled by its scroll bars, the wheel and the keys to see the rest of a
// page larger than the pane. The vertical bar is always there (greyed while the page fits), so
// fitting the page's width never changes the width it fits.
#pragma once

#include "classlib/controls/WKImageViewer.h"
#include "client/sending/LBitmapWindow.h"

class FaxViewerWnd : public CWKImageViewer {
  DECLARE_DYNCREATE(FaxViewerWnd)

 public:
  FaxViewerWnd() = default;
  // Posted to itself to set the scroll bars after a paint that found them behind.
  static constexpr UINT kSyncScrollBarsMessage = WM_APP + 0x2F1;
  ~FaxViewerWnd() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  // Scroll requests (bars, keys) move the shown part of the page.
  BOOL OnScroll(UINT code, UINT pos, BOOL do_scroll) override;

  LBitmapWindow m_bitmapWindow;

 protected:
  void PostNcDestroy() override { delete this; }
  int OnCreate(LPCREATESTRUCT cs);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  LRESULT OnMouseWheel(WPARAM, LPARAM);
  void OnSize(UINT type, int cx, int cy);
  // The keys scroll the page whatever loop delivers them (not only one that pre-translates).
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  LRESULT OnSyncScrollBars(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // Moves the shown part and brings the bars in line with it.
  void PanBy(int dx, int dy);
  // Sets the bars' ranges, pages and positions from the zoomed page and the pan offset.
  void SyncScrollBars();
  SIZE barsFor_ = {-1, -1};  // the zoomed size and pan offset the bars were last set for
  POINT barsAt_ = {-1, -1};

  CPoint dragFrom_;
  bool dragging_ = false;
};
