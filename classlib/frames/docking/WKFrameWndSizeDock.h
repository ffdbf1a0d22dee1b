// A single-document frame for sizeable bars: its edges lay the bars out in shared rows, floating
// bars get the sizeable floating frame, and the auto-deleted bars go with the frame.
#pragma once

#include "platform/mfc/mfc.h"

class CWKFrameWndSizeDock : public CFrameWnd {
  DECLARE_DYNCREATE(CWKFrameWndSizeDock)

 public:
  CDockBar* NewDockBar() override;
  CMiniDockFrameWnd* CreateFloatingFrame(DWORD style) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
