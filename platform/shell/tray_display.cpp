// Tray icons on a display: each visible icon of the record is shown by the X11 driver when one
// runs; without a display the record is all there is.
#include "platform/shell/shell.h"
#include "platform/user/x11/x11_display.h"

namespace vx::shell {

uint64_t TrayIconKey(HWND owner, UINT id) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)) << 32 | id;
}

void ShowTrayIconOnDisplay(HWND owner, UINT id) {
  uint64_t key = TrayIconKey(owner, id);
  for (const TrayIcon& icon : TrayIcons()) {
    if (icon.owner != owner || icon.id != id || icon.hidden) continue;
    vx::user::X11ShowTrayIcon(key, icon.tip, icon.icon, [owner, id](UINT mouse_message) {
      ClickTrayIcon(owner, id, mouse_message);
    });
    return;
  }
  vx::user::X11RemoveTrayIcon(key);
}

}  // namespace vx::shell
