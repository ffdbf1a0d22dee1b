/*
 * Runs the server's main window and its tray icon. Create makes the window and stores the object
 * in its user data, after which WindowProc hands messages to OnMessage; the icon's mouse messages
 * go on to OnTray, whose menu choices come back as WM_COMMAND. Closing can take two stages: Close
 * asks running sessions to stop and returns, and Poll posts WM_CLOSE again once they are idle.
 * window_, tray_icon_ and close_pending_ carry the state between these calls, and WM_DESTROY ends
 * the message loop.
 */
#include "server/ServerFrame.h"

#include <cstring>
#include <vector>

#include "engine/LogSink.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "server/AboutBox.h"

namespace vx::server {

namespace {
constexpr char kFrameClass[] = "Tolvex Server Frame";
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kIgnoredMessage = 2024;

// The high bit of GetKeyState means "down", as of the message being handled rather than the
// keyboard at this instant.
bool ControlAndShiftHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000); }
bool ClientRunning() { return FindWindowA(nullptr, kClientWindowTitle) != nullptr; }
}  // namespace

CMainFrame::CMainFrame(HINSTANCE instance, HINSTANCE resources, bool debug, bool hidden, ServerFrameHooks hooks)
    : instance_(instance),
      resources_(resources),
      debug_(debug),
      hidden_(hidden),
      hooks_(std::move(hooks)),
      icon_(LoadIconA(resources, MAKEINTRESOURCEA(kFrameIcon))) {}

// The icon goes first because its removal needs window_. Clearing the user data keeps WM_DESTROY
// from reaching this half-destroyed object, so this path posts no quit message.
CMainFrame::~CMainFrame() {
  RemoveTrayIcon();
  if (window_) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool CMainFrame::Create() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  window_ = CreateWindowExA(0, kFrameClass, kServerWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                            nullptr, instance_, nullptr);
  if (!window_) return false;
  // Messages sent during CreateWindowExA arrive before this and get the default handling in
  // WindowProc.
  SetWindowLongPtrA(window_, GWLP_USERDATA, LONG_PTR(this));
  // Without a callback the timer only puts WM_TIMER in the queue; OnMessage has no case for it, as
  // waking the message loop is its whole effect.
  SetTimer(window_, kPollTimer, kServerTimerMs, nullptr);
  if (!hidden_) SetTrayTip(LoadText(kStringTrayTip), true);
  if (debug_ && !hidden_) ShowWindow(window_, SW_SHOWNORMAL);
  return true;
}

// Text beyond 255 characters is cut, and a missing string gives "".
std::string CMainFrame::LoadText(UINT id) const {
  char text[256] = {};
  if (LoadStringA(resources_, id, text, sizeof text) <= 0) return {};
  return text;
}

void CMainFrame::SetTrayTip(const std::string& tip, bool add) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_;
  // The structure was zeroed, so a tip cut at 63 characters still ends in a NUL.
  std::strncpy(data.szTip, tip.c_str(), kTrayTipLimit);
  // Only a successful add sets the flag; RemoveTrayIcon and the tip update in OnTray do nothing
  // without it.
  if (Shell_NotifyIconA(add ? NIM_ADD : NIM_MODIFY, &data) && add) tray_icon_ = true;
}

void CMainFrame::RemoveTrayIcon() {
  if (!tray_icon_) return;
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = 0;
  Shell_NotifyIconA(NIM_DELETE, &data);
  tray_icon_ = false;
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (frame) return frame->OnMessage(msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kTrayCallbackMessage:
      OnTray(UINT(lParam));
      return 0;
    case kIgnoredMessage:
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCmdShowLog:
          ShowWindow(window_, SW_SHOWNORMAL);
          return 0;
        case kCmdStartClient:
          StartClient();
          return 0;
        case kCmdCloseServer:
          // The menu greyed this item if a client ran when it opened; the check is repeated
          // because one may have started since.
          if (!ClientRunning()) PostMessageA(window_, WM_CLOSE, 0, 0);
          return 0;
        case kCmdAbout:
          ShowAboutBox(resources_, window_);
          return 0;
      }
      break;
    case WM_QUERYOPEN:
      // FALSE keeps Windows from restoring the minimized window, so outside debug mode the user
      // must hold Ctrl and Shift.
      return debug_ || ControlAndShiftHeld();
    case WM_QUERYENDSESSION:
      // Running sessions veto the logoff or shutdown; without a hook nothing objects.
      return hooks_.sessions_idle ? hooks_.sessions_idle() : TRUE;
    case WM_ENDSESSION:
      if (wParam) Close();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      // This must come before window_ is cleared, because the shell finds the icon by window and
      // ID. The null window_ then keeps the destructor and Close from destroying the window twice.
      RemoveTrayIcon();
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window_, msg, wParam, lParam);
}

void CMainFrame::OnTray(UINT mouse_message) {
  switch (mouse_message) {
    case WM_MOUSEMOVE: {
      int pending = hooks_.pending_count ? hooks_.pending_count() : 0;
      std::string tip = pending > 0 ? engine::Format(LoadText(kStringFaxesWaiting).c_str(), pending)
                                    : LoadText(kStringNoFaxWaiting);
      if (tray_icon_) SetTrayTip(tip, false);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      HMENU menu = LoadMenuA(resources_, MAKEINTRESOURCEA(debug_ || ControlAndShiftHeld() ? kTrayDebugMenu : kTrayMenu));
      if (!menu) break;
      // The popup belongs to the loaded menu, so the DestroyMenu below frees both.
      HMENU popup = GetSubMenu(menu, 0);
      UINT state = ClientRunning() ? MF_GRAYED : MF_ENABLED;
      EnableMenuItem(popup, kCmdStartClient, MF_BYCOMMAND | state);
      EnableMenuItem(popup, kCmdCloseServer, MF_BYCOMMAND | state);
      SetMenuDefaultItem(popup, kCmdStartClient, FALSE);
      // A tray menu closes on a click elsewhere only if its owner is the foreground window; the
      // WM_NULL posted after TrackPopupMenu completes the same arrangement.
      SetForegroundWindow(window_);
      POINT at = {};
      GetCursorPos(&at);
      TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
      PostMessageA(window_, WM_NULL, 0, 0);
      DestroyMenu(menu);
      break;
    }
    case WM_LBUTTONDBLCLK:
      SetForegroundWindow(window_);
      StartClient();
      break;
  }
}

// The icon disappears at the first call even if sessions still run. When idle, DestroyWindow sends
// WM_DESTROY before it returns, which clears window_ and posts the quit message.
void CMainFrame::Close() {
  if (!window_) return;
  RemoveTrayIcon();
  // Holding Ctrl no longer closes over running sessions: they are always stopped first, and the
  // window closes once they have ended.
  if (!hooks_.sessions_idle || hooks_.sessions_idle()) {
    KillTimer(window_, kPollTimer);
    DestroyWindow(window_);
    return;
  }
  // Further closes while sessions are ending must not cancel them again, so stop_all runs once.
  if (!close_pending_) {
    if (hooks_.stop_all) hooks_.stop_all();
    close_pending_ = true;
  }
}

void CMainFrame::Poll() {
  // Posts rather than closes directly, so the final close takes the same path through OnMessage as
  // the first one.
  if (close_pending_ && window_ && (!hooks_.sessions_idle || hooks_.sessions_idle()))
    PostMessageA(window_, WM_CLOSE, 0, 0);
}

std::string CMainFrame::ClientCommandLine() {
  HKEY key = nullptr;
  // The 64-bit view is named explicitly, so a 32-bit build reads the same key.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClientApplicationKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return {};
  // The whole value, however long the port monitor made it.
  DWORD type = 0, size = 0;
  std::string command;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Registry strings may be stored without a terminator; the extra zero byte supplies one. If
    // the value grows between the two queries, the second fails and the result stays empty.
    std::vector<char> value(size + 1, '\0');
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) == ERROR_SUCCESS)
      command = value.data();
  }
  RegCloseKey(key);
  return command;
}

void CMainFrame::StartClient() {
  if (ClientRunning()) return;
  std::string command = ClientCommandLine();
  if (command.empty()) return;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Failures are silent: the tray has nowhere to show them.
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Closing the handles does not end the client; it only gives up the server's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace vx::server
