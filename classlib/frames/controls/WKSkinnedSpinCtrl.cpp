#include "classlib/frames/controls/WKSkinnedSpinCtrl.h"

IMPLEMENT_DYNAMIC(CWKSkinnedSpinCtrl, CSpinButtonCtrl)

namespace {
// Shared by every skinned spin of the process. The hook is counted: it stays while any spin that
// took a share lives, so destroying one spin does not cost the others their leave message.
HHOOK g_hook = nullptr;
int g_hookUsers = 0;
HWND g_lastUnderMouse = nullptr;

LRESULT CALLBACK SpinMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || code != HC_ACTION || (wParam != WM_MOUSEMOVE && wParam != WM_NCMOUSEMOVE))
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
  const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  CWnd* last = g_lastUnderMouse ? CWnd::FromHandlePermanent(g_lastUnderMouse) : nullptr;
  if (last && last->IsKindOf(RUNTIME_CLASS(CWKSkinnedSpinCtrl)) &&
      CWnd::FromHandlePermanent(info->hwnd) != last) {
    // The spin repaints in its normal look on a move that carries no point.
    ::SendMessageA(g_lastUnderMouse, WM_MOUSEMOVE, 0, 0);
  }
  g_lastUnderMouse = info->hwnd;
  return ::CallNextHookEx(g_hook, code, wParam, lParam);
}
}  // namespace

CWKSkinnedSpinCtrl::~CWKSkinnedSpinCtrl() {
  ReleaseHook();
  delete m_pTabSkin;
}

CWKTabSkin* CWKSkinnedSpinCtrl::GetTabSkin() {
  return vx::frames::LookupSkinComponent<CWKTabSkinClassic>(m_pTabSkin, &CWKSkin::GetTabSkin);
}

HHOOK CWKSkinnedSpinCtrl::GetMouseHook() { return g_hook; }

void CWKSkinnedSpinCtrl::PreSubclassWindow() {
  if (!m_bHoldsHook) {
    if (!g_hook) {
      CWinApp* app = AfxGetApp();
      g_hook = ::SetWindowsHookEx(WH_MOUSE, SpinMouseHook, nullptr, app && app->m_nThreadID ? app->m_nThreadID : ::GetCurrentThreadId());
    }
    if (g_hook) {
      ++g_hookUsers;
      m_bHoldsHook = true;
    }
  }
  CSpinButtonCtrl::PreSubclassWindow();
}

void CWKSkinnedSpinCtrl::ReleaseHook() {
  if (!m_bHoldsHook) return;
  m_bHoldsHook = false;
  if (--g_hookUsers == 0 && g_hook) {
    ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_lastUnderMouse = nullptr;
  }
}

LRESULT CWKSkinnedSpinCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      GetTabSkin()->DrawSpin(this);
      return 0;
    case WM_MOUSEMOVE:
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return CSpinButtonCtrl::WindowProc(message, wParam, lParam);
    case WM_ERASEBKGND:
      return TRUE;
    case WM_DESTROY:
      ReleaseHook();
      return CSpinButtonCtrl::WindowProc(message, wParam, lParam);
    default:
      return CSpinButtonCtrl::WindowProc(message, wParam, lParam);
  }
}
