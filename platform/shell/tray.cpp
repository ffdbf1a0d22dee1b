// The headless tray: a record of the icons.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/shell/shell.h"

namespace vx::shell {
namespace {

// Keeps the process-wide record of tray icons behind the shell notify calls. The A and W entry
// points check the structure size, bring the tip to UTF-8 and build one common request, which is
// applied under the mutex; the display is then updated from the record once the lock is free.
// Clicks travel the other way, from an icon looked up in the record to a message posted to its
// owner. An icon is known by its owner window and id together, and adding keeps that pair unique.
struct Tray {
  std::mutex mu;
  std::vector<TrayIcon> icons;
};
Tray& T() {
  // Allocated once and not deleted, so the record stays usable while other static objects are
  // being destroyed at exit.
  static Tray* t = new Tray;
  return *t;
}

// A tip field may lack its terminator: only what fits the field counts, cut at a character.
std::string TipA(const CHAR* tip, size_t field) {
  // One byte is kept back for the terminator. With 62 letters and a two-byte character in a
  // 64-byte field, n is 63, which would split the character, so the cut falls back to 62.
  size_t n = strnlen(tip, field - 1);
  // Looking at the whole field shows whether the last character continues past the cut.
  return std::string(tip, vx::kernel::Utf8PrefixLength(std::string_view(tip, field), n));
}
std::string TipW(const WCHAR* tip, size_t field) {
  // Counts UTF-16 units, not bytes: a field of 64 gives at most 63 units, which can become more
  // than 63 bytes of UTF-8.
  size_t n = 0;
  while (n < field - 1 && tip[n]) ++n;
  return vx::kernel::Utf16ToUtf8(std::u16string_view(tip, vx::kernel::Utf16PrefixLength(std::u16string_view(tip, field), n)));
}

struct Request {
  DWORD size;
  HWND hwnd;
  UINT id, flags, callback;
  HICON icon;
  std::string tip;
  DWORD state, state_mask;
};

BOOL Apply(DWORD message, const Request& r) {
  std::lock_guard<std::mutex> lock(T().mu);
  auto& icons = T().icons;
  auto it = std::find_if(icons.begin(), icons.end(), [&](const TrayIcon& i) { return i.owner == r.hwnd && i.id == r.id; });
  auto fill = [&](TrayIcon& i) {
    if (r.flags & NIF_MESSAGE) i.callback_message = r.callback;
    if (r.flags & NIF_ICON) i.icon = r.icon;
    if (r.flags & NIF_TIP) i.tip = r.tip;
    // Only bits set in the mask may change. State NIS_HIDDEN with a mask of 0 leaves the icon as
    // it was; state 0 with mask NIS_HIDDEN shows it again.
    if (r.flags & NIF_STATE) i.hidden = (r.state & r.state_mask & NIS_HIDDEN) != 0 || (i.hidden && !(r.state_mask & NIS_HIDDEN));
  };
  switch (message) {
    case NIM_ADD: {
      if (it != icons.end()) return FALSE;
      TrayIcon i;
      i.owner = r.hwnd;
      i.id = r.id;
      fill(i);
      icons.push_back(i);
      return TRUE;
    }
    case NIM_MODIFY:
      if (it == icons.end()) return FALSE;
      fill(*it);
      return TRUE;
    case NIM_DELETE:
      if (it == icons.end()) return FALSE;
      icons.erase(it);
      return TRUE;
    case NIM_SETFOCUS:
    case NIM_SETVERSION: return it != icons.end();
    default: return FALSE;
  }
}

// Applies a request and shows its outcome on the display.
BOOL Applied(DWORD message, const Request& r) {
  BOOL ok = Apply(message, r);
  // Apply has released the mutex by now. That matters because the display code calls TrayIcons,
  // which locks the same non-recursive mutex. After a delete the icon is not found there and its
  // window is removed.
  if (ok && message != NIM_SETFOCUS && message != NIM_SETVERSION) ShowTrayIconOnDisplay(r.hwnd, r.id);
  return ok;
}

}  // namespace

std::vector<TrayIcon> TrayIcons() {
  std::lock_guard<std::mutex> lock(T().mu);
  return T().icons;
}

bool ClickTrayIcon(HWND owner, UINT id, UINT mouse_message) {
  TrayIcon icon;
  {
    // The icon is copied under the lock and the message posted after it, so the mutex is not held
    // during the call into the window system.
    std::lock_guard<std::mutex> lock(T().mu);
    auto it = std::find_if(T().icons.begin(), T().icons.end(),
                           [&](const TrayIcon& i) { return i.owner == owner && i.id == id; });
    if (it == T().icons.end() || !it->callback_message) return false;
    icon = *it;
  }
  return PostMessageA(icon.owner, icon.callback_message, icon.id, static_cast<LPARAM>(mouse_message)) != 0;
}

}  // namespace vx::shell

using namespace vx::shell;

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA d) {
  if (!d || d->cbSize < NOTIFYICONDATAA_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every size from V1 up to just short of the full structure is read as the old layout: a
  // 64-character tip and no state, since those fields may lie beyond the caller's memory.
  bool v1 = d->cbSize < sizeof(NOTIFYICONDATAA);
  Request r{d->cbSize, d->hWnd, d->uID, d->uFlags, d->uCallbackMessage, d->hIcon,
            (d->uFlags & NIF_TIP) ? TipA(d->szTip, v1 ? 64 : 128) : std::string(),
            v1 ? 0 : d->dwState, v1 ? 0 : d->dwStateMask};
  if (v1) r.flags &= ~(NIF_STATE | NIF_INFO);
  return Applied(message, r);
}

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW d) {
  if (!d || d->cbSize < NOTIFYICONDATAW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool v1 = d->cbSize < sizeof(NOTIFYICONDATAW);
  Request r{d->cbSize, d->hWnd, d->uID, d->uFlags, d->uCallbackMessage, d->hIcon,
            (d->uFlags & NIF_TIP) ? TipW(d->szTip, v1 ? 64 : 128) : std::string(),
            v1 ? 0 : d->dwState, v1 ? 0 : d->dwStateMask};
  if (v1) r.flags &= ~(NIF_STATE | NIF_INFO);
  return Applied(message, r);
}
