// Drawing a bar's header or a list's item away from the screen: into a memory bitmap that is
// then copied in one piece (no flicker), or kept as the one image of a drag image list.
#pragma once

#include <functional>

#include "platform/mfc/mfc.h"

namespace vx::frames {

// A request to draw a whole item in the default state into `dc`, at (0, 0) and `size` large.
DRAWITEMSTRUCT EntireItem(UINT type, UINT control_id, UINT item, HWND wnd, HDC dc, CSize size);
// Runs `draw` on a memory bitmap of `size` with `font` selected, then copies it to `target` at `at`.
void DrawOffscreen(HDC target, CPoint at, CSize size, HGDIOBJ font, const std::function<void(HDC)>& draw);
// The same drawing as the only (unmasked) image of a new image list; the caller owns it.
CImageList* DrawToImageList(HWND wnd, CSize size, HGDIOBJ font, const std::function<void(HDC)>& draw);

}  // namespace vx::frames
