// The status bar of the client's frames: its panes change only through the pane operations, so
// the frame's message texts (menu prompts, "Ready") never overwrite what the frame shows there.
#pragma once

#include "platform/mfc/toolbar.h"

class VyxStatusBar : public CStatusBar {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) return 0;
    return CStatusBar::WindowProc(message, wParam, lParam);
  }
};
