// The viewer's page pane: the current page at the frame's zoom, painted by its bitmap window,
// dragged with the mouse to see the rest of a page larger than the pane.
#pragma once

#include "classlib/controls/WKImageViewer.h"
#include "client/sending/LBitmapWindow.h"

class FaxViewerWnd : public CWKImageViewer {
  DECLARE_DYNCREATE(FaxViewerWnd)

 public:
  FaxViewerWnd() = default;
  ~FaxViewerWnd() override;

  BOOL PreTranslateMessage(MSG* msg) override;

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
  DECLARE_MESSAGE_MAP()

 private:
  CPoint dragFrom_;
  bool dragging_ = false;
};
