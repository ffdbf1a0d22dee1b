// What a far machine received, held against what was sent: pages decoded by libtiff, compared
// pixel for pixel below the header line the server writes above each page at sending time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/imaging/tiff_pages.h"

namespace vx::client::e2e {

using Page = imaging::BilevelPage;

// Every page of a TIFF as libtiff decodes it (ink as 1 bits).
std::vector<Page> DecodePages(const std::string& tiff);

// Rows [first, last] of a page.
using RowBand = std::pair<int, int>;

// "" when `received` is `sent` with header rows above it (at least one, at most 120); otherwise
// what differs. Rows of `sent` in the `ignored` bands are left out of the comparison.
std::string SameBelowHeader(const Page& received, const Page& sent, const std::vector<RowBand>& ignored = {});

// The rows of a cover page drawn from `coverFile` (`pageHeight` rows high) that show the date or
// time of drawing, which differ between two drawings of one cover.
std::vector<RowBand> TimeFieldRows(const std::string& coverFile, int pageHeight);
// The logo page the cover file lays under its drawing ("" when it has none).
std::string CoverLogoPage(const std::string& coverFile);

// Whether `mark` (a whole page of the same width, such as a logo page) has ink and every ink dot
// of it is ink in `page` when moved down by some 0..maxShift rows; that shift in *shift.
bool ContainsInk(const Page& page, const Page& mark, int maxShift, int* shift = nullptr);

// A PNG of the page for people to look at.
bool SavePagePng(const Page& page, const std::string& path);

}  // namespace vx::client::e2e
