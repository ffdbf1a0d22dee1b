#include "platform/sarvlib/TextPages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/text.h"

namespace vx::sarvlib {

using imaging::BilevelPage;

namespace {

// The page's measures at the wizard's fax density (204 dpi across, 196 down); other densities
// scale them, so a page is laid out alike at every density.
constexpr int kMarginAcross = 150;  // at 204 dpi
constexpr int kMarginDown = 150;    // at 196 dpi
constexpr int kFontHeight = 28;     // at 196 dpi: 10 points
constexpr int kLineHeight = 34;     // at 196 dpi
constexpr int kTabCells = 8;

int Scaled(int value, int dpi, int base) { return int(std::lround(double(value) * dpi / base)); }

// Windows-1252's characters at 0x80 to 0x9F (0 where it has none); the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::u16string Decode(const std::string& text) {
  bool valid = true;
  std::u16string wide = kernel::Utf8ToUtf16(text, &valid);
  if (!valid) {
    wide.clear();
    for (const unsigned char c : text)
      if (char16_t ch = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c)) wide += ch;
  }
  return wide;
}

// A piece of a line drawn from `x` pixels after the margin: a tab starts a new one at its stop.
struct Run {
  int x = 0;
  std::u16string text;
};
struct Line {
  std::vector<Run> runs;
  bool ends_page = false;  // a form feed: nothing more goes on this page
};

// Lines as they go on pages: each as wide as `usable` pixels at most, wrapped between characters.
// Widths are the font's own advances, so double-width characters wrap where they fill the line.
class LineBreaker {
 public:
  LineBreaker(HDC dc, int usable) : dc_(dc), usable_(usable) {
    SIZE cell{};
    GetTextExtentPoint32W(dc_, u"M", 1, &cell);
    tab_ = std::max(1, int(cell.cx)) * kTabCells;
  }

  std::vector<Line> Break(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\n') {
        Flush();
      } else if (c == u'\f') {
        if (!line_.runs.empty() || width_ > 0) Flush();
        if (lines_.empty() || lines_.back().ends_page) lines_.emplace_back();  // a page of its own
        lines_.back().ends_page = true;
      } else if (c == u'\t') {
        const int stop = (width_ / tab_ + 1) * tab_;
        if (stop >= usable_) {
          Flush();
        } else {
          width_ = stop;
          line_.runs.push_back({stop, {}});
        }
      } else if (c >= 0x20 && c != 0x7F && c != 0xFEFF) {
        // A surrogate pair is one character: measured and never split.
        const size_t units = (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
        Add(text.substr(i, units));
        i += units - 1;
      }
    }
    if (!line_.runs.empty()) Flush();
    return std::move(lines_);
  }

 private:
  void Add(const std::u16string& character) {
    const int advance = Advance(character);
    if (width_ + advance > usable_ && width_ > 0) Flush();
    if (line_.runs.empty()) line_.runs.push_back({width_, {}});
    line_.runs.back().text += character;
    width_ += advance;
  }
  int Advance(const std::u16string& character) {
    const char32_t key = character.size() == 2 ? (char32_t(character[0]) << 16 | character[1]) : character[0];
    auto known = advances_.find(key);
    if (known != advances_.end()) return known->second;
    SIZE size{};
    GetTextExtentPoint32W(dc_, character.data(), int(character.size()), &size);
    return advances_[key] = int(size.cx);
  }
  void Flush() {
    lines_.push_back(std::move(line_));
    line_ = Line{};
    width_ = 0;
  }

  HDC dc_;
  int usable_, tab_;
  std::unordered_map<char32_t, int> advances_;
  std::vector<Line> lines_;
  Line line_;
  int width_ = 0;
};

// The 1-bit bitmap's rows as a page, ink = 1.
bool ReadPage(HDC dc, HBITMAP bitmap, const TextPageGeometry& geometry, BilevelPage& page) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = geometry.width;
  info.header.biHeight = -geometry.height;  // top row first
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  // A DIB's rows are whole 32-bit words; the page's are whole bytes.
  const size_t dib_stride = (size_t(geometry.width) + 31) / 32 * 4;
  std::vector<uint8_t> dib(dib_stride * size_t(geometry.height));
  const int got =
      GetDIBits(dc, bitmap, 0, UINT(geometry.height), dib.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  if (got < geometry.height) return false;
  page.width = geometry.width;
  page.height = geometry.height;
  page.rows.resize(page.stride() * size_t(page.height));
  // Ink is whichever palette entry is darker.
  auto level = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
  const uint8_t flip = level(info.colours[1]) > level(info.colours[0]) ? 0xFF : 0;
  // The bits after the page's width are paper.
  const uint8_t last = geometry.width % 8 ? uint8_t(0xFF00 >> (geometry.width % 8)) : 0xFF;
  for (int y = 0; y < geometry.height; ++y) {
    const uint8_t* from = dib.data() + size_t(y) * dib_stride;
    uint8_t* to = page.rows.data() + size_t(y) * page.stride();
    for (size_t b = 0; b < page.stride(); ++b) to[b] = from[b] ^ flip;
    to[page.stride() - 1] &= last;
  }
  return true;
}

}  // namespace

bool DrawTextPages(const std::string& text, const TextPageGeometry& geometry, const TakeTextPage& take) {
  if (geometry.width <= 0 || geometry.height <= 0 || geometry.xdpi <= 0 || geometry.ydpi <= 0) return false;
  const int margin_x = Scaled(kMarginAcross, geometry.xdpi, 204);
  const int margin_y = Scaled(kMarginDown, geometry.ydpi, 196);
  const int line_height = Scaled(kLineHeight, geometry.ydpi, 196);
  const int usable = geometry.width - 2 * margin_x;
  const int lines_per_page = (geometry.height - 2 * margin_y) / line_height;
  if (usable <= 0 || lines_per_page <= 0) return false;

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  LOGFONTA lf{};
  lf.lfHeight = -Scaled(kFontHeight, geometry.ydpi, 196);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strncpy(lf.lfFaceName, "Courier New", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  const std::vector<Line> lines = LineBreaker(dc, usable).Break(Decode(text));

  bool ok = true;
  size_t next = 0;
  do {
    HBITMAP bitmap = CreateBitmap(geometry.width, geometry.height, 1, 1, nullptr);
    if (!bitmap) {
      ok = false;
      break;
    }
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, geometry.width, geometry.height, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int row = 0; next < lines.size() && row < lines_per_page; ++row) {
      const Line& line = lines[next++];
      for (const Run& run : line.runs)
        TextOutW(dc, margin_x + run.x, margin_y + row * line_height, run.text.data(), int(run.text.size()));
      if (line.ends_page) break;
    }
    SelectObject(dc, old_bitmap);
    BilevelPage page;
    ok = ReadPage(dc, bitmap, geometry, page);
    DeleteObject(bitmap);
    ok = ok && take(std::move(page));
  } while (ok && next < lines.size());
  if (old_font) SelectObject(dc, old_font);
  if (font) DeleteObject(font);
  DeleteDC(dc);
  return ok;
}

}  // namespace vx::sarvlib
