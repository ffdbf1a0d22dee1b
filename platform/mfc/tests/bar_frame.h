// A frame for the bar tests: two flat tool bars with grippers docked at the top (their buttons
// coloured squares), a status bar with two indicators at the bottom and a plain pane; views that
// draw a white page.
#pragma once

#include <memory>
#include <string>
#include <tuple>

#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/resources/framework_ids.h"
#include "platform/mfc/tests/test_bundle.h"
#include "tools/testmain/vx_test.h"

namespace vx::mfc::test {

constexpr UINT kBarA = AFX_IDW_TOOLBAR, kBarB = AFX_IDW_TOOLBAR + 2, kStatus = AFX_IDW_STATUS_BAR;

// A flat tool bar that counts its idle updates.
class CCountingToolBar : public CToolBar {
 public:
  int updates = 0;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable) override {
    ++updates;
    CToolBar::OnUpdateCmdUI(target, disable);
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
  CCountingToolBar* a = new CCountingToolBar;
  CCountingToolBar* b = new CCountingToolBar;
  CStatusBar* status = new CStatusBar;
  CWnd* pane = new CWnd;
  HINSTANCE previous_resources = AfxGetResourceHandle();
  explicit BarFrame(bool with_b = true) {
    // The tool bars' buttons and the indicators' texts come from the framework tests' bundle.
    UseTestBundle(vx::test::BuildPath("platform/mfc/test-bundles"));
    frame->CreateEx(0, nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, nullptr, nullptr);
    status->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kStatus);
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_PAGE, ID_INDICATOR_LINE};
    status->SetIndicators(kIndicators, 3);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    for (auto [bar, id, resource] : {std::tuple{a, kBarA, IDR_MAINBAR}, std::tuple{b, kBarB, IDR_FAXBAR}}) {
      if (bar == b && !with_b) continue;
      bar->m_bAutoDelete = TRUE;
      bar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0), id);
      bar->LoadToolBar(resource);
      bar->SetWindowText(id == kBarA ? "Fax" : "View");
      bar->EnableDocking(CBRS_ALIGN_ANY);
      frame->DockControlBar(bar);
    }
    status->m_bAutoDelete = TRUE;
    a->m_bAutoDelete = TRUE;
    if (!with_b) {
      delete b;
      b = nullptr;
    }
    pane->Create(nullptr, "pane", WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST);
    frame->RecalcLayout();
  }
  ~BarFrame() {
    if (frame->m_hWnd) frame->DestroyWindow();
    AfxSetResourceHandle(previous_resources);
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
