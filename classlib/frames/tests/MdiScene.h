// A test MDI application with one document type: a page document and its view, which logs its
// commands and where it sits when its window goes; the pictures' scene of three documents.
// Included by one source file of a test program (it defines the classes' run-time records).
#pragma once

#include <string>
#include <vector>

#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"

namespace vx::frames::test {

// What the views did, in order.
inline std::vector<std::string> g_log;
inline constexpr UINT ID_PAGE_INFO = 40001;
inline constexpr COLORREF kPaper = RGB(255, 255, 240);

class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
};
IMPLEMENT_DYNCREATE(CPageDoc, CDocument)

class CPageView : public CView {
  DECLARE_DYNCREATE(CPageView)
 public:
  void OnDraw(CDC* dc) override {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kPaper);
    CString t = GetDocument()->GetTitle();
    dc->TextOut(6, 6, t, t.GetLength());
  }
  void OnPageInfo() { g_log.push_back("info " + std::string(GetDocument()->GetTitle())); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) {
      // Where the view sits when its window goes: it must be home in its document window.
      CFrameWnd* frame = GetParentFrame();
      g_log.push_back(std::string("destroyed in ") + (DYNAMIC_DOWNCAST(CWKMDIChildWndSizeDock, frame) ? "child" : "elsewhere"));
    }
    return CView::WindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPageView, CView)
BEGIN_MESSAGE_MAP(CPageView, CView)
  ON_COMMAND(ID_PAGE_INFO, OnPageInfo)
END_MESSAGE_MAP()

inline HMENU MakeMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, ID_PAGE_INFO, "Page &info");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Page");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Window");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Help");
  return bar;
}

inline void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// Three documents: one docked at the top, one maximised below it with the strip of tabs.
inline void BuildPicture(CMultiDocTemplate* tmpl, CWKMDIFrameWndSizeDock* frame) {
  std::vector<CWKMDIChildWndSizeDock*> kids;
  for (int i = 0; i < 3; ++i) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    POSITION p = doc->GetFirstViewPosition();
    kids.push_back(DYNAMIC_DOWNCAST(CWKMDIChildWndSizeDock, doc->GetNextView(p)->GetParentFrame()));
    Pump();
  }
  kids[0]->SendMessage(WM_SYSCOMMAND, CWKMDIChildWndSizeDock::DockCommand(), 0);
  frame->ActivateChild(kids[2]);
  frame->MDIMaximize(kids[2]);
  frame->OnUpdateFrameTitle();
}

}  // namespace vx::frames::test
