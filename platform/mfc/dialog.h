// CDialog: a dialog from a template, modal (DoModal, through the dialog manager's modal loop and
// its test hook) or modeless (Create). OnInitDialog fills the controls from the members
// (UpdateData(FALSE)); OK saves and checks them (UpdateData(TRUE)) and ends the dialog only when
// they pass; Cancel ends it as it is.
#pragma once

#include "platform/mfc/ddx.h"
#include "platform/mfc/wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT template_id, CWnd* parent = nullptr)
      : m_lpszTemplateName(MAKEINTRESOURCEA(template_id)), m_pParentWnd(parent) {}
  explicit CDialog(LPCSTR template_name, CWnd* parent = nullptr) : m_lpszTemplateName(template_name), m_pParentWnd(parent) {}

  virtual INT_PTR DoModal();
  BOOL Create(UINT template_id, CWnd* parent = nullptr) { return Create(MAKEINTRESOURCEA(template_id), parent); }
  BOOL Create(LPCSTR template_name, CWnd* parent = nullptr);
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* control) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1); }
  void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The numeric template id, by which the dialog's help topic is numbered; 0 for a named one.
  UINT GetTemplateId() const { return IS_INTRESOURCE(m_lpszTemplateName) ? UINT(ULONG_PTR(m_lpszTemplateName)) : 0; }

 protected:
  LPCSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;
  DECLARE_MESSAGE_MAP()
};
