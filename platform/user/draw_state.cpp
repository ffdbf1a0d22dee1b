/*
 * Draws a text, icon, bitmap or callback's picture either straight onto the target or as a flat
 * silhouette filled by a brush. DrawStateA first has ContentSize fill in missing sizes, then takes
 * the direct path unless DSS_DISABLED or DSS_MONO is set. For those, ShapeOf renders the picture
 * on a white off-screen bitmap and reduces it to one bit a pixel, and PaintShape lays a brush
 * through that mask, twice for the embossed look. GrayStringA is a front for the DSS_MONO path.
 */
#include "platform/user/draw_state.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/icons.h"

namespace {

// Where the picture's shape is (black) and is not (white), on a 1-bit bitmap of cx x cy.
HBITMAP ShapeOf(HDC target, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int cx, int cy, UINT type) {
  HDC colour_dc = CreateCompatibleDC(target);
  // Made from the target, not from colour_dc: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would lose the colours.
  HBITMAP colour = CreateCompatibleBitmap(target, cx, cy);
  HGDIOBJ old_colour = SelectObject(colour_dc, colour);
  RECT all = {0, 0, cx, cy};
  // White means "no shape", so whatever the picture leaves unpainted has to start out white.
  FillRect(colour_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The target's font, so that the text fills the extent ContentSize measured on the target.
  SelectObject(colour_dc, GetCurrentObject(target, OBJ_FONT));
  SetTextColor(colour_dc, RGB(0, 0, 0));
  SetBkMode(colour_dc, TRANSPARENT);
  switch (type) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(data);
      int n = wdata ? int(wdata) : int(std::strlen(text));
      RECT r = all;
      DrawTextA(colour_dc, text, n, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
      break;
    }
    case DST_ICON:
      DrawIconEx(colour_dc, 0, 0, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
      break;
    case DST_BITMAP: {
      HDC src = CreateCompatibleDC(target);
      HGDIOBJ old = SelectObject(src, reinterpret_cast<HBITMAP>(data));
      BitBlt(colour_dc, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
      break;
    }
    default:
      if (proc) proc(colour_dc, data, wdata, cx, cy);
      break;
  }
  HDC mono_dc = CreateCompatibleDC(target);
  HBITMAP mono = CreateBitmap(cx, cy, 1, 1, nullptr);
  HGDIOBJ old_mono = SelectObject(mono_dc, mono);
  SetBkColor(colour_dc, RGB(255, 255, 255));  // white becomes 1, everything else 0
  BitBlt(mono_dc, 0, 0, cx, cy, colour_dc, 0, 0, SRCCOPY);
  // The mask must leave this DC before it is returned: a bitmap can be selected into only one DC
  // at a time, and PaintShape selects it next. The caller owns it.
  SelectObject(mono_dc, old_mono);
  DeleteDC(mono_dc);
  SelectObject(colour_dc, old_colour);
  DeleteObject(colour);
  DeleteDC(colour_dc);
  return mono;
}

// Paints `brush` where the shape is black and keeps the target elsewhere (D = S ? D : P).
void PaintShape(HDC dc, HBITMAP shape, int x, int y, int cx, int cy, HBRUSH brush) {
  HDC mono_dc = CreateCompatibleDC(dc);
  HGDIOBJ old_mono = SelectObject(mono_dc, shape);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  // A 1-bit source takes the target's text colour for 0 and its background colour for 1, so these
  // two must be pure black and white for the raster operation to pick brush or target cleanly.
  COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, cx, cy, mono_dc, 0, 0, 0x00B8074A);
  SetBkColor(dc, old_bk);
  SetTextColor(dc, old_text);
  SelectObject(dc, old_brush);
  SelectObject(mono_dc, old_mono);
  DeleteDC(mono_dc);
}

// Replaces only a size that is 0: a 16 x 16 bitmap asked for at cx 100, cy 0 becomes 100 x 16. A
// callback's drawing has no size of its own, so its zeros stay and DrawStateA returns FALSE.
void ContentSize(HDC dc, LPARAM data, WPARAM wdata, UINT type, int& cx, int& cy) {
  if (cx && cy) return;
  SIZE s = {0, 0};
  if (type == DST_TEXT || type == DST_PREFIXTEXT) {
    auto* text = reinterpret_cast<LPCSTR>(data);
    GetTextExtentPoint32A(dc, text, wdata ? int(wdata) : int(std::strlen(text)), &s);
  } else if (type == DST_ICON) {
    ICONINFO info = {};
    if (GetIconInfo(reinterpret_cast<HICON>(data), &info)) {
      BITMAP bm = {};
      GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
      // An icon without a colour bitmap stacks two masks in hbmMask, so a 32 x 64 mask is a 32 x
      // 32 icon.
      s = {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
      // GetIconInfo hands out copies of the bitmaps, which the caller has to delete.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
  } else if (type == DST_BITMAP) {
    BITMAP bm = {};
    GetObjectA(reinterpret_cast<HBITMAP>(data), sizeof(bm), &bm);
    s = {bm.bmWidth, bm.bmHeight};
  }
  if (!cx) cx = s.cx;
  if (!cy) cy = s.cy;
}

}  // namespace

BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
                UINT flags) {
  UINT type = flags & 0x000F;
  ContentSize(dc, data, wdata, type, cx, cy);
  if (cx <= 0 || cy <= 0) return FALSE;
  if ((flags & (DSS_DISABLED | DSS_MONO)) == 0) {
    // Normal: the content itself, drawn straight onto the target.
    switch (type) {
      case DST_TEXT:
      case DST_PREFIXTEXT: {
        auto* text = reinterpret_cast<LPCSTR>(data);
        RECT r = {x, y, x + cx, y + cy};
        return DrawTextA(dc, text, wdata ? int(wdata) : -1, &r,
                         DT_LEFT | DT_TOP | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0)) != 0;
      }
      case DST_ICON:
        return DrawIconEx(dc, x, y, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
      // Copied without scaling, whereas an icon is stretched to cx x cy.
      case DST_BITMAP: {
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(src, reinterpret_cast<HBITMAP>(data));
        BOOL ok = BitBlt(dc, x, y, cx, cy, src, 0, 0, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
        return ok;
      }
      default: {
        if (!proc) return FALSE;
        POINT old;
        // Moves the origin so that the callback draws from 0,0 here just as it does on ShapeOf's
        // bitmap.
        SetViewportOrgEx(dc, x, y, &old);
        BOOL ok = proc(dc, data, wdata, cx, cy);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
        return ok;
      }
    }
  }
  // Without this check the mask would stay blank and the call would return TRUE with nothing
  // drawn.
  if (type == DST_COMPLEX && !proc) return FALSE;
  HBITMAP shape = ShapeOf(dc, proc, data, wdata, cx, cy, type);
  if (!shape) return FALSE;
  if (flags & DSS_DISABLED) {
    HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    // The highlight goes first so that the shadow colour covers it where the two overlap.
    // DSS_DISABLED wins over DSS_MONO, and `brush` is not used here.
    PaintShape(dc, shape, x + 1, y + 1, cx, cy, light);
    PaintShape(dc, shape, x, y, cx, cy, dark);
    DeleteObject(light);
    DeleteObject(dark);
  } else {
    PaintShape(dc, shape, x, y, cx, cy, brush ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  DeleteObject(shape);
  return TRUE;
}

BOOL GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int length, int x, int y, int cx, int cy) {
  if (!proc) {
    auto* text = reinterpret_cast<LPCSTR>(data);
    if (!length) length = int(std::strlen(text));
    return DrawStateA(dc, brush, nullptr, data, WPARAM(length), x, y, cx, cy, DST_TEXT | DSS_MONO);
  }
  // The callback draws the text; its ink takes the brush's colour.
  struct Relay {
    GRAYSTRINGPROC proc;
    LPARAM data;
    int length;
  } relay = {proc, data, length};
  // DrawStateA passes a callback one LPARAM, so the three values travel behind a pointer. `relay`
  // may live on the stack because the callback runs before DrawStateA returns.
  return DrawStateA(
      dc, brush,
      [](HDC d, LPARAM r, WPARAM, int, int) -> BOOL {
        auto* p = reinterpret_cast<Relay*>(r);
        return p->proc(d, p->data, p->length);
      },
      reinterpret_cast<LPARAM>(&relay), 0, x, y, cx, cy, DST_COMPLEX | DSS_MONO);
}
