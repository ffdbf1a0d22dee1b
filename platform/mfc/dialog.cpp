#include "platform/mfc/dialog.h"

#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// While a modal dialog runs, its loop hands each message to the message filter hook first: the
// bound windows from the message's window up to its top-level window may take it, as they do in
// the application's own loop.
thread_local int t_modal_depth = 0;
thread_local HHOOK t_modal_filter = nullptr;

LRESULT CALLBACK ModalMessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
      CWnd* w = CWnd::FromHandlePermanent(h);
      if (w && w->PreTranslateMessage(msg)) return 1;
      if (!(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    }
  }
  return ::CallNextHookEx(t_modal_filter, code, wParam, lParam);
}

struct ModalFilterScope {
  ModalFilterScope() {
    if (t_modal_depth++ == 0) t_modal_filter = ::SetWindowsHookExA(WH_MSGFILTER, ModalMessageFilter, nullptr, ::GetCurrentThreadId());
  }
  ~ModalFilterScope() {
    if (--t_modal_depth == 0 && t_modal_filter) {
      ::UnhookWindowsHookEx(t_modal_filter);
      t_modal_filter = nullptr;
    }
  }
};

}  // namespace

namespace vx::mfc {
HWND OwnerOfModal(HWND parent) {
  if (parent) return parent;
  CWinApp* app = AfxGetApp();
  if (!app || !app->m_pMainWnd || !app->m_pMainWnd->m_hWnd) return nullptr;
  return ::GetLastActivePopup(app->m_pMainWnd->m_hWnd);
}
}  // namespace vx::mfc

INT_PTR CDialog::DoModal() {
  ModalFilterScope filter;
  HWND parent = vx::mfc::OwnerOfModal(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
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
  // The dialog's tool tips follow the mouse as every window's do (it sees its controls' mouse
  // messages here, in a modal loop too); a modeless dialog does its own keyboard navigation
  // inside the application's loop.
  CWnd::PreTranslateMessage(msg);
  return m_hWnd && ::IsDialogMessageA(m_hWnd, msg);
}
