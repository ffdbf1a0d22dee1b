#include "platform/mfc/dialog.h"

#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent && AfxGetApp() && AfxGetApp()->m_pMainWnd) parent = AfxGetApp()->m_pMainWnd->m_hWnd;
  vx::mfc::BeginBinding(this);
  INT_PTR r = ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, parent, nullptr, 0);
  vx::mfc::EndBinding();
  if (m_hWnd) Detach();  // the loop destroyed the window; nothing of it is left to this object
  return r;
}

BOOL CDialog::Create(LPCSTR template_name, CWnd* parent) {
  m_lpszTemplateName = template_name;
  if (parent) m_pParentWnd = parent;
  vx::mfc::BeginBinding(this);
  HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), template_name, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr,
                                nullptr, 0);
  vx::mfc::EndBinding();
  return h != nullptr;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // A modeless dialog does its own keyboard navigation inside the application's loop.
  return m_hWnd && ::IsDialogMessageA(m_hWnd, msg);
}
