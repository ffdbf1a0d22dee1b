// Link messages: a hyperlink of the client sends its registered message with its action record as
// lParam. A window acts on such a message only when the record is a callback aimed at it, or at
// every window.
#pragma once

#include "classlib/controls/WKHyperLinkAction.h"

inline bool IsLinkMessageForWindow(HWND window, WPARAM /*wParam*/, LPARAM lParam) {
  const auto* link = reinterpret_cast<const CWKHyperLinkAction*>(lParam);
  if (!link || link->m_nAction != WKLINK_CALLBACK) return false;
  return link->m_hCallbackWindow == window || link->m_hCallbackWindow == HWND_BROADCAST;
}
