#include "platform/sarvlib/FaxCreate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/fax_import.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/sarvlib/TextPages.h"

namespace vx::sarvlib {

using imaging::BilevelPage;

namespace {

// Text documents become fine pages of fax width and US letter length.
constexpr TextPageGeometry kFaxTextPage{kFaxPageWidth, kTextPageHeight, 204, 196};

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
      const bool drawn = DrawTextPages(std::string(bytes.begin(), bytes.end()), kFaxTextPage, [&](BilevelPage&& page) {
        pages.push_back(std::move(page));
        ydpi.push_back(196.0f);
        return true;
      });
      if (!drawn) return number;
      read = true;
    }
    if (!read) return number;
  }
  if (pages.empty() || !WritePages(target, pages, ydpi)) return int(documents.size());
  return 0;
}

}  // namespace vx::sarvlib
