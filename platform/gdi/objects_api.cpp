// Creating, querying and deleting pens, brushes, palettes and regions; clipping.
#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/record.h"

using namespace vx::gdi;

// Stock objects, DCs and bitmaps selected into a DC are refused. Other objects may go while in
// use: only the table's reference is dropped, and the local pointer keeps the object until this
// function returns.
BOOL DeleteObject(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o || o->stock) return FALSE;
  if (o->type == OBJ_DC || o->type == OBJ_MEMDC) return FALSE;
  if (o->type == OBJ_BITMAP && std::static_pointer_cast<BitmapObj>(o)->selected_in) return FALSE;
  return RemoveObject(h) ? TRUE : FALSE;
}

// A null out asks for the size needed. Otherwise at most cap bytes are copied, so a short buffer
// gets the start of the structure, and a cap of zero or less gives 0.
static int CopyOut(const void* data, int size, int cap, LPVOID out) {
  if (!out) return size;
  int n = std::min(size, cap);
  if (n <= 0) return 0;
  std::memcpy(out, data, (size_t)n);
  return n;
}

int GetObjectA(HGDIOBJ h, int cap, LPVOID out) {
  auto o = FindObject(h);
  if (!o) return 0;
  switch (o->type) {
    case OBJ_PEN: {
      auto p = std::static_pointer_cast<PenObj>(o);
      if (p->ext) {
        EXTLOGPEN e{};
        e.elpPenStyle = p->style;
        e.elpWidth = (DWORD)p->width;
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p->color;
        return CopyOut(&e, sizeof e, cap, out);
      }
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return CopyOut(&lp, sizeof lp, cap, out);
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<BrushObj>(o);
      LOGBRUSH lb{b->style, b->color, (ULONG_PTR)b->hatch};
      return CopyOut(&lb, sizeof lb, cap, out);
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<FontObj>(o);
      return CopyOut(&f->lf, sizeof f->lf, cap, out);
    }
    case OBJ_PAL: {
      // For a palette only the number of entries is returned, as a WORD; the colours themselves
      // come from GetPaletteEntries.
      WORD n = (WORD)std::static_pointer_cast<PaletteObj>(o)->entries.size();
      return CopyOut(&n, sizeof n, cap, out);
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<BitmapObj>(o);
      Surface& s = *b->surface;
      // Device bitmaps report rows rounded up to 2 bytes, whatever the surface uses: 10 pixels at
      // 24 bits are 240 bits, which gives 30 bytes. They also report no bits pointer; a DIB
      // section reports its real stride and bits.
      BITMAP bm{0, s.width, s.height, b->dib ? s.stride : (int)((((int64_t)s.width * s.bpp + 15) / 16) * 2), 1,
                (WORD)s.bpp, b->dib ? s.bits : nullptr};
      // A DIB section answers with the full DIBSECTION when the buffer can hold it or when only
      // the size is asked; a smaller buffer gets the plain BITMAP.
      if (b->dib && (cap >= (int)sizeof(DIBSECTION) || !out)) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = s.width;
        ds.dsBmih.biHeight = s.top_down ? -s.height : s.height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = (WORD)s.bpp;
        ds.dsBmih.biCompression = (s.bpp == 16 || s.bpp == 32) && s.masks[0] != (s.bpp == 16 ? 0x7C00u : 0xFF0000u)
                                      ? BI_BITFIELDS : BI_RGB;
        ds.dsBmih.biSizeImage = (DWORD)s.Bytes();
        ds.dsBmih.biClrUsed = s.bpp <= 8 ? (DWORD)s.colors.size() : 0;
        std::memcpy(ds.dsBitfields, s.masks, sizeof ds.dsBitfields);
        return CopyOut(&ds, sizeof ds, cap, out);
      }
      return CopyOut(&bm, sizeof bm, cap, out);
    }
  }
  return 0;
}

// Only fonts differ between the two forms, since they hold text; the rest goes to GetObjectA.
int GetObjectW(HGDIOBJ h, int cap, LPVOID out) {
  auto f = Find<FontObj>(h, OBJ_FONT);
  if (!f) return GetObjectA(h, cap, out);
  LOGFONTW w{};
  // The narrow and wide structures have the same layout up to the face name, so that part is
  // copied as a block.
  std::memcpy(&w, &f->lf, offsetof(LOGFONTA, lfFaceName));
  // Faces are ASCII or UTF-8; widen byte by byte for ASCII and decode UTF-8 sequences.
  const unsigned char* s = (const unsigned char*)f->lf.lfFaceName;
  int j = 0;
  for (int i = 0; s[i] && j < LF_FACESIZE - 1;) {
    uint32_t c = s[i];
    // The lead byte gives the length of the sequence. Four-byte characters do not fit into one
    // 16-bit unit and become a question mark.
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (len == 2) c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
    else if (len == 3) c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    else if (len == 4) c = '?';
    w.lfFaceName[j++] = (WCHAR)c;
    // The step over a sequence stops at the terminator, so a name cut off in the middle cannot
    // carry i past its end.
    for (int k = 0; k < len && s[i]; ++k) ++i;
  }
  return CopyOut(&w, sizeof w, cap, out);
}

// --- pens and brushes ------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour) {
  if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->style = (UINT)style;
  p->width = std::abs(width);
  p->color = colour;
  // Styled cosmetic pens are one pixel wide; a wider pen with a dash style draws solid.
  int st = style & PS_STYLE_MASK;
  if (p->width > 1 && st >= PS_DASH && st <= PS_DASHDOTDOT) p->style = (p->style & ~PS_STYLE_MASK) | PS_SOLID;
  return (HPEN)AddObject(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

// Only geometric pens keep their width: a cosmetic pen asked for with width 5 gets 1. A null brush
// turns the pen into a null pen, and the dash lengths are copied only for the user style.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD nstyle, const DWORD* styles) {
  if (!brush) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->ext = true;
  p->style = style;
  p->width = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? (int)width : 1;
  p->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
  if (brush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE && styles) p->user_style.assign(styles, styles + nstyle);
  return (HPEN)AddObject(p);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto b = std::make_shared<BrushObj>();
  b->color = colour;
  return (HBRUSH)AddObject(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = colour;
  return (HBRUSH)AddObject(b);
}

// Gives a brush pixels of its own, so later drawing into the source, or its deletion, does not
// change the brush.
static std::shared_ptr<Surface> CopySurface(const Surface& s) {
  auto c = MakeSurface(s.width, s.height, s.bpp);
  if (!c) return nullptr;
  c->colors = s.colors;
  std::memcpy(c->masks, s.masks, sizeof s.masks);
  // Copied through Row because the copy may store its rows in the other order than the source.
  for (int y = 0; y < s.height; ++y) std::memcpy(c->Row(y), s.Row(y), (size_t)s.stride);
  return std::shared_ptr<Surface>(std::move(c));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = Find<BitmapObj>(bitmap, OBJ_BITMAP);
  if (!bm) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->pattern = CopySurface(*bm->surface);
  // A DIB section keeps its colours: only monochrome device bitmaps take the DC's colours.
  if (bm->dib && bm->surface->bpp == 1) b->style = BS_DIBPATTERN;
  // A failed copy leaves the pattern null; the brush then gets no handle and is freed here.
  return b->pattern ? (HBRUSH)AddObject(b) : nullptr;
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  const BITMAPINFO* info = (const BITMAPINFO*)packed;
  DibFormat f;
  if (!ReadDibFormat(info, usage, nullptr, f)) return nullptr;
  // The pixels follow the header and the colour table. With 4 bits and no colour count the table
  // is 16 entries: 64 bytes as colours, or 32 as 2-byte palette indexes. Deeper formats have only
  // the 12 bytes of masks, and those only with bit fields.
  size_t table = f.bpp <= 8 ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : (1u << f.bpp)) *
                                  (usage == DIB_PAL_COLORS ? 2 : 4)
                            : (info->bmiHeader.biCompression == BI_BITFIELDS ? 12 : 0);
  const uint8_t* bits = (const uint8_t*)packed + info->bmiHeader.biSize + table;
  auto view = WrapDib(f, bits, f.height);
  auto b = std::make_shared<BrushObj>();
  b->style = BS_DIBPATTERNPT;
  b->pattern = CopySurface(*view);
  return b->pattern ? (HBRUSH)AddObject(b) : nullptr;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    // Returns the shared stock brush, not a new one, so DeleteObject on this handle gives FALSE.
    case BS_NULL: return (HBRUSH)GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush((HBITMAP)lb->lbHatch);
    // Here lbHatch holds the address of the packed DIB and lbColor the colour usage, not a hatch
    // and a colour.
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt((const void*)lb->lbHatch, lb->lbColor);
  }
  return nullptr;
}

// --- palettes --------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0 || lp->palVersion != 0x300) return nullptr;
  auto p = std::make_shared<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return (HPALETTE)AddObject(p);
}

HPALETTE CreateHalftonePalette(HDC) {
  auto p = std::make_shared<PaletteObj>();
  for (const RGBQUAD& q : DefaultColorTable(8)) p->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return (HPALETTE)AddObject(p);
}

// The DC shares ownership of the palette, so it stays usable after its handle is deleted. Null is
// returned on failure and also when no palette was selected before.
HPALETTE SelectPalette(HDC h, HPALETTE pal, BOOL) {
  auto dc = GetDc(h);
  auto p = Find<PaletteObj>(pal, OBJ_PAL);
  if (!dc || !p) return nullptr;
  HPALETTE prev = dc->s.palette ? (HPALETTE)dc->s.palette->handle : nullptr;
  dc->s.palette = p;
  return prev;
}

UINT RealizePalette(HDC h) {
  auto dc = GetDc(h);
  if (!dc || !dc->s.palette) return GDI_ERROR;
  // On an 8-bit display, the logical palette's colours become the colours of windows and of
  // display bitmaps.
  Surface* t = dc->Target();
  // Palettes change only surfaces that stand for the display: the DC's own surface or a device
  // bitmap. A DIB section keeps its own colour table.
  bool device = dc->surface || (dc->s.bitmap && !dc->s.bitmap->dib);
  if (t && t->bpp == 8 && DisplayBitsPerPixel() == 8 && device) {
    // Entries that repeat one of the 20 static colours keep using it; the others fill the
    // 236 free places in order, so the halftone palette realises onto itself.
    const auto statics = DefaultColorTable(8);
    auto is_static = [&statics](const PALETTEENTRY& p) {
      for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255})
        if (statics[i].rgbRed == p.peRed && statics[i].rgbGreen == p.peGreen && statics[i].rgbBlue == p.peBlue)
          return true;
      return false;
    };
    size_t next = 10;
    // Slots 0 to 9 and 246 to 255 are never written. Once slot 245 is filled, the remaining
    // entries are ignored, but the return value still counts the whole palette.
    for (const PALETTEENTRY& p : dc->s.palette->entries) {
      if (next >= 246) break;
      if (!is_static(p)) t->colors[next++] = RGBQUAD{p.peBlue, p.peGreen, p.peRed, 0};
    }
  }
  return (UINT)dc->s.palette->entries.size();
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  auto p = Find<PaletteObj>(pal, OBJ_PAL);
  if (!p) return 0;
  if (!out) return (UINT)p->entries.size();
  if (start >= p->entries.size()) return 0;
  // Cut to what the palette holds: start 15 and count 10 in a palette of 20 entries copy 5. The
  // check above keeps the subtraction from wrapping.
  UINT n = std::min<UINT>(count, (UINT)p->entries.size() - start);
  std::memcpy(out, p->entries.data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

// Overwrites existing entries only and cannot make the palette longer. DCs that have it selected
// see the change, as they share the object.
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in) {
  auto p = Find<PaletteObj>(pal, OBJ_PAL);
  if (!p || !in || start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, (UINT)p->entries.size() - start);
  std::memcpy(p->entries.data() + start, in, n * sizeof(PALETTEENTRY));
  return n;
}

// The entries are rebuilt as an RGBQUAD table for NearestIndex, and the top byte of the colour is
// masked off so that only red, green and blue are compared.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  auto p = Find<PaletteObj>(pal, OBJ_PAL);
  if (!p || p->entries.empty()) return CLR_INVALID;
  std::vector<RGBQUAD> t;
  for (auto& e : p->entries) t.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
  return (UINT)NearestIndex(t, c & 0xFFFFFF);
}

COLORREF GetNearestColor(HDC h, COLORREF c) {
  auto dc = GetDc(h);
  Surface* t = dc ? dc->Source() : nullptr;
  if (!t) return CLR_INVALID;
  c = ResolveColor(*dc, c);
  // A DC with no surface of its own and a stock bitmap selected is answered like the display.
  if (dc->display || (dc->s.bitmap && dc->s.bitmap->stock && !dc->surface)) {
    // The display itself: an 8-bit display offers its palette, deeper ones every colour.
    if (DisplayBitsPerPixel() <= 8) return RgbOf(DefaultColorTable(8)[NearestIndex(DefaultColorTable(8), c)]);
    return c;
  }
  // Converting to a pixel and back gives the colour the surface can really hold.
  return t->PixelToColor(t->ColorToPixel(c));
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* out) {
  if (DisplayBitsPerPixel() > 8) return 0;
  auto t = DefaultColorTable(8);
  if (!out) return 256;
  // A start of 256 or more gives 0 before the subtraction can wrap; start 250 with count 20 copies
  // 6 entries.
  UINT n = start >= 256 ? 0 : std::min<UINT>(count, 256 - start);
  for (UINT i = 0; i < n; ++i) out[i] = PALETTEENTRY{t[start + i].rgbRed, t[start + i].rgbGreen, t[start + i].rgbBlue, 0};
  return n;
}

// --- regions ---------------------------------------------------------------------------------

static HRGN NewRgn(Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return (HRGN)AddObject(o);
}
static std::shared_ptr<RegionObj> Rgn(HRGN h) { return Find<RegionObj>(h, OBJ_REGION); }

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRgn(Region(RECT{l, t, r, b})); }
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return NewRgn(RoundRectRegion(l, t, r, b, w, h)); }
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRgn(EllipseRegion(l, t, r, b)); }
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
  if (!pts || n < 2) return nullptr;
  // A single polygon is passed as a list of one, with the address of n as its array of counts.
  return NewRgn(PolygonRegion(pts, &n, 1, mode));
}
HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int np, int mode) {
  if (!pts || !counts || np <= 0) return nullptr;
  return NewRgn(PolygonRegion(pts, counts, np, mode));
}

// The destination must already be a region, and its old content is replaced. It may be the same
// handle as a source, because the result is computed before it is stored. RGN_COPY never looks at
// b.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = Rgn(dst), ra = Rgn(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = ra->rgn;
  } else {
    auto rb = Rgn(b);
    if (!rb) return ERROR;
    d->rgn = Region::Combine(ra->rgn, rb->rgn, mode);
  }
  return d->rgn.Complexity();
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  auto o = Rgn(h);
  if (!o) return FALSE;
  o->rgn.SetRect(RECT{l, t, r, b});
  return TRUE;
}
int OffsetRgn(HRGN h, int dx, int dy) {
  auto o = Rgn(h);
  if (!o) return ERROR;
  o->rgn.Offset(dx, dy);
  return o->rgn.Complexity();
}
int GetRgnBox(HRGN h, LPRECT box) {
  auto o = Rgn(h);
  if (!o || !box) return ERROR;
  *box = o->rgn.Box();
  return o->rgn.Complexity();
}
BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = Rgn(a), rb = Rgn(b);
  return ra && rb && ra->rgn == rb->rgn;
}
BOOL PtInRegion(HRGN h, int x, int y) {
  auto o = Rgn(h);
  return o && o->rgn.Contains(x, y);
}
BOOL RectInRegion(HRGN h, const RECT* r) {
  auto o = Rgn(h);
  return o && r && o->rgn.Intersects(*r);
}

// Regions handed to drawing calls are in logical units: map them to the surface (translation
// and scale of the corners of each band's spans).
static Region RegionToSurface(const Dc& dc, const Region& r) {
  // In MM_TEXT the mapping only shifts, so moving a copy by the mapped origin is enough and keeps
  // the bands as they are.
  if (dc.s.map_mode == MM_TEXT) {
    Region out = r;
    POINT o = LpToSurface(dc, POINT{0, 0});
    out.Offset(o.x, o.y);
    return out;
  }
  // Each span is mapped as a rectangle of its own. Union rather than appending is needed because
  // scaling can make neighbours overlap or reverse their order.
  Region out;
  for (const Band& b : r.Bands())
    for (const Span& s : b.spans) out.Union(Region(LpRectToSurface(dc, RECT{s.x0, b.y0, s.x1, b.y1})));
  return out;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  auto dc = GetDc(h);
  auto o = Rgn(rgn);
  auto b = Find<BrushObj>(brush, OBJ_BRUSH);
  if (!dc || !o || !b || !dc->Target()) return FALSE;
  Log(*dc, "FillRgn");
  Region area = RegionToSurface(*dc, o->rgn);
  // The area is already in surface coordinates here, as DrawClip is; cutting before the mapping
  // would mix the two systems.
  area.Intersect(dc->DrawClip());
  FillRegion(*dc->Target(), area, BrushFill(*dc, *b), Rop2ToRop3(dc->s.rop2));
  return TRUE;
}

BOOL PaintRgn(HDC h, HRGN rgn) {
  auto dc = GetDc(h);
  if (!dc || !dc->s.brush) return FALSE;
  // Passes the selected brush on by handle, so FillRgn does the remaining checks, the logging and
  // the drawing.
  return FillRgn(h, rgn, (HBRUSH)dc->s.brush->handle);
}

BOOL InvertRgn(HDC h, HRGN rgn) {
  auto dc = GetDc(h);
  auto o = Rgn(rgn);
  if (!dc || !o || !dc->Target()) return FALSE;
  Region area = RegionToSurface(*dc, o->rgn);
  area.Intersect(dc->DrawClip());
  // Raster code 0x55 inverts the destination and uses no brush, so an empty Fill is enough. The
  // DC's own drawing mode plays no part.
  FillRegion(*dc->Target(), area, Fill{}, 0x55);
  return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hgt) {
  auto dc = GetDc(h);
  auto o = Rgn(rgn);
  auto b = Find<BrushObj>(brush, OBJ_BRUSH);
  if (!dc || !o || !b || !dc->Target() || w <= 0 || hgt <= 0) return FALSE;
  Log(*dc, "FrameRgn %d %d", w, hgt);
  // The frame is the region minus the region shrunk by the frame's width and height: a pixel
  // stays inside when its neighbours w and h away in every direction are inside.
  Region r = RegionToSurface(*dc, o->rgn);
  // Cutting the region with copies moved left, right, up and down leaves the inside. A square from
  // 0 to 10 with w 2 and hgt 1 keeps 2 to 8 across and 1 to 9 down, so the frame is 2 wide at the
  // sides and 1 high at top and bottom.
  Region inner = r;
  int sw = ScaleX(dc->s, w), sh = ScaleY(dc->s, hgt);
  for (int k = 0; k < 4; ++k) {
    Region moved = r;
    moved.Offset(k == 0 ? sw : k == 1 ? -sw : 0, k == 2 ? sh : k == 3 ? -sh : 0);
    inner.Intersect(moved);
  }
  r.Subtract(inner);
  // The clip is applied only after the frame is formed; done earlier, the clip's edge would get a
  // frame as well.
  r.Intersect(dc->DrawClip());
  FillRegion(*dc->Target(), r, BrushFill(*dc, *b), Rop2ToRop3(dc->s.rop2));
  return TRUE;
}

// --- clipping --------------------------------------------------------------------------------

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode) {
  auto dc = GetDc(h);
  if (!dc) return ERROR;
  auto o = Rgn(rgn);
  // A null or unknown region removes the clip in copy mode and is an error in the other modes.
  if (!o) {
    if (mode != RGN_COPY) return ERROR;
    dc->s.has_clip = false;
    dc->s.clip.Clear();
  } else if (mode == RGN_COPY || mode == RGN_AND) {
    // The region's coordinates are taken as device units and not mapped, unlike those of the
    // drawing calls. AND without an existing clip simply takes the region.
    dc->s.clip = dc->s.has_clip && mode == RGN_AND ? Region::Combine(dc->s.clip, o->rgn, RGN_AND) : o->rgn;
    dc->s.has_clip = true;
  } else if (!dc->s.has_clip) {
    // No clip region means the whole device: OR keeps it whole, XOR and DIFF cut the region out.
    if (mode != RGN_OR) {
      Region all(RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
      dc->s.clip = Region::Combine(all, o->rgn, RGN_DIFF);
      dc->s.has_clip = true;
    }
  } else {
    dc->s.clip = Region::Combine(dc->s.clip, o->rgn, mode);
  }
  // The result describes what can really be drawn, after DrawClip, and not just the region
  // selected here.
  Region visible = dc->DrawClip();
  return visible.Complexity();
}

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

static int ClipRect(HDC h, int l, int t, int r, int b, int mode) {
  auto dc = GetDc(h);
  if (!dc) return ERROR;
  // The corners are logical units. Mapping can flip an axis, so the rectangle is put back in order
  // with min and max.
  POINT a = LpToDp(dc->s, POINT{l, t}), c = LpToDp(dc->s, POINT{r, b});
  Region rc(RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)});
  if (!dc->s.has_clip) {
    Surface* s = dc->Source();
    // Without a clip the start is the whole surface, seen from the DC's origin: origin (10, 20) on
    // a 100 by 50 surface gives {-10, -20, 90, 30}.
    RECT all = s ? RECT{-dc->origin.x, -dc->origin.y, s->width - dc->origin.x, s->height - dc->origin.y}
                 : RECT{0, 0, 0, 0};
    dc->s.clip = Region(all);
    dc->s.has_clip = true;
  }
  dc->s.clip = Region::Combine(dc->s.clip, rc, mode);
  return dc->DrawClip().Complexity();
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) { return ClipRect(h, l, t, r, b, RGN_AND); }
int ExcludeClipRect(HDC h, int l, int t, int r, int b) { return ClipRect(h, l, t, r, b, RGN_DIFF); }

int OffsetClipRgn(HDC h, int dx, int dy) {
  auto dc = GetDc(h);
  if (!dc) return ERROR;
  // The sign is put back after scaling, which relies on ScaleX and ScaleY returning magnitudes.
  // With no clip set there is nothing to move.
  if (dc->s.has_clip) dc->s.clip.Offset(ScaleX(dc->s, dx) * (dx < 0 ? -1 : 1), ScaleY(dc->s, dy) * (dy < 0 ? -1 : 1));
  return dc->DrawClip().Complexity();
}

int GetClipBox(HDC h, LPRECT box) {
  auto dc = GetDc(h);
  if (!dc || !box) return ERROR;
  Region r = dc->DrawClip();
  RECT b = r.Box();
  // The box goes from surface to device units by taking off the origin, and only then to logical
  // units, where a flipped axis again calls for min and max.
  b.left -= dc->origin.x; b.right -= dc->origin.x;
  b.top -= dc->origin.y; b.bottom -= dc->origin.y;
  POINT p0 = DpToLp(dc->s, POINT{b.left, b.top}), p1 = DpToLp(dc->s, POINT{b.right, b.bottom});
  *box = RECT{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y)};
  return r.Complexity();
}

// Returns -1 on a bad handle, 0 when no clip is set, which leaves rgn as it was, and 1 when the
// clip was copied. The copy stays in device units.
int GetClipRgn(HDC h, HRGN rgn) {
  auto dc = GetDc(h);
  auto o = Rgn(rgn);
  if (!dc || !o) return -1;
  if (!dc->s.has_clip) return 0;
  o->rgn = dc->s.clip;
  return 1;
}

BOOL PtVisible(HDC h, int x, int y) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  POINT p = LpToSurface(*dc, POINT{x, y});
  return dc->Visible(p.x, p.y);
}

BOOL RectVisible(HDC h, const RECT* r) {
  auto dc = GetDc(h);
  if (!dc || !r) return FALSE;
  // True as soon as some part of the rectangle can be drawn, even if most of it is clipped away.
  return dc->DrawClip().Intersects(LpRectToSurface(*dc, *r));
}
