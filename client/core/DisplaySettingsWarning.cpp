/*
 * Ties the warning's check box to the application's profile, and turns the headline bold while
 * Windows asks for the colours of the dialog's controls.
 */
#include "client/core/DisplaySettingsWarning.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/winapp.h"

BOOL DisplaySettingsWarning::OnInitDialog() {
  if (AfxGetApp()->GetProfileInt("Settings", "DisplayWarning", 0) == 1 && GetDlgItem(kDisplayWarningCheck))
    CheckDlgButton(kDisplayWarningCheck, BST_CHECKED);
  CDialog::OnInitDialog();
  return TRUE;
}

void DisplaySettingsWarning::OnOK() {
  AfxGetApp()->WriteProfileInt("Settings", "DisplayWarning", IsDlgButtonChecked(kDisplayWarningCheck) ? 1 : 0);
  CDialog::OnOK();
}

// The headline is drawn in the bold cut of its own font, made when it is first painted.
BOOL DisplaySettingsWarning::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base class goes first and its result is returned untouched, since it carries the
  // background brush; only the font selected in the device context changes.
  const BOOL handled = CDialog::OnWndMsg(message, wParam, lParam, result);
  if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN) return handled;
  HWND control = reinterpret_cast<HWND>(lParam);
  if (::GetDlgCtrlID(control) != kDisplayWarningHeadline) return handled;
  if (!BoldFont.m_hObject) {
    LOGFONTA font{};
    // WM_GETFONT answers null for a control that uses the system font, so the stock GUI font then
    // supplies the face and size.
    HFONT own = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
    ::GetObjectA(own ? HGDIOBJ(own) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    BoldFont.CreateFontIndirect(&font);
  }
  ::SelectObject(reinterpret_cast<HDC>(wParam), BoldFont.m_hObject);
  return handled;
}
