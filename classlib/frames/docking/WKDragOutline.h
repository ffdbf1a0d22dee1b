// The outline of a bar being dragged, as four thin top-level windows round the rectangle: drawn
// on the desktop's context alone it would show on no X screen, where windows are all there is.
#pragma once

#include "platform/mfc/mfc.h"

class CWKDragOutline {
 public:
  CWKDragOutline() = default;
  CWKDragOutline(const CWKDragOutline&) = delete;
  CWKDragOutline& operator=(const CWKDragOutline&) = delete;
  ~CWKDragOutline() { Hide(); }

  // Shows the outline of `rect` (screen coordinates), `thickness` pixels wide, in the floating
  // look (a shadow grey) or the docking look (the highlight colour).
  void Show(const CRect& rect, int thickness, bool floating);
  void Hide();
  HWND Edge(int i) const { return edges_[i]; }
  bool IsFloatingLook() const { return floating_; }

 private:
  HWND edges_[4] = {};
  bool floating_ = false;
};
