// The keys of a dialog's fax number field: Tab and Esc always go to the dialog, Enter first to the
// number filter of Japanese systems, any other key only when a phone number takes it.
#pragma once

#include "client/core/ClientUtilities.h"
#include "platform/mfc/ctrls.h"

enum class NumberKeyRoute {
  Dialog,    // the dialog's usual handling
  Field,     // straight to the field, past the dialog
  Consumed,  // dropped
};

inline NumberKeyRoute RouteNumberFieldKey(CEdit& field, MSG* msg) {
  if (msg->message != WM_KEYDOWN || msg->hwnd != field.GetSafeHwnd()) return NumberKeyRoute::Dialog;
  if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE) return NumberKeyRoute::Dialog;
  if (msg->wParam == VK_RETURN) return FilterImeNumberEntry(&field, msg) ? NumberKeyRoute::Consumed : NumberKeyRoute::Dialog;
  return IsPhoneNumberKey(msg) ? NumberKeyRoute::Field : NumberKeyRoute::Consumed;
}
