// A static control drawn as an etched separator line with an optional caption, for dialogs.
// The control keeps the caption itself; text messages work on it alone.
#pragma once

#include "platform/mfc/mfc.h"

class CWKSeparator : public CStatic {
 public:
  CWKSeparator();

  COLORREF m_clrText;
  COLORREF m_clrShadow;
  COLORREF m_clrHighlight;
  BOOL m_bVertical = FALSE;  // the line runs top to bottom, the caption turned by 90 degrees
  CString m_strCaption;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
};
