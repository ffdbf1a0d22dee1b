// Fonts and text output: CreateFont, TextOut/ExtTextOut, extents and metrics.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/print_job.h"
#include "platform/gdi/record.h"

namespace vx::gdi {

// Builds a LOGFONT in device pixels from the DC's font and realises it. Drawing, extents, metrics
// and character widths all go through here, so they measure with the same font that is drawn. In
// MM_TEXT a logical unit is a pixel, so the values pass unchanged.
std::shared_ptr<RealFont> DcFont(Dc& dc) {
  LOGFONTA lf = dc.s.font ? dc.s.font->lf : LOGFONTA{};
  // With no font selected the LOGFONT is all zeros apart from this face name, so height and weight
  // stay at their defaults.
  if (!dc.s.font) std::strcpy(lf.lfFaceName, "MS Sans Serif");
  // Heights and widths are logical units: scale them to the device, keeping the height's sign.
  if (dc.s.map_mode != MM_TEXT) {
    // The scaled value is used as a magnitude and the sign is put back afterwards, because it
    // carries meaning: a positive lfHeight asks for a cell height, a negative one for a character
    // height.
    int h = ScaleY(dc.s, lf.lfHeight);
    lf.lfHeight = lf.lfHeight < 0 ? -h : h;
    // A height of 0 means "default size" to the font mapper. A tiny font that scales down to 0
    // would therefore come out larger, so it is held at one pixel with its original sign.
    if (lf.lfHeight == 0 && dc.s.font && dc.s.font->lf.lfHeight != 0) lf.lfHeight = dc.s.font->lf.lfHeight < 0 ? -1 : 1;
    lf.lfWidth = ScaleX(dc.s, lf.lfWidth);
    // With the y axis pointing up on the device, escapement angles keep their screen meaning.
  }
  return RealizeFont(lf);
}

// The inverse of the window-to-viewport scale, rounded to nearest. With a window extent of 1000
// and a viewport extent of 500, 30 pixels give 60 units. Either extent may be negative for a
// flipped axis, so the absolute value keeps it a length; MM_TEXT returns d as it is, sign
// included.
int ToLogicalX(const DcState& s, int d) {
  if (s.map_mode == MM_TEXT) return d;
  return (int)std::lround(std::fabs((double)d * s.win_ext.cx / s.vp_ext.cx));
}
int ToLogicalY(const DcState& s, int d) {
  if (s.map_mode == MM_TEXT) return d;
  return (int)std::lround(std::fabs((double)d * s.win_ext.cy / s.vp_ext.cy));
}

int RunWidthDevice(Dc& dc, RealFont& font, const uint32_t* cps, int n) {
  // The character extra may be negative to tighten text, so its sign is reapplied after scaling.
  // TextOutCore computes it the same way, which keeps measured and drawn widths equal.
  int extra = ScaleX(dc.s, dc.s.char_extra) * (dc.s.char_extra < 0 ? -1 : 1);
  // Layout needs somewhere to put the glyph positions; only the total advance it returns is used
  // here.
  std::vector<PlacedGlyph> placed;
  return font.Layout(cps, n, extra, placed);
}

int RunWidth(Dc& dc, RealFont& font, const uint32_t* cps, int n) {
  return ToLogicalX(dc.s, RunWidthDevice(dc, font, cps, n));
}

namespace {

// Right and bottom edges are exclusive, and an empty or inverted rectangle paints nothing. `value`
// is already a pixel value of the surface, not a COLORREF.
void FillSurfaceRect(Surface& t, const Region& clip, RECT r, uint32_t value) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  Region a(r);
  a.Intersect(clip);
  Fill f;
  f.value = value;
  FillRegion(t, a, f, 0xF0);
}

// Draws a glyph's 1-bit image with its top-left corner at (gx, gy).
void BlitGlyph(Surface& t, const Region& clip, const Glyph& g, int gx, int gy, const uint8_t* solid,
               std::vector<uint8_t>& mask) {
  RECT box = clip.Box();
  for (int row = 0; row < g.height; ++row) {
    int y = gy + row;
    if (y < box.top || y >= box.bottom) continue;
    // The clip may be made of several pieces, so each row is drawn span by span; a row without
    // spans lies wholly outside it.
    const std::vector<Span>* spans = clip.RowSpans(y);
    if (!spans) continue;
    const uint8_t* bits = g.bits.data() + (size_t)row * g.pitch;
    bool any = false;
    // Blank glyph rows are skipped before any mask is built for them.
    for (int k = 0; k < g.pitch && !any; ++k) any = bits[k] != 0;
    if (!any) continue;
    for (const Span& s : *spans) {
      // Limits the glyph's columns to the span. With gx = 10, a width of 8 and a span of 12 to 15
      // (exclusive), x runs from 12 to 14 and the mask starts at bit 2 of the glyph row.
      int x0 = std::max(s.x0, gx), x1 = std::min(s.x1, gx + g.width);
      if (x0 >= x1) continue;
      ExpandMask(bits, x0 - gx, mask.data(), x0, x1, t.bpp);
      RopRow(t.Row(y), nullptr, solid, mask.data(), x0, x1, t.bpp, 0xF0);
    }
  }
}

}  // namespace

void DrawGlyphAt(Dc& dc, const Glyph& g, int x, int y, COLORREF colour) {
  Surface* t = dc.Target();
  if (!t || g.width <= 0 || g.height <= 0) return;
  // One row of solid colour is prepared once and reused for every glyph row, with the mask
  // choosing which pixels take it. Both buffers are sized from the surface's stride.
  std::vector<uint8_t> solid((size_t)t->stride + 8), mask((size_t)t->stride + 8);
  FillRowValue(solid.data(), 0, t->width, t->bpp, t->ColorToPixel(colour));
  BlitGlyph(*t, dc.DrawClip(), g, x, y, solid.data(), mask);
}

void FillSurfaceColor(Dc& dc, const RECT& r, COLORREF colour, const RECT* also_clip) {
  Surface* t = dc.Target();
  if (!t) return;
  // Works on a copy, so narrowing by also_clip does not change the DC's own clip.
  Region clip = dc.DrawClip();
  if (also_clip) clip.Intersect(Region(*also_clip));
  FillSurfaceRect(*t, clip, r, t->ColorToPixel(colour));
}

// Paints back to front: the opaque rectangle, the text cell, the glyphs, then underline and
// strikeout. The current position moves last, since the start point is read from it. Returns false
// only when there is no target surface or no font.
bool TextOutCore(Dc& dc, int x, int y, UINT options, const RECT* rect, const uint32_t* cps, int n, const INT* dx,
                 bool device) {
  Surface* t = dc.Target();
  if (!t) return false;
  auto font = DcFont(dc);
  if (!font) return false;
  const FontMetrics& m = font->Metrics();
  Region clip = dc.DrawClip();
  bool use_cp = (dc.s.align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the text starts at the current position and x, y are ignored, unless `device`
  // is set: then x, y are used directly and the position is not moved at the end.
  POINT ref = use_cp ? dc.s.pos : POINT{x, y};
  POINT org = device ? POINT{x, y} : LpToSurface(dc, ref);
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    RECT r = device ? *rect : LpRectToSurface(dc, *rect);
    if (options & ETO_OPAQUE) FillSurfaceRect(*t, clip, r, t->ColorToPixel(dc.s.bk));
    // Narrowing the local clip here limits everything drawn afterwards: cell background, glyphs
    // and lines.
    if (options & ETO_CLIPPED) clip.Intersect(Region(r));
  }
  // Glyph positions along the baseline, in device pixels; dx gives each character's advance.
  std::vector<PlacedGlyph> placed;
  int extra = ScaleX(dc.s, dc.s.char_extra) * (dc.s.char_extra < 0 ? -1 : 1);
  int total;
  // Explicit advances replace the font's own layout: one glyph per code point, without the
  // character extra. Advances of 10, 12 and 8 pixels put the glyphs at 0, 10 and 22 and give a
  // total of 30.
  if (dx) {
    total = 0;
    for (int i = 0; i < n; ++i) {
      placed.push_back(PlacedGlyph{&font->GetGlyph(cps[i]), total, 0});
      total += device ? dx[i] : ScaleX(dc.s, dx[i]) * (dx[i] < 0 ? -1 : 1);
    }
  } else {
    total = font->Layout(cps, n, extra, placed);
  }
  // Escapement is in tenths of a degree, counterclockwise, so 1800 is half a turn. The sine is
  // negated because device y grows downwards: 900 gives a direction of (0, -1), text running up
  // the screen.
  double a = font->Escapement() * 3.14159265358979323846 / 1800.0;
  double ux = std::cos(a), uy = -std::sin(a);  // baseline direction on the device (y down)
  bool upright = font->Escapement() % 3600 == 0;
  // Exact values replace the sine and cosine, which for a full turn such as 3600 would leave a
  // small rounding error.
  if (upright) { ux = 1; uy = 0; }
  // Reference point -> start of the baseline.
  double shift = 0;
  // TA_CENTER contains the TA_RIGHT bit, so the masked field is compared as a whole rather than
  // bit by bit. TA_LEFT is zero and takes the default. Centring uses integer division: a total of
  // 25 shifts by -12.
  switch (dc.s.align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: shift = -total; break;
    case TA_CENTER: shift = -total / 2; break;
    default: break;
  }
  double down = 0;  // from the reference point to the baseline, perpendicular to it
  // TA_BASELINE likewise contains the TA_BOTTOM bit, and TA_TOP is zero. With the reference at y =
  // 100, an ascent of 12 and a descent of 3, the upright baseline lies at 112 for top, 97 for
  // bottom and 100 for baseline alignment.
  switch (dc.s.align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BASELINE: down = 0; break;
    case TA_BOTTOM: down = -m.descent; break;
    default: down = m.ascent; break;
  }
  // Perpendicular "down" of the baseline: (-uy, ux) rotated so that for upright text it is +y.
  double px = org.x + ux * shift - uy * down, py = org.y + uy * shift + ux * down;
  if (upright) {
    px = org.x + (int)shift;
    py = org.y + (int)down;
  }
  // On a printer DC, upright text is also recorded as UTF-8 with its baseline start and line
  // height. The glyphs are still drawn on the surface below; rotated text exists only as those
  // pixels.
  if (dc.printer && upright && n > 0)
    dc.printer->texts.push_back(PrintedText{px, py, double(m.ascent + m.descent), EncodeUtf8(std::vector<uint32_t>(cps, cps + n))});
  // The cell runs from ascent to descent over the whole advance. It must be filled before the
  // glyphs, or it would cover them.
  if (dc.s.bk_mode == OPAQUE && !(options & ETO_OPAQUE) && upright) {
    RECT cell{(LONG)px, (LONG)(py - m.ascent), (LONG)px + total, (LONG)(py + m.descent)};
    FillSurfaceRect(*t, clip, cell, t->ColorToPixel(dc.s.bk));
  }
  std::vector<uint8_t> solid((size_t)t->stride + 8), mask((size_t)t->stride + 8);
  uint32_t value = t->ColorToPixel(dc.s.text);
  FillRowValue(solid.data(), 0, t->width, t->bpp, value);
  for (const PlacedGlyph& pg : placed) {
    const Glyph& g = *pg.glyph;
    int gx, gy;
    if (upright) {
      // `left` is the offset from the pen to the image's left edge, and `top` is the height of its
      // upper edge above the baseline, hence the subtraction.
      gx = (int)px + pg.x + g.left;
      gy = (int)py + pg.y - g.top;
    } else {
      // Rotate the glyph's place in the run; the image itself comes rotated from FreeType.
      gx = (int)std::lround(px + ux * pg.x - uy * pg.y) + g.left;
      gy = (int)std::lround(py + uy * pg.x + ux * pg.y) - g.top;
    }
    if (g.width > 0 && g.height > 0) BlitGlyph(*t, clip, g, gx, gy, solid.data(), mask);
  }
  // The lines span the whole advance, so they continue under spaces. underline_pos counts down
  // from the baseline, strike_pos counts up.
  if ((font->Underline() || font->StrikeOut()) && upright && total > 0) {
    if (font->Underline())
      FillSurfaceRect(*t, clip, RECT{(LONG)px, (LONG)py + m.underline_pos, (LONG)px + total,
                                     (LONG)py + m.underline_pos + m.underline_thickness}, value);
    if (font->StrikeOut())
      FillSurfaceRect(*t, clip, RECT{(LONG)px, (LONG)py - m.strike_pos, (LONG)px + total,
                                     (LONG)py - m.strike_pos + m.strike_thickness}, value);
  }
  if (use_cp && !device) {
    int logical = ToLogicalX(dc.s, total);
    // Left-aligned text leaves the position at its end and right-aligned text at its start, so the
    // next call carries on from there; centred text leaves it alone.
    switch (dc.s.align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
      case TA_RIGHT: dc.s.pos.x -= logical; break;
      case TA_CENTER: break;
      default: dc.s.pos.x += logical; break;
    }
  }
  return true;
}

}  // namespace vx::gdi

using namespace vx::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // The caller's face name may fill the array without a terminator; this ensures later string
  // reads stop inside it.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)AddObject(f);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  LOGFONTA a{};
  // LOGFONTA and LOGFONTW have the same layout up to the face name, so that part is copied as a
  // block and only the name is converted.
  std::memcpy(&a, lf, offsetof(LOGFONTA, lfFaceName));
  int n = 0;
  while (n < LF_FACESIZE && lf->lfFaceName[n]) ++n;
  std::string face = EncodeUtf8(DecodeUtf16(lf->lfFaceName, n));
  // The limit counts UTF-8 bytes, not characters. `a` starts zeroed, so the last byte stays a
  // terminator.
  std::strncpy(a.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&a);
}

HFONT CreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outp, DWORD clipp, DWORD quality, DWORD pitch, LPCSTR face) {
  LOGFONTA lf{h, w, esc, orient, weight, (BYTE)italic, (BYTE)underline, (BYTE)strike, (BYTE)charset, (BYTE)outp,
              (BYTE)clipp, (BYTE)quality, (BYTE)pitch, {}};
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HFONT CreateFontW(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outp, DWORD clipp, DWORD quality, DWORD pitch, LPCWSTR face) {
  // A null face becomes an empty string, which leaves lfFaceName empty just as a null face does in
  // CreateFontA.
  std::string f = face ? EncodeUtf8(DecodeUtf16(face, -1)) : std::string();
  return CreateFontA(h, w, esc, orient, weight, italic, underline, strike, charset, outp, clipp, quality, pitch,
                     f.c_str());
}

// The narrow and wide entry points meet here once their text is code points; dx must by then have
// one entry per code point.
static BOOL ExtTextOutCps(HDC h, int x, int y, UINT options, const RECT* rect, const std::vector<uint32_t>& cps,
                          const INT* dx) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  Log(*dc, "TextOut %d %d 0x%X \"%s\"", x, y, options, EncodeUtf8(cps).c_str());
  return TextOutCore(*dc, x, y, options, rect, cps.data(), (int)cps.size(), dx) ? TRUE : FALSE;
}

BOOL ExtTextOutA(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  if (!text && count) return FALSE;
  auto cps = DecodeUtf8(text, (int)count);
  // dx has one entry per byte of the input; take the entry of each character's first byte.
  std::vector<INT> per_char;
  if (dx) {
    const unsigned char* p = (const unsigned char*)text;
    for (UINT i = 0; i < count;) {
      INT sum = 0;
      UINT len = 1;
      unsigned char c = p[i];
      // The lead byte gives the length of the UTF-8 sequence; a sequence cut off by the end of the
      // text counts as a single byte.
      if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + len > count) len = 1;
      // The advances of all the character's bytes are added up, so the run keeps its full width: a
      // two-byte character with entries 4 and 3 advances by 7.
      for (UINT k = 0; k < len; ++k) sum += dx[i + k];
      per_char.push_back(sum);
      i += len;
    }
    // On malformed text the byte walk and the decoder can disagree on the number of characters;
    // the raw entries are then used from the start.
    if (per_char.size() != cps.size()) per_char.assign(dx, dx + std::min<size_t>(count, cps.size()));
  }
  return ExtTextOutCps(h, x, y, options, rect, cps, dx ? per_char.data() : nullptr);
}

BOOL ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  if (!text && count) return FALSE;
  return ExtTextOutCps(h, x, y, options, rect, DecodeUtf16(text, (int)count), dx);
}

BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int count) {
  // A negative count is treated as zero, because as an unsigned value it would become a huge
  // length.
  return ExtTextOutA(h, x, y, 0, nullptr, text, (UINT)std::max(count, 0), nullptr);
}
BOOL TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
  return ExtTextOutW(h, x, y, 0, nullptr, text, (UINT)std::max(count, 0), nullptr);
}

// Measures every prefix of the text: dx[i] is the width up to and including character i, not that
// character's own advance. A negative max_extent means no limit, and fit, dx and size may each be
// null.
static BOOL Extent(HDC h, const std::vector<uint32_t>& cps, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  int w = 0, fitted = 0;
  bool shaped = NeedsShaping(cps.data(), (int)cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    // Shaped runs are measured whole: a prefix of joined letters is not the sum of its letters.
    w = shaped ? RunWidthDevice(*dc, *font, cps.data(), (int)i + 1) : w + RunWidthDevice(*dc, *font, &cps[i], 1);
    // The running width stays in pixels and is converted afresh for each prefix, so rounding
    // errors do not add up.
    int lw = ToLogicalX(dc->s, w);
    if (dx) dx[i] = lw;
    if (max_extent < 0 || lw <= max_extent) fitted = (int)i + 1;
  }
  if (fit) *fit = fitted;
  // The size covers the whole text even when only part of it fits max_extent. The height is the
  // font's, so empty text still has one.
  if (size) *size = SIZE{ToLogicalX(dc->s, w), ToLogicalY(dc->s, font->Metrics().height)};
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int count, LPSIZE size) {
  if ((!text && count) || count < 0 || !size) return FALSE;
  return Extent(h, DecodeUtf8(text, count), -1, nullptr, nullptr, size);
}
BOOL GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) {
  if ((!text && count) || count < 0 || !size) return FALSE;
  return Extent(h, DecodeUtf16(text, count), -1, nullptr, nullptr, size);
}
BOOL GetTextExtentPointA(HDC h, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(h, text, count, size);
}
BOOL GetTextExtentPointW(HDC h, LPCWSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32W(h, text, count, size);
}
BOOL GetTextExtentExPointA(HDC h, LPCSTR text, int count, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  if ((!text && count) || count < 0) return FALSE;
  // The limit only affects the fitted count, so without `fit` it is switched off.
  return Extent(h, DecodeUtf8(text, count), fit ? max_extent : -1, fit, dx, size);
}
BOOL GetTextExtentExPointW(HDC h, LPCWSTR text, int count, int max_extent, LPINT fit, LPINT dx, LPSIZE size) {
  if ((!text && count) || count < 0) return FALSE;
  return Extent(h, DecodeUtf16(text, count), fit ? max_extent : -1, fit, dx, size);
}

// One body serves both TEXTMETRICA and TEXTMETRICW, which differ in the type of their character
// fields. Lengths are converted back to logical units, while the style flags come from the LOGFONT
// as requested.
template <class TM>
static BOOL Metrics(HDC h, TM* tm) {
  auto dc = GetDc(h);
  if (!dc || !tm) return FALSE;
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  const FontMetrics& m = font->Metrics();
  const LOGFONTA& lf = dc->s.font->lf;
  std::memset(tm, 0, sizeof *tm);
  const DcState& s = dc->s;
  tm->tmHeight = ToLogicalY(s, m.height);
  tm->tmAscent = ToLogicalY(s, m.ascent);
  tm->tmDescent = ToLogicalY(s, m.descent);
  tm->tmInternalLeading = ToLogicalY(s, m.internal_leading);
  tm->tmExternalLeading = ToLogicalY(s, m.external_leading);
  tm->tmAveCharWidth = ToLogicalX(s, m.ave_width);
  tm->tmMaxCharWidth = ToLogicalX(s, m.max_width);
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  // The size of the field tells the narrow structure from the wide one, as 0xFFFC would not fit in
  // a byte.
  tm->tmLastChar = sizeof(tm->tmLastChar) == 1 ? 0xFF : 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = lf.lfItalic ? 0xFF : 0;
  tm->tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  // The "fixed pitch" bit is set for variable-pitch fonts.
  int family = lf.lfPitchAndFamily & 0xF0;
  // A family named in the LOGFONT wins; otherwise it is derived from whether the realised font is
  // fixed pitch.
  if (!family) family = m.fixed_pitch ? FF_MODERN : FF_SWISS;
  tm->tmPitchAndFamily = (BYTE)(family | TMPF_TRUETYPE | TMPF_VECTOR | (m.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  return TRUE;
}

BOOL GetTextMetricsA(HDC h, TEXTMETRICA* tm) { return Metrics(h, tm); }
BOOL GetTextMetricsW(HDC h, TEXTMETRICW* tm) { return Metrics(h, tm); }

static BOOL CharWidths(HDC h, UINT first, UINT last, LPINT widths) {
  auto dc = GetDc(h);
  // The range is inclusive at both ends. Its length is bounded by the Unicode range before the
  // caller's array is written.
  if (!dc || !widths || last < first || last - first > 0x10FFFF) return FALSE;
  auto font = DcFont(*dc);
  if (!font) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = ToLogicalX(dc->s, font->GetGlyph(c).advance);
  return TRUE;
}

BOOL GetCharWidth32A(HDC h, UINT first, UINT last, LPINT widths) {
  // Byte values 0x80-0x9F are the Windows-1252 characters of those codes.
  if (last > 0xFF) return CharWidths(h, first, last, widths);
  // Each byte is decoded on its own, and its width is stored at the byte's place in the range, not
  // at the code point's.
  for (UINT c = first; c <= last; ++c) {
    char b = (char)c;
    uint32_t cp = DecodeUtf8(&b, 1)[0];
    if (!CharWidths(h, cp, cp, &widths[c - first])) return FALSE;
  }
  return TRUE;
}
BOOL GetCharWidth32W(HDC h, UINT first, UINT last, LPINT widths) { return CharWidths(h, first, last, widths); }
BOOL GetCharWidthA(HDC h, UINT first, UINT last, LPINT widths) { return GetCharWidth32A(h, first, last, widths); }
BOOL GetCharWidthW(HDC h, UINT first, UINT last, LPINT widths) { return CharWidths(h, first, last, widths); }

int GetTextFaceA(HDC h, int size, LPSTR face) {
  auto dc = GetDc(h);
  if (!dc || !dc->s.font) return 0;
  std::string name = dc->s.font->lf.lfFaceName;
  // A font created without a face name reports the family that was actually realised.
  if (name.empty()) {
    auto font = DcFont(*dc);
    if (font) name = font->Family();
  }
  // A null buffer asks for the size needed, terminator included; a filled buffer returns the
  // characters copied, without it. For "Arial" these are 6 and 5, and a buffer of 5 receives
  // "Aria" and returns 4.
  if (!face) return (int)name.size() + 1;
  if (size <= 0) return 0;
  int n = std::min((int)name.size(), size - 1);
  std::memcpy(face, name.data(), (size_t)n);
  face[n] = 0;
  return n;
}

int GetTextFaceW(HDC h, int size, LPWSTR face) {
  char buf[LF_FACESIZE * 4];
  // The name is always fetched in full into the local buffer, so the caller's size is applied to
  // UTF-16 units and not to UTF-8 bytes.
  int n = GetTextFaceA(h, sizeof buf, buf);
  if (n <= 0) return n;
  auto cps = DecodeUtf8(buf, n);
  std::u16string w;
  // Characters beyond the 16-bit range become '?', so each code point takes exactly one unit and
  // cutting the name cannot split a surrogate pair.
  for (uint32_t c : cps) w += (char16_t)(c < 0x10000 ? c : '?');
  if (!face) return (int)w.size() + 1;
  if (size <= 0) return 0;
  int k = std::min((int)w.size(), size - 1);
  std::memcpy(face, w.data(), (size_t)k * 2);
  face[k] = 0;
  return k;
}
