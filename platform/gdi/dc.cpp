// Device contexts: creation, state, saving and restoring, object selection, mapping modes.
#include "platform/gdi/dc.h"
#include "platform/gdi/print_job.h"
#include "platform/gdi/record.h"
#include "platform/kernel/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vx::gdi {
namespace {

int g_display_bpp = 32;
const int kScreenWidth = 1280, kScreenHeight = 1024, kDpi = 96;

// One 1x1 monochrome bitmap shared by the DCs that have nothing else selected. The pointer to it
// is allocated and not freed, so it stays valid while other static objects are destroyed at exit.
// Marking it as stock exempts it from the rule that a bitmap is selected into one DC at a time.
std::shared_ptr<BitmapObj> DefaultBitmap() {
  static std::once_flag once;
  static std::shared_ptr<BitmapObj>* bm;
  std::call_once(once, [] {
    bm = new std::shared_ptr<BitmapObj>(NewBitmap(MakeSurface(1, 1, 1), false));
    (*bm)->stock = true;
  });
  return *bm;
}

// The casts rely on each stock index yielding an object of the matching type.
void InitDefaults(Dc& dc) {
  dc.s.pen = std::static_pointer_cast<PenObj>(StockObject(BLACK_PEN));
  dc.s.brush = std::static_pointer_cast<BrushObj>(StockObject(WHITE_BRUSH));
  dc.s.font = std::static_pointer_cast<FontObj>(StockObject(SYSTEM_FONT));
  dc.s.palette = std::static_pointer_cast<PaletteObj>(StockObject(DEFAULT_PALETTE));
}

}  // namespace

void SetDisplayBitsPerPixel(int bpp) { g_display_bpp = bpp; }
int DisplayBitsPerPixel() { return g_display_bpp; }

// selected_in is a raw pointer back to this DC. Left set, it would dangle and keep the bitmap from
// being selected anywhere else.
Dc::~Dc() {
  if (s.bitmap && s.bitmap->selected_in == this) s.bitmap->selected_in = nullptr;
}

// For drawing: sets touched as well as returning the surface. Code that only reads should call
// Source().
Surface* Dc::Target() {
  touched = true;
  return Source();
}

// An attached surface, such as a printer page, takes priority over the selected bitmap. Callers
// must handle null, which means the DC has neither.
Surface* Dc::Source() const {
  if (surface) return surface->surface.get();
  if (s.bitmap) return s.bitmap->surface.get();
  return nullptr;
}

// Builds the drawable area in surface coordinates: the surface bounds, cut to the visible
// rectangle if a surface is attached, less the covered region, then cut to the clip region.
// Without a surface it is empty.
Region Dc::DrawClip() {
  Surface* t = Source();
  if (!t) return Region();
  Region r(RECT{0, 0, t->width, t->height});
  if (surface) r.Intersect(Region(vis));
  if (has_covered) r.Subtract(covered);
  if (s.has_clip) {
    // The clip is stored relative to the DC's origin, so a copy is shifted and the stored one
    // stays put. With an origin of (100, 50), a clip over columns 0 to 10 becomes 100 to 110.
    Region c = s.clip;
    c.Offset(origin.x, origin.y);
    r.Intersect(c);
  }
  return r;
}

// Answers for one point what DrawClip answers for an area, without building a region. A change to
// the clipping rules has to be made in both. Here the point is moved into the clip's coordinates
// instead of the other way round.
bool Dc::Visible(int x, int y) {
  Surface* t = Source();
  if (!t || x < 0 || y < 0 || x >= t->width || y >= t->height) return false;
  if (surface && (x < vis.left || x >= vis.right || y < vis.top || y >= vis.bottom)) return false;
  if (has_covered && covered.Contains(x, y)) return false;
  return !s.has_clip || s.clip.Contains(x - origin.x, y - origin.y);
}

// The type is checked before the cast, so a handle to a pen or a bitmap gives null instead of a
// wrongly typed object.
std::shared_ptr<Dc> GetDc(HDC dc) {
  auto o = FindObject(dc);
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
  return std::static_pointer_cast<Dc>(o);
}

// Device coordinates stay within +-2^28, as GDI's do, so later arithmetic cannot overflow.
static LONG Clamp28(double v) {
  // The limit is 268435456, which leaves room in a 32-bit integer for adding several coordinates
  // together.
  const double kMax = (double)(1 << 28);
  return (LONG)std::lround(std::clamp(v, -kMax, kMax));
}

// Subtracts the window origin, scales by viewport over window extent, then adds the viewport
// origin. In MM_LOENGLISH (extents 100 and 96, -96) with zero origins, the point (50, 50) becomes
// (48, -48). SetExt refuses zero window extents because they are the divisor here.
POINT LpToDp(const DcState& s, POINT p) {
  if (s.map_mode == MM_TEXT)
    return POINT{Clamp28((double)p.x - s.win_org.x + s.vp_org.x), Clamp28((double)p.y - s.win_org.y + s.vp_org.y)};
  double x = ((double)p.x - s.win_org.x) * s.vp_ext.cx / s.win_ext.cx + s.vp_org.x;
  double y = ((double)p.y - s.win_org.y) * s.vp_ext.cy / s.win_ext.cy + s.vp_org.y;
  return POINT{Clamp28(x), Clamp28(y)};
}

// The inverse of LpToDp, but rounding means a round trip need not return the same point. In
// MM_LOENGLISH with zero origins, x = 12 maps to 11.52, rounded to 12, which comes back as 12.5,
// rounded to 13.
POINT DpToLp(const DcState& s, POINT p) {
  if (s.map_mode == MM_TEXT)
    return POINT{Clamp28((double)p.x - s.vp_org.x + s.win_org.x), Clamp28((double)p.y - s.vp_org.y + s.win_org.y)};
  double x = ((double)p.x - s.vp_org.x) * s.win_ext.cx / s.vp_ext.cx + s.win_org.x;
  double y = ((double)p.y - s.vp_org.y) * s.win_ext.cy / s.vp_ext.cy + s.win_org.y;
  return POINT{Clamp28(x), Clamp28(y)};
}

// An upward y axis or a negative size swaps the mapped corners, so they are sorted again to give
// left <= right and top <= bottom.
RECT LpRectToSurface(const Dc& dc, const RECT& r) {
  POINT a = LpToSurface(dc, POINT{r.left, r.top});
  POINT b = LpToSurface(dc, POINT{r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Scales a length, so the origins play no part and the sign is dropped: 100 units in MM_LOENGLISH
// are 96 pixels. ScaleY gives the same 96 although its viewport extent is negative.
int ScaleX(const DcState& s, int len) {
  if (s.map_mode == MM_TEXT) return std::abs(Clamp28(len));
  return std::abs(Clamp28((double)len * s.vp_ext.cx / s.win_ext.cx));
}
int ScaleY(const DcState& s, int len) {
  if (s.map_mode == MM_TEXT) return std::abs(Clamp28(len));
  return std::abs(Clamp28((double)len * s.vp_ext.cy / s.win_ext.cy));
}

// A top byte of 1 marks a palette index, so 0x01000003 means entry 3 of the selected palette. An
// index past its end gives black. With other top bytes the low 24 bits are taken as RGB, so a
// PALETTERGB value works without a palette search.
COLORREF ResolveColor(const Dc& dc, COLORREF c) {
  if ((c >> 24) == 0x01) {
    size_t i = c & 0xFFFF;
    if (dc.s.palette && i < dc.s.palette->entries.size()) {
      const PALETTEENTRY& e = dc.s.palette->entries[i];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return 0;
  }
  return c & 0xFFFFFF;
}

// The DC pen's colour is stored as it was given and resolved here, so it follows the palette
// selected at the time of drawing.
COLORREF PenColor(const Dc& dc) {
  if (dc.s.pen && dc.s.pen->dc_pen) return ResolveColor(dc, dc.s.dc_pen);
  return dc.s.pen ? ResolveColor(dc, dc.s.pen->color) : 0;
}

static const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (top-left to bottom-right)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Turns a brush into a Fill whose values are already in the target's pixel format. It therefore
// holds only for this DC's current surface and colours and has to be made anew when they change.
// It goes through Target(), so calling it marks the DC as touched.
Fill BrushFill(Dc& dc, const BrushObj& b) {
  Surface* t = dc.Target();
  Fill f;
  if (!t || b.style == BS_NULL) {
    f.null = true;
    return f;
  }
  // The brush origin is relative to the DC, while the fill works in surface coordinates.
  f.origin = POINT{dc.s.brush_org.x + dc.origin.x, dc.s.brush_org.y + dc.origin.y};
  if (b.style == BS_SOLID) {
    // A DC brush takes its colour from the DC at this moment, not from the brush object.
    COLORREF c = b.dc_brush ? dc.s.dc_brush : b.color;
    f.value = t->ColorToPixel(ResolveColor(dc, c));
    return f;
  }
  if (b.style == BS_HATCHED) {
    // Keeps an unknown hatch number from indexing past the table.
    int h = std::clamp(b.hatch, 0, 5);
    f.solid = false;
    f.pattern = std::shared_ptr<Surface>(MakeSurface(8, 8, t->bpp));
    // The tile gets the target's colour table and masks, so the pixel values written below mean
    // the same in both.
    f.pattern->colors = t->colors;
    std::memcpy(f.pattern->masks, t->masks, sizeof t->masks);
    uint32_t fg = t->ColorToPixel(ResolveColor(dc, b.color)), bg = t->ColorToPixel(dc.s.bk);
    // Each table byte is one row of the tile, with its highest bit as the leftmost pixel.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) f.pattern->Set(x, y, ((kHatch[h][y] >> (7 - x)) & 1) ? fg : bg);
    // In transparent mode the mask marks the hatch lines with 1 bits, telling them apart from the
    // background. The table bytes can be stored directly because a 1-bpp row of eight pixels is
    // one byte.
    if (dc.s.bk_mode == TRANSPARENT) {
      f.mask = std::shared_ptr<Surface>(MakeSurface(8, 8, 1));
      for (int y = 0; y < 8; ++y) f.mask->Row(y)[0] = kHatch[h][y];
    }
    return f;
  }
  if (b.pattern) {
    // Monochrome patterns take the DC's text colour for 0 bits and background colour for 1 bits.
    const Surface& p = *b.pattern;
    f.solid = false;
    f.pattern = std::shared_ptr<Surface>(MakeSurface(p.width, p.height, t->bpp));
    f.pattern->colors = t->colors;
    std::memcpy(f.pattern->masks, t->masks, sizeof t->masks);
    uint32_t v0 = t->ColorToPixel(dc.s.text), v1 = t->ColorToPixel(dc.s.bk);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        uint32_t v = p.Get(x, y);
        // Monochrome patterns are recoloured only for BS_PATTERN. Other styles keep their bits on
        // a 1-bpp target, and every remaining case is converted through the pattern's own colours.
        if (p.bpp == 1 && b.style == BS_PATTERN) f.pattern->Set(x, y, v ? v1 : v0);
        else if (p.bpp == 1 && t->bpp == 1) f.pattern->Set(x, y, v);
        else f.pattern->Set(x, y, t->ColorToPixel(p.PixelToColor(v)));
      }
    return f;
  }
  // A brush of another style with no pattern surface paints nothing.
  f.null = true;
  return f;
}

Fill CurrentBrushFill(Dc& dc) { return dc.s.brush ? BrushFill(dc, *dc.s.brush) : Fill{true}; }

}  // namespace vx::gdi

using namespace vx::gdi;

static HDC NewDc(std::shared_ptr<Dc> dc) { return (HDC)AddObject(dc); }

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
  // Naming neither a driver nor a device also means the display.
  bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) ||
                 (device && strcasecmp(device, "DISPLAY") == 0) || (!driver && !device);
  auto dc = std::make_shared<Dc>();
  dc->type = OBJ_DC;
  InitDefaults(*dc);
  if (display) {
    dc->display = true;
    dc->s.bitmap = DefaultBitmap();
    return NewDc(dc);
  }
  // Any other device is a printer, named by the device (or, without one, by the driver).
  dc->printer = OpenPrintJob(device ? device : driver);
  // No handle has been made at this point, so the unfinished Dc is simply released when the
  // function returns.
  if (!dc->printer) return nullptr;
  // The DC draws straight onto the job's page. DrawClip cuts to vis whenever a surface is
  // attached, so vis has to cover the whole page or drawing would be clipped away.
  dc->surface = dc->printer->page;
  Surface& page = *dc->surface->surface;
  dc->vis = RECT{0, 0, page.width, page.height};
  return NewDc(dc);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init) {
  auto narrow = [](LPCWSTR w, std::string& out) -> const char* {
    if (!w) return nullptr;
    out = vx::kernel::Utf16ToUtf8(std::u16string_view(w));
    return out.c_str();
  };
  // These strings own the converted names, so they must stay alive until CreateDCA returns.
  std::string a, b;
  return CreateDCA(narrow(driver, a), narrow(device, b), nullptr, init);
}

// The reference DC is ignored. A new memory DC starts with the shared 1x1 monochrome bitmap, so a
// real one has to be selected before drawing is of use.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<Dc>();
  dc->type = OBJ_MEMDC;
  InitDefaults(*dc);
  dc->s.bitmap = DefaultBitmap();
  return NewDc(dc);
}

BOOL DeleteDC(HDC h) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  // Done here and not left to the destructor, because another shared pointer may keep the Dc alive
  // after its handle is gone, and the bitmap should be free for other DCs at once.
  if (dc->s.bitmap && dc->s.bitmap->selected_in == dc.get()) dc->s.bitmap->selected_in = nullptr;
  dc->s.bitmap.reset();
  // Saved states hold references to pens, bitmaps and other objects, which are released here.
  dc->saved.clear();
  dc->printer.reset();  // a document still open is dropped, never half sent
  return RemoveObject(h) ? TRUE : FALSE;
}

// Pushes a copy of the whole state and returns the new depth, so the first saved level is 1 and 0
// is left to mean failure.
int SaveDC(HDC h) {
  auto dc = GetDc(h);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return (int)dc->saved.size();
}

BOOL RestoreDC(HDC h, int saved) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  int n = (int)dc->saved.size();
  // With three saved states, -1 picks index 2 and 1 picks index 0.
  int index = saved < 0 ? n + saved : saved - 1;  // -1: the latest
  if (index < 0 || index >= n) return FALSE;
  std::shared_ptr<BitmapObj> old = dc->s.bitmap;
  dc->s = dc->saved[index];
  // Drops the restored state together with any saved after it, so each level can be restored only
  // once.
  dc->saved.resize(index);
  // The state copy changes which bitmap is selected but not the bitmaps' own back pointers, so the
  // mark is moved from the old bitmap to the restored one. Stock bitmaps carry no mark.
  if (old != dc->s.bitmap) {
    if (old && old->selected_in == dc.get()) old->selected_in = nullptr;
    if (dc->s.bitmap && !dc->s.bitmap->stock) dc->s.bitmap->selected_in = dc.get();
  }
  return TRUE;
}

// Returns the handle of the object replaced, so the caller can put it back later. An unknown
// handle changes nothing and returns null.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  auto dc = GetDc(h);
  auto o = FindObject(obj);
  if (!dc || !o) return nullptr;
  switch (o->type) {
    case OBJ_PEN: {
      HGDIOBJ prev = dc->s.pen ? dc->s.pen->handle : nullptr;
      dc->s.pen = std::static_pointer_cast<PenObj>(o);
      Log(*dc, "SelectObject pen %u %d 0x%06X", dc->s.pen->style & PS_STYLE_MASK, dc->s.pen->width, dc->s.pen->color);
      return prev;
    }
    case OBJ_BRUSH: {
      HGDIOBJ prev = dc->s.brush ? dc->s.brush->handle : nullptr;
      dc->s.brush = std::static_pointer_cast<BrushObj>(o);
      Log(*dc, "SelectObject brush %u 0x%06X", dc->s.brush->style, dc->s.brush->color);
      return prev;
    }
    case OBJ_FONT: {
      HGDIOBJ prev = dc->s.font ? dc->s.font->handle : nullptr;
      dc->s.font = std::static_pointer_cast<FontObj>(o);
      const LOGFONTA& lf = dc->s.font->lf;
      Log(*dc, "SelectObject font \"%s\" %d %d", lf.lfFaceName, lf.lfHeight, lf.lfWeight);
      return prev;
    }
    case OBJ_BITMAP: {
      if (dc->type != OBJ_MEMDC) return nullptr;
      auto bm = std::static_pointer_cast<BitmapObj>(o);
      // A bitmap may be selected into only one DC at a time, though selecting it again into the
      // same DC is allowed.
      if (bm->selected_in && bm->selected_in != dc.get()) return nullptr;
      HGDIOBJ prev = dc->s.bitmap ? dc->s.bitmap->handle : nullptr;
      // The old mark is cleared before the new one is set. In the other order, selecting the same
      // bitmap again would leave it unmarked.
      if (dc->s.bitmap && dc->s.bitmap->selected_in == dc.get()) dc->s.bitmap->selected_in = nullptr;
      dc->s.bitmap = bm;
      if (!bm->stock) bm->selected_in = dc.get();
      return prev;
    }
    // For a region the result is SelectClipRgn's integer code cast to a handle, not a previous
    // object.
    case OBJ_REGION: {
      int r = SelectClipRgn(h, (HRGN)obj);
      return (HGDIOBJ)(intptr_t)r;
    }
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  auto dc = GetDc(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen ? dc->s.pen->handle : nullptr;
    case OBJ_BRUSH: return dc->s.brush ? dc->s.brush->handle : nullptr;
    case OBJ_FONT: return dc->s.font ? dc->s.font->handle : nullptr;
    case OBJ_BITMAP:
      // Follows the same priority as Source(), so the bitmap reported is the one drawn on.
      if (dc->surface) return dc->surface->handle;
      return dc->s.bitmap ? dc->s.bitmap->handle : nullptr;
    case OBJ_PAL: return dc->s.palette ? dc->s.palette->handle : nullptr;
  }
  return nullptr;
}

int GetDeviceCaps(HDC h, int index) {
  auto dc = GetDc(h);
  if (!dc) return 0;
  // The printer answers first; an index it does not handle falls through to the display values
  // below.
  if (dc->printer) {
    int v;
    if (PrinterDeviceCaps(*dc->printer, index, &v)) return v;
  }
  // Only an attached surface overrides the display depth. A memory DC reports the display's depth
  // whatever bitmap is selected into it.
  int bpp = g_display_bpp;
  if (dc->surface) bpp = dc->surface->surface->bpp;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres from pixels at 25.4 mm to the inch, in integers: 1280 * 254 / 960 gives 338.
    // Multiplying first keeps the precision.
    case HORZSIZE: return kScreenWidth * 254 / (kDpi * 10);
    case VERTSIZE: return kScreenHeight * 254 / (kDpi * 10);
    case HORZRES: case DESKTOPHORZRES: return kScreenWidth;
    case VERTRES: case DESKTOPVERTRES: return kScreenHeight;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return bpp <= 8 ? 20 : -1;
    case NUMFONTS: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7800;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (bpp <= 8 ? RC_PALETTE : 0);
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return kDpi;
    case SIZEPALETTE: return bpp <= 8 ? (1 << bpp) : 0;
    case NUMRESERVED: return bpp <= 8 ? 20 : 0;
    case COLORRES: return bpp <= 8 ? 18 : 24;
    case VREFRESH: return 60;
  }
  return 0;
}

// Generates a setter and getter pair for a plain DcState field. The check expression may refer to
// v, the new value. If it fails, or the handle is bad, the field is unchanged and the setter
// returns 0.
#define DC_ATTR(Set, Get, field, Type, check)      \
  Type Set(HDC h, Type v) {                         \
    auto dc = GetDc(h);                             \
    if (!dc || !(check)) return 0;                  \
    Type prev = (Type)dc->s.field;                  \
    dc->s.field = v;                                \
    return prev;                                    \
  }                                                 \
  Type Get(HDC h) {                                 \
    auto dc = GetDc(h);                             \
    return dc ? (Type)dc->s.field : 0;              \
  }

COLORREF SetTextColor(HDC h, COLORREF c) {
  auto dc = GetDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.text;
  // Stored already resolved, so selecting another palette later does not change it. The DC brush
  // and pen colours are kept raw and resolved when used.
  dc->s.text = ResolveColor(*dc, c);
  return prev;
}
COLORREF GetTextColor(HDC h) {
  auto dc = GetDc(h);
  return dc ? dc->s.text : CLR_INVALID;
}
COLORREF SetBkColor(HDC h, COLORREF c) {
  auto dc = GetDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.bk;
  dc->s.bk = ResolveColor(*dc, c);
  return prev;
}
COLORREF GetBkColor(HDC h) {
  auto dc = GetDc(h);
  return dc ? dc->s.bk : CLR_INVALID;
}
DC_ATTR(SetBkMode, GetBkMode, bk_mode, int, v == TRANSPARENT || v == OPAQUE)
DC_ATTR(SetROP2, GetROP2, rop2, int, v >= R2_BLACK && v <= R2_WHITE)
DC_ATTR(SetStretchBltMode, GetStretchBltMode, stretch_mode, int, v >= BLACKONWHITE && v <= HALFTONE)
DC_ATTR(SetPolyFillMode, GetPolyFillMode, poly_fill, int, v == ALTERNATE || v == WINDING)
DC_ATTR(SetGraphicsMode, GetGraphicsMode, graphics_mode, int, v == GM_COMPATIBLE || v == GM_ADVANCED)
DC_ATTR(SetTextCharacterExtra, GetTextCharacterExtra, char_extra, int, true)

UINT SetTextAlign(HDC h, UINT align) {
  auto dc = GetDc(h);
  // 0 is a valid alignment, so a bad handle is reported by GDI_ERROR instead.
  if (!dc) return GDI_ERROR;
  UINT prev = dc->s.align;
  dc->s.align = align;
  return prev;
}
UINT GetTextAlign(HDC h) {
  auto dc = GetDc(h);
  return dc ? dc->s.align : GDI_ERROR;
}

BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT prev) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  if (prev) *prev = dc->s.brush_org;
  dc->s.brush_org = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC h, LPPOINT org) {
  auto dc = GetDc(h);
  if (!dc || !org) return FALSE;
  *org = dc->s.brush_org;
  return TRUE;
}
COLORREF SetDCBrushColor(HDC h, COLORREF c) {
  auto dc = GetDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.dc_brush;
  dc->s.dc_brush = c;
  return prev;
}
COLORREF SetDCPenColor(HDC h, COLORREF c) {
  auto dc = GetDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF prev = dc->s.dc_pen;
  dc->s.dc_pen = c;
  return prev;
}
BOOL GetCurrentPositionEx(HDC h, LPPOINT pos) {
  auto dc = GetDc(h);
  if (!dc || !pos) return FALSE;
  *pos = dc->s.pos;
  return TRUE;
}
BOOL GetDCOrgEx(HDC h, LPPOINT org) {
  auto dc = GetDc(h);
  if (!dc || !org) return FALSE;
  *org = dc->origin;
  return TRUE;
}

// --- mapping modes ---------------------------------------------------------------------------

// Isotropic mode keeps one logical unit equally long on both axes: the viewport extent of the
// axis with the larger scale is reduced.
static void FixIsotropic(DcState& s) {
  // For a window of 100 x 100 and a viewport of 200 x -50, the scales are 2 and 0.5, so cx shrinks
  // to 50 and the result is 50 x -50. Signs are kept, so the axes hold their direction, and the
  // window extents are not changed.
  if (s.map_mode != MM_ISOTROPIC) return;
  double xs = std::fabs((double)s.vp_ext.cx / s.win_ext.cx);
  double ys = std::fabs((double)s.vp_ext.cy / s.win_ext.cy);
  if (xs < ys) {
    LONG v = (LONG)std::lround(std::fabs((double)s.win_ext.cy) * xs);
    s.vp_ext.cy = s.vp_ext.cy < 0 ? -v : v;
  } else if (ys < xs) {
    LONG v = (LONG)std::lround(std::fabs((double)s.win_ext.cx) * ys);
    s.vp_ext.cx = s.vp_ext.cx < 0 ? -v : v;
  }
}

int SetMapMode(HDC h, int mode) {
  auto dc = GetDc(h);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int prev = dc->s.map_mode;
  DcState& s = dc->s;
  s.map_mode = mode;
  // Fixed modes: logical units per inch against the device's pixels per inch (y grows upward).
  int per_inch = 0;
  switch (mode) {
    case MM_TEXT: s.win_ext = SIZE{1, 1}; s.vp_ext = SIZE{1, 1}; break;
    case MM_LOMETRIC: per_inch = 254; break;
    case MM_HIMETRIC: per_inch = 2540; break;
    case MM_LOENGLISH: per_inch = 100; break;
    case MM_HIENGLISH: per_inch = 1000; break;
    case MM_TWIPS: per_inch = 1440; break;
    case MM_ISOTROPIC:
      if (prev == MM_TEXT || prev == MM_ANISOTROPIC) {
        if (prev == MM_TEXT) { s.win_ext = SIZE{1, 1}; s.vp_ext = SIZE{1, 1}; }
      }
      // Coming from a fixed mode, the extents that mode set are kept as the starting point; coming
      // from anisotropic mode, unequal scales are evened out here.
      FixIsotropic(s);
      break;
    // Reached for MM_ANISOTROPIC, which keeps the current extents until the caller sets others.
    default: break;
  }
  // In MM_LOMETRIC, 254 units cover 96 pixels. The negative viewport height makes y grow upward.
  // The origins are left as they were.
  if (per_inch) {
    s.win_ext = SIZE{per_inch, per_inch};
    s.vp_ext = SIZE{kDpi, -kDpi};
  }
  return prev;
}
int GetMapMode(HDC h) {
  auto dc = GetDc(h);
  return dc ? dc->s.map_mode : 0;
}

// Shared by the window and viewport origin calls; the member pointer picks the field. The old
// value is reported before the change, for both setting and offsetting.
static BOOL SetPoint(HDC h, POINT DcState::*field, int x, int y, LPPOINT prev, bool offset) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  POINT& p = dc->s.*field;
  if (prev) *prev = p;
  if (offset) { p.x += x; p.y += y; }
  else p = POINT{x, y};
  return TRUE;
}
static BOOL GetPoint(HDC h, POINT DcState::*field, LPPOINT out) {
  auto dc = GetDc(h);
  if (!dc || !out) return FALSE;
  *out = dc->s.*field;
  return TRUE;
}
static BOOL SetExt(HDC h, SIZE DcState::*field, int x, int y, LPSIZE prev) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  SIZE& e = dc->s.*field;
  if (prev) *prev = e;
  // The other modes have fixed extents, so the request is ignored yet counts as success, and prev
  // is still filled in.
  if (dc->s.map_mode != MM_ISOTROPIC && dc->s.map_mode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  e = SIZE{x, y};
  // Each call may shrink the viewport extent again, so in isotropic mode the order of calls
  // matters. From 1 x 1 extents, a window of 100 x 50 and then a viewport of 300 x 200 gives a
  // viewport of 300 x 150. The reverse order gives 200 x 100.
  FixIsotropic(dc->s);
  return TRUE;
}
static BOOL GetExt(HDC h, SIZE DcState::*field, LPSIZE out) {
  auto dc = GetDc(h);
  if (!dc || !out) return FALSE;
  *out = dc->s.*field;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT p) { return SetPoint(h, &DcState::win_org, x, y, p, false); }
BOOL GetWindowOrgEx(HDC h, LPPOINT p) { return GetPoint(h, &DcState::win_org, p); }
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT p) { return SetPoint(h, &DcState::vp_org, x, y, p, false); }
BOOL GetViewportOrgEx(HDC h, LPPOINT p) { return GetPoint(h, &DcState::vp_org, p); }
BOOL OffsetWindowOrgEx(HDC h, int x, int y, LPPOINT p) { return SetPoint(h, &DcState::win_org, x, y, p, true); }
BOOL OffsetViewportOrgEx(HDC h, int x, int y, LPPOINT p) { return SetPoint(h, &DcState::vp_org, x, y, p, true); }
BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE p) { return SetExt(h, &DcState::win_ext, x, y, p); }
BOOL GetWindowExtEx(HDC h, LPSIZE p) { return GetExt(h, &DcState::win_ext, p); }
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE p) { return SetExt(h, &DcState::vp_ext, x, y, p); }
BOOL GetViewportExtEx(HDC h, LPSIZE p) { return GetExt(h, &DcState::vp_ext, p); }

// Converts in place to device coordinates, which do not include the DC's origin on its surface. A
// null array is accepted when n is 0.
BOOL LPtoDP(HDC h, LPPOINT pts, int n) {
  auto dc = GetDc(h);
  if (!dc || (!pts && n)) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = LpToDp(dc->s, pts[i]);
  return TRUE;
}
BOOL DPtoLP(HDC h, LPPOINT pts, int n) {
  auto dc = GetDc(h);
  if (!dc || (!pts && n)) return FALSE;
  for (int i = 0; i < n; ++i) pts[i] = DpToLp(dc->s, pts[i]);
  return TRUE;
}

// --- recording DCs ---------------------------------------------------------------------------

namespace vx::gdi {

// Makes a memory DC over its own 32-bpp bitmap with recording switched on. The caller gets only
// the DC handle and releases everything through it.
HDC CreateRecordingDC(int width, int height) {
  HDC h = CreateCompatibleDC(nullptr);
  auto bm = NewBitmap(MakeSurface(width, height, 32), false);
  if (!bm) {
    DeleteDC(h);
    return nullptr;
  }
  SelectObject(h, (HGDIOBJ)bm->handle);
  // Only the handle goes away; the DC state's shared pointer keeps the bitmap itself alive.
  RemoveObject(bm->handle);  // owned by the DC alone
  GetDc(h)->recording = true;
  return h;
}

// Switching recording off keeps the log collected so far; ClearRecording empties it without
// changing the switch.
void SetRecording(HDC h, bool on) {
  auto dc = GetDc(h);
  if (dc) dc->recording = on;
}

// Returns a copy, so later drawing does not alter it. A bad handle gives the same empty string as
// a DC with nothing logged.
std::string GetRecording(HDC h) {
  auto dc = GetDc(h);
  return dc ? dc->log : std::string();
}

void ClearRecording(HDC h) {
  auto dc = GetDc(h);
  if (dc) dc->log.clear();
}

}  // namespace vx::gdi
