// The client's message box: captions, texts and button labels come from the resource library, so
// they follow its language, and a help button can be added. Styles are the MB_ flags of the
// system message box (button type in the low 4 bits, icon in bits 4 to 6, default button in bits
// 8 and 9); results are the system box's IDOK, IDCANCEL, IDYES, IDNO, ...
#pragma once

#include "platform/mfc/dialog.h"

inline constexpr UINT kMessageBoxTemplate = 198;
inline constexpr int kMessageBoxIcon = 1007;
inline constexpr int kMessageBoxText = 1006;
// The four buttons in the order they are filled, from the right.
inline constexpr int kMessageBoxButtons[4] = {1002, 1003, 1048, 1108};
inline constexpr UINT kHelpButtonLabel = 32966;
// The icons of the resource library that stand for the system's message icons.
inline constexpr UINT kMessageBoxIconStop = 19801;
inline constexpr UINT kMessageBoxIconQuestion = 19802;
inline constexpr UINT kMessageBoxIconExclamation = 19803;
inline constexpr UINT kMessageBoxIconInformation = 19804;
// A help id of -1 stands for the text id plus this.
inline constexpr UINT kMessageHelpBase = 0x30000;

class CVendrixMessageBox : public CDialog {
 public:
  CVendrixMessageBox(const CString& caption, const CString& text, UINT style, UINT helpId, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  // The control id that holds the button of `result` (0 when the box has none).
  int ButtonOf(int result) const;

 private:
  void PlaceIcon();
  void FitText();
  int roleOf(int controlId) const;

  CString caption_;
  CString text_;
  UINT style_;
  UINT helpId_;
  int roles_[4] = {};  // the result of each button in kMessageBoxButtons order; -1 help, 0 unused
};

CString LoadResourceString(UINT id);
int ShowMessageBox(UINT captionId, UINT textId, UINT style, UINT helpId);
int ShowMessageBoxText(UINT captionId, const CString& text, UINT style, UINT helpId);
