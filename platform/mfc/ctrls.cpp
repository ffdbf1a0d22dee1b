/*
 * Turns owner-draw messages into virtual calls on the control object, so a derived class draws
 * items by overriding members. List box and combo box share one template, which needs only members
 * of the right names, not a common base. TRUE means handled, with the reply in `result`; otherwise
 * `result` stays untouched.
 */
#include "platform/mfc/ctrls.h"

namespace {
// The item virtuals of a list-like control for an owner-draw message.
template <typename List>
BOOL ListOwnerDraw(List* list, UINT message, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM: list->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: list->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    // The comparison is itself the reply, so it returns before the shared TRUE below can replace
    // it.
    case WM_COMPAREITEM: *result = list->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); return TRUE;
    case WM_DELETEITEM: list->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return FALSE;
  }
  *result = TRUE;
  return TRUE;
}
}  // namespace

BOOL CButton::OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return FALSE;
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *result = TRUE;
  return TRUE;
}

BOOL CListBox::OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) {
  return ListOwnerDraw(this, message, lParam, result);
}

BOOL CComboBox::OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result) {
  return ListOwnerDraw(this, message, lParam, result);
}
