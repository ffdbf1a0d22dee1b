// Fonts and text: the face map, heights, glyphs against FreeType's own rendering, TextOut
// alignment, DrawText line breaking, prefixes, ellipses and CALCRECT.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"

namespace {

struct Page {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  int w, h;
  Page(int width, int height, int bpp) : w(width), h(height) {
    dc = vx::gdi::CreateRecordingDC(1, 1);
    bm = CreateBitmap(w, h, 1, (UINT)bpp, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  bool Ink(int x, int y) const { return GetPixel(dc, x, y) != RGB(255, 255, 255); }
  RECT InkBox() const {
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Ink(x, y)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  // The lines DrawText logged: "x y text".
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(vx::gdi::GetRecording(dc));
    std::string l;
    while (std::getline(in, l))
      if (l.rfind("  line ", 0) == 0) {
        size_t q = l.find('"');
        out.push_back(l.substr(q + 1, l.size() - q - 2));
      }
    vx::gdi::ClearRecording(dc);
    return out;
  }
};

HFONT Font(const char* face, int height, int weight = FW_NORMAL, int width = 0, int escapement = 0) {
  return CreateFont(height, width, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

std::string FontFile(const char* family) {
  FcPattern* p = FcNameParse((const FcChar8*)family);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcChar8* file = nullptr;
  std::string out;
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) out = (const char*)file;
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return out;
}

TEST(Fonts, FaceMapAndResolvedFamilies) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},         {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},   {"MS Sans Serif", "DejaVu Sans Condensed"},
      {"MS Shell Dlg", "DejaVu Sans Condensed"}, {"Tahoma", "DejaVu Sans Condensed"},
      {"Segoe UI", "DejaVu Sans"},
      {"ＭＳ Ｐゴシック", "IPAGothic"},     {"MS PGothic", "IPAGothic"},
      {"\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "IPAGothic"},  // Shift-JIS bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vx::gdi::MappedFamily(c.face, 0, DEFAULT_CHARSET), c.family) << c.face;
    LOGFONTA lf{};
    lf.lfHeight = -12;
    strncpy(lf.lfFaceName, c.face, LF_FACESIZE - 1);
    auto real = vx::gdi::RealizeFont(lf);
    ASSERT_TRUE(real) << c.face;
    EXPECT_EQ(real->Family(), c.family) << "installed font for " << c.face;
  }
  // GetTextFace gives the name the caller asked for.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = Font("Arial", -12);
  HGDIOBJ old = SelectObject(dc, f);
  char face[LF_FACESIZE];
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), 5);
  EXPECT_STREQ(face, "Arial");
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
}

// The dialog faces at 8 points have the line height and letter width their dialogs and lists were
// laid out for (dialog base units 6 x 13, about 5.5 pixels a letter), so their texts fit as drawn.
TEST(Fonts, DialogFacesHaveTheMetricsTheirLayoutsWereDrawnFor) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (const char* face : {"MS Sans Serif", "MS Shell Dlg", "Tahoma"}) {
    HFONT f = Font(face, -11);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SIZE letters{};
    GetTextExtentPoint32(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    EXPECT_EQ(tm.tmHeight, 13) << face;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << face;
    EXPECT_EQ((letters.cx / 26 + 1) / 2, 6) << face << ": the dialog's horizontal base unit";
    EXPECT_NEAR(letters.cx / 52.0, 5.5, 0.4) << face;
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}

TEST(Fonts, HeightSignAndWidthSqueeze) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int h : {13, 20, 41}) {
    HFONT cell = Font("Arial", h), em = Font("Arial", -h);
    TEXTMETRIC tm{};
    HGDIOBJ old = SelectObject(dc, cell);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, h);  // a positive height is the cell height
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SelectObject(dc, em);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h);  // a negative height is the em height
    EXPECT_GT(tm.tmInternalLeading, 0);
    SelectObject(dc, old);
    DeleteObject(cell);
    DeleteObject(em);
  }
  // lfWidth sets the average character width: half of it halves the text.
  HFONT normal = Font("Arial", -40);
  HGDIOBJ old = SelectObject(dc, normal);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE wide;
  GetTextExtentPoint32(dc, "Squeeze me", 10, &wide);
  HFONT narrow = Font("Arial", -40, FW_NORMAL, tm.tmAveCharWidth / 2);
  SelectObject(dc, narrow);
  SIZE thin;
  GetTextExtentPoint32(dc, "Squeeze me", 10, &thin);
  EXPECT_NEAR(thin.cx, wide.cx / 2, wide.cx / 10);
  EXPECT_EQ(thin.cy, wide.cy);
  SelectObject(dc, old);
  DeleteObject(normal);
  DeleteObject(narrow);
  DeleteDC(dc);
}

// Our glyphs are FreeType's monochrome rendering of the mapped face, placed on the baseline.
TEST(Text, GlyphsMatchFreeTypeMonochromeRendering) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  std::string file = FontFile("Liberation Sans");
  ASSERT_FALSE(file.empty());
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
  for (int ppem : {11, 24}) {
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)ppem);
    Page p(80, 80, 1);
    HFONT f = Font("Arial", -ppem);
    HGDIOBJ old = SelectObject(p.dc, f);
    SetTextAlign(p.dc, TA_BASELINE | TA_LEFT);
    const int ox = 20, oy = 50;
    for (char ch : std::string("AgQ&%")) {
      PatBlt(p.dc, 0, 0, 80, 80, WHITENESS);
      ASSERT_TRUE(TextOut(p.dc, ox, oy, &ch, 1));
      ASSERT_EQ(FT_Load_Char(face, (FT_ULong)ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      const FT_Bitmap& b = face->glyph->bitmap;
      int gx = ox + face->glyph->bitmap_left, gy = oy - face->glyph->bitmap_top;
      int ink = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
          int bx = x - gx, by = y - gy;
          bool want = bx >= 0 && by >= 0 && bx < (int)b.width && by < (int)b.rows &&
                      ((b.buffer[by * b.pitch + bx / 8] >> (7 - bx % 8)) & 1);
          ASSERT_EQ(p.Ink(x, y), want) << "'" << ch << "' at " << ppem << " px, pixel " << x << "," << y;
          ink += want;
        }
      EXPECT_GT(ink, 5);
      // The advance is FreeType's hinted advance.
      SIZE sz;
      GetTextExtentPoint32(p.dc, &ch, 1, &sz);
      EXPECT_EQ(sz.cx, (face->glyph->advance.x + 32) >> 6);
    }
    SelectObject(p.dc, old);
    DeleteObject(f);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST(Text, CrispOnColourAndAlignedAsAsked) {
  Page p(200, 100, 32);
  HFONT f = Font("Arial", -20);
  HGDIOBJ old = SelectObject(p.dc, f);
  SetTextColor(p.dc, RGB(200, 0, 0));
  TextOut(p.dc, 100, 20, "Hello", 5);
  std::set<COLORREF> colours;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) colours.insert(GetPixel(p.dc, x, y));
  EXPECT_EQ(colours.size(), 2u);  // text colour and background only
  RECT left = p.InkBox();
  SIZE sz;
  GetTextExtentPoint32(p.dc, "Hello", 5, &sz);
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  struct Case {
    UINT align;
    int dx, dy;
  } cases[] = {
      {TA_RIGHT | TA_TOP, -sz.cx, 0},
      {TA_CENTER | TA_TOP, -sz.cx / 2, 0},
      {TA_LEFT | TA_BOTTOM, 0, -tm.tmHeight},
      {TA_LEFT | TA_BASELINE, 0, -tm.tmAscent},
  };
  for (const Case& c : cases) {
    PatBlt(p.dc, 0, 0, 200, 100, WHITENESS);
    SetTextAlign(p.dc, c.align);
    TextOut(p.dc, 100, 50, "Hello", 5);
    RECT r = p.InkBox();
    EXPECT_EQ(r.left, left.left + c.dx) << c.align;
    EXPECT_EQ(r.top, left.top + 30 + c.dy) << c.align;
  }
  // TA_UPDATECP draws at the current position and moves it past the text.
  SetTextAlign(p.dc, TA_UPDATECP);
  MoveToEx(p.dc, 10, 10, nullptr);
  TextOut(p.dc, 0, 0, "Hello", 5);
  POINT pos;
  GetCurrentPositionEx(p.dc, &pos);
  EXPECT_EQ(pos.x, 10 + sz.cx);
  SetTextAlign(p.dc, TA_LEFT | TA_TOP);
  // Opaque background fills the text cell with the background colour.
  PatBlt(p.dc, 0, 0, 200, 100, WHITENESS);
  SetBkMode(p.dc, OPAQUE);
  SetBkColor(p.dc, RGB(0, 0, 255));
  TextOut(p.dc, 5, 5, "Hello", 5);
  int blue = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) blue += GetPixel(p.dc, x, y) == RGB(0, 0, 255);
  int ink = sz.cx * sz.cy - blue;
  EXPECT_GT(blue, 0);
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, sz.cx * sz.cy / 2);
  SelectObject(p.dc, old);
  DeleteObject(f);
}

TEST(Text, RotatedTextRunsUpwardAndSymbolGlyphsDraw) {
  Page p(100, 200, 1);
  HFONT f = Font("Tahoma", -16, FW_NORMAL, 0, 900);
  HGDIOBJ old = SelectObject(p.dc, f);
  TextOut(p.dc, 50, 150, "Vertical text", 13);
  RECT r = p.InkBox();
  EXPECT_GT(r.bottom - r.top, 3 * (r.right - r.left));
  EXPECT_LE(r.bottom, 151);  // the text runs up from the reference point
  EXPECT_GE(r.left, 50);     // with TA_TOP the glyph cells lie on the right of the reference point
  SelectObject(p.dc, old);
  DeleteObject(f);
  // Marlett's "6" is a down-pointing triangle: wider at the top than at the bottom.
  PatBlt(p.dc, 0, 0, 100, 200, WHITENESS);
  HFONT m = Font("Marlett", -20);
  old = SelectObject(p.dc, m);
  TextOut(p.dc, 10, 10, "6", 1);
  r = p.InkBox();
  ASSERT_GT(r.bottom - r.top, 2);
  auto width_at = [&](int y) {
    int n = 0;
    for (int x = 0; x < 100; ++x) n += p.Ink(x, y);
    return n;
  };
  EXPECT_GT(width_at(r.top), width_at(r.bottom - 1));
  SelectObject(p.dc, old);
  DeleteObject(m);
  // Small arrows keep their tip: each row two pixels narrower, down to one or two pixels.
  for (int size : {-11, -13, -16, -20}) {
    PatBlt(p.dc, 0, 0, 100, 200, WHITENESS);
    HFONT w = Font("Webdings", size);
    old = SelectObject(p.dc, w);
    TextOut(p.dc, 10, 10, "6", 1);
    r = p.InkBox();
    for (int y = r.top + 1; y < r.bottom; ++y) EXPECT_EQ(width_at(y - 1) - width_at(y), 2) << size << " row " << y;
    EXPECT_LE(width_at(r.bottom - 1), 2) << size;
    SelectObject(p.dc, old);
    DeleteObject(w);
  }
}

// Scripts that need shaping: marks sit on their base letter, Arabic letters join.
TEST(Text, ShapedScriptsJoinAndStackMarks) {
  Page p(200, 60, 1);
  HFONT f = Font("Arial", -24);
  HGDIOBJ old = SelectObject(p.dc, f);
  auto width = [&](const char* s) {
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32(p.dc, s, (int)strlen(s), &sz));
    return sz.cx;
  };
  EXPECT_EQ(width("e\xCC\x81"), width("e"));  // e + combining acute: no extra advance
  // Lam + alef become one ligature, narrower than the two letters alone.
  EXPECT_LT(width("\xD9\x84\xD8\xA7"), width("\xD9\x84") + width("\xD8\xA7"));
  // The acute is drawn above the e, within its advance.
  TextOut(p.dc, 10, 10, "e\xCC\x81", 3);
  RECT with_mark = p.InkBox();
  PatBlt(p.dc, 0, 0, 200, 60, WHITENESS);
  TextOut(p.dc, 10, 10, "e", 1);
  RECT plain = p.InkBox();
  EXPECT_LT(with_mark.top, plain.top);
  EXPECT_LE(with_mark.right, 10 + width("e") + 1);
  SelectObject(p.dc, old);
  DeleteObject(f);
}

TEST(Text, StylesAndCharacterExtra) {
  Page p(300, 60, 1);
  auto ink_of = [&](HFONT f) {
    PatBlt(p.dc, 0, 0, 300, 60, WHITENESS);
    HGDIOBJ old = SelectObject(p.dc, f);
    TextOut(p.dc, 5, 5, "Hamburgefonts", 13);
    SelectObject(p.dc, old);
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 300; ++x) n += p.Ink(x, y);
    return n;
  };
  HFONT regular = Font("Arial", -20), bold = Font("Arial", -20, FW_BOLD);
  HFONT under = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT strike = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 1, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  int r = ink_of(regular);
  EXPECT_GT(ink_of(bold), r * 6 / 5);
  SIZE sz;
  HGDIOBJ old = SelectObject(p.dc, regular);
  GetTextExtentPoint32(p.dc, "Hamburgefonts", 13, &sz);
  SelectObject(p.dc, old);
  EXPECT_GE(ink_of(under), r + sz.cx - 6);   // one more line under the whole text (less descenders)
  EXPECT_GE(ink_of(strike), r + sz.cx / 2);  // a line through it (partly over the letters)
  // Character extra adds its spacing after every character.
  old = SelectObject(p.dc, regular);
  SetTextCharacterExtra(p.dc, 3);
  SIZE wider;
  GetTextExtentPoint32(p.dc, "Hamburgefonts", 13, &wider);
  EXPECT_EQ(wider.cx, sz.cx + 13 * 3);
  SetTextCharacterExtra(p.dc, 0);
  // Character widths of a fixed-pitch face are all equal, and agree with the text extent.
  HFONT mono = Font("Courier New", -16);
  SelectObject(p.dc, mono);
  INT widths[26];
  ASSERT_TRUE(GetCharWidth32(p.dc, 'a', 'z', widths));
  GetTextExtentPoint32(p.dc, "a", 1, &sz);
  for (int w : widths) EXPECT_EQ(w, sz.cx);
  SelectObject(p.dc, old);
  for (HFONT f : {regular, bold, under, strike, mono}) DeleteObject(f);
}

struct BreakCase {
  const char* text;
  int width_chars;
  UINT flags;
  std::vector<std::string> lines;
  int height_lines = 0;  // the rectangle's height in lines (0: room for every line)
};

// Word breaking with a fixed-pitch font, so that the tables can count characters.
TEST(DrawText, WordBreakingTable) {
  Page p(600, 400, 1);
  HFONT f = Font("Courier New", -16);
  HGDIOBJ old = SelectObject(p.dc, f);
  SIZE a;
  GetTextExtentPoint32(p.dc, "M", 1, &a);
  const BreakCase cases[] = {
      {"aaa bb cccc", 7, DT_WORDBREAK, {"aaa bb", "cccc"}},
      {"aaa bb cccc", 6, DT_WORDBREAK, {"aaa bb", "cccc"}},
      {"aaa bb cccc", 5, DT_WORDBREAK, {"aaa", "bb", "cccc"}},
      {"abcdefghij", 4, DT_WORDBREAK, {"abcdefghij"}},
      {"abcdefghij", 4, DT_WORDBREAK | DT_EDITCONTROL, {"abcd", "efgh", "ij"}},
      {"one\ntwo three", 20, DT_WORDBREAK, {"one", "two three"}},
      {"x\r\ny\rz", 20, 0, {"x", "y", "z"}},
      {"a  b", 2, DT_WORDBREAK, {"a", "b"}},
      {"  ab cd", 4, DT_WORDBREAK, {"  ab", "cd"}},
      {"one two", 3, DT_SINGLELINE | DT_WORDBREAK, {"one two"}},
      {"&File", 10, 0, {"File"}},
      {"A&&B", 10, 0, {"A&B"}},
      {"A&&B", 10, DT_NOPREFIX, {"A&&B"}},
      {"abcdefghij", 6, DT_SINGLELINE | DT_END_ELLIPSIS, {"abc..."}},
      {"abc defghij", 9, DT_SINGLELINE | DT_WORD_ELLIPSIS, {"abc..."}},
      {"c:\\dir\\sub\\file.txt", 15, DT_SINGLELINE | DT_PATH_ELLIPSIS, {"c:\\...\\file.txt"}},
      {"short", 15, DT_SINGLELINE | DT_END_ELLIPSIS, {"short"}},
      // More lines than the rectangle holds: the last line shown ends in "..." and takes the
      // text that follows (only whole lines are shown with DT_EDITCONTROL).
      {"one two three four five", 8, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, {"one two", "three..."}, 2},
      {"one two three four five", 8, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, {"one t..."}, 1},
      {"one two three four five", 8, DT_WORDBREAK | DT_END_ELLIPSIS, {"one two", "three..."}, 1},  // half a line shows
      {"abcdefghijkl", 6, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, {"abc..."}, 1},
      {"abcdefghijkl", 6, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, {"abcdef", "ghijkl"}, 2},
      {"one two three", 8, DT_WORDBREAK | DT_EDITCONTROL, {"one two"}, 1},
  };
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  for (const BreakCase& c : cases) {
    RECT r{10, 10, 10 + c.width_chars * a.cx, c.height_lines ? 10 + c.height_lines * tm.tmHeight + tm.tmHeight / 2 : 390};
    DrawText(p.dc, c.text, -1, &r, c.flags);
    EXPECT_EQ(p.Lines(), c.lines) << c.text << " in " << c.width_chars;
  }
  SelectObject(p.dc, old);
  DeleteObject(f);
}

TEST(DrawText, CalcRectTableAndPlacement) {
  Page p(600, 400, 1);
  HFONT f = Font("Courier New", -16);
  HGDIOBJ old = SelectObject(p.dc, f);
  SIZE a;
  GetTextExtentPoint32(p.dc, "M", 1, &a);
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  struct Case {
    const char* text;
    int width_chars;
    UINT flags;
    int want_chars, want_lines;
  } cases[] = {
      {"aaa bb cccc", 7, DT_WORDBREAK, 6, 2},    // narrower than given
      {"abcdefghij", 4, DT_WORDBREAK, 10, 1},    // wider: a long word stretches it
      {"Hello", 40, DT_SINGLELINE, 5, 1},
      {"a\nbbb\ncc", 40, 0, 3, 3},
      {"", 40, 0, 0, 1},
  };
  for (const Case& c : cases) {
    RECT r{20, 30, 20 + c.width_chars * a.cx, 31};
    int h = DrawText(p.dc, c.text, -1, &r, c.flags | DT_CALCRECT);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 20 + c.want_chars * a.cx) << c.text;
    EXPECT_EQ(r.bottom, 30 + c.want_lines * tm.tmHeight) << c.text;
    EXPECT_EQ(h, c.want_lines * tm.tmHeight);
  }
  EXPECT_TRUE(p.Lines().empty());  // CALCRECT draws nothing
  EXPECT_EQ(p.InkBox().right, -1);
  // Placement of a single line: centred and vertically centred, right and bottom.
  RECT box{100, 100, 300, 200};
  int h = DrawText(p.dc, "abcd", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int top = 100 + (100 - tm.tmHeight) / 2;
  EXPECT_EQ(h, top - 100 + tm.tmHeight);
  std::string log = vx::gdi::GetRecording(p.dc);
  EXPECT_NE(log.find("  line " + std::to_string(100 + (200 - 4 * a.cx) / 2) + " " + std::to_string(top) + " \"abcd\""),
            std::string::npos)
      << log;
  p.Lines();
  DrawText(p.dc, "abcd", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  log = vx::gdi::GetRecording(p.dc);
  EXPECT_NE(log.find("  line " + std::to_string(300 - 4 * a.cx) + " " + std::to_string(200 - tm.tmHeight)),
            std::string::npos)
      << log;
  // Clipped to the rectangle unless DT_NOCLIP.
  PatBlt(p.dc, 0, 0, 600, 400, WHITENESS);
  RECT tiny{10, 10, 10 + 2 * a.cx, 10 + tm.tmHeight};
  DrawText(p.dc, "WWWWWW", -1, &tiny, DT_SINGLELINE);
  EXPECT_LE(p.InkBox().right, tiny.right);
  DrawText(p.dc, "WWWWWW", -1, &tiny, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(p.InkBox().right, tiny.right + 2 * a.cx);
  // Tabs expand to eight average character widths.
  p.Lines();
  PatBlt(p.dc, 0, 0, 600, 400, WHITENESS);
  RECT wide{0, 0, 600, 100};
  DrawText(p.dc, "a\tb", -1, &wide, DT_EXPANDTABS | DT_SINGLELINE);
  RECT ink = p.InkBox();
  EXPECT_GE(ink.right, 8 * tm.tmAveCharWidth);
  EXPECT_LE(ink.right, 9 * tm.tmAveCharWidth + 1);
  // DT_TABSTOP: the second byte sets the tab width in characters (here 4).
  PatBlt(p.dc, 0, 0, 600, 400, WHITENESS);
  DrawText(p.dc, "a\tb", -1, &wide, DT_EXPANDTABS | DT_TABSTOP | 0x0400 | DT_SINGLELINE);
  ink = p.InkBox();
  EXPECT_GE(ink.right, 4 * tm.tmAveCharWidth);
  EXPECT_LE(ink.right, 5 * tm.tmAveCharWidth + 1);
  // The '&' prefix underlines its character: one row of ink under the F only.
  PatBlt(p.dc, 0, 0, 600, 400, WHITENESS);
  DrawText(p.dc, "&File", -1, &wide, DT_SINGLELINE);
  int under_y = tm.tmAscent + 1;
  int under = 0;
  for (int x = 0; x < 600; ++x) under += p.Ink(x, under_y);
  EXPECT_EQ(under, a.cx);
  SelectObject(p.dc, old);
  DeleteObject(f);
}

// The banner and cover page use: twips-like anisotropic mapping onto a 1-bit page, the font
// height in logical units scaled to the page.
TEST(DrawText, CoverPageMappingScalesFonts) {
  Page p(1728, 300, 1);
  SetMapMode(p.dc, MM_ANISOTROPIC);
  SetWindowExtEx(p.dc, 12240, 15840, nullptr);
  SetViewportExtEx(p.dc, 1728, 2156, nullptr);
  HFONT f = Font("Arial", -240);  // 240 twips high = about 33 pixels on the page
  HGDIOBJ old = SelectObject(p.dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(p.dc, &tm);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 240, 8);
  RECT r{1440, 144, 12240 - 1440, 2000};
  DrawText(p.dc, "Fax cover page", -1, &r, DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(p.dc, old);
  DeleteObject(f);
  SetMapMode(p.dc, MM_TEXT);
  RECT ink = p.InkBox();
  EXPECT_GE(ink.left, 203);
  EXPECT_LE(ink.left, 206);
  EXPECT_GE(ink.top, 19);
  EXPECT_NEAR(ink.bottom - ink.top, 33, 6);
}

// Fax sessions draw their banners on their own threads at once: the shared font and glyph
// caches must give every thread the same page.
TEST(DrawText, ThreadsDrawingAtOnceGetTheSamePages) {
  auto draw = [](std::vector<uint8_t>& out) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(400, 120, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, 400, 120, WHITENESS);
    HFONT f = CreateFont(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ of = SelectObject(dc, f);
    RECT r{5, 5, 395, 115};
    DrawText(dc, "From: Sales 555-0100  To: Accounts  Page 1 of 3  \xE3\x81\x82 caf\xC3\xA9", -1, &r,
             DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, of);
    SelectObject(dc, old);
    out.resize(GetBitmapBits(bm, 0, nullptr));
    GetBitmapBits(bm, (LONG)out.size(), out.data());
    DeleteObject(f);
    DeleteObject(bm);
    DeleteDC(dc);
  };
  // The threads start with cold caches; the reference is drawn afterwards on its own.
  std::vector<std::vector<uint8_t>> pages(4);
  std::vector<std::thread> threads;
  for (auto& p : pages) threads.emplace_back([&draw, &p] {
    for (int i = 0; i < 5; ++i) draw(p);
  });
  for (auto& t : threads) t.join();
  std::vector<uint8_t> reference;
  draw(reference);
  for (const auto& p : pages) EXPECT_EQ(p, reference);
}

}  // namespace
