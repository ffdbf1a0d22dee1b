/*
 * Swaps a window's procedure for ours_ and back; when another procedure has since been put on top,
 * Release leaves that in place and keeps the old one in passThrough_ for a later Install to take
 * up.
 */
#include "classlib/controls/WKSubclassSlot.h"

namespace vx::classlib {

namespace {
WNDPROC CurrentProc(HWND hWnd) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC)); }
}  // namespace

WNDPROC SubclassSlot::Install(HWND hWnd) {
  // An entry means ours_ is still in the chain under another procedure; setting it again would
  // make the chain loop.
  if (WNDPROC original = PassThrough(hWnd)) {
    passThrough_.RemoveKey(hWnd);
    return original;
  }
  WNDPROC previous = CurrentProc(hWnd);
  ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours_));
  return previous;
}

void SubclassSlot::Release(HWND hWnd, WNDPROC previous) {
  if (!::IsWindow(hWnd)) return;
  if (CurrentProc(hWnd) == ours_)
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  else
    passThrough_.SetAt(hWnd, reinterpret_cast<void*>(previous));
}

WNDPROC SubclassSlot::PassThrough(HWND hWnd) {
  void* proc = nullptr;
  return passThrough_.Lookup(hWnd, proc) ? reinterpret_cast<WNDPROC>(proc) : nullptr;
}

}  // namespace vx::classlib
