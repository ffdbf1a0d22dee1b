#include "classlib/controls/ParentBackground.h"

#include "platform/gdi/gdi.h"

void DrawParentBackground(HWND control, HDC dc) {
  HWND parent = ::GetParent(control);
  if (!parent || !dc) return;
  // A parent whose erase redraws its children (as the main window does after a move) would paint
  // this control again from inside its paint: that inner paint takes what is there.
  thread_local bool drawing = false;
  if (drawing) return;
  drawing = true;
  POINT at = {0, 0};
  ::MapWindowPoints(control, parent, &at, 1);
  RECT client;
  ::GetClientRect(control, &client);
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  ::OffsetViewportOrgEx(dc, -at.x, -at.y, nullptr);
  ::SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::RestoreDC(dc, saved);
  drawing = false;
}
