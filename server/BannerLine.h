// The banner line: the header text drawn at the top of every sent page. The job's banner text
// has its field codes filled in, is split in up to three parts (left at 60, centred at 864,
// right-aligned at 1668) and drawn in a strip 1728 pixels wide; black-and-white pages get the
// strip as Modified Huffman lines put in front of each page's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "platform/gdi/gdi.h"
#include "platform/imaging/mh_codec.h"
#include "faxservices/DateTexts.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

inline constexpr int kBannerWidth = 1728;
inline constexpr size_t kBannerStride = kBannerWidth / 8;
// What the page transmission gives the banner coder to write into.
inline constexpr size_t kBannerBufferSize = 7000;
// The banner sizes drawn; a profile value outside them is brought to the nearer end, since the
// client may write any number there.
inline constexpr int kMinBannerSize = 6;
inline constexpr int kMaxBannerSize = 72;
// Resource strings (sarvres) that frame the recipient's and the sender's name; each holds "%s".
inline constexpr unsigned kBannerToFormatId = 61208;
inline constexpr unsigned kBannerFromFormatId = 61209;

// [FaxGeneral] BannerSize and BannerFont, read at every use so a change applies to the next page.
struct BannerSettings {
  int size = 18;
  std::string font = "Arial";
};
BannerSettings ReadBannerSettings(const char* profile_path);

// Font height: BannerSize at fine resolution, half of it at standard resolution (where the font
// is also squeezed to keep its shape on half-height lines). The strip is 27 rows taller.
int BannerFontHeight(const BannerSettings& settings, bool fine);
int BannerStripHeight(const BannerSettings& settings, bool fine);
HFONT CreateBannerFont(const BannerSettings& settings, bool fine, int weight);

// The format with its '%' codes replaced by the record's values and the date and time `now`.
// Unknown codes vanish with their '%', as does a '%' at the very end.
std::string ExpandBannerText(const char* format, const shared::FaxSendRecord& record, const SYSTEMTIME& now,
                             LCID locale);
// Draws an expanded banner text: parts split at the first two '|', baseline reference y = 25.
void DrawBannerText(HDC dc, const std::string& text);

// A drawn strip: rows top first, 1 bit a pixel, ink = 1, kBannerStride bytes a row.
struct BannerStrip {
  int height = 0;
  std::vector<uint8_t> rows;
};
// Draws an expanded text in bold into a 1-bit strip; false when GDI fails.
bool RenderBannerStrip(const std::string& text, const BannerSettings& settings, bool fine, BannerStrip* strip,
                       engine::LogSink* log);

// Codes the strip's lines top first into `out` and returns the bytes written (0 on failure).
// Only whole lines are written: a strip whose code would not fit is cut there and the cut
// logged, so the output never passes the end of `out`.
int CodeBannerStrip(const BannerStrip& strip, imaging::BitOrder order, std::span<uint8_t> out,
                    engine::LogSink* log);

// The record's banner text expanded for the current page and time.
std::string RecordBannerText(const shared::FaxSendRecord& record);
// The same text drawn into a strip.
bool RenderRecordBanner(const shared::FaxSendRecord& record, bool fine, const BannerSettings& settings,
                        BannerStrip* strip, engine::LogSink* log);

// The banner of the record's current page: expand, draw, code. Logs "Banner = %d bytes".
int CreateBanner(const shared::FaxSendRecord& record, bool fine, const BannerSettings& settings,
                 imaging::BitOrder order, std::span<uint8_t> out, engine::LogSink* log);

}  // namespace vx::server
