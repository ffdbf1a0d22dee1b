/*
 * Compares fax pages on their packed rows, eight pixels to a byte, and reads from a cover file
 * what such a comparison must allow for. The bands from TimeFieldRows are meant for the ignored
 * list of SameBelowHeader, and both count rows from the top of the drawn page, without the header.
 * Nothing is kept between calls.
 */
#include "client/e2e/FaxPages.h"

#include <algorithm>
#include <cstring>

#include "engine/tests/support/RealCalls.h"
#include "platform/imaging/png_io.h"
#include "shared/CoverFile.h"

namespace vx::client::e2e {

std::vector<Page> DecodePages(const std::string& tiff) { return engine::testing::ReadWithLibtiff(tiff); }

namespace {

const uint8_t* Row(const Page& page, int y) { return page.rows.data() + page.stride() * size_t(y); }

bool Blank(const Page& page, int y) {
  const uint8_t* row = Row(page, y);
  return std::all_of(row, row + page.stride(), [](uint8_t b) { return b == 0; });
}

}  // namespace

std::string SameBelowHeader(const Page& received, const Page& sent, const std::vector<RowBand>& ignored) {
  constexpr int maxHeaderRows = 120;
  // The memcmp below reads sent.stride() bytes from both pages, so the widths have to agree first.
  if (received.width != sent.width)
    return "widths differ: " + std::to_string(received.width) + " and " + std::to_string(sent.width);
  // The extra height is taken as the header: 1120 rows received for 1100 sent give 20, and sent
  // row 0 is held against received row 20.
  const int header = received.height - sent.height;
  if (header < 1 || header > maxHeaderRows)
    return "the received page has " + std::to_string(received.height) + " rows, the sent one " +
           std::to_string(sent.height) + ": no header line of 1.." + std::to_string(maxHeaderRows) + " rows above it";
  bool headerInked = false;
  // Without this check, a page merely pushed down by blank rows would pass.
  for (int y = 0; y < header; ++y) headerInked = headerInked || !Blank(received, y);
  if (!headerInked) return "the header rows hold no ink";
  auto skipped = [&](int y) {
    return std::any_of(ignored.begin(), ignored.end(), [&](const RowBand& b) { return y >= b.first && y <= b.second; });
  };
  for (int y = 0; y < sent.height; ++y)
    if (!skipped(y) && std::memcmp(Row(received, y + header), Row(sent, y), sent.stride()) != 0)
      return "first difference in row " + std::to_string(y) + " of the sent page (below " + std::to_string(header) +
             " header rows)";
  return "";
}

bool ContainsInk(const Page& page, const Page& mark, int maxShift, int* shift) {
  if (page.width != mark.width) return false;
  int first = -1, last = -1;
  for (int y = 0; y < mark.height; ++y)
    if (!Blank(mark, y)) {
      if (first < 0) first = y;
      last = y;
    }
  // A mark without ink would otherwise match any page.
  if (first < 0) return false;
  for (int dy = 0; dy <= maxShift; ++dy) {
    // A larger shift only moves the last inked row further past the page's end.
    if (last + dy >= page.height) break;
    bool all = true;
    for (int y = first; y <= last && all; ++y) {
      const uint8_t* m = Row(mark, y);
      const uint8_t* p = Row(page, y + dy);
      // Finds mark bits the page lacks; extra page ink is allowed. Mark 0x0C on page 0x0F leaves
      // 0, on page 0x08 it leaves 0x04 and this shift fails.
      for (size_t i = 0; i < mark.stride() && all; ++i) all = (m[i] & ~p[i]) == 0;
    }
    // Shifts are tried upwards, so the smallest that fits is reported; on failure *shift stays
    // untouched.
    if (all) {
      if (shift) *shift = dy;
      return true;
    }
  }
  return false;
}

std::vector<RowBand> TimeFieldRows(const std::string& coverFile, int pageHeight) {
  std::vector<RowBand> bands;
  shared::CoverPage page;
  // An unreadable file gives the same empty result as a cover without such fields.
  if (!shared::ReadCoverPageFile(coverFile, &page)) return bands;
  // A text may reach a little past its box; a few rows more on each side.
  constexpr int kMargin = 8;
  // Multiplying before the integer division keeps the fraction: a top halfway down a 2200-row page
  // gives 1100, less the margin 1092. A band may start below 0, which the comparison tolerates.
  for (const shared::CoverRecord& record : page.records)
    if (const auto* text = std::get_if<shared::CoverText>(&record))
      if (text->text.find("%d") != std::string::npos || text->text.find("%t") != std::string::npos)
        bands.push_back({text->top * pageHeight / shared::kCoverPageTwipsHeight - kMargin,
                         text->bottom * pageHeight / shared::kCoverPageTwipsHeight + kMargin});
  return bands;
}

std::string CoverLogoPage(const std::string& coverFile) {
  shared::CoverPage page;
  if (!shared::ReadCoverPageFile(coverFile, &page)) return "";
  // The first logo record wins.
  for (const shared::CoverRecord& record : page.records)
    if (const auto* logo = std::get_if<shared::CoverLogo>(&record)) return logo->path;
  return "";
}

bool SavePagePng(const Page& page, const std::string& path) {
  std::string error;
  return imaging::WritePngBilevel(path, page, {}, &error);
}

}  // namespace vx::client::e2e
