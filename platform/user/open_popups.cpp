// The popups open over the thread's windows (see open_popups.h).
#include "platform/user/open_popups.h"

#include "platform/user/controls.h"

#include <algorithm>
#include <vector>

namespace vx::user {
namespace {

struct OpenPopup {
  HWND popup;
  HWND closer;
  HWND over;  // the top-level window it stands over
  PopupKind kind;
};

thread_local std::vector<OpenPopup> t_open;

// The top-level window a popup belongs to: a pop-up window's owner stands for it.
HWND TopLevelUnder(HWND closer) {
  HWND h = closer;
  if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
    if (HWND owner = GetWindow(h, GW_OWNER)) h = owner;
  return GetAncestor(h, GA_ROOT);
}

}  // namespace

void NotePopupOpen(HWND popup, HWND closer, PopupKind kind) {
  NotePopupClosed(popup);
  t_open.push_back(OpenPopup{popup, closer, TopLevelUnder(closer), kind});
}

void NotePopupClosed(HWND popup) {
  std::erase_if(t_open, [&](const OpenPopup& p) { return p.popup == popup; });
}

LRESULT PopupOpenDialogCode(LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  const bool key = m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
  return key ? DLGC_WANTMESSAGE : 0;
}

bool CloseOpenPopups(HWND window, bool tips_too) {
  const HWND top = GetAncestor(window, GA_ROOT);
  std::vector<OpenPopup> closing;
  for (const OpenPopup& p : t_open)
    if (p.over == top && (tips_too || p.kind == PopupKind::Opened)) closing.push_back(p);
  bool closed = false;
  // The newest first: a popup opened from another closes before it.
  for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
    NotePopupClosed(it->popup);
    if (!IsWindow(it->popup) || !IsWindowVisible(it->popup)) continue;
    SendMessageA(it->closer, WM_CANCELMODE, 0, 0);
    closed = true;
  }
  return closed;
}

}  // namespace vx::user
