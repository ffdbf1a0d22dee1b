// Subclassing by window procedure that never drops a subclasser installed after us. When we
// leave while someone else's procedure sits on top (and calls ours), ours stays in their chain as
// a pass-through to the procedure we replaced; attaching again to that window takes up the
// pass-through instead of stacking our procedure a second time.
#pragma once

#include "platform/mfc/mfc.h"

namespace vx::classlib {

class SubclassSlot {
 public:
  explicit SubclassSlot(WNDPROC ours) : ours_(ours) {}
  // Puts our procedure in front of the window's messages; answers the procedure to pass them to.
  WNDPROC Install(HWND hWnd);
  // Gives the window back `previous`, or leaves a pass-through when a later subclasser holds it.
  void Release(HWND hWnd, WNDPROC previous);
  // The procedure our procedure passes a window's messages to once we have left (NULL: none).
  WNDPROC PassThrough(HWND hWnd);
  // The window is ending: forget it.
  void Forget(HWND hWnd) { passThrough_.RemoveKey(hWnd); }

 private:
  WNDPROC ours_;
  CMapPtrToPtr passThrough_;
};

}  // namespace vx::classlib
