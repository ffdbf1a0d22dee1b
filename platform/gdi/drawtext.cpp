// DrawText: formatting text in a rectangle (alignment, word breaking, tabs, '&' prefixes,
// ellipses, measuring with DT_CALCRECT).
#include <algorithm>
#include <cstring>

#include "platform/gdi/record.h"
#include "platform/gdi/text.h"

namespace vx::gdi {
namespace {

struct Line {
  std::vector<uint32_t> cps;
  int prefix = -1;  // index of the character to underline, or -1
  int width = 0;    // device pixels
  bool space_after = true;  // false when the line broke inside a word
};

bool IsSpace(uint32_t c) { return c == ' '; }
// Characters of the Far East scripts break anywhere (one "word" each).
bool IsWide(uint32_t c) { return c >= 0x2E80 && c < 0xFFA0; }

class Layout {
 public:
  Layout(Dc& dc, RealFont& font, UINT format, int tab_chars) : font_(font), format_(format) {
    tab_ = font.Metrics().ave_width * tab_chars;
    if (tab_ <= 0) tab_ = font.Metrics().ave_width * 8;
    extra_ = ScaleX(dc.s, dc.s.char_extra) * (dc.s.char_extra < 0 ? -1 : 1);
  }

  int Advance(uint32_t c, int x) const {
    if (c == '\t' && (format_ & DT_EXPANDTABS)) return (x / tab_ + 1) * tab_ - x;
    return font_.GetGlyph(c).advance + extra_;
  }
  int Width(const uint32_t* p, size_t n) const {
    if (NeedsShaping(p, (int)n) && std::find(p, p + n, (uint32_t)'\t') == p + n) {
      std::vector<PlacedGlyph> placed;
      return font_.Layout(p, (int)n, extra_, placed);
    }
    int x = 0;
    for (size_t i = 0; i < n; ++i) x += Advance(p[i], x);
    return x;
  }
  int Width(const std::vector<uint32_t>& v, size_t a, size_t b) const { return Width(v.data() + a, b - a); }

  // Breaks one paragraph into lines no wider than `max` (words longer than a line stay whole
  // unless breaking inside words is allowed).
  void Break(const std::vector<uint32_t>& p, int prefix, int max, std::vector<Line>& out) const {
    bool wordbreak = (format_ & DT_WORDBREAK) && !(format_ & DT_SINGLELINE);
    auto emit = [&](size_t a, size_t b) {
      Line l;
      l.cps.assign(p.begin() + (long)a, p.begin() + (long)b);
      if (prefix >= (int)a && prefix < (int)b) l.prefix = prefix - (int)a;
      l.width = Width(l.cps, 0, l.cps.size());
      out.push_back(std::move(l));
    };
    if (!wordbreak) {
      emit(0, p.size());
      return;
    }
    size_t n = p.size(), start = 0;
    if (n == 0) {
      emit(0, 0);
      return;
    }
    while (start < n) {
      // Grow the line word by word.
      size_t end = start, i = start;
      bool any = false;
      while (i < n) {
        size_t ws = i;
        while (ws < n && IsSpace(p[ws])) ++ws;
        size_t we = ws;
        if (we < n && IsWide(p[we])) ++we;
        else
          while (we < n && !IsSpace(p[we]) && !IsWide(p[we])) ++we;
        if (we == ws) {  // only spaces remain
          if (!any) end = n;
          i = n;
          break;
        }
        int w = Width(p, start, we);
        if (w > max && any) break;
        if (w > max && !any) {
          if (format_ & DT_EDITCONTROL) {
            // Break inside the word: as many characters as fit, at least one.
            size_t k = ws + 1;
            while (k < we && Width(p, start, k + 1) <= max) ++k;
            end = k;
          } else {
            end = we;
          }
          i = end;
          any = true;
          break;
        }
        end = we;
        i = we;
        any = true;
      }
      emit(start, end);
      // The spaces where the line broke are dropped.
      size_t next = end;
      while (next < n && IsSpace(p[next])) ++next;
      if (next == start) next = start + 1;
      out.back().space_after = next > end || next >= n;
      start = next;
    }
  }

  // Shortens a line to fit `max` with "..." at the end, at a word end, or in the middle of a path.
  // With `always`, the line ends in "..." even when it fits (text goes on past it).
  void Ellipsis(Line& l, int max, bool always = false) const {
    if (l.width <= max && !always) return;
    static const uint32_t kDots[3] = {'.', '.', '.'};
    int dots = Width(kDots, 3);
    auto fit_prefix = [&](size_t limit, int room) {
      size_t k = 0;
      while (k < limit && Width(l.cps, 0, k + 1) <= room) ++k;
      return k;
    };
    std::vector<uint32_t> out;
    if (format_ & DT_PATH_ELLIPSIS) {
      size_t slash = l.cps.size();
      for (size_t i = l.cps.size(); i-- > 0;)
        if (l.cps[i] == '\\' || l.cps[i] == '/') { slash = i; break; }
      if (slash < l.cps.size()) {
        int tail = Width(l.cps, slash, l.cps.size());
        size_t k = fit_prefix(slash, max - dots - tail);
        out.assign(l.cps.begin(), l.cps.begin() + (long)k);
        out.insert(out.end(), kDots, kDots + 3);
        out.insert(out.end(), l.cps.begin() + (long)slash, l.cps.end());
        if (Width(out.data(), out.size()) <= max || k > 0) {
          l.cps = out;
          l.prefix = -1;
          l.width = Width(l.cps, 0, l.cps.size());
          return;
        }
      }
    }
    size_t k = fit_prefix(l.cps.size(), max - dots);
    if (format_ & DT_WORD_ELLIPSIS) {
      size_t w = k;
      while (w > 0 && !IsSpace(l.cps[w - 1])) --w;
      if (w > 0 && k < l.cps.size() && !IsSpace(l.cps[k])) k = w;
      while (k > 0 && IsSpace(l.cps[k - 1])) --k;
    }
    out.assign(l.cps.begin(), l.cps.begin() + (long)k);
    out.insert(out.end(), kDots, kDots + 3);
    if (l.prefix >= (int)k) l.prefix = -1;
    l.cps = out;
    l.width = Width(l.cps, 0, l.cps.size());
  }

 private:
  RealFont& font_;
  UINT format_;
  int tab_ = 64, extra_ = 0;
};

// Removes '&' prefix marks: "&x" underlines x, "&&" is one '&'. Returns the index of the
// underlined character in the result (the last one marked), or -1.
int StripPrefixes(std::vector<uint32_t>& cps) {
  std::vector<uint32_t> out;
  int prefix = -1;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '&') {
      if (i + 1 < cps.size()) {
        if (cps[i + 1] != '&') prefix = (int)out.size();
        out.push_back(cps[++i]);
      }
      continue;
    }
    out.push_back(cps[i]);
  }
  cps.swap(out);
  return prefix;
}

int DrawTextCps(HDC h, std::vector<uint32_t> cps, LPRECT rect, UINT format, const std::string& log_text) {
  auto dc = GetDc(h);
  if (!dc || !rect) return 0;
  Log(*dc, "DrawText %d %d %d %d 0x%X \"%s\"", rect->left, rect->top, rect->right, rect->bottom, format,
      log_text.c_str());
  // With DT_TABSTOP the second byte is the tab width in characters, not flags.
  int tab_chars = 8;
  if (format & DT_TABSTOP) {
    tab_chars = (int)((format >> 8) & 0xFF);
    format &= ~0xFF00u;
  }
  auto font = DcFont(*dc);
  if (!font) return 0;
  const FontMetrics& m = font->Metrics();
  Layout lay(*dc, *font, format, tab_chars);
  int prefix = -1;
  if (!(format & DT_NOPREFIX)) prefix = StripPrefixes(cps);
  // Work in surface coordinates: the rectangle on the device.
  RECT rc = LpRectToSurface(*dc, *rect);
  int max = rc.right - rc.left;
  int line_h = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);
  // Paragraphs: lines end at CR, LF or CR LF unless the text is a single line.
  std::vector<Line> lines;
  {
    std::vector<uint32_t> para;
    int para_prefix = -1;
    size_t base = 0;
    auto flush = [&](size_t next_base) {
      lay.Break(para, para_prefix, max, lines);
      para.clear();
      para_prefix = -1;
      base = next_base;
    };
    for (size_t i = 0; i < cps.size(); ++i) {
      uint32_t c = cps[i];
      if (!(format & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
        if (c == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
        flush(i + 1);
        continue;
      }
      if ((int)i == prefix) para_prefix = (int)(i - base);
      para.push_back(c);
    }
    flush(cps.size());
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
    for (Line& l : lines) lay.Ellipsis(l, max);
  if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(format & (DT_SINGLELINE | DT_CALCRECT))) {
    // More lines than the rectangle shows (whole lines only for DT_EDITCONTROL): the last one
    // shown takes the text that follows and ends in "...", so the reader sees it goes on.
    int room = rc.bottom - rc.top, lh = std::max(1, line_h);
    size_t shown = (size_t)std::max(1, (format & DT_EDITCONTROL) ? room / lh : (room + lh - 1) / lh);
    if (shown < lines.size()) {
      Line& last = lines[shown - 1];
      for (size_t i = shown; i < lines.size(); ++i) {
        if (lines[i - 1].space_after) last.cps.push_back(' ');
        last.cps.insert(last.cps.end(), lines[i].cps.begin(), lines[i].cps.end());
      }
      last.width = lay.Width(last.cps, 0, last.cps.size());
      lay.Ellipsis(last, max, true);
      lines.resize(shown);
    }
  }
  int total_h = (int)lines.size() * line_h;
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  bool ydown = LpToDp(dc->s, POINT{0, 1}).y >= LpToDp(dc->s, POINT{0, 0}).y;
  if (format & DT_CALCRECT) {
    int lw = ToLogicalX(dc->s, widest), lh = ToLogicalY(dc->s, total_h);
    // The width becomes that of the widest line (narrower or wider than given).
    rect->right = rect->left + lw;
    rect->bottom = rect->top + (ydown ? lh : -lh);
    return lh;
  }
  int y = rc.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rc.top + (rc.bottom - rc.top - line_h) / 2;
    else if (format & DT_BOTTOM) y = rc.bottom - line_h;
  }
  int first_y = y;
  UINT saved_align = dc->s.align;
  dc->s.align = TA_LEFT | TA_TOP;
  bool clip = !(format & DT_NOCLIP);
  for (const Line& l : lines) {
    if ((format & DT_EDITCONTROL) && y + line_h > rc.bottom && y != first_y) break;
    int x = rc.left;
    if (format & DT_CENTER) x = rc.left + (max - l.width) / 2;
    else if (format & DT_RIGHT) x = rc.right - l.width;
    Log(*dc, "  line %d %d \"%s\"", x, y, EncodeUtf8(l.cps).c_str());
    if (!(format & DT_PREFIXONLY)) {
      // Draw the pieces between tabs at their tab stops.
      size_t a = 0;
      int pos = 0;
      for (size_t i = 0; i <= l.cps.size(); ++i) {
        if (i < l.cps.size() && l.cps[i] != '\t') continue;
        if (i > a) TextOutCore(*dc, x + pos, y, clip ? ETO_CLIPPED : 0, clip ? &rc : nullptr, l.cps.data() + a,
                               (int)(i - a), nullptr, true);
        pos += lay.Width(l.cps.data() + a, i - a);
        if (i < l.cps.size()) pos += lay.Advance('\t', pos);
        a = i + 1;
      }
    }
    if (l.prefix >= 0 && !(format & DT_HIDEPREFIX)) {
      int ux = x + lay.Width(l.cps, 0, (size_t)l.prefix);
      int uw = lay.Width(l.cps, (size_t)l.prefix, (size_t)l.prefix + 1);
      int uy = y + m.ascent + 1;
      FillSurfaceColor(*dc, RECT{ux, uy, ux + uw, uy + 1}, dc->s.text, clip ? &rc : nullptr);
    }
    y += line_h;
  }
  dc->s.align = saved_align;
  int drawn = y - rc.top;
  if (format & DT_SINGLELINE) drawn = first_y - rc.top + line_h;
  return ToLogicalY(dc->s, drawn);
}

}  // namespace
}  // namespace vx::gdi

using namespace vx::gdi;

int DrawTextA(HDC h, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  auto cps = DecodeUtf8(text, count < 0 ? -1 : count);
  return DrawTextCps(h, cps, rect, format, EncodeUtf8(cps));
}

int DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  auto cps = DecodeUtf16(text, count < 0 ? -1 : count);
  return DrawTextCps(h, cps, rect, format, EncodeUtf8(cps));
}
