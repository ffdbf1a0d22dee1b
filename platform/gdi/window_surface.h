// The memory surfaces of top-level windows in the headless display.
//
// Each top-level window owns one top-down surface of the display's depth (32 bits, or 8 bits
// with the palette of an 8-bit display); its child windows draw into the same
// surface through DCs whose origin and clip the window system computes. A screenshot of a window
// is a PNG of its surface.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vx::gdi {

// Creates the surface on first use; a resize keeps the old pixels top-left (new area is white).
void ResizeWindowSurface(uint32_t top_window, int width, int height);
void DestroyWindowSurface(uint32_t top_window);

// A DC drawing into that surface with its origin at `origin` and clipped to `clip`, both in
// surface coordinates. Release it with DeleteDC (or ReleaseWindowSurfaceDC). Null when the
// window has no surface.
HDC CreateWindowSurfaceDC(uint32_t top_window, POINT origin, const RECT& clip);
// The same, leaving alone the parts of `clip` that `covered` lists (windows that lie over the one
// drawing: its siblings above it, its children when it clips them), surface coordinates.
HDC CreateWindowSurfaceDC(uint32_t top_window, POINT origin, const RECT& clip, const std::vector<RECT>& covered);
void ReleaseWindowSurfaceDC(HDC dc);

// Moves the pixels of `area` (surface coordinates) by (dx, dy); pixels moved outside `area` are
// dropped, the uncovered part keeps its old pixels (the caller invalidates it).
void ScrollWindowSurface(uint32_t top_window, const RECT& area, int dx, int dy);

// The whole surface, or only `part` of it (surface coordinates, clipped to the surface): the
// screenshot of a child window.
bool SaveWindowSurfacePng(uint32_t top_window, const char* path, const RECT* part = nullptr);

// The surface's bitmap (owned by the surface; do not delete), or null. Tests read pixels from it.
HBITMAP GetWindowSurfaceBitmap(uint32_t top_window);

// For a display that shows the surfaces. The hook runs on the drawing thread whenever a DC of a
// window surface that may have drawn (one only used to measure has not) is released or the
// surface is scrolled, with the part (surface coordinates) that may have changed. Null removes it.
using WindowSurfaceFlushHook = void (*)(uint32_t top_window, const RECT& area);
void SetWindowSurfaceFlushHook(WindowSurfaceFlushHook hook);

// A copy of `area` (clipped to the surface) as 32-bit 0x00RRGGBB pixels, row after row, whatever
// the surface's depth; `area` is updated to what was copied. False when the window has no
// surface or nothing of `area` lies on it.
bool CopyWindowSurfaceRgb32(uint32_t top_window, RECT* area, std::vector<uint32_t>* pixels);

}  // namespace vx::gdi
