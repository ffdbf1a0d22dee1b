/*
 * Puts a tool bar control over the whole client area of a sizeable bar. The bar creates the
 * control as its child, resizes it with itself and answers its notifications, falling back on the
 * base bar for the rest. Tooltips and customisation names both come from the command's string
 * resource, while the control hands presses outside its buttons on, so that they can start a drag
 * of the bar.
 */
#include "classlib/frames/docking/WKSizeToolBar.h"

#include <cstring>

#include "classlib/controls/ClassLibResources.h"

IMPLEMENT_DYNAMIC(CWKSizeToolBar, CWKSizeControlBar)

namespace {
// The part of a command's string after its newline (the tooltip); empty without one.
CString TipOf(UINT id) {
  CString text = vx::classlib::LoadLibraryText(id);
  int newline = text.Find('\n');
  return newline < 0 ? CString() : text.Mid(newline + 1);
}
}  // namespace

LRESULT CWKSizeToolBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int hit = int(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    TBBUTTON button = {};
    bool on_button = hit >= 0 && SendMessage(TB_GETBUTTON, WPARAM(hit), reinterpret_cast<LPARAM>(&button)) &&
                     !(button.fsStyle & TBSTYLE_SEP);
    // TB_HITTEST gives a negative index off the buttons, so the button is fetched only for an
    // index of 0 or more, and a separator counts as empty space.
    if (!on_button) {
      // A child window has no owner, in which case the parent gets the press. The point is mapped
      // first, since lParam must be in the receiver's client coordinates.
      HWND target = ::GetWindow(m_hWnd, GW_OWNER);
      if (!target) target = ::GetParent(m_hWnd);
      ::MapWindowPoints(m_hWnd, target, &at, 1);
      return ::SendMessageA(target, WM_LBUTTONDOWN, wParam, MAKELPARAM(at.x, at.y));
    }
  }
  return CToolBarCtrl::WindowProc(message, wParam, lParam);
}

BOOL CWKSizeToolBar::OnToolNotify(NMHDR* hdr, LRESULT* result) {
  switch (hdr->code) {
    case TTN_NEEDTEXTA: {
      auto* tip = reinterpret_cast<NMTTDISPINFOA*>(hdr);
      UINT id = UINT(hdr->idFrom);
      CString text = TipOf(id);
      if (!text.IsEmpty()) {
        // Text longer than the structure's buffer is cut to fit, with its terminating null kept.
        snprintf(tip->szText, sizeof tip->szText, "%s", static_cast<LPCSTR>(text));
        tip->lpszText = tip->szText;
        ::SetWindowPos(hdr->hwndFrom, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      if (CWnd* main = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr) main->SendMessage(WM_SETMESSAGESTRING, id);
      *result = 0;
      return TRUE;
    }
    case TBN_GETBUTTONINFOA: {
      if (hdr->idFrom != kToolBarId) return FALSE;
      auto* info = reinterpret_cast<NMTOOLBARA*>(hdr);
      // The customise dialog asks for items 0, 1, 2 and so on until it gets FALSE, so with three
      // ids the request for item 3 ends the list.
      if (info->iItem < 0 || size_t(info->iItem) >= m_arrCustomIds.size()) {
        *result = FALSE;
        return TRUE;
      }
      UINT id = m_arrCustomIds[size_t(info->iItem)];
      // The image index is the position in the list, so the ids must be given in the order of the
      // images.
      info->tbButton.iBitmap = info->iItem;
      info->tbButton.idCommand = int(id);
      info->tbButton.fsState = TBSTATE_ENABLED;
      info->tbButton.fsStyle = 0;
      info->tbButton.iString = 0;
      if (info->pszText && info->cchText > 0) snprintf(info->pszText, size_t(info->cchText), "%s", static_cast<LPCSTR>(TipOf(id)));
      *result = TRUE;
      return TRUE;
    }
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      *result = TRUE;
      return TRUE;
    case TBN_BEGINADJUST:
    case TBN_TOOLBARCHANGE:
      *result = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CWKSizeToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      if (CWKSizeControlBar::WindowProc(message, wParam, lParam) == -1) return -1;
      // The style is chosen at creation, so SetCustomizeButtons has to be called before the window
      // is created.
      DWORD style = 0x5000034C | (m_arrCustomIds.empty() ? 0 : CCS_ADJUSTABLE);
      CRect client;
      GetClientRect(&client);
      if (!m_wndToolBar.Create(style, client, this, kToolBarId)) return -1;
      return 0;
    }
    case WM_SIZE:
      if (m_wndToolBar.m_hWnd) m_wndToolBar.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnToolNotify(reinterpret_cast<NMHDR*>(lParam), &result)) return result;
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
    }
    default:
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
  }
}
