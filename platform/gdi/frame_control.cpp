// DrawFrameControl: push buttons, check boxes, radio buttons, caption buttons, scroll arrows
// and menu marks, drawn from edges and the symbol glyphs.
#include <algorithm>

#include "platform/gdi/record.h"
#include "platform/gdi/symbol_glyphs.h"
#include "platform/gdi/text.h"

using namespace vx::gdi;

namespace {

// Draws a symbol glyph centred in a surface rectangle; inactive glyphs are embossed.
void Symbol(Dc& dc, const RECT& r, uint32_t cp, UINT state, COLORREF colour) {
  // The symbol is fitted to the shorter side and centred on both axes, so a wide or tall rectangle
  // leaves it undistorted.
  int size = std::min(r.right - r.left, r.bottom - r.top);
  // Also stops empty and inverted rectangles, whose size is zero or negative, before a glyph is
  // rendered.
  if (size <= 2) return;
  // Takes three quarters of the side, plus one when needed to give the em the same parity as the
  // side, so the margins come out equal. A side of 16 gives 12 and margins of 2; a side of 10
  // gives 7, raised to 8, and margins of 1.
  int em = size * 3 / 4 + ((size * 3 / 4) % 2 == (size % 2) ? 0 : 1);
  Glyph g;
  RenderSymbolGlyph(SymbolSet::kMarlett, cp, em, 0, g);
  int x = r.left + (r.right - r.left - em) / 2, y = r.top + (r.bottom - r.top - em) / 2;
  if (state & DFCS_PUSHED) { ++x; ++y; }
  if (state & DFCS_INACTIVE) {
    // The highlight copy goes first, one pixel down and right, so that the shadow copy covers it
    // where they overlap and only a light rim remains.
    DrawGlyphAt(dc, g, x + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawGlyphAt(dc, g, x, y, GetSysColor(COLOR_BTNSHADOW));
    return;
  }
  DrawGlyphAt(dc, g, x, y, colour);
}

// DrawEdge takes logical coordinates through the HDC, while fills and glyphs take surface pixels.
// Convert a rectangle only after DrawEdge has shrunk it, or the inside no longer matches the
// frame.
RECT SurfaceRect(Dc& dc, const RECT& r) { return LpRectToSurface(dc, r); }

// A button-like frame; returns the inside of the frame in logical coordinates.
RECT ButtonFrame(HDC h, RECT r, UINT state, bool push_style) {
  // A checked button is drawn sunken exactly like a pushed one; BF_SOFT below is therefore kept
  // for the raised state.
  UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
  UINT flags = BF_RECT | BF_ADJUST;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  if (push_style && !(state & (DFCS_PUSHED | DFCS_CHECKED))) flags |= BF_SOFT;
  if (!(state & DFCS_TRANSPARENT)) flags |= BF_MIDDLE;
  // `r` is a by-value copy that BF_ADJUST shrinks to the inside, so the caller's rectangle stays
  // as it was unless DrawFrameControl writes the result back.
  DrawEdge(h, &r, edge, flags);
  return r;
}

void CheckBox(HDC h, Dc& dc, RECT r, UINT state) {
  // A square box, the size of the smaller side, centred vertically at the left.
  int size = std::min(r.right - r.left, r.bottom - r.top);
  // A 13 by 21 rectangle at the origin gives size 13 and top (21 - 13) / 2 = 4, so the box is 0,
  // 4, 13, 17.
  RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, r.top + (r.bottom - r.top - size) / 2 + size};
  RECT inner = box;
  DrawEdge(h, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0) |
                                        ((state & DFCS_MONO) ? BF_MONO : 0));
  COLORREF face = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
  FillSurfaceColor(dc, SurfaceRect(dc, inner), face);
  if (state & DFCS_CHECKED) {
    COLORREF mark = (state & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT);
    // The pushed and inactive bits are stripped so that Symbol neither shifts nor embosses the
    // check mark; the inactive look comes from the shadow colour chosen above.
    Symbol(dc, SurfaceRect(dc, inner), 'a', state & ~(DFCS_PUSHED | DFCS_INACTIVE), mark);
  }
}

void Radio(Dc& dc, RECT r, UINT state) {
  int size = std::min(r.right - r.left, r.bottom - r.top);
  RECT s = SurfaceRect(dc, RECT{r.left, r.top, r.left + size, r.top + size});
  Surface* t = dc.Target();
  Region clip = dc.DrawClip();
  // Works on a copy of the area, cut to the DC's clip, because FillRegion is handed the bare
  // surface and not the DC.
  auto paint = [&](const Region& area, COLORREF c) {
    Region a = area;
    a.Intersect(clip);
    FillRegion(*t, a, SolidFill(*t, c), 0xF0);
  };
  Region outer = EllipseRegion(s.left, s.top, s.right, s.bottom);
  Region inner = EllipseRegion(s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  Region core = EllipseRegion(s.left + 2, s.top + 2, s.right - 2, s.bottom - 2);
  // Upper-left halves dark, lower-right halves light, as a sunken ring.
  int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
  // Splits a ring along the diagonal through the centre, pixel by pixel. With the centre at (6,
  // 6), pixel (2, 3) sums to -7 and is upper-left; (9, 4) sums to 1 and is lower-right, as is a
  // sum of exactly 0.
  auto half = [&](const Region& ring, bool upper_left) {
    return Region::FromRows(s.top, s.bottom, [&](int y, std::vector<Span>& out) {
      const auto* spans = ring.RowSpans(y);
      if (!spans) return;
      for (const Span& sp : *spans)
        for (int x = sp.x0; x < sp.x1; ++x)
          if (((x - cx) + (y - cy) < 0) == upper_left) out.push_back(Span{x, x + 1});
    });
  };
  // The two rings and the core do not overlap, so each pixel gets one colour whatever the order of
  // the paint calls.
  Region ring1 = Region::Combine(outer, inner, RGN_DIFF), ring2 = Region::Combine(inner, core, RGN_DIFF);
  paint(half(ring1, true), GetSysColor(COLOR_BTNSHADOW));
  paint(half(ring1, false), GetSysColor(COLOR_BTNHIGHLIGHT));
  paint(half(ring2, true), GetSysColor(COLOR_3DDKSHADOW));
  paint(half(ring2, false), GetSysColor(COLOR_3DLIGHT));
  paint(core, (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    // The dot is a third of the size but at least 2 pixels: size 13 gives a dot of 4 with an
    // offset of 4.
    int d = std::max(2, size / 3);
    int l = s.left + (size - d) / 2, tp = s.top + (size - d) / 2;
    paint(EllipseRegion(l, tp, l + d, tp + d),
          (state & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWTEXT));
  }
}

}  // namespace

BOOL DrawFrameControl(HDC h, LPRECT rect, UINT type, UINT state) {
  auto dc = GetDc(h);
  if (!dc || !rect || !dc->Target()) return FALSE;
  // Logged before any drawing, so the entry shows the caller's rectangle and not the one
  // DFCS_ADJUSTRECT may store.
  Log(*dc, "DrawFrameControl %d %d %d %d %u 0x%X", rect->left, rect->top, rect->right, rect->bottom, type, state);
  RECT r = *rect;
  COLORREF text = GetSysColor(COLOR_BTNTEXT);
  switch (type) {
    case DFC_BUTTON: {
      // The low five bits hold the button kind. Push is tested first, then the radio bits; what is
      // left, including DFCS_BUTTON3STATE, is drawn as a check box.
      UINT kind = state & 0x1F;
      if (kind & DFCS_BUTTONPUSH) {
        RECT in = ButtonFrame(h, r, state, true);
        if (state & DFCS_ADJUSTRECT) *rect = in;
      } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        Radio(*dc, r, state);
      } else {
        CheckBox(h, *dc, r, state);
      }
      return TRUE;
    }
    case DFC_CAPTION: {
      RECT in = ButtonFrame(h, r, state, true);
      // Indexed by the DFCS_CAPTION values 0 to 4, so the order must follow them. A larger value
      // gets the frame without a symbol.
      static const uint32_t kGlyph[5] = {'r', '0', '1', '2', 's'};
      UINT k = state & 0xFF;
      if (k < 5) Symbol(*dc, SurfaceRect(*dc, in), kGlyph[k], state, text);
      if (state & DFCS_ADJUSTRECT) *rect = in;
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT k = state & 0xFF;
      if (k == DFCS_SCROLLSIZEGRIP || k == DFCS_SCROLLSIZEGRIPRIGHT) {
        if (!(state & DFCS_TRANSPARENT)) FillSurfaceColor(*dc, SurfaceRect(*dc, r), GetSysColor(COLOR_BTNFACE));
        // Diagonal ridges in the bottom-right corner.
        RECT s = SurfaceRect(*dc, r);
        int n = std::min(s.right - s.left, s.bottom - s.top);
        // Each `d` is one ridge, 4 pixels apart, climbing from the bottom row to the right edge.
        // With a right edge of 13 and d = 2, the highlights fall on x = 10, 11, 12 going upward,
        // and the shadow of up to two pixels beside each is cut at the edge.
        for (int d = 2; d < n; d += 4) {
          for (int i = 0; i <= d && i < n; ++i) {
            int x = s.right - 1 - d + i, y = s.bottom - 1 - i;
            FillSurfaceColor(*dc, RECT{x, y, x + 1, y + 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
            if (x + 1 < s.right) FillSurfaceColor(*dc, RECT{x + 1, y, x + 3 > s.right ? s.right : x + 3, y + 1},
                                                  GetSysColor(COLOR_BTNSHADOW));
          }
        }
        return TRUE;
      }
      RECT in = ButtonFrame(h, r, state, false);
      // Indexed by the DFCS_SCROLL values. Slot 4 has no constant and holds 0, which suppresses
      // the symbol; slot 5, the combo box button, repeats the down arrow.
      static const uint32_t kArrow[6] = {'5', '6', '3', '4', 0, '6'};
      if (k < 6 && kArrow[k]) Symbol(*dc, SurfaceRect(*dc, in), kArrow[k], state, text);
      if (state & DFCS_ADJUSTRECT) *rect = in;
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // Marks only, in black on the existing background (callers use them as masks).
      UINT k = state & 0xFF;
      // DFCS_MENUARROW is 0, so it reaches the last branch, together with values that have no
      // branch of their own.
      uint32_t cp = k == DFCS_MENUCHECK ? 'a' : k == DFCS_MENUBULLET ? 'h' : k == DFCS_MENUARROWRIGHT ? '3' : '8';
      Symbol(*dc, SurfaceRect(*dc, r), cp, state & ~DFCS_PUSHED, RGB(0, 0, 0));
      return TRUE;
    }
  }
  return FALSE;
}
