#include "platform/sarvlib/FaxCreate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/fax_import.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"

namespace vx::sarvlib {

using imaging::BilevelPage;

namespace {

// Text pages: a fixed font of 10 points at 196 lines per inch, one inch of margin around.
constexpr int kMargin = 150;
constexpr int kFontHeight = 28;
constexpr int kLineHeight = 34;
constexpr int kTabWidth = 8;

std::vector<std::string> SplitList(const std::string& source) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t plus = source.find('+', start);
    // Either separator, as every file call of the system takes.
    parts.push_back(kernel::NormalizePath(source.substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
    if (plus == std::string::npos) return parts;
    start = plus + 1;
  }
}

// A page at fax width: narrower and wider pages are scaled across, rows unchanged.
BilevelPage FaxWidth(BilevelPage page) {
  return page.width == kFaxPageWidth ? page : imaging::ScaleAcross(page, kFaxPageWidth);
}

// The pages of one page file (TIFF, or a colour page's PNG); false when it is not readable.
bool ReadPageFile(const std::string& path, std::vector<BilevelPage>* pages, std::vector<float>* ydpi) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imaging::ReadWholeFile(path, bytes, &error)) return false;
  if (imaging::LooksLikeTiff(bytes.data(), bytes.size())) {
    auto reader = imaging::TiffReader::Open(std::move(bytes), &error);
    if (!reader || reader->page_count() <= 0) return false;
    for (int i = 0; i < reader->page_count(); ++i) {
      BilevelPage page;
      if (!reader->SelectPage(i) || !reader->ReadBilevel(page, &error) || page.width <= 0) return false;
      pages->push_back(FaxWidth(std::move(page)));
      ydpi->push_back(reader->info().ydpi > 150 ? 196.0f : 98.0f);
    }
    return true;
  }
  imaging::RgbPage rgb;
  if (!imaging::ReadPngRgb(bytes.data(), bytes.size(), rgb, &error) || rgb.width <= 0) return false;
  BilevelPage page;
  page.width = rgb.width;
  page.height = rgb.height;
  page.rows.assign(page.stride() * size_t(page.height), 0);
  for (int y = 0; y < rgb.height; ++y)
    for (int x = 0; x < rgb.width; ++x) {
      const uint8_t* p = rgb.pixels.data() + (size_t(y) * size_t(rgb.width) + size_t(x)) * 3;
      if (p[0] + p[1] + p[2] < 3 * 128) page.rows[size_t(y) * page.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  pages->push_back(FaxWidth(std::move(page)));
  ydpi->push_back(196.0f);
  return true;
}

// Lines of text as they go on pages: tabs expanded, long lines wrapped at `columns`, a form feed
// starting a new page (marked by an entry holding "\f").
std::vector<std::string> LayOutText(const std::string& text, size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      flush();
      continue;
    }
    if (c == '\f') {
      if (!line.empty()) flush();
      lines.push_back("\f");
      continue;
    }
    if (c == '\t') {
      do line += ' ';
      while (line.size() % kTabWidth != 0 && line.size() < columns);
    } else if (uint8_t(c) >= 0x20 || (uint8_t(c) & 0x80)) {
      line += c;
    }
    if (line.size() >= columns) flush();
  }
  if (!line.empty()) flush();
  return lines;
}

// Renders text pages through GDI onto 1-bit bitmaps; false when GDI cannot give a page.
bool RenderTextPages(const std::string& text, std::vector<BilevelPage>* pages) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  LOGFONTA lf{};
  lf.lfHeight = -kFontHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strncpy(lf.lfFaceName, "Courier New", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  SIZE cell{};
  GetTextExtentPoint32A(dc, "M", 1, &cell);
  const int usable = kFaxPageWidth - 2 * kMargin;
  const size_t columns = size_t(std::max(20, cell.cx > 0 ? usable / int(cell.cx) : 80));
  const int lines_per_page = (kTextPageHeight - 2 * kMargin) / kLineHeight;
  std::vector<std::string> lines = LayOutText(text, columns);
  bool ok = true;
  size_t next = 0;
  do {
    HBITMAP bitmap = CreateBitmap(kFaxPageWidth, kTextPageHeight, 1, 1, nullptr);
    if (!bitmap) {
      ok = false;
      break;
    }
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, kFaxPageWidth, kTextPageHeight, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    int row = 0;
    while (next < lines.size() && row < lines_per_page) {
      const std::string& line = lines[next++];
      if (line == "\f") break;
      TextOutA(dc, kMargin, kMargin + row * kLineHeight, line.c_str(), int(line.size()));
      ++row;
    }
    SelectObject(dc, old_bitmap);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kFaxPageWidth;
    info.header.biHeight = -kTextPageHeight;  // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    BilevelPage page;
    page.width = kFaxPageWidth;
    page.height = kTextPageHeight;
    page.rows.assign(page.stride() * size_t(page.height), 0);
    int got = GetDIBits(dc, bitmap, 0, UINT(kTextPageHeight), page.rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS);
    DeleteObject(bitmap);
    if (got < kTextPageHeight) {
      ok = false;
      break;
    }
    // Ink is whichever palette entry is darker; fax rows hold it as 1.
    auto level = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
    if (level(info.colours[1]) > level(info.colours[0]))
      for (uint8_t& b : page.rows) b = uint8_t(~b);
    pages->push_back(std::move(page));
  } while (next < lines.size());
  if (old_font) SelectObject(dc, old_font);
  if (font) DeleteObject(font);
  DeleteDC(dc);
  return ok;
}

bool WritePages(const std::string& target, const std::vector<BilevelPage>& pages, const std::vector<float>& ydpi) {
  // Built beside the target and renamed over it, so a failure never leaves half a file there.
  const std::string partial = target + ".partial";
  DeleteFileA(partial.c_str());
  for (size_t i = 0; i < pages.size(); ++i) {
    imaging::TiffPageSpec spec;
    spec.ydpi = ydpi[i];
    std::string error;
    if (!imaging::WriteTiffPage(partial, pages[i], spec, imaging::TiffWriteMode::Append, &error)) {
      DeleteFileA(partial.c_str());
      return false;
    }
  }
  if (!MoveFileExA(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

int CreateFaxFile(const std::string& source, const std::string& raw_target) {
  const std::string target = kernel::NormalizePath(raw_target);
  std::vector<std::string> documents = SplitList(source);
  std::vector<BilevelPage> pages;
  std::vector<float> ydpi;
  for (size_t i = 0; i < documents.size(); ++i) {
    const int number = int(i) + 1;
    if (documents[i].empty()) return number;
    bool read = ReadPageFile(documents[i], &pages, &ydpi);
    if (!read && documents.size() == 1) {
      // One document that is no page file: a plain-text file.
      std::vector<uint8_t> bytes;
      std::string error;
      if (!imaging::ReadWholeFile(documents[i], bytes, &error)) return number;
      size_t before = pages.size();
      if (!RenderTextPages(std::string(bytes.begin(), bytes.end()), &pages)) return number;
      ydpi.resize(ydpi.size() + (pages.size() - before), 196.0f);
      read = true;
    }
    if (!read) return number;
  }
  if (pages.empty() || !WritePages(target, pages, ydpi)) return int(documents.size());
  return 0;
}

}  // namespace vx::sarvlib
