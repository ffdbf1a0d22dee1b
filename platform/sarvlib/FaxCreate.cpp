#include "platform/sarvlib/FaxCreate.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/fax_import.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_page_file.h"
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

// Adds a page at fax width (narrower and wider pages are scaled across, rows unchanged).
bool AddAtFaxWidth(imaging::TiffPageFile& out, const BilevelPage& page, float ydpi) {
  if (page.width != kFaxPageWidth) return AddAtFaxWidth(out, imaging::ScaleAcross(page, kFaxPageWidth), ydpi);
  imaging::TiffPageSpec spec;
  spec.ydpi = ydpi;
  std::string error;
  return out.AddPage({page.width, page.height, page.rows.data(), ptrdiff_t(page.stride())}, spec, &error);
}

enum class Read {
  kDone,          // every page went to the fax file
  kNotPageFile,   // neither a TIFF nor a PNG: nothing written
  kUnreadable,
  kWriteFailed,   // the fax file did not take a page
};

// The pages of one page file (TIFF, or a colour page's PNG), each added to `out` as it is read.
Read AddPageFile(const std::string& path, imaging::TiffPageFile& out) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imaging::ReadWholeFile(path, bytes, &error)) return Read::kUnreadable;
  if (imaging::LooksLikeTiff(bytes.data(), bytes.size())) {
    auto reader = imaging::TiffReader::Open(std::move(bytes), &error);
    if (!reader || reader->page_count() <= 0) return Read::kUnreadable;
    BilevelPage page;
    for (int i = 0; i < reader->page_count(); ++i) {
      if (!reader->SelectPage(i) || !reader->ReadBilevel(page, &error) || page.width <= 0) return Read::kUnreadable;
      if (!AddAtFaxWidth(out, page, reader->info().ydpi > 150 ? 196.0f : 98.0f)) return Read::kWriteFailed;
    }
    return Read::kDone;
  }
  imaging::RgbPage rgb;
  if (!imaging::ReadPngRgb(bytes.data(), bytes.size(), rgb, &error) || rgb.width <= 0) return Read::kNotPageFile;
  BilevelPage page;
  page.width = rgb.width;
  page.height = rgb.height;
  page.rows.assign(page.stride() * size_t(page.height), 0);
  for (int y = 0; y < rgb.height; ++y)
    for (int x = 0; x < rgb.width; ++x) {
      const uint8_t* p = rgb.pixels.data() + (size_t(y) * size_t(rgb.width) + size_t(x)) * 3;
      if (p[0] + p[1] + p[2] < 3 * 128) page.rows[size_t(y) * page.stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  return AddAtFaxWidth(out, page, 196.0f) ? Read::kDone : Read::kWriteFailed;
}

// The lines of a text as they go on pages, one at a time: tabs expanded, long lines wrapped at
// `columns`, a form feed ending the page.
class TextLines {
 public:
  enum Kind { kLine, kPageEnd, kEnd };
  TextLines(std::string_view text, size_t columns) : text_(text), columns_(columns) {}

  Kind Next(std::string* line) {
    if (form_feed_due_) {
      form_feed_due_ = false;
      return kPageEnd;
    }
    line->clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\r') continue;
      if (c == '\n') return kLine;
      if (c == '\f') {
        if (line->empty()) return kPageEnd;
        form_feed_due_ = true;  // after the line it ends
        return kLine;
      }
      if (c == '\t') {
        do *line += ' ';
        while (line->size() % kTabWidth != 0 && line->size() < columns_);
      } else if (uint8_t(c) >= 0x20 || (uint8_t(c) & 0x80)) {
        *line += c;
      }
      if (line->size() >= columns_) return kLine;
    }
    return line->empty() ? kEnd : kLine;
  }

 private:
  const std::string_view text_;
  const size_t columns_;
  size_t at_ = 0;
  bool form_feed_due_ = false;
};

// Renders a text through GDI onto 1-bit pages, each added to `out` as it is drawn.
Read AddTextPages(std::string_view text, imaging::TiffPageFile& out) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return Read::kUnreadable;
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
  // One bitmap and one page buffer serve every page.
  HBITMAP bitmap = CreateBitmap(kFaxPageWidth, kTextPageHeight, 1, 1, nullptr);
  HGDIOBJ old_bitmap = bitmap ? SelectObject(dc, bitmap) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  BilevelPage page;
  page.width = kFaxPageWidth;
  page.height = kTextPageHeight;
  page.rows.resize(page.stride() * size_t(page.height));
  TextLines lines(text, columns);
  std::string line;
  TextLines::Kind next = lines.Next(&line);
  Read read = bitmap ? Read::kDone : Read::kUnreadable;
  // An empty text still makes a (blank) page.
  for (bool first = true; read == Read::kDone && (first || next != TextLines::kEnd); first = false) {
    PatBlt(dc, 0, 0, kFaxPageWidth, kTextPageHeight, WHITENESS);
    int row = 0;
    for (; next == TextLines::kLine && row < lines_per_page; ++row, next = lines.Next(&line))
      TextOutA(dc, kMargin, kMargin + row * kLineHeight, line.c_str(), int(line.size()));
    // A form feed ends the page it is on; one right after a page filled up ends no further page.
    if (next == TextLines::kPageEnd) next = lines.Next(&line);
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kFaxPageWidth;
    info.header.biHeight = -kTextPageHeight;  // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    if (GetDIBits(dc, bitmap, 0, UINT(kTextPageHeight), page.rows.data(), reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS) < kTextPageHeight) {
      read = Read::kUnreadable;
      break;
    }
    // Ink is whichever palette entry is darker; fax rows hold it as 1.
    auto level = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
    if (level(info.colours[1]) > level(info.colours[0]))
      for (uint8_t& b : page.rows) b = uint8_t(~b);
    if (!AddAtFaxWidth(out, page, 196.0f)) read = Read::kWriteFailed;
  }
  if (old_bitmap) SelectObject(dc, old_bitmap);
  if (bitmap) DeleteObject(bitmap);
  if (old_font) SelectObject(dc, old_font);
  if (font) DeleteObject(font);
  DeleteDC(dc);
  return read;
}

}  // namespace

int CreateFaxFile(const std::string& source, const std::string& raw_target) {
  const std::string target = kernel::NormalizePath(raw_target);
  std::vector<std::string> documents = SplitList(source);
  const int whole = int(documents.size());  // the number a failure of the fax file itself gives
  std::string error;
  // Built beside the target and renamed over it at the end, so a failure never leaves half a file
  // there; each page goes to it as soon as it is made.
  auto out = imaging::TiffPageFile::Open(target, imaging::TiffWriteMode::Replace, &error);
  if (!out) return whole;
  for (size_t i = 0; i < documents.size(); ++i) {
    const int number = int(i) + 1;
    if (documents[i].empty()) return number;
    Read read = AddPageFile(documents[i], *out);
    if (read == Read::kNotPageFile && documents.size() == 1) {
      // One document that is no page file: a plain-text file.
      std::vector<uint8_t> bytes;
      if (!imaging::ReadWholeFile(documents[i], bytes, &error)) return number;
      read = AddTextPages(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), *out);
    }
    if (read == Read::kWriteFailed) return whole;
    if (read != Read::kDone) return number;
  }
  return out->Commit(&error) ? 0 : whole;
}

}  // namespace vx::sarvlib
