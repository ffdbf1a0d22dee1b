/*
 * Colours controls by answering the WM_CTLCOLOR messages that MFC reflects from the parent to the
 * control's OnChildNotify. Each override prepares the device context, hands back a brush through
 * result and returns TRUE; other messages go to the base class.
 */
#include "client/core/controls/ColorControls.h"

#include "classlib/controls/ParentBackground.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

// The seven WM_CTLCOLOR messages have consecutive values, so a range test covers them.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

CColorStatic::CColorStatic() : BackColor(GetSysColor(COLOR_BTNFACE)) { BackBrush.CreateSolidBrush(BackColor); }

void CColorStatic::SetBkColor(COLORREF color) {
  BackColor = color;
  // The wrapper holds one brush, so the old one goes first. It is a member because Windows still
  // uses the handle after OnChildNotify has returned.
  BackBrush.DeleteObject();
  BackBrush.CreateSolidBrush(color);
  if (GetSafeHwnd()) ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CColorStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsCtlColor(message)) return CStatic::OnChildNotify(message, wParam, lParam, result);
  HDC dc = reinterpret_cast<HDC>(wParam);
  ::SetBkColor(dc, BackColor);
  ::SetTextColor(dc, TextColor);
  *result = reinterpret_cast<LRESULT>(BackBrush.m_hObject);
  return TRUE;
}

namespace {

// The control is about to paint: the parent's picture goes down first, and nothing of the
// control's own background covers it.
LRESULT Transparent(HWND control, HDC dc) {
  DrawParentBackground(control, dc);
  ::SetBkMode(dc, TRANSPARENT);
  // A stock brush has no owner that must delete it.
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

}  // namespace

BOOL CTransparentStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsCtlColor(message)) return CStatic::OnChildNotify(message, wParam, lParam, result);
  *result = Transparent(m_hWnd, reinterpret_cast<HDC>(wParam));
  return TRUE;
}

BOOL CTransparentButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsCtlColor(message)) return CButton::OnChildNotify(message, wParam, lParam, result);
  *result = Transparent(m_hWnd, reinterpret_cast<HDC>(wParam));
  return TRUE;
}
