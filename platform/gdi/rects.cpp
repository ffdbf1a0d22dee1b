// Rectangle helpers of the window system: FillRect, FrameRect, InvertRect, DrawFocusRect and
// DrawEdge.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/record.h"

using namespace vx::gdi;

namespace {

// A brush argument may also be a system colour index plus one.
std::shared_ptr<BrushObj> BrushArg(HBRUSH b) {
  // Handle values 1 to 31 are taken as indices 0 to 30, so COLOR_WINDOW + 1, which is 6, selects
  // system colour 5. Zero goes to the ordinary lookup, and callers give up when no brush comes
  // back.
  uintptr_t v = (uintptr_t)b;
  if (v >= 1 && v <= 31) return Find<BrushObj>(GetSysColorBrush((int)v - 1), OBJ_BRUSH);
  return Find<BrushObj>(b, OBJ_BRUSH);
}

// Expects rc in surface coordinates, already mapped by the caller. Intersecting with the DC's clip
// meets FillRegion's requirement that its area be clipped.
void FillSurfaceRect(Dc& dc, const RECT& rc, const Fill& f, uint8_t rop) {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  Region area = dc.DrawClip();
  area.Intersect(Region(rc));
  FillRegion(*dc.Target(), area, f, rop);
}

}  // namespace

int FillRect(HDC h, const RECT* r, HBRUSH brush) {
  auto dc = GetDc(h);
  auto b = BrushArg(brush);
  // Zero reports a missing DC, rectangle, brush or target surface; an empty rectangle still counts
  // as success.
  if (!dc || !r || !b || !dc->Target()) return 0;
  Log(*dc, "FillRect %d %d %d %d", r->left, r->top, r->right, r->bottom);
  // Right and bottom edges are exclusive; an inverted rectangle draws nothing.
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  FillSurfaceRect(*dc, LpRectToSurface(*dc, *r), BrushFill(*dc, *b), 0xF0);
  return 1;
}

int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
  auto dc = GetDc(h);
  auto b = BrushArg(brush);
  if (!dc || !r || !b || !dc->Target()) return 0;
  Log(*dc, "FrameRect %d %d %d %d", r->left, r->top, r->right, r->bottom);
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  RECT s = LpRectToSurface(*dc, *r);
  Region frame(s);
  // Subtracting the rectangle shrunk by one pixel leaves the border: 10 by 6 loses an 8 by 4
  // interior. At a width or height of 2 or less there is no interior, so the whole rectangle is
  // filled. Sizes are tested after mapping, so the frame is one surface pixel thick.
  if (s.right - s.left > 2 && s.bottom - s.top > 2) frame.Subtract(Region(RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}));
  frame.Intersect(dc->DrawClip());
  FillRegion(*dc->Target(), frame, BrushFill(*dc, *b), 0xF0);
  return 1;
}

BOOL InvertRect(HDC h, const RECT* r) {
  auto dc = GetDc(h);
  if (!dc || !r || !dc->Target()) return FALSE;
  Log(*dc, "InvertRect %d %d %d %d", r->left, r->top, r->right, r->bottom);
  // 0x55 is NOT D and ignores the pattern, so a default Fill is enough, and a second call restores
  // the pixels. Empty rectangles are dropped inside FillSurfaceRect.
  FillSurfaceRect(*dc, LpRectToSurface(*dc, *r), Fill{}, 0x55);
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* r) {
  auto dc = GetDc(h);
  if (!dc || !r || !dc->Target()) return FALSE;
  Log(*dc, "DrawFocusRect %d %d %d %d", r->left, r->top, r->right, r->bottom);
  RECT s = LpRectToSurface(*dc, *r);
  if (s.right <= s.left || s.bottom <= s.top) return TRUE;
  // Every other pixel of the border inverted, starting at the top-left corner, so drawing it
  // twice restores the pixels.
  Surface& t = *dc->Target();
  Region clip = dc->DrawClip();
  // All bits of one pixel, so XOR inverts it completely; 32 bpp is separate because a shift by 32
  // is undefined.
  uint32_t all = t.bpp == 32 ? 0xFFFFFFFFu : ((1u << t.bpp) - 1);
  auto flip = [&](int x, int y) {
    if (clip.Contains(x, y)) t.Set(x, y, t.Get(x, y) ^ all);
  };
  for (int x = s.left; x < s.right; ++x) {
    if (((x - s.left) & 1) == 0) flip(x, s.top);
    // The dots follow one checkerboard, where the x and y offsets from the corner add up to an
    // even number. In a rectangle 4 high the bottom row has offset 3, so it flips x offsets 1, 3
    // and so on. The guard keeps a one-row rectangle from being flipped twice, which would erase
    // the dots.
    if (s.bottom - 1 > s.top && ((x - s.left + s.bottom - 1 - s.top) & 1) == 0) flip(x, s.bottom - 1);
  }
  // The corner rows are left out because the horizontal pass has done them, and a second flip
  // would undo it. The right column is likewise skipped when it coincides with the left.
  for (int y = s.top + 1; y < s.bottom - 1; ++y) {
    if (((y - s.top) & 1) == 0) flip(s.left, y);
    if (s.right - 1 > s.left && ((s.right - 1 - s.left + y - s.top) & 1) == 0) flip(s.right - 1, y);
  }
  return TRUE;
}

BOOL DrawEdge(HDC h, LPRECT r, UINT edge, UINT flags) {
  auto dc = GetDc(h);
  if (!dc || !r || !dc->Target()) return FALSE;
  Log(*dc, "DrawEdge %d %d %d %d 0x%X 0x%X", r->left, r->top, r->right, r->bottom, edge, flags);
  RECT rc = *r;
  // Colours of the outer and inner rings: (top-left, bottom-right).
  auto colours = [&](bool outer, bool raised, COLORREF& tl, COLORREF& br) {
    // BF_MONO takes precedence over BF_FLAT, and both over the raised and sunken colours. BF_SOFT
    // exchanges only the top-left colours of the outer and inner rings.
    if (flags & BF_MONO) {
      tl = br = GetSysColor(outer ? COLOR_WINDOWFRAME : COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
      tl = br = GetSysColor(outer ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    } else if (outer) {
      tl = GetSysColor(raised ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
      br = GetSysColor(raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT);
      if (flags & BF_SOFT) tl = GetSysColor(raised ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    } else {
      tl = GetSysColor(raised ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
      br = GetSysColor(raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT);
      if (flags & BF_SOFT) tl = GetSysColor(raised ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
    }
  };
  // Draws one ring and then shrinks rc on the sides that were drawn, so the next ring or the
  // middle fill lands inside it. With all four sides and both rings, {0, 0, 10, 10} ends as {2, 2,
  // 8, 8}.
  auto ring = [&](bool outer, bool raised) {
    COLORREF tl, br;
    colours(outer, raised, tl, br);
    RECT s = LpRectToSurface(*dc, rc);
    Surface& t = *dc->Target();
    Fill ftl = SolidFill(t, tl), fbr = SolidFill(t, br);
    if (flags & BF_LEFT) FillSurfaceRect(*dc, RECT{s.left, s.top, s.left + 1, s.bottom}, ftl, 0xF0);
    if (flags & BF_TOP) FillSurfaceRect(*dc, RECT{s.left, s.top, s.right, s.top + 1}, ftl, 0xF0);
    // Bottom and right lines take the corners they share with the top-left lines.
    if (flags & BF_RIGHT) FillSurfaceRect(*dc, RECT{s.right - 1, s.top, s.right, s.bottom}, fbr, 0xF0);
    if (flags & BF_BOTTOM) FillSurfaceRect(*dc, RECT{s.left, s.bottom - 1, s.right, s.bottom}, fbr, 0xF0);
    if (flags & BF_LEFT) ++rc.left;
    if (flags & BF_TOP) ++rc.top;
    if (flags & BF_RIGHT) --rc.right;
    if (flags & BF_BOTTOM) --rc.bottom;
  };
  // A ring with neither of its bits set is skipped and leaves rc as it was. If both bits of a pair
  // are set, raised wins.
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (outer) ring(true, (outer & BDR_RAISEDOUTER) != 0);
  if (inner) ring(false, (inner & BDR_RAISEDINNER) != 0);
  if (flags & BF_MIDDLE) {
    COLORREF c = GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
    RECT s = LpRectToSurface(*dc, rc);
    FillSurfaceRect(*dc, s, SolidFill(*dc->Target(), c), 0xF0);
  }
  // Drawing works on the copy rc, so the caller's rectangle changes only on request, and receives
  // the remaining interior in logical coordinates.
  if (flags & BF_ADJUST) *r = rc;
  return TRUE;
}
