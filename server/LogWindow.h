// The log window (dialog 101): the log text, the enabled and disabled category lists and the
// buttons that move categories between them, and Clear.
//
// Session threads log while the GUI thread draws. A session thread must never wait on the GUI
// while it holds the log lock, so the sink only keeps the text and posts a wake-up; the window
// appends whatever is new when that message reaches the GUI thread.
#pragma once

#include <atomic>
#include <string>

#include "platform/kernel/types.h"
#include "platform/user/user_constants.h"
#include "server/LogSink.h"

namespace vx::server {

inline constexpr UINT kLogWindowDialog = 101;
inline constexpr int kLogTextControl = 1014;
inline constexpr int kEnabledListControl = 1004;
inline constexpr int kDisabledListControl = 1009;
inline constexpr int kClearButton = 1000;
inline constexpr int kLogFileButton = 1001;
inline constexpr int kDisableSelectedButton = 1010;
inline constexpr int kEnableSelectedButton = 1011;
inline constexpr int kDisableAllButton = 1012;
inline constexpr int kEnableAllButton = 1013;
// Posted to the window when the sink has new text.
inline constexpr UINT kLogTextArrived = WM_APP + 0x103;

// The server's log sink while a log window shows it: the text is kept as without a display, and
// the attached window is told (by a posted message, never a sent one) that there is more.
class LogWindowSink : public LogTextSink {
 public:
  void AttachWindow(HWND window);  // nullptr detaches
  // The window took the wake-up; the next output posts a new one.
  void WakeUpTaken() { wake_up_posted_.store(false); }

 protected:
  void Output(const std::string& text, int category, uint32_t tick) override;

 private:
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> wake_up_posted_{false};
};

class CTolvexView {
 public:
  explicit CTolvexView(LogWindowSink& sink) : sink_(sink) {}
  ~CTolvexView();
  CTolvexView(const CTolvexView&) = delete;
  CTolvexView& operator=(const CTolvexView&) = delete;

  // Builds the (modeless) dialog from `resources`, fills it from the sink and attaches to it.
  bool Create(HINSTANCE resources, HWND owner);
  HWND Window() const { return window_; }
  // Rebuilds both category lists from the sink (after categories were registered).
  void RefreshCategories();

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id);
  void AppendNewText();
  void Clear();
  // "Logfile...": asks for a file and sends the lines there; "Close Log": back to the window.
  void ToggleLogFile();
  void MoveSelected(int from_list, bool enable);
  // Puts the window at the top left of its frame's client area and sizes the frame so that its
  // client area holds the whole window (the frame's first size).
  void ResizeParentToFit();

  LogWindowSink& sink_;
  HWND window_ = nullptr;
  size_t shown_ = 0;  // how much of the sink's text the edit already shows
};

}  // namespace vx::server
