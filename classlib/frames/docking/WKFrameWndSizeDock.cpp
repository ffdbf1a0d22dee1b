/*
 * Makes a frame window build its docking parts from the sizeable classes, and on WM_DESTROY has
 * the auto-deleted bars destroyed before the base class handles the message.
 */
#include "classlib/frames/docking/WKFrameWndSizeDock.h"

#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"
#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/docking/WKSizeDockBar.h"

IMPLEMENT_DYNCREATE(CWKFrameWndSizeDock, CFrameWnd)

CDockBar* CWKFrameWndSizeDock::NewDockBar() { return new CWKSizeDockBar; }

CMiniDockFrameWnd* CWKFrameWndSizeDock::CreateFloatingFrame(DWORD style) {
  auto* frame = new CWKSizableMiniDockFrameWnd;
  if (!frame->Create(this, style)) return nullptr;  // a frame that failed deleted itself
  return frame;
}

LRESULT CWKFrameWndSizeDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // A frame nested inside another top-level frame leaves the bars alone.
    CFrameWnd* top = GetTopLevelFrame();
    if (!top || top == this) CWKSizeControlBar::DestroyAutoDeleteBars(this);
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}
