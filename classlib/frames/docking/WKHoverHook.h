// One thread mouse hook for all windows of a kind, telling the window the mouse has just left
// (so that a hot caption button goes flat). The hook stays while any window of the kind holds
// it: each window adds itself on creation and removes itself on destruction, so destroying one
// of them leaves the others' hot looks working.
#pragma once

#include "platform/mfc/mfc.h"

namespace vx::frames {

// `Window` is a CWnd class with a `void OnMouseLeft()`.
template <class Window>
class HoverHook {
 public:
  static void AddUser() {
    if (!hook_) hook_ = ::SetWindowsHookExA(WH_MOUSE, Proc, nullptr, MainThread());
    ++users_;
  }
  static void RemoveUser(HWND going) {
    if (last_ == going) last_ = nullptr;
    if (users_ > 0 && --users_ == 0 && hook_) {
      ::UnhookWindowsHookEx(hook_);
      hook_ = nullptr;
      last_ = nullptr;
    }
  }
  static bool IsSet() { return hook_ != nullptr; }

 private:
  static DWORD MainThread() {
    CWinThread* app = AfxGetApp();
    return app && app->m_nThreadID ? app->m_nThreadID : ::GetCurrentThreadId();
  }
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE)) {
      HWND now = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam)->hwnd;
      auto* left = DYNAMIC_DOWNCAST(Window, CWnd::FromHandlePermanent(last_));
      auto* current = DYNAMIC_DOWNCAST(Window, CWnd::FromHandlePermanent(now));
      if (left && left != current && left->m_hWnd) left->OnMouseLeft();
      last_ = now;
    }
    return ::CallNextHookEx(hook_, code, wParam, lParam);
  }
  static inline HHOOK hook_ = nullptr;
  static inline int users_ = 0;
  static inline HWND last_ = nullptr;
};

}  // namespace vx::frames
