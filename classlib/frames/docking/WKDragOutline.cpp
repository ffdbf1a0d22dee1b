/*
 * Draws a hollow rectangle from four borderless topmost popups, one along each side. Show creates
 * the windows on first use and moves the same ones on later calls; Hide destroys them, as does a
 * change of look, after which Show builds new ones.
 */
#include "classlib/frames/docking/WKDragOutline.h"

#include <algorithm>

void CWKDragOutline::Show(const CRect& rect, int thickness, bool floating) {
  if (floating != floating_) Hide();  // the edges' class holds the colour
  floating_ = floating;
  int t = std::max(1, thickness);
  CRect r = rect;
  r.NormalizeRect();
  // The side strips fit between the top and bottom ones, so corners do not overlap: at 50 high
  // with t = 3 the sides are 44 high.
  const CRect parts[4] = {
      CRect(r.left, r.top, r.right, r.top + t),
      CRect(r.left, r.bottom - t, r.right, r.bottom),
      CRect(r.left, r.top + t, r.left + t, r.bottom - t),
      CRect(r.right - t, r.top + t, r.right, r.bottom - t),
  };
  LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(intptr_t((floating ? COLOR_BTNSHADOW : COLOR_HIGHLIGHT) + 1)));
  for (int i = 0; i < 4; ++i) {
    const CRect& p = parts[i];
    // A rectangle lower than 2t gives a negative side height, clamped to 0 and hidden below.
    int w = std::max(0, p.Width()), h = std::max(0, p.Height());
    if (!edges_[i]) {
      edges_[i] = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, cls, "", WS_POPUP, p.left, p.top, w,
                                    h, nullptr, nullptr, nullptr, nullptr);
    }
    if (edges_[i]) {
      ::SetWindowPos(edges_[i], HWND_TOPMOST, p.left, p.top, w, h, SWP_NOACTIVATE | (w && h ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
      ::UpdateWindow(edges_[i]);
    }
  }
}

void CWKDragOutline::Hide() {
  for (HWND& e : edges_) {
    if (e && ::IsWindow(e)) ::DestroyWindow(e);
    e = nullptr;
  }
}
