// A single-document frame with sizeable bars that hold lists of faxes: two docked side by side
// in the top row and one floating, as the pictures of both looks show it.
#pragma once

#include <memory>
#include <vector>

#include "classlib/frames/docking/WKFrameWndSizeDock.h"
#include "classlib/frames/docking/WKSizeControlBar.h"

namespace vx::frames::test {

// A bar whose client area a list of fax names fills, as an application's bars hold a view.
class CListBar : public CWKSizeControlBar {
 public:
  using CWKSizeControlBar::CWKSizeControlBar;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE) {
      LRESULT r = CWKSizeControlBar::WindowProc(message, wParam, lParam);
      list_.Create("LISTBOX", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 1);
      for (const char* item : {"Quarterly report.tif", "Invoice 2291", "Cover page"})
        list_.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      return r;
    }
    if (message == WM_SIZE && list_.m_hWnd) list_.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return CWKSizeControlBar::WindowProc(message, wParam, lParam);
  }
  CWnd list_;
};

struct DockScene {
  std::vector<CWKSizeControlBar*> bars;  // deleted with the frame
  std::unique_ptr<CWnd> pane;            // a list of pages where a document's view would be
};

// Builds the scene in `frame` (created, docking enabled).
inline DockScene BuildDockScene(CWKFrameWndSizeDock* frame, UINT first_id) {
  DockScene scene;
  std::vector<CWKSizeControlBar*>& bars = scene.bars;
  const char* names[] = {"Outbox", "Inbox", "Log"};
  for (int i = 0; i < 3; ++i) {
    auto* bar = new CListBar(SIZEBAR_AUTODELETE);
    bar->Create(frame, names[i], first_id + UINT(i), WS_CHILD | WS_VISIBLE | CBRS_TOP);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bars.push_back(bar);
  }
  frame->DockControlBar(bars[0], AFX_IDW_DOCKBAR_TOP);
  CRect r;
  bars[0]->GetWindowRect(&r);
  CRect beside(r.right - 2, r.top, r.right + 50, r.bottom);
  frame->DockControlBar(bars[1], AFX_IDW_DOCKBAR_TOP, &beside);
  frame->FloatControlBar(bars[2], CPoint(300, 350));
  scene.pane = std::make_unique<CWnd>();
  CWnd* pane = scene.pane.get();
  pane->Create("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST);
  pane->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Page 1 of 3"));
  frame->RecalcLayout();
  return scene;
}

}  // namespace vx::frames::test
