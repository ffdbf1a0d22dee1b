/*
 * Completes the version label once the base class has set the dialog up.
 */
#include "client/core/AboutDialog.h"

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString pattern;
  GetDlgItemText(kAboutVersionText, pattern);
  CString text;
  text.Format(pattern, kClientVersion);
  SetDlgItemText(kAboutVersionText, text);
  return TRUE;
}
