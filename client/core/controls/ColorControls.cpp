#include "client/core/controls/ColorControls.h"

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

CColorStatic::CColorStatic() : BackColor(GetSysColor(COLOR_BTNFACE)) { BackBrush.CreateSolidBrush(BackColor); }

void CColorStatic::SetBkColor(COLORREF color) {
  BackColor = color;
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

BOOL CTransparentStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsCtlColor(message)) return CStatic::OnChildNotify(message, wParam, lParam, result);
  ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
  *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return TRUE;
}

BOOL CTransparentButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!IsCtlColor(message)) return CButton::OnChildNotify(message, wParam, lParam, result);
  ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
  if (!WhiteBrush.m_hObject) WhiteBrush.CreateSolidBrush(RGB(255, 255, 255));
  *result = reinterpret_cast<LRESULT>(WhiteBrush.m_hObject);
  return TRUE;
}
