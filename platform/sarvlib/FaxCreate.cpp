#include "platform/sarvlib/FaxCreate.h"

#include <string>
#include <vector>

#include "platform/imaging/fax_import.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_page_file.h"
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
      const std::string text(bytes.begin(), bytes.end());
      bytes = {};
      read = Read::kDone;
      // Each page goes to the fax file as soon as it is drawn.
      const bool drawn = DrawTextPages(text, kFaxTextPage, [&](BilevelPage&& page) {
        if (AddAtFaxWidth(*out, page, 196.0f)) return true;
        read = Read::kWriteFailed;
        return false;
      });
      if (!drawn && read == Read::kDone) read = Read::kUnreadable;
    }
    if (read == Read::kWriteFailed) return whole;
    if (read != Read::kDone) return number;
  }
  return out->Commit(&error) ? 0 : whole;
}

}  // namespace vx::sarvlib
