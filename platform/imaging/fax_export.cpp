/*
 * Collects one page and appends it to a TIFF file. Begin checks the bitmap description and fixes
 * the width, depth, row order and TIFF settings; WriteRows then packs rows to ink at once, while
 * WriteLines only gathers coded bytes. Commit presents either kind to the TIFF writer from the top
 * row down, and once coded bytes are held it ignores the ink rows.
 */
#include "platform/imaging/fax_export.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/dib_rows.h"
#include "platform/imaging/filter_options.h"
#include "platform/imaging/mh_codec.h"
#include "platform/imaging/page_buffers.h"
#include "platform/imaging/tiff_options.h"

namespace vx::imaging {

float FaxLinesPerInch(LONG ppm) {
  // An unstated density counts as fine. Otherwise 150 lines per inch divides the two: 3858 per
  // metre is about 98 and gives 98, 7717 is about 196 and gives 196.
  if (ppm <= 0) return 196;
  return ppm * 0.0254f >= 150 ? 196.0f : 98.0f;
}

std::unique_ptr<FaxExportPage> FaxExportPage::Begin(const std::string& path, const BITMAPINFO* info,
                                                    const void* options, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  if (path.empty()) return fail("no file name");
  if (!info) return fail("no bitmap description");
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A height of 0 is a page whose length is not known yet (received pages).
  if (h.biWidth <= 0 || h.biWidth > kMaxPageWidth || h.biHeight < -kMaxPageHeight ||
      h.biHeight > kMaxPageHeight)
    return fail("bad bitmap size");
  if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return fail("unsupported bit count");
  if (h.biCompression != BI_RGB) return fail("compressed bitmaps are not taken");
  std::unique_ptr<FaxExportPage> page(new FaxExportPage);
  page->path_ = path;
  page->width_ = h.biWidth;
  page->bits_ = h.biBitCount;
  page->bottom_up_ = h.biHeight > 0;
  if (h.biBitCount == 1) {
    auto lum = [](const RGBQUAD& q) { return q.rgbRed * 299 + q.rgbGreen * 587 + q.rgbBlue * 114; };
    // On a tie index 1 counts as white, so a palette of two equal colours still yields a definite
    // polarity.
    page->index1_is_white_ = lum(info->bmiColors[1]) >= lum(info->bmiColors[0]);
  }
  // The rows a page states fit in one buffer, so WriteRows never moves them as they grow.
  if (h.biHeight != 0)
    page->ink_rows_ = TakePageBuffer((static_cast<size_t>(h.biWidth) + 7) / 8 * static_cast<size_t>(std::abs(h.biHeight)));
  page->spec_.ydpi = FaxLinesPerInch(h.biYPelsPerMeter);
  page->spec_.xdpi = 204;
  // Applied after the defaults, so that an option block can replace the resolution taken from the
  // bitmap.
  if (auto text = OptionBlockText(options)) {
    ApplyTiffOptions([&](const char* key) { return FindOption(*text, key); }, page->spec_);
  }
  return page;
}

FaxExportPage::~FaxExportPage() { ReturnPageBuffer(std::move(ink_rows_)); }

bool FaxExportPage::WriteRows(int rows, int bytes_per_row, const uint8_t* bits) {
  if (rows <= 0 || !bits || bytes_per_row <= 0) return false;
  const size_t need = (static_cast<size_t>(width_) * bits_ + 7) / 8;
  // A row shorter than `need` would make the conversion read beyond it. Comparing with the rows
  // still allowed, instead of adding, keeps a huge `rows` from overflowing.
  if (static_cast<size_t>(bytes_per_row) < need || rows > kMaxPageHeight - rows_) return false;
  const size_t stride = (static_cast<size_t>(width_) + 7) / 8;
  size_t at = ink_rows_.size();
  ink_rows_.resize(at + stride * rows, 0);
  for (int r = 0; r < rows; ++r)
    DibRowToInk(bits + static_cast<size_t>(r) * bytes_per_row, width_, bits_, index1_is_white_,
                ink_rows_.data() + at + stride * r);
  rows_ += rows;
  return true;
}

bool FaxExportPage::WriteLines(const uint8_t* data, size_t count, int flags) {
  if (count == 0) return true;
  if (!data || count > kMaxCodedPageBytes - coded_.size()) return false;
  // Decoding waits for Commit, so a code may be split between calls; the flags of the last call
  // that brought data govern the whole page.
  line_flags_ = flags;
  coded_.insert(coded_.end(), data, data + count);
  return true;
}

bool FaxExportPage::Commit(std::string* error, FAXSTATUSPROC status) {
  // Declared out here because `rows` may point into it until the write is done.
  BilevelPage decoded;
  BilevelRows rows{width_, rows_, ink_rows_.data(), static_cast<ptrdiff_t>((static_cast<size_t>(width_) + 7) / 8)};
  if (!coded_.empty()) {
    MhDecodeOptions opt;
    opt.order = (line_flags_ & FAXLINES_MSB_FIRST) ? BitOrder::MsbFirst : BitOrder::LsbFirst;
    opt.two_dimensional = (line_flags_ & FAXLINES_TWO_D) != 0;
    opt.max_rows = kMaxPageHeight;
    MhDecodeResult r = DecodeMh(coded_, width_, opt);
    decoded.width = width_;
    // The height is what the decoder found, not what the bitmap header said.
    decoded.height = r.rows;
    decoded.rows = std::move(r.pixels);
    rows = {width_, decoded.height, decoded.rows.data(), static_cast<ptrdiff_t>(decoded.stride())};
  } else if (bottom_up_ && rows_ > 0) {
    // The rows stay as handed in; the file gets them from the last one up.
    rows.top = ink_rows_.data() + rows.stride() * static_cast<size_t>(rows_ - 1);
    // A negative step walks upwards: with 3 rows of 1728 pixels (216 bytes each) the reads start
    // at bytes 432, 216 and 0.
    rows.step = -rows.step;
  }
  if (rows.height == 0) return true;  // nothing received: no page to add
  if (status) status(0, rows.height, 0);
  bool ok = WriteTiffPage(path_, rows, spec_, TiffWriteMode::Append, error);
  // Also called when the write failed; the outcome is told by the return value alone.
  if (status) status(rows.height, rows.height, 0);
  return ok;
}

}  // namespace vx::imaging
