// The progress bar of the client's progress dialog: it paints itself through a memory context
// with a bevelled frame and writes its text (the window text, or the percentage) across the bar
// in two colours, so the text stays readable over the filled and the empty part. It repaints only
// when the filled width changes.
#pragma once

#include "platform/mfc/common_ctrls.h"

class CTextProgressCtrl : public CProgressCtrl {
 public:
  CTextProgressCtrl();

  void SetRange(int lower, int upper);
  void SetTextColor(COLORREF color) { TextColor = color; }
  void SetTextBackColor(COLORREF color) { TextBackColor = color; }
  void SetBarColor(COLORREF color) { BarColor = color; }
  void SetBackColor(COLORREF color) { BackColor = color; }
  void SetShowText(BOOL show) { ShowText = show; }
  // The previous position; -1 when the control has no window.
  int SetPos(int pos);
  int GetPos() const { return Position; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The filled width for a position in a client area this wide; 0 for an empty range.
  int FilledWidth(int pos, int clientWidth) const;
  void Paint();

  int Position = 0;
  int Step = 1;
  int Upper = 100;
  int Lower = 0;
  CString Text;
  BOOL ShowText = TRUE;
  int BarWidth = -1;
  COLORREF BarColor, BackColor, TextColor, TextBackColor;
};
