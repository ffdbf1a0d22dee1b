// Tool tips for windows that enable them: one tip window per thread holds the one tool the
// mouse is over, as the window's OnToolHitTest names it, and hears the mouse messages.
#include <memory>

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/winapp.h"

namespace {

struct TipState {
  std::unique_ptr<CToolTipCtrl> tip;
  HWND owner = nullptr;     // the window whose tool the tip holds
  INT_PTR hit = -1;         // that tool's id
  TOOLINFOA info = {};      // and how it was added
};

TipState& State() {
  thread_local TipState state;
  return state;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONDOWN;
}

void DropTool(TipState& s) {
  if (s.hit != -1 && s.tip && s.tip->m_hWnd) s.tip->SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&s.info));
  s.hit = -1;
  s.owner = nullptr;
}

}  // namespace

BOOL CWnd::EnableToolTips(BOOL enable) {
  TipState& s = State();
  if (!enable) {
    if (s.owner == m_hWnd) DropTool(s);
    m_bToolTips = FALSE;
    return TRUE;
  }
  if (!s.tip || !s.tip->m_hWnd || !::IsWindow(s.tip->m_hWnd)) {
    s.tip = std::make_unique<CToolTipCtrl>();
    if (!s.tip->Create(GetTopLevelParent(), TTS_ALWAYSTIP)) {
      s.tip.reset();
      return FALSE;
    }
    s.hit = -1;
    s.owner = nullptr;
  }
  m_bToolTips = TRUE;
  return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFOA* ti) const {
  HWND child = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE);
  if (!child || child == m_hWnd) return -1;
  int id = ::GetDlgCtrlID(child);
  if (id == 0 || id == -1) return -1;
  if (ti) {
    ti->hwnd = m_hWnd;
    ti->uId = reinterpret_cast<UINT_PTR>(child);
    ti->uFlags |= TTF_IDISHWND;
    ti->lpszText = LPSTR_TEXTCALLBACKA;
  }
  return id;
}

namespace vx::mfc {

void FilterToolTipMessage(CWnd* wnd, const MSG* msg) {
  TipState& s = State();
  if (!IsMouseMessage(msg->message) || !s.tip || !s.tip->m_hWnd) return;
  POINT screen = {GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  ::ClientToScreen(msg->hwnd, &screen);
  CPoint client(screen.x, screen.y);
  ::ScreenToClient(wnd->m_hWnd, &client);

  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  INT_PTR hit = wnd->OnToolHitTest(client, &ti);
  if (hit != s.hit || s.owner != wnd->m_hWnd) {
    DropTool(s);
    if (hit != -1) {
      if (!(ti.uFlags & TTF_IDISHWND) && ::IsRectEmpty(&ti.rect)) ::GetClientRect(ti.hwnd, &ti.rect);
      if (IS_INTRESOURCE(ti.lpszText) && ti.lpszText) ti.hinst = AfxGetResourceHandle();
      if (s.tip->SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) {
        s.info = ti;
        s.hit = hit;
        s.owner = wnd->m_hWnd;
      }
    }
  }
  // The tip finds its tool by the window the message names, in that window's coordinates.
  MSG relay = *msg;
  relay.hwnd = s.hit == -1 ? wnd->m_hWnd
                           : (s.info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(s.info.uId) : s.info.hwnd;
  POINT at = screen;
  ::ScreenToClient(relay.hwnd, &at);
  relay.lParam = MAKELPARAM(at.x, at.y);
  s.tip->RelayEvent(&relay);
}

BOOL DefaultToolTipText(CWnd* wnd, NMHDR* nm, LRESULT* result) {
  // The tips of windows that enabled them, and every tip that asks a frame (a tool bar's, by the
  // button's command), are answered from the string resources.
  TipState& s = State();
  bool ours = s.tip && nm->hwndFrom == s.tip->m_hWnd;
  if (nm->code != TTN_NEEDTEXTA || !(ours || wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))) return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(nm);
  UINT id = UINT(nm->idFrom);
  if (info->uFlags & TTF_IDISHWND) id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(nm->idFrom)));
  CString text;
  if (id == 0 || !text.LoadString(id)) return FALSE;
  int newline = text.Find('\n');
  CString tip = newline >= 0 ? text.Mid(newline + 1) : text;
  lstrcpynA(info->szText, tip, int(sizeof info->szText));
  info->lpszText = info->szText;
  *result = 0;
  return TRUE;
}

}  // namespace vx::mfc
