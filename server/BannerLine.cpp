/*
 * Turns a record's banner text into coded fax lines. CreateBanner drives the path: the field codes
 * are expanded, the text is drawn into an off-screen 1-bit bitmap, its rows are read back with ink
 * as 1, and each row is coded into the caller's buffer. The strip's height follows from the font
 * size and resolution, so the same settings and `fine` flag must be used for both. A drawing
 * failure ends the path with 0 bytes.
 */
#include "server/BannerLine.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/resources.h"
#include "server/RecordFields.h"

namespace vx::server {
namespace {

using shared::FaxText;
constexpr int kTextTop = 25;
constexpr int kLeftX = 60, kCentreX = 864, kRightX = 1668;

// A sarvres format with the value put where its "%s" is (the value is never a format itself).
std::string FormatWithResource(unsigned id, std::string_view value) {
  // Loaded at the first call and kept for the life of the process.
  static HMODULE module = LoadLibraryA("sarvres");
  char format[256] = "";
  // Without the library or the string, the bare name is still printed.
  if (!module || LoadStringA(module, id, format, sizeof format) <= 0) return std::string(value);
  std::string out = format;
  size_t at = out.find("%s");
  if (at == std::string::npos) return out + std::string(value);
  // Only the first "%s" is replaced, and the value is not searched again, so a name holding "%s"
  // is printed as it is.
  return out.replace(at, 2, value);
}

}  // namespace

BannerSettings ReadBannerSettings(const char* profile_path) {
  BannerSettings settings;
  settings.size = int(GetPrivateProfileIntA("FaxGeneral", "BannerSize", 18, profile_path));
  char font[LF_FACESIZE] = "";
  GetPrivateProfileStringA("FaxGeneral", "BannerFont", "Arial", font, sizeof font, profile_path);
  // The default given above applies only when the key is missing; a key that is present but empty
  // gives "", caught here.
  settings.font = font[0] ? font : "Arial";
  return settings;
}

int BannerFontHeight(const BannerSettings& settings, bool fine) {
  // Clamped before halving: 200 becomes 72, then 36 at standard resolution, and 19 gives 9 because
  // the division drops the half.
  int size = std::clamp(settings.size, kMinBannerSize, kMaxBannerSize);
  return fine ? size : size / 2;
}

// Size 18 gives 18 + 27 = 45 rows at fine resolution and 9 + 27 = 36 at standard.
int BannerStripHeight(const BannerSettings& settings, bool fine) { return BannerFontHeight(settings, fine) + 27; }

HFONT CreateBannerFont(const BannerSettings& settings, bool fine, int weight) {
  LOGFONTA lf{};
  lf.lfHeight = BannerFontHeight(settings, fine);
  // Width 0 lets GDI pick the natural width. At standard resolution the height is halved, so the
  // width is set explicitly.
  lf.lfWidth = fine ? 0 : lf.lfHeight;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = 0x30;
  // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator for
  // longer names.
  std::strncpy(lf.lfFaceName, settings.font.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

std::string ExpandBannerText(const char* format, const shared::FaxSendRecord& record, const SYSTEMTIME& now,
                             LCID locale) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    // Steps to the code letter. Leaving at the terminator matters, since the loop's own ++p would
    // otherwise run past the end of the format.
    if (!*++p) break;
    // Shared codes are tried first, so a letter handled there never reaches the switch below.
    if (auto common = CommonRecordField(*p, record)) {
      out += *common;
      continue;
    }
    switch (*p) {
      case 'd': {
        std::string date = FormatDateWithWeekday(now, locale);
        // Drops trailing spaces. For a text of spaces only, npos + 1 wraps to 0 and nothing is
        // added.
        out += date.substr(0, date.find_last_not_of(' ') + 1);
        break;
      }
      case 'r': out += FormatWithResource(kBannerToFormatId, record.Text(FaxText::kDestName)); break;
      case 's': out += FormatWithResource(kBannerFromFormatId, record.Text(FaxText::kFromLine)); break;
      case 't': out += FormatTimeNoSeconds(now, locale); break;
      default: break;  // unknown codes vanish with their '%'
    }
  }
  return out;
}

void DrawBannerText(HDC dc, const std::string& text) {
  struct Part {
    UINT align;
    int x;
  };
  static constexpr Part kParts[] = {{TA_LEFT | TA_TOP, kLeftX}, {TA_CENTER | TA_TOP, kCentreX},
                                    {TA_RIGHT | TA_TOP, kRightX}};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third part takes the rest with any further bars: "a|b|c|d" draws "a", "b" and "c|d".
    size_t bar = i < 2 ? text.find('|', start) : std::string::npos;
    size_t end = bar == std::string::npos ? text.size() : bar;
    SetTextAlign(dc, kParts[i].align);
    TextOutA(dc, kParts[i].x, kTextTop, text.c_str() + start, int(end - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

bool RenderBannerStrip(const std::string& text, const BannerSettings& settings, bool fine, BannerStrip* strip,
                       engine::LogSink* log) {
  const int height = BannerStripHeight(settings, fine);
  HBITMAP bitmap = CreateBitmap(kBannerWidth, height, 1, 1, nullptr);
  HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  // Each object is made only if the one before it was, so a valid font means all three exist.
  HFONT font = dc ? CreateBannerFont(settings, fine, FW_BOLD) : nullptr;
  bool ok = false;
  if (font) {
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font = SelectObject(dc, font);
    // A new bitmap's bits are undefined, so the background must be painted before the text.
    PatBlt(dc, 0, 0, kBannerWidth, height, WHITENESS);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawBannerText(dc, text);
    SelectObject(dc, old_font);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the rows are read.
    SelectObject(dc, old_bitmap);

    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kBannerWidth;
    info.header.biHeight = -height;  // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    strip->height = height;
    // A row is 1728 / 8 = 216 bytes, already a multiple of four, so GetDIBits adds no padding and
    // the rows lie end to end.
    strip->rows.assign(size_t(height) * kBannerStride, 0);
    int lines = GetDIBits(dc, bitmap, 0, UINT(height), strip->rows.data(),
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (lines < height) {
      engine::Log(log, engine::kLogFaxModem, "Failure to GetDIBits in CreateBanner\r");
    } else {
      // Ink is whichever palette entry is darker; the coder wants it as 1.
      auto level = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
      // With white as entry 1 (level 765) and black as entry 0 (level 0), ink was read as 0 and
      // every byte is inverted.
      if (level(info.colours[1]) > level(info.colours[0]))
        for (uint8_t& b : strip->rows) b = uint8_t(~b);
      ok = true;
    }
  }
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
  return ok;
}

int CodeBannerStrip(const BannerStrip& strip, imaging::BitOrder order, std::span<uint8_t> out,
                    engine::LogSink* log) {
  imaging::MhEncoder encoder(kBannerWidth, {.order = order});
  std::vector<uint8_t> line;
  size_t written = 0;
  for (int row = 0; row < strip.height; ++row) {
    line.clear();
    encoder.EncodeMHLine(strip.rows.data() + size_t(row) * kBannerStride, line);
    // `written` never exceeds out.size(), so the subtraction cannot wrap. The line is coded aside
    // first because its length is known only afterwards.
    if (line.size() > out.size() - written) {
      engine::Log(log, engine::kLogFaxModem,
                  engine::Format("Banner cut to %d of %d lines: %zu bytes do not fit\r", row, strip.height,
                                 out.size()));
      break;
    }
    std::memcpy(out.data() + written, line.data(), line.size());
    written += line.size();
  }
  return int(written);
}

std::string RecordBannerText(const shared::FaxSendRecord& record) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Copied into a string because the expansion reads up to a terminating zero.
  std::string format(record.Text(FaxText::kBannerText));
  return ExpandBannerText(format.c_str(), record, now, CurrentDateLocale());
}

bool RenderRecordBanner(const shared::FaxSendRecord& record, bool fine, const BannerSettings& settings,
                        BannerStrip* strip, engine::LogSink* log) {
  return RenderBannerStrip(RecordBannerText(record), settings, fine, strip, log);
}

int CreateBanner(const shared::FaxSendRecord& record, bool fine, const BannerSettings& settings,
                 imaging::BitOrder order, std::span<uint8_t> out, engine::LogSink* log) {
  BannerStrip strip;
  if (!RenderRecordBanner(record, fine, settings, &strip, log)) return 0;
  int bytes = CodeBannerStrip(strip, order, out, log);
  engine::Log(log, engine::kLogFaxModem, engine::Format("Banner = %d bytes\r", bytes));
  return bytes;
}

}  // namespace vx::server
