// Controls drawn over their parent's picture (transparent texts and buttons) show what the parent
// paints beneath them.
#pragma once

#include "platform/user/user.h"

// Draws the parent's background (its WM_ERASEBKGND) into `dc`, the control's own DC, at the
// control's place and within its client area. A control that does so each time it paints never
// draws a changed text, check mark or focus frame over the remains of the last one, and needs no
// help from its parent's redraws; a white or grey box never shows over a gradient.
void DrawParentBackground(HWND control, HDC dc);
