/*
 * Turns text and font requests into glyphs ready to draw. Text in UTF-8 or UTF-16 is decoded to
 * code points; a LOGFONTA goes through RealizeFont, which maps the face name to an installed
 * family, finds its file with fontconfig and returns a shared, cached RealFont. That font is
 * either drawn from FreeType outlines or from built-in symbol shapes, and it fills its glyph cache
 * on demand under its own mutex. Layout places one glyph per character, except for runs that
 * NeedsShaping picks out, which FtFont sends through HarfBuzz. Glyph pointers handed out point
 * into the font's cache, so the caller must keep the font alive while using them.
 */
#include "platform/gdi/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "platform/gdi/symbol_glyphs.h"

namespace vx::gdi {

// Accepts UTF-8 and single-byte text mixed: a byte that does not start a valid sequence is taken
// as one character, so decoding cannot fail. A negative count means the text is zero-terminated;
// otherwise exactly count bytes are read, zeros included.
std::vector<uint32_t> DecodeUtf8(const char* s, int count) {
  std::vector<uint32_t> out;
  if (!s) return out;
  size_t n = count < 0 ? std::strlen(s) : (size_t)count;
  const unsigned char* p = (const unsigned char*)s;
  static const uint16_t k1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  for (size_t i = 0; i < n;) {
    uint32_t c = p[i];
    // The lead byte gives the sequence length; 0 marks a stray continuation byte or an impossible
    // lead, which takes the single-byte path below.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    uint32_t cp = c;
    if (ok && len > 1) {
      // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E3
      // 82 B4 this starts at 3, and the two following bytes make it 0x30B4.
      cp = c & (0x7F >> len);
      for (int k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (p[i + k] & 0x3F);
      }
      // Rejects overlong forms and values past the Unicode range. C0 AF would give 0x2F, which
      // fits in one byte, so it is not accepted as a pair.
      if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF))
        ok = false;
    }
    // Consumes just one byte, so the bytes after a broken lead get their own chance to start a
    // sequence. A lone 0x93 becomes 0x201C through the table; a lone 0xE9 stays 0xE9.
    if (!ok) {
      out.push_back(c >= 0x80 && c < 0xA0 ? k1252[c - 0x80] : c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += (size_t)len;
  }
  return out;
}

// Joins surrogate pairs into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A surrogate without its partner, also at the end of the text, is passed on unchanged.
std::vector<uint32_t> DecodeUtf16(const char16_t* s, int count) {
  std::vector<uint32_t> out;
  if (!s) return out;
  size_t n = 0;
  if (count < 0) while (s[n]) ++n;
  else n = (size_t)count;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

std::string EncodeUtf8(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t c : cps) {
    if (c < 0x80) {
      s += (char)c;
    } else if (c < 0x800) {
      s += (char)(0xC0 | (c >> 6));
      s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += (char)(0xE0 | (c >> 12));
      s += (char)(0x80 | ((c >> 6) & 0x3F));
      s += (char)(0x80 | (c & 0x3F));
    } else {
      s += (char)(0xF0 | (c >> 18));
      s += (char)(0x80 | ((c >> 12) & 0x3F));
      s += (char)(0x80 | ((c >> 6) & 0x3F));
      s += (char)(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// Appends to `out` without clearing it and returns the pen position after the last glyph, so the
// width includes `extra` after the final character too. Positions start at 0 for each call; the
// caller adds its own origin.
int RealFont::Layout(const uint32_t* cps, int n, int extra, std::vector<PlacedGlyph>& out) {
  int x = 0;
  for (int i = 0; i < n; ++i) {
    const Glyph& g = GetGlyph(cps[i]);
    out.push_back(PlacedGlyph{&g, x, 0});
    x += g.advance + extra;
  }
  return x;
}

// Tells whether a run holds combining marks, joiners or scripts where glyphs depend on their
// neighbours. DrawText's width measuring and FtFont::Layout both decide by this test, so a change
// to the ranges affects measuring and drawing together.
bool NeedsShaping(const uint32_t* cps, int n) {
  static const uint32_t kRanges[][2] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x08FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0FFF},
      {0x1000, 0x109F}, {0x1780, 0x17FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200F},
      {0x20D0, 0x20FF}, {0xFB1D, 0xFDFF}, {0xFE20, 0xFE2F}, {0xFE70, 0xFEFF}};
  for (int i = 0; i < n; ++i) {
    uint32_t c = cps[i];
    // Quick way out for Latin text: the lowest range starts at 0x0300.
    if (c < 0x0300) continue;
    for (const auto& r : kRanges)
      if (c >= r[0] && c <= r[1]) return true;
  }
  return false;
}

namespace {

std::string Lower(const char* s) {
  std::string out(s ? s : "");
  // The cast matters: std::tolower is undefined for negative values, which bytes above 0x7F would
  // give where char is signed.
  for (char& c : out) c = (char)std::tolower((unsigned char)c);
  return out;
}

bool IsGothic(const char* face) {
  std::string f = face ? face : "";
  // "ゴシック" in UTF-8 or in Shift-JIS bytes, or the Latin names of the Gothic faces.
  static const char kSjis[] = "\x83\x53\x83\x56\x83\x62\x83\x4E";
  std::string l = Lower(face);
  // The Japanese names are searched in the unlowered text. The Shift-JIS form contains bytes such
  // as 0x53 and 0x56 that are also ASCII capitals, and lowering would change them and lose the
  // match.
  return f.find("ゴシック") != std::string::npos || f.find(kSjis) != std::string::npos ||
         l.find("gothic") != std::string::npos || l.find("meiryo") != std::string::npos;
}

// The dialog faces' layouts were drawn for a face of about 5.5 pixels a letter in a 13-pixel line
// at 8 points (dialog base units 6 x 13). DejaVu Sans runs a fifth wider and cut texts; its
// condensed cut, drawn a size smaller within the same line height, gives those metrics.
constexpr const char* kDialogFamily = "DejaVu Sans Condensed";
constexpr double kDialogGlyphScale = 10.0 / 11.0;

bool IsDialogFace(const std::string& lower) {
  static const std::set<std::string> kDialogFaces = {"ms sans serif", "ms shell dlg", "ms shell dlg 2", "tahoma",
                                                     "tahoma bold"};
  return kDialogFaces.count(lower) != 0;
}

}  // namespace

// Uses the same test as MappedFamily, so the reduced glyph size goes exactly with the faces that
// get the condensed family, unless the Gothic test claims the name first.
double DialogFaceGlyphScale(const char* face) { return IsDialogFace(Lower(face)) ? kDialogGlyphScale : 1.0; }

// Order decides here: Gothic names, dialog faces and the table win over the charset, and the
// charset wins over an unknown name. The pitch and family hints count only when the name is empty.
std::string MappedFamily(const char* face, BYTE pitch_and_family, BYTE charset) {
  std::string l = Lower(face);
  if (IsGothic(face)) return "IPAGothic";
  if (IsDialogFace(l)) return kDialogFamily;
  static const std::map<std::string, std::string> kMap = {
      {"arial", "Liberation Sans"},        {"helvetica", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"courier new", "Liberation Mono"},  {"courier", "Liberation Mono"},
      {"system", "DejaVu Sans"},
      {"segoe ui", "DejaVu Sans"},         {"verdana", "DejaVu Sans"},
      {"ms serif", "DejaVu Serif"},        {"fixedsys", "DejaVu Sans Mono"},
      {"terminal", "DejaVu Sans Mono"},    {"lucida console", "DejaVu Sans Mono"},
  };
  auto it = kMap.find(l);
  if (it != kMap.end()) return it->second;
  if (charset == SHIFTJIS_CHARSET) return "IPAGothic";
  if (!l.empty()) return std::string(face);  // fontconfig may know it
  int family = pitch_and_family & 0xF0;
  if ((pitch_and_family & 3) == FIXED_PITCH || family == FF_MODERN) return "Liberation Mono";
  if (family == FF_ROMAN) return "Liberation Serif";
  if (family == FF_SWISS) return "Liberation Sans";
  return "DejaVu Sans";
}

namespace {

std::mutex g_ft_mu;  // FreeType's library object and face creation
FT_Library g_ft = nullptr;

// Creates the library on first use. The caller must hold g_ft_mu, since neither the test nor the
// creation is guarded here.
FT_Library Ft() {
  if (!g_ft) FT_Init_FreeType(&g_ft);
  return g_ft;
}

struct FaceFile {
  std::string path;
  int index = 0;
  bool bold = false, italic = false;  // what the file itself provides
  std::string family;
};

// Finds the file for a family and style with fontconfig; unknown families fall back to the
// family hint the caller gave.
bool FindFace(const std::string& family, bool bold, bool italic, FaceFile& out) {
  static std::mutex mu;
  static std::map<std::string, FaceFile>* cache = new std::map<std::string, FaceFile>;
  // Style is part of the key: "X|", "X|b", "X|i" and "X|bi" are four separate entries for family
  // X.
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache->find(key);
  if (it != cache->end()) {
    // Failed lookups are cached too, as an entry with an empty path, so a missing font is not
    // searched for again.
    out = it->second;
    return !out.path.empty();
  }
  static bool inited = [] {
    FcInit();
    // Release fontconfig's configuration at exit, so leak checkers see only real leaks.
    std::atexit([] { FcFini(); });
    return true;
  }();
  (void)inited;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  // fontconfig returns its closest match, which may be another family or lack the style asked for.
  // That is why the weight and slant of the match are read back below instead of being assumed.
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FaceFile f;
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0, weight = 0, slant = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) f.path = (const char*)file;
    // A face can carry several family names ("DejaVu Sans" and "DejaVu Sans Condensed"): the one
    // asked for names it when it is among them.
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &fam) == FcResultMatch; ++n) {
      // The first name is the default and a later exact match replaces it. The strings belong to
      // `match`, so they are copied before it is destroyed.
      if (n == 0 || family == (const char*)fam) f.family = (const char*)fam;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    f.index = index;
    f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    f.italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  (*cache)[key] = f;
  out = f;
  return !f.path.empty();
}

class FtFont : public RealFont {
 public:
  // `glyph_scale` draws the glyphs that much smaller than the cell the height asks for.
  FtFont(const LOGFONTA& lf, const std::string& family, double glyph_scale = 1.0) { Open(lf, family, glyph_scale); }
  // The HarfBuzz font holds a reference to its FreeType face, so it goes first. The lock is needed
  // because closing a face changes the library object that other fonts share.
  ~FtFont() override {
    std::lock_guard<std::mutex> lock(g_ft_mu);
    for (auto& f : faces_) {
      if (f.hb) hb_font_destroy(f.hb);
      if (f.face) FT_Done_Face(f.face);
    }
  }
  // False when neither the wanted family nor the substitute could be opened. The other methods use
  // faces_[0] unchecked, so RealizeFont drops a font that fails this test.
  bool ok() const { return !faces_.empty() && faces_[0].face; }

  // Asks the primary face alone; GetGlyph may still draw the character from a fallback face.
  bool HasGlyph(uint32_t cp) override {
    std::lock_guard<std::mutex> lock(mu_);
    return FT_Get_Char_Index(faces_[0].face, cp) != 0;
  }

  const Glyph& GetGlyph(uint32_t cp) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
    // The entry is made before loading, so a glyph that fails to load stays cached as an empty one
    // and is not retried. The reference outlives the lock because unordered_map does not move its
    // elements when it grows.
    Glyph& g = cache_[cp];
    Load(cp, g);
    return g;
  }

 private:
  // A plain set of handles that is copied by value; the copies in faces_ are the ones the
  // destructor releases.
  struct Face {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;  // made on first shaping
    bool synth_bold = false, synth_italic = false;
  };

 public:
  int Layout(const uint32_t* cps, int n, int extra, std::vector<PlacedGlyph>& out) override {
    // This must come before taking mu_: the base version calls GetGlyph, which locks the same
    // non-recursive mutex.
    if (!NeedsShaping(cps, n)) return RealFont::Layout(cps, n, extra, out);
    std::lock_guard<std::mutex> lock(mu_);
    // Shape with the first face that has every character of the run (fallbacks opened on
    // demand; the face list never grows past its reserved size, so pointers stay valid).
    OpenFallbacks();
    Face* face = &faces_[0];
    for (Face& f : faces_) {
      bool all = true;
      // Spaces are ignored, so a face is not passed over for lacking one. If no face covers the
      // whole run, the primary is used and missing characters show its missing-glyph shape.
      for (int i = 0; i < n && all; ++i) all = cps[i] == ' ' || FT_Get_Char_Index(f.face, cps[i]) != 0;
      if (all) {
        face = &f;
        break;
      }
    }
    if (!face->hb) {
      face->hb = hb_ft_font_create_referenced(face->face);
      // The same load flags as in LoadIndex, so that HarfBuzz's advances agree with the bitmaps
      // drawn.
      hb_ft_font_set_load_flags(face->hb, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
    }
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, cps, n, 0, n);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->hb, buf, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    int64_t x = 0;  // 26.6
    size_t face_no = (size_t)(face - faces_.data());
    for (unsigned i = 0; i < count; ++i) {
      // After shaping, `codepoint` holds a glyph index, not a character. The offset keeps these
      // keys apart from the plain code points (at most 0x10FFFF) in the same cache, and the face
      // number keeps faces apart: glyph 5 of face 1 is 0x40100005.
      uint32_t key = 0x40000000u + (uint32_t)face_no * 0x100000u + info[i].codepoint;
      auto it = cache_.find(key);
      if (it == cache_.end()) {
        it = cache_.emplace(key, Glyph{}).first;
        LoadIndex(*face, info[i].codepoint, it->second);
      }
      // HarfBuzz offsets grow upwards while placed glyphs count downwards, hence the sign change
      // below. Adding 32 before the shift rounds 26.6 values to the nearest pixel.
      int y_up = (int)((pos[i].y_offset + 32) >> 6);
      out.push_back(PlacedGlyph{&it->second, (int)((x + pos[i].x_offset + 32) >> 6), -y_up});
      // The sum stays in 1/64 pixel and is rounded only when a glyph is placed, so rounding errors
      // do not add up along the run.
      x += pos[i].x_advance + (int64_t)extra * 64;
    }
    hb_buffer_destroy(buf);
    return (int)((x + 32) >> 6);
  }

 private:

  bool OpenFace(const std::string& family, bool bold, bool italic, Face& out) {
    FaceFile ff;
    if (!FindFace(family, bold, italic, ff)) return false;
    std::lock_guard<std::mutex> lock(g_ft_mu);
    if (FT_New_Face(Ft(), ff.path.c_str(), ff.index, &out.face) != 0) {
      out.face = nullptr;
      return false;
    }
    // What the file found does not provide is imitated: boldness in LoadIndex, slant in SetSize.
    out.synth_bold = bold && !ff.bold;
    out.synth_italic = italic && !ff.italic;
    // The first face opened names the font; fallbacks opened later leave the name alone.
    if (family_.empty()) family_ = ff.family;
    return true;
  }

  void Open(const LOGFONTA& lf, const std::string& family, double glyph_scale) {
    bold_ = lf.lfWeight >= 600;
    italic_ = lf.lfItalic != 0;
    underline_ = lf.lfUnderline != 0;
    strike_ = lf.lfStrikeOut != 0;
    escapement_ = lf.lfEscapement;
    Face primary;
    if (!OpenFace(family, bold_, italic_, primary) && !OpenFace("DejaVu Sans", bold_, italic_, primary)) return;
    faces_.reserve(4);  // the face and at most two fallbacks: Face pointers stay valid
    faces_.push_back(primary);
    FT_Face f = primary.face;
    int upem = f->units_per_EM ? f->units_per_EM : 1000;
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(f, FT_SFNT_OS2);
    TT_HoriHeader* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(f, FT_SFNT_HHEA);
    TT_Postscript* post = (TT_Postscript*)FT_Get_Sfnt_Table(f, FT_SFNT_POST);
    int win_asc = os2 && os2->usWinAscent ? os2->usWinAscent : f->ascender;
    int win_desc = os2 && os2->usWinDescent ? os2->usWinDescent : -f->descender;
    if (win_asc + win_desc <= 0) { win_asc = upem * 8 / 10; win_desc = upem - win_asc; }
    int h = lf.lfHeight == 0 ? 16 : lf.lfHeight;
    // A negative height is the em size; a positive one the whole cell (ascent + descent).
    double ppem = h < 0 ? -h : (double)h * upem / (win_asc + win_desc);
    const int cell_ppem = std::max(1, (int)std::lround(ppem));
    // The glyphs shrink but the ascent and descent below use cell_ppem, so the line height stays.
    // A dialog face at height -11 has a cell for 11 pixels and glyphs of 10.
    ppem_ = std::max(1, (int)std::lround(ppem * glyph_scale));
    int avg_units = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
    xppem_ = ppem_;
    // lfWidth asks for an average character width, so it is turned into a horizontal em size:
    // width 7 with an average of 1024 units in 2048 gives 14. A width of 0 or less keeps the
    // natural proportions.
    if (lf.lfWidth > 0) xppem_ = std::max(1, (int)std::lround((double)lf.lfWidth * upem / avg_units));
    SetSize(primary);
    FontMetrics& m = metrics_;
    m.ascent = (int)std::lround((double)win_asc * cell_ppem / upem);
    m.descent = (int)std::lround((double)win_desc * cell_ppem / upem);
    m.height = m.ascent + m.descent;
    if (h > 0 && m.height != h) {  // keep the cell height the caller asked for
      // Rounding can miss the height by a pixel, and the descent absorbs it. With the 1900 + 500
      // cell above, a height of 17 rounds to 15 pixels per em, then 14 + 4 = 18, so the descent
      // becomes 3.
      m.descent += h - m.height;
      m.height = h;
    }
    m.internal_leading = std::max(0, m.height - ppem_);
    int line_gap = hhea ? (hhea->Ascender - hhea->Descender + hhea->Line_Gap) - (win_asc + win_desc) : 0;
    m.external_leading = std::max(0, (int)std::lround((double)line_gap * ppem_ / upem));
    m.ave_width = std::max(1, (int)std::lround((double)avg_units * xppem_ / upem));
    m.max_width = std::max(1, (int)std::lround((double)(f->bbox.xMax - f->bbox.xMin) * xppem_ / upem));
    m.weight = lf.lfWeight ? (int)lf.lfWeight : FW_NORMAL;
    m.fixed_pitch = FT_IS_FIXED_WIDTH(f);
    int ul_pos = post ? -post->underlinePosition : upem / 10;
    int ul_th = post && post->underlineThickness > 0 ? post->underlineThickness : upem / 20;
    m.underline_pos = std::max(1, (int)std::lround((double)ul_pos * ppem_ / upem));
    m.underline_thickness = std::max(1, (int)std::lround((double)ul_th * ppem_ / upem));
    int st_pos = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : upem / 4;
    int st_th = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : ul_th;
    m.strike_pos = std::max(1, (int)std::lround((double)st_pos * ppem_ / upem));
    m.strike_thickness = std::max(1, (int)std::lround((double)st_th * ppem_ / upem));
    // Moves the underline up so that its lower edge stays within the cell. Descent 3, position 3
    // and thickness 2 give position 2; it does not go above 1.
    if (m.descent - m.underline_pos < m.underline_thickness - 1) m.underline_pos = std::max(1, m.descent - m.underline_thickness + 1);
  }

  // Needs ppem_ and xppem_ to be final, and must be run on each face opened, fallbacks included,
  // or their glyphs would come out at another size or angle.
  void SetSize(Face& face) {
    FT_Set_Pixel_Sizes(face.face, (FT_UInt)xppem_, (FT_UInt)ppem_);
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    if (face.synth_italic) m.xy = 0x0366A;  // about 12 degrees of slant
    // Escapement is in tenths of a degree, counterclockwise, so 900 is a quarter turn and 3600 is
    // none. The slant is already in `m`, so letters are slanted first and then turned.
    if (escapement_ % 3600 != 0) {
      double a = escapement_ * 3.14159265358979323846 / 1800.0;
      FT_Fixed c = (FT_Fixed)std::lround(std::cos(a) * 0x10000), s = (FT_Fixed)std::lround(std::sin(a) * 0x10000);
      FT_Matrix r{c, -s, s, c};
      FT_Matrix_Multiply(&r, &m);  // m = r * m
    }
    FT_Set_Transform(face.face, &m, nullptr);
  }

  // Fallback faces for characters the face lacks (for example Japanese in a Latin face).
  void OpenFallbacks() {
    if (fallbacks_opened_) return;
    // Set before trying, so fallbacks that cannot be opened are not looked for again on later
    // characters.
    fallbacks_opened_ = true;
    for (const char* fam : {"DejaVu Sans", "IPAGothic"}) {
      Face f;
      if (OpenFace(fam, bold_, italic_, f)) {
        SetSize(f);
        faces_.push_back(f);
      }
    }
  }

  // Called with mu_ held. ASCII stays with the primary face even when it is missing there, which
  // avoids opening the fallbacks for it. Index 0 is the missing-glyph shape, used from the primary
  // when no face has the character.
  Face* FaceFor(uint32_t cp, FT_UInt& index) {
    index = FT_Get_Char_Index(faces_[0].face, cp);
    if (index || cp < 0x80) return &faces_[0];
    OpenFallbacks();
    for (size_t i = 1; i < faces_.size(); ++i) {
      index = FT_Get_Char_Index(faces_[i].face, cp);
      if (index) return &faces_[i];
    }
    index = 0;
    return &faces_[0];
  }

  void Load(uint32_t cp, Glyph& g) {
    FT_UInt index;
    Face* face = FaceFor(cp, index);
    LoadIndex(*face, index, g);
  }

  // A failure to load leaves the glyph empty with no advance; a failure to render keeps the
  // advance, so the text after it still moves on. Embedded bitmaps are refused so that the slant,
  // rotation and emboldening, which work on outlines, take effect.
  void LoadIndex(Face& face, FT_UInt index, Glyph& g) {
    FT_Face f = face.face;
    if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = f->glyph;
    // Must come before the advance is read, because emboldening widens it.
    if (face.synth_bold) FT_GlyphSlot_Embolden(slot);
    // The advance along the baseline comes from the metrics, which the transform leaves untouched;
    // adv_x and adv_y are the turned advance in 1/64 pixel.
    g.advance = (int)((slot->metrics.horiAdvance + 32) >> 6);
    g.adv_x = (int)slot->advance.x;
    g.adv_y = (int)slot->advance.y;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = (int)bm.width;
    g.height = (int)bm.rows;
    // Rows are packed at 8 pixels a byte without padding: a width of 17 takes 3 bytes, even if
    // FreeType's own row is longer.
    g.pitch = (g.width + 7) / 8;
    g.bits.assign((size_t)g.pitch * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
      // A negative pitch means the bottom row is stored first, so rows are then fetched from the
      // end; the copy is top-down either way.
      const uint8_t* src = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (g.height - 1 - y) * -bm.pitch);
      std::memcpy(g.bits.data() + (size_t)y * g.pitch, src, (size_t)g.pitch);
    }
  }

  std::mutex mu_;
  std::vector<Face> faces_;
  bool fallbacks_opened_ = false;
  bool bold_ = false, italic_ = false;
  int ppem_ = 16, xppem_ = 16;
  std::unordered_map<uint32_t, Glyph> cache_;
};

// Font of drawn symbols in a square em cell. It has no FreeType face, so it uses the base Layout
// and has no fallbacks.
class SymbolFont : public RealFont {
 public:
  SymbolFont(const LOGFONTA& lf, SymbolSet set) : set_(set) {
    // The sign of the height makes no difference here, since the cell and the em are the same
    // size.
    int h = lf.lfHeight == 0 ? 16 : std::abs((int)lf.lfHeight);
    em_ = std::max(1, h);
    family_ = lf.lfFaceName;
    escapement_ = lf.lfEscapement;
    // Four fifths of the em, rounded: 16 gives 66 / 5 = 13 and leaves a descent of 3.
    metrics_.ascent = (em_ * 4 + 2) / 5;
    metrics_.descent = em_ - metrics_.ascent;
    metrics_.height = em_;
    metrics_.ave_width = metrics_.max_width = em_;
    metrics_.weight = lf.lfWeight ? (int)lf.lfWeight : FW_NORMAL;
    metrics_.underline_pos = 1;
    metrics_.strike_pos = em_ / 3;
  }
  bool HasGlyph(uint32_t cp) override { return SymbolHasGlyph(set_, cp); }
  const Glyph& GetGlyph(uint32_t cp) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
    Glyph& g = cache_[cp];
    RenderSymbolGlyph(set_, cp, em_, metrics_.ascent, g);
    return g;
  }

 private:
  SymbolSet set_;
  int em_;
  std::mutex mu_;
  std::unordered_map<uint32_t, Glyph> cache_;
};

}  // namespace

// Returns null when no font file can be opened; that result is not cached, so the next call tries
// again. The lock is held while the font is built, so two threads asking for the same one share a
// single object.
std::shared_ptr<RealFont> RealizeFont(const LOGFONTA& lf) {
  static std::mutex mu;
  static auto* cache = new std::map<std::string, std::shared_ptr<RealFont>>;
  // The key is the raw bytes of the fields before the name, then the name up to its terminator.
  // Leftover bytes after the terminator would otherwise make equal requests look different.
  std::string key((const char*)&lf, offsetof(LOGFONTA, lfFaceName));
  key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  std::shared_ptr<RealFont> f;
  SymbolSet set;
  if (SymbolSetFor(lf.lfFaceName, set)) {
    f = std::make_shared<SymbolFont>(lf, set);
  } else {
    // A face named with its style ("Tahoma Bold") asks for that weight.
    LOGFONTA styled = lf;
    std::string l = Lower(lf.lfFaceName);
    // Raises the weight but does not lower it: 400 becomes 700, while 900 stays. The cache key
    // still comes from the request as given.
    if (l.size() > 5 && l.compare(l.size() - 5, 5, " bold") == 0) styled.lfWeight = std::max<LONG>(lf.lfWeight, FW_BOLD);
    auto ft = std::make_shared<FtFont>(styled, MappedFamily(lf.lfFaceName, lf.lfPitchAndFamily, lf.lfCharSet),
                                       DialogFaceGlyphScale(lf.lfFaceName));
    if (ft->ok()) f = ft;
  }
  if (f) {
    if (cache->size() > 256) cache->clear();  // bound the cache; fonts in use stay alive
    (*cache)[key] = f;
  }
  return f;
}

}  // namespace vx::gdi
