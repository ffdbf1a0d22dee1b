#include "server/TemplateCoverPage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "server/RecordFields.h"

namespace vx::server {
namespace {

using shared::FaxText;

constexpr UINT kTextFlags = DT_NOPREFIX | DT_WORDBREAK;
constexpr size_t kFieldMax = shared::kCoverTextMax - 1;
constexpr LANGID kArabic = 0x01, kFrench = 0x0C, kJapanese = 0x11, kRussian = 0x19;
// "ＭＳ Ｐゴシック", the face Japanese cover texts are drawn in.
constexpr char kJapaneseFace[] =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

// Cut at a character boundary of the UTF-8 text.
std::string CutText(std::string text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool SameAscii(const std::string& a, const char* b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lower(uint8_t(a[i])) != lower(uint8_t(b[i]))) return false;
  return i == a.size() && !b[i];
}

// Japanese texts choose their own size: the stock templates' title and stamps are large.
int JapaneseTextSize(const std::string& text) {
  if (!text.empty() && text[0] == '%') return 350;
  if (SameAscii(text, "Fax")) return 2500;
  if (text == "\xE5\x8F\x96\xE6\x89\xB1\xE6\xB3\xA8\xE6\x84\x8F") return 900;  // 取扱注意
  if (text == "\xE8\x87\xB3\xE6\x80\xA5!") return 1250;                      // 至急!
  return 350;
}

HFONT CreateCoverFont(const char* face, int height, bool bold, bool italic, bool underline) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = 0x30;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

}  // namespace

std::string CoverFieldText(const std::string& text, const shared::FaxSendRecord& record, const SYSTEMTIME& now,
                           LCID locale) {
  if (text.size() < 2 || text[0] != '%') return text;
  const char code = text[1];
  if (auto common = CommonRecordField(code, record)) return CutText(*common, kFieldMax);
  switch (code) {
    case 'a': return CutText(std::string(record.Text(FaxText::kSubject)), kFieldMax);
    case 'd': return FormatShortDate(now, locale);
    case 'r': return CutText(std::string(record.Text(FaxText::kDestName)), kFieldMax);
    case 's': return CutText(std::string(record.Text(FaxText::kFromLine)), kFieldMax);
    case 't': return FormatTime(now, locale);
    default: return text;
  }
}

int ClampCoverFontHeight(int height, LANGID language) {
  switch (language & 0x3FF) {
    case kArabic: return height >= 1750 ? 1250 : height;
    case kFrench: return height >= 1300 ? 700 : height;
    case kRussian: return height >= 1750 ? 1250 : height == 600 ? 450 : height;
    default: return height;
  }
}

TemplateCoverPage::TemplateCoverPage(const shared::FaxSendRecord& record, engine::LogSink* log,
                                     std::string output_path, ImportFilter* import)
    : CoverPageRenderer(record, log, std::move(output_path)), import_(import) {}

bool TemplateCoverPage::Open(const std::string& file_name) {
  std::string error;
  bool ok = !file_name.empty() && shared::ReadCoverPageFile(file_name, &page_, &error);
  // A file of no bytes at all (not even the end record an empty template has) is one its client
  // failed to write: drawn, it would go out as a blank page in place of the cover page asked for.
  if (ok && page_.records.empty() && std::ifstream(file_name, std::ios::binary | std::ios::ate).tellg() == 0) {
    error = "the cover page file \"" + file_name + "\" is empty";
    ok = false;
  }
  if (!ok) {
    engine::Log(log_, engine::kLogFaxModem, "Can't open cover page file!\r");
    if (!error.empty()) engine::Log(log_, engine::kLogFaxModem, error + "\r");
    return false;
  }
  return true;
}

bool TemplateCoverPage::Draw() {
  if (!RasterizeCoverPage()) return false;
  SetCoverPageMapping(PageDC());
  if (!DrawRecords(PageDC())) return false;  // the canvas is released unwritten
  return FinishCoverPage();
}

bool TemplateCoverPage::DrawLogo(HDC dc, const std::string& path) {
  HFAXIMAGE image = nullptr;
  if (!import_ || import_->OpenImage(path.c_str(), &image) != 1) {
    engine::Log(log_, engine::kLogFaxModem, engine::Format("Unable to place Graphic: %s\r", path.c_str()));
    return false;
  }
  FAXBITMAPINFO info{};
  bool ok = import_->GetBitmapInfo(image, &info) == 1 && info.header;
  // Rows go straight into the page: only a full-width one-bit image of at most a page fits.
  if (!ok || info.header->biBitCount != 1 || info.header->biWidth != kCoverWidth || info.rows < 1 ||
      info.rows > kCoverHeight) {
    engine::Log(log_, engine::kLogFaxModem, engine::Format("Unable to init Graphic: %s\r", path.c_str()));
    import_->CloseImage(image);
    return false;
  }
  // Scan lines 0 up of the bottom-up page, in bands as the filter serves them bottom row first:
  // a shorter graphic fills the bottom of the page.
  std::vector<uint8_t> band(size_t(kCoverBandRows) * kCoverStride);
  CoverPageInfo page_info = MakeCoverPageInfo();
  HBITMAP page = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  for (int line = 0; ok && line < info.rows; line += kCoverBandRows) {
    const int rows = std::min(kCoverBandRows, info.rows - line);
    ok = import_->ReadRows(image, band.data(), rows, kCoverStride, 0, nullptr) == 1;
    if (ok)
      SetDIBits(dc, page, UINT(line), UINT(rows), band.data(), reinterpret_cast<BITMAPINFO*>(&page_info),
                DIB_RGB_COLORS);
  }
  import_->CloseImage(image);
  if (!ok) {
    engine::Log(log_, engine::kLogFaxModem, engine::Format("Unable to read Graphic: %s\r", path.c_str()));
    return false;
  }
  return true;
}

bool TemplateCoverPage::DrawRecords(HDC dc) {
  const LANGID language = GetSystemDefaultLangID() & 0x3FF;
  const bool japanese = language == kJapanese;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const LCID locale = CurrentDateLocale();

  HGDIOBJ initial_font = GetCurrentObject(dc, OBJ_FONT);
  HFONT font = nullptr;  // the record font selected now, ours to delete
  bool ok = true;
  for (const shared::CoverRecord& record : page_.records) {
    if (auto* logo = std::get_if<shared::CoverLogo>(&record)) {
      if (!logo->path.empty() && !(ok = DrawLogo(dc, logo->path))) break;
    } else if (auto* f = std::get_if<shared::CoverFont>(&record)) {
      if (japanese) continue;
      HFONT next = CreateCoverFont(f->face.c_str(), ClampCoverFontHeight(f->height, language), f->bold != 0,
                                   f->italic != 0, f->underline != 0);
      if (!next) continue;  // the texts keep the previous font
      SelectObject(dc, next);
      if (font) DeleteObject(font);
      font = next;
    } else if (auto* r = std::get_if<shared::CoverRect>(&record)) {
      // Only a fill flag of 1 fills; the outline is drawn over the fill, never under it.
      HPEN pen = CreatePen(r->pen_style, r->pen_width, r->pen_colour);
      HBRUSH brush = r->fill == 1 ? CreateSolidBrush(r->fill_colour) : nullptr;
      HGDIOBJ old_pen = SelectObject(dc, pen);
      HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
      Rectangle(dc, r->left, r->top, r->right, r->bottom);
      SelectObject(dc, old_brush);
      SelectObject(dc, old_pen);
      if (brush) DeleteObject(brush);
      DeleteObject(pen);
    } else if (auto* l = std::get_if<shared::CoverLine>(&record)) {
      HPEN pen = CreatePen(l->pen_style, l->pen_width, l->colour);
      HGDIOBJ old_pen = SelectObject(dc, pen);
      MoveToEx(dc, l->x1, l->y1, nullptr);
      LineTo(dc, l->x2, l->y2);
      SelectObject(dc, old_pen);
      DeleteObject(pen);
    } else if (auto* t = std::get_if<shared::CoverText>(&record)) {
      SetTextColor(dc, t->colour);
      std::string text = CoverFieldText(t->text, record_, now, locale);
      RECT box{t->left, t->top, t->right, t->bottom};
      if (!japanese) {
        DrawTextA(dc, text.c_str(), -1, &box, UINT(uint16_t(t->format)) | kTextFlags);
        continue;
      }
      int tenths = JapaneseTextSize(text) * 5;
      HFONT own = CreateCoverFont(kJapaneseFace, -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), tenths, 720), false,
                                  false, false);
      HGDIOBJ before = own ? SelectObject(dc, own) : nullptr;
      DrawTextA(dc, text.c_str(), -1, &box, UINT(uint16_t(t->format)) | kTextFlags);
      if (own) {
        SelectObject(dc, before);
        DeleteObject(own);
      }
    }
  }
  SelectObject(dc, initial_font);
  if (font) DeleteObject(font);
  return ok;
}

}  // namespace vx::server
