// The shell: notification-area (tray) icons.
//
// Without a display the tray is a record that tests read and drive: what each icon shows, and
// clicks that reach the owner window as its callback message (wParam the icon id, lParam the mouse
// message), as a desktop would send them.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/user.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010

#define NIS_HIDDEN 0x00000001

struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  UINT uTimeout;
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uTimeout;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
};
typedef NOTIFYICONDATAA* PNOTIFYICONDATAA;
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;
// The first layout had a 64-character tip and nothing after it; callers of that time pass its size.
#define NOTIFYICONDATAA_V1_SIZE (offsetof(NOTIFYICONDATAA, szTip) + 64 * sizeof(CHAR))
#define NOTIFYICONDATAW_V1_SIZE (offsetof(NOTIFYICONDATAW, szTip) + 64 * sizeof(WCHAR))

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#ifdef UNICODE
typedef NOTIFYICONDATAW NOTIFYICONDATA;
inline BOOL Shell_NotifyIcon(DWORD m, PNOTIFYICONDATAW d) { return Shell_NotifyIconW(m, d); }
#else
typedef NOTIFYICONDATAA NOTIFYICONDATA;
inline BOOL Shell_NotifyIcon(DWORD m, PNOTIFYICONDATAA d) { return Shell_NotifyIconA(m, d); }
#endif

namespace vx::shell {

struct TrayIcon {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callback_message = 0;  // 0: the icon sends nothing
  HICON icon = nullptr;
  std::string tip;  // UTF-8
  bool hidden = false;
};

// The icons in the order they were added.
std::vector<TrayIcon> TrayIcons();

// A mouse event on an icon (WM_LBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE...):
// posts the icon's callback message to its owner. False when there is no such icon, it has no
// callback message, or its owner is gone.
bool ClickTrayIcon(HWND owner, UINT id, UINT mouse_message);

// With an X11 display, the icon's X window follows the record (see platform/user/x11); called
// after every change of an icon. `TrayIconKey` names the icon to the display.
uint64_t TrayIconKey(HWND owner, UINT id);
void ShowTrayIconOnDisplay(HWND owner, UINT id);

}  // namespace vx::shell
