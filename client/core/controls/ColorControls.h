// Texts and buttons placed over the painted backgrounds of the client's windows: a static text
// with a background colour of its own, and a static text and a button that show their parent's
// picture beneath their text.
#pragma once

#include "platform/mfc/ctrls.h"
#include "platform/mfc/gdi_wrappers.h"

class CColorStatic : public CStatic {
 public:
  CColorStatic();
  void SetBkColor(COLORREF color);
  void SetTextColor(COLORREF color) { TextColor = color; }

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  COLORREF BackColor;
  CBrush BackBrush;
  COLORREF TextColor = 0;
};

class CTransparentStatic : public CStatic {
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CTransparentButton : public CButton {
 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
