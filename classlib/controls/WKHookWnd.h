// CWKHookWnd: sees every message of a window some other class owns by taking over its window
// procedure and forwarding what it does not consume. Several hooks on one window form a chain,
// newest first; CWKHookWndMap knows the head of each window's chain. A hook may watch the mouse
// and post WM_HOOKWND_MOUSEENTER / WM_HOOKWND_MOUSELEAVE when it comes over or leaves the window.
#pragma once

#include "classlib/controls/WKSubclassSlot.h"
#include "platform/mfc/mfc.h"

#define WM_HOOKWND_MOUSEENTER 0x808A
#define WM_HOOKWND_MOUSELEAVE 0x808B

// The hover timer's id on the hooked window: far from the small ids windows pick for their own
// timers, whose ticks must neither be stolen nor taken for hover checks.
#define WKHOOKWND_HOVER_TIMER_ID 0x57CB

class CWKHookWnd : public CObject {
  DECLARE_DYNAMIC(CWKHookWnd)

 public:
  CWKHookWnd() = default;
  ~CWKHookWnd() override;

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Hooks pWnd's window; a hook still attached elsewhere is unhooked from there first.
  virtual void HookWindow(CWnd* pWnd);
  virtual LRESULT UnhookWindow();
  virtual BOOL StartHoverTimer();
  virtual void StopHoverTimer();

  HWND GetHookedWindow() const { return m_hWndHooked; }
  BOOL IsMouseOver() const { return m_bMouseOver; }

  HWND m_hWndHooked = nullptr;
  WNDPROC m_pOldWndProc = nullptr;
  CWKHookWnd* m_pNext = nullptr;
  UINT_PTR m_nHoverTimer = 0;
  BOOL m_bMouseOver = FALSE;

 private:
  void CheckMouseOver();
};

class CWKHookWndMap : public CMapPtrToPtr {
 public:
  CWKHookWndMap() : CMapPtrToPtr(10) {}
  // The process's one map, made on first use.
  static CWKHookWndMap& Get();

  void Add(HWND hWnd, CWKHookWnd* pHook);
  void Remove(CWKHookWnd* pHook);
  void RemoveAll(HWND hWnd);
  CWKHookWnd* Lookup(HWND hWnd);
  static LRESULT CALLBACK HookWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  vx::classlib::SubclassSlot m_slot{&HookWndProc};
};
