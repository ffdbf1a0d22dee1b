// The server's main window "Tolvex-3.0": hidden, it lives in the tray. Its icon's tip counts the
// queued faxes and its menu shows the log, starts the fax client or closes the server. Its 25 ms
// timer wakes the idle poll; its close waits for running sessions (the deferred close).
#pragma once

#include <functional>
#include <string>

#include "platform/kernel/types.h"

namespace vx::server {

inline constexpr char kServerWindowTitle[] = "Tolvex-3.0";
inline constexpr char kClientWindowTitle[] = "QVMAINDIALOGEVENTIMPL03";
inline constexpr char kClientApplicationKey[] = "SOFTWARE\\TolvexPorts\\VendrixFax\\Application";
inline constexpr unsigned kServerTimerMs = 25;
inline constexpr UINT kTrayCallbackMessage = 2025;
inline constexpr UINT kCmdShowLog = 32771;
inline constexpr UINT kCmdStartClient = 32772;
inline constexpr UINT kCmdCloseServer = 32773;
inline constexpr UINT kTrayMenu = 129;
inline constexpr UINT kTrayDebugMenu = 130;
inline constexpr UINT kStringTrayTip = 61204;
inline constexpr UINT kStringFaxesWaiting = 61210;
inline constexpr UINT kStringNoFaxWaiting = 61211;
inline constexpr size_t kTrayTipLimit = 63;
inline constexpr UINT kFrameIcon = 127;

// What the frame asks of the server.
struct ServerFrameHooks {
  std::function<bool()> sessions_idle;  // no session runs and no detection job waits
  std::function<void()> stop_all;       // cancels every session
  std::function<int()> pending_count;   // queued faxes
};

class CMainFrame {
 public:
  CMainFrame(HINSTANCE instance, HINSTANCE resources, bool debug, bool hidden, ServerFrameHooks hooks);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Makes the window, its timer and (unless hidden) the tray icon.
  bool Create();
  HWND Window() const { return window_; }
  bool ClosePending() const { return close_pending_; }
  // The deferred close: once the sessions have ended after a close, close for real.
  void Poll();

  // The client's command line as the port monitor stored it ("" when there is none).
  static std::string ClientCommandLine();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnTray(UINT mouse_message);
  void Close();
  void StartClient();
  void SetTrayTip(const std::string& tip, bool add);
  void RemoveTrayIcon();
  std::string LoadText(UINT id) const;

  HINSTANCE instance_;
  HINSTANCE resources_;
  bool debug_;
  bool hidden_;
  ServerFrameHooks hooks_;
  HICON icon_;  // the frame's and the tray's icon (a shared resource icon, never destroyed)
  HWND window_ = nullptr;
  bool tray_icon_ = false;
  bool close_pending_ = false;
};

}  // namespace vx::server
