// A frame for the bar tests: two tool-bar-like bars of coloured blocks docked at the top, a
// status strip at the bottom and a plain pane; views that draw a white page.
#pragma once

#include <memory>
#include <string>
#include <tuple>

#include "platform/mfc/mfc.h"

namespace vx::mfc::test {

constexpr UINT kBarA = AFX_IDW_TOOLBAR, kBarB = AFX_IDW_TOOLBAR + 2, kStatus = AFX_IDW_STATUS_BAR;

// A flat bar of coloured blocks standing for its buttons.
class CBlockBar : public CControlBar {
 public:
  COLORREF colour = RGB(0, 120, 215);
  int updates = 0;
  void DoPaint(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    CalcInsideRect(r, (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING));
    bool horz = r.Width() >= r.Height();
    for (int i = 0; i < 6; ++i) {
      CRect block = horz ? CRect(r.left + i * 30 + 3, r.top + 3, r.left + i * 30 + 27, r.bottom - 3)
                         : CRect(r.left + 3, r.top + i * 30 + 3, r.right - 3, r.top + i * 30 + 27);
      dc->FillSolidRect(block, colour);
    }
  }
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override { ++updates; }
};

class CStatusStrip : public CControlBar {
 public:
  void DoPaint(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    CalcInsideRect(r, TRUE);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(r.left + 2, r.top + 2, "Ready", 5);
  }
};

class CPaperView : public CView {
 public:
  void OnDraw(CDC* dc) override {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    dc->TextOut(10, 10, "Outbox", 6);
  }
};

struct BarFrame {
  CFrameWnd* frame = new CFrameWnd;
  CBlockBar* a = new CBlockBar;
  CBlockBar* b = new CBlockBar;
  CStatusStrip* status = new CStatusStrip;
  CWnd* pane = new CWnd;
  explicit BarFrame(bool with_b = true) {
    frame->CreateEx(0, nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, nullptr, nullptr);
    status->CreateBar(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kStatus, CSize(0, 20));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    for (auto [bar, id, colour] : {std::tuple{a, kBarA, RGB(0, 120, 215)}, std::tuple{b, kBarB, RGB(200, 80, 0)}}) {
      if (bar == b && !with_b) continue;
      bar->colour = colour;
      bar->m_bAutoDelete = TRUE;
      bar->CreateBar(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, id, CSize(180, 22));
      bar->SetWindowText(id == kBarA ? "Fax" : "View");
      bar->EnableDocking(CBRS_ALIGN_ANY);
      frame->DockControlBar(bar);
    }
    status->m_bAutoDelete = TRUE;
    a->m_bAutoDelete = TRUE;
    pane->Create(nullptr, "pane", WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST);
    frame->RecalcLayout();
  }
  ~BarFrame() {
    if (frame->m_hWnd) frame->DestroyWindow();
    delete pane;
  }
  // The pane becomes a splitter of two page views, the first column 200 wide.
  CSplitterWnd* SplitPane() {
    pane->DestroyWindow();
    splitter = std::make_unique<CSplitterWnd>();
    splitter->CreateStatic(frame, 1, 2);
    auto* left = new CPaperView;
    auto* right = new CPaperView;
    left->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), splitter.get(), AFX_IDW_PANE_FIRST);
    right->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), splitter.get(), AFX_IDW_PANE_FIRST + 1);
    splitter->SetColumnInfo(0, 200, 20);
    frame->RecalcLayout();
    splitter->RecalcLayout();
    return splitter.get();
  }
  std::unique_ptr<CSplitterWnd> splitter;
  CRect PaneRect() const {
    RECT r;
    pane->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  CRect InFrame(CWnd* w) const {
    RECT r;
    w->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};


}  // namespace vx::mfc::test
