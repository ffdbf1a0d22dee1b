// Text output and measurement shared by TextOut/ExtTextOut and DrawText.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"

namespace vx::gdi {

// The DC's font realised at its device size.
std::shared_ptr<RealFont> DcFont(Dc& dc);
// Device lengths back to logical units (absolute).
int ToLogicalX(const DcState& s, int device_len);
int ToLogicalY(const DcState& s, int device_len);

// Advance width of code points [from, to) in device pixels, with the DC's character extra.
int RunWidthDevice(Dc& dc, RealFont& font, const uint32_t* cps, int n);
// The same in logical units.
int RunWidth(Dc& dc, RealFont& font, const uint32_t* cps, int n);

// ExtTextOut on code points; `dx` in logical units (may be null). With `device` set, the point,
// the rectangle and dx are surface coordinates and pixels instead.
bool TextOutCore(Dc& dc, int x, int y, UINT options, const RECT* rect, const uint32_t* cps, int n, const INT* dx,
                 bool device = false);
// Draws a glyph image with its top-left corner at surface point (x, y) in a colour.
void DrawGlyphAt(Dc& dc, const Glyph& g, int x, int y, COLORREF colour);
// Fills a surface rectangle with a colour, inside the DC's clip.
void FillSurfaceColor(Dc& dc, const RECT& r, COLORREF colour, const RECT* also_clip = nullptr);

}  // namespace vx::gdi
