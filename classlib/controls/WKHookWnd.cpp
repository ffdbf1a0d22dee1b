/*
 * Puts hook objects in front of a window's procedure and passes its messages through them.
 * HookWindow and UnhookWindow go through the map, which links the hooks of one window by m_pNext
 * and has m_slot install HookWndProc for the first one. A message enters there, goes to the head's
 * WindowProc and on down the chain, and the last hook calls the window's earlier procedure.
 * WM_NCDESTROY takes the chain apart instead.
 */
#include "classlib/controls/WKHookWnd.h"

#include "platform/mfc/thread_state.h"

IMPLEMENT_DYNAMIC(CWKHookWnd, CObject)

CWKHookWnd::~CWKHookWnd() {
  if (m_hWndHooked) UnhookWindow();
}

void CWKHookWnd::HookWindow(CWnd* pWnd) {
  // A hook has one next pointer, so it can sit in one chain only.
  if (m_hWndHooked) UnhookWindow();
  StopHoverTimer();
  if (!pWnd || !pWnd->m_hWnd) return;
  CWKHookWndMap::Get().Add(pWnd->m_hWnd, this);
  m_hWndHooked = pWnd->m_hWnd;
}

LRESULT CWKHookWnd::UnhookWindow() {
  // The timer is killed and the hook removed while m_hWndHooked still names the window; both steps
  // read that handle.
  StopHoverTimer();
  if (m_hWndHooked) CWKHookWndMap::Get().Remove(this);
  m_hWndHooked = nullptr;
  m_pOldWndProc = nullptr;
  m_pNext = nullptr;
  return 0;
}

BOOL CWKHookWnd::StartHoverTimer() {
  if (!m_hWndHooked) return FALSE;
  if (m_nHoverTimer) return TRUE;
  m_nHoverTimer = ::SetTimer(m_hWndHooked, WKHOOKWND_HOVER_TIMER_ID, 100, nullptr);
  return m_nHoverTimer != 0;
}

void CWKHookWnd::StopHoverTimer() {
  if (m_nHoverTimer && m_hWndHooked) ::KillTimer(m_hWndHooked, m_nHoverTimer);
  m_nHoverTimer = 0;
  m_bMouseOver = FALSE;
}

void CWKHookWnd::CheckMouseOver() {
  POINT pt;
  if (!::GetCursorPos(&pt)) return;
  BOOL over = ::WindowFromPoint(pt) == m_hWndHooked;
  if (over == m_bMouseOver) return;
  m_bMouseOver = over;
  ::PostMessage(m_hWndHooked, over ? WM_HOOKWND_MOUSEENTER : WM_HOOKWND_MOUSELEAVE, 0, 0);
}

LRESULT CWKHookWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Mouse moves are checked just until the mouse is known to be over; leaving is then found by a
  // timer tick, so it goes unnoticed while no timer runs.
  if ((message == WM_TIMER && m_nHoverTimer && wParam == m_nHoverTimer) || (message == WM_MOUSEMOVE && !m_bMouseOver))
    CheckMouseOver();
  if (m_pNext) return m_pNext->WindowProc(message, wParam, lParam);
  return ::CallWindowProc(m_pOldWndProc, m_hWndHooked, message, wParam, lParam);
}

// ---- the map ----------------------------------------------------------------------------------

CWKHookWndMap& CWKHookWndMap::Get() {
  static CWKHookWndMap map;
  return map;
}

CWKHookWnd* CWKHookWndMap::Lookup(HWND hWnd) {
  void* head = nullptr;
  return CMapPtrToPtr::Lookup(hWnd, head) ? static_cast<CWKHookWnd*>(head) : nullptr;
}

void CWKHookWndMap::Add(HWND hWnd, CWKHookWnd* pHook) {
  CWKHookWnd* head = Lookup(hWnd);
  pHook->m_pNext = head;
  // Each hook in a chain holds the same original procedure, so whichever ends up last can call it.
  pHook->m_pOldWndProc = head ? head->m_pOldWndProc : m_slot.Install(hWnd);
  SetAt(hWnd, pHook);
}

void CWKHookWndMap::Remove(CWKHookWnd* pHook) {
  HWND hWnd = pHook->m_hWndHooked;
  CWKHookWnd* head = Lookup(hWnd);
  if (!head) return;
  if (head == pHook) {
    // With C, B, A from newest to oldest, removing C makes B the head and removing B links C to A;
    // removing the last hook left releases the slot.
    if (pHook->m_pNext) {
      SetAt(hWnd, pHook->m_pNext);
    } else {
      RemoveKey(hWnd);
      m_slot.Release(hWnd, pHook->m_pOldWndProc);
    }
  } else {
    for (CWKHookWnd* h = head; h; h = h->m_pNext) {
      if (h->m_pNext == pHook) {
        h->m_pNext = pHook->m_pNext;
        break;
      }
    }
  }
  pHook->m_pNext = nullptr;
}

// UnhookWindow takes the head out of the map, which ends the loop; an override must still do that.
void CWKHookWndMap::RemoveAll(HWND hWnd) {
  while (CWKHookWnd* head = Lookup(hWnd)) head->UnhookWindow();
}

LRESULT CALLBACK CWKHookWndMap::HookWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* state = AfxGetThreadState();
  // MFC's Default() works from m_lastSentMsg, so a nested message must put the outer one back.
  MSG saved = state->m_lastSentMsg;
  state->m_lastSentMsg.hwnd = hWnd;
  state->m_lastSentMsg.message = message;
  state->m_lastSentMsg.wParam = wParam;
  state->m_lastSentMsg.lParam = lParam;

  CWKHookWndMap& map = Get();
  LRESULT result = 0;
  if (CWKHookWnd* head = map.Lookup(hWnd)) {
    if (message == WM_NCDESTROY) {
      // Read before RemoveAll, because UnhookWindow clears m_pOldWndProc.
      WNDPROC original = head->m_pOldWndProc;
      map.RemoveAll(hWnd);
      map.m_slot.Forget(hWnd);
      result = ::CallWindowProc(original, hWnd, message, wParam, lParam);
    } else {
      result = head->WindowProc(message, wParam, lParam);
    }
  } else if (WNDPROC original = map.m_slot.PassThrough(hWnd)) {
    if (message == WM_NCDESTROY) map.m_slot.Forget(hWnd);
    result = ::CallWindowProc(original, hWnd, message, wParam, lParam);
  } else {
    result = ::DefWindowProc(hWnd, message, wParam, lParam);
  }

  state->m_lastSentMsg = saved;
  return result;
}
