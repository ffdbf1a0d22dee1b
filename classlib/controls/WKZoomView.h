// CWKZoomView: a document view that scrolls and zooms its content like the scroll window. Small
// content can stand in the middle or at the bottom; a dragged-out rectangle can be zoomed to; a
// view inside a splitter leaves the wheel to the splitter; printing draws at the page's origin
// without zoom. Derived views draw the content in OnDraw.
#pragma once

#include "classlib/controls/WKScrollZoom.h"

class CWKZoomView : public CView, public vx::classlib::ScrollZoom {
  DECLARE_DYNAMIC(CWKZoomView)

 public:
  CWKZoomView() = default;

  // Zooms so that `rect` (device coordinates of the view) fills the window, then scrolls to its
  // anchor (align 0: the default anchor).
  void ZoomToRectangle(CRect rect, int align = 0);
  CPoint GetDeviceScrollPosition() const override;
  void ScrollToLogicalPoint(CPoint point, int align) override;
  void ScrollToDevicePosition(CPoint point) override;
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  virtual BOOL Initialize() { return TRUE; }
  UINT GetMouseScrollLines() override;

  BOOL m_bCenter = FALSE;
  BOOL m_bAlignBottom = FALSE;

 protected:
  CWnd& Host() override { return *this; }

  // Paints through OnPrepareDC, so that OnDraw draws in content coordinates.
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar*);
  void OnVScroll(UINT code, UINT pos, CScrollBar*);
  LRESULT OnMouseWheel(WPARAM, LPARAM);
  int OnCreate(LPCREATESTRUCT cs);
  DECLARE_MESSAGE_MAP()
};
