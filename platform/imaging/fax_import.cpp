/*
 * Serves a TIFF page in two forms: inverted bottom-up rows, and Modified Huffman data ready to
 * send. Opening selects page 0, and selecting fills the bitmap header and drops the cached pixels;
 * the first request for rows or coded data then decodes the page, and later requests of both kinds
 * share the result. Scaling for transmission works on copies, so the rows handed out keep the
 * file's own size. Rows are served in sequence until a page is selected again.
 */
#include "platform/imaging/fax_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/mh_codec.h"
#include "platform/imaging/page_buffers.h"

// The decoded page's buffer serves the next image's page.
FaxImportImage::~FaxImportImage() { vx::imaging::ReturnPageBuffer(std::move(bilevel.rows)); }

namespace vx::imaging {
namespace {

// Decodes on first use. After a failure `decoded` stays false, so the next request tries again.
bool DecodeSelected(FaxImportImage& image) {
  if (image.decoded) return true;
  std::string error;
  if (!image.reader->ReadBilevel(image.bilevel, &error)) return false;
  image.decoded = true;
  return true;
}

// Gives 0, meaning unknown, for densities outside the range and for NaN, which fails both
// comparisons.
int RoundDpi(float dpi) { return dpi > 0 && dpi < 100000 ? static_cast<int>(std::lround(dpi)) : 0; }

// Rows scaled to `height`: a row that several source rows fall into takes the ink of them all, so
// thin rules survive; a source row shared by several rows is repeated.
BilevelPage ScaleRows(const BilevelPage& page, int height) {
  if (page.height == height || height <= 0) return page;
  BilevelPage out;
  out.width = page.width;
  out.height = height;
  out.rows.assign(out.stride() * height, 0);
  for (int y = 0; y < height; ++y) {
    // Going from 4 rows to 2, row 0 merges source rows 0 and 1; going from 2 to 4, rows 0 and 1
    // both repeat source row 0.
    int from = static_cast<int>(static_cast<int64_t>(y) * page.height / height);
    // At least one source row is taken, or enlarged pages would get blank rows where both bounds
    // fall together.
    int to = std::max(from + 1, static_cast<int>(static_cast<int64_t>(y + 1) * page.height / height));
    uint8_t* o = out.rows.data() + out.stride() * y;
    for (int sy = from; sy < to && sy < page.height; ++sy) {
      const uint8_t* in = page.rows.data() + page.stride() * sy;
      for (size_t b = 0; b < out.stride(); ++b) o[b] |= in[b];
    }
  }
  return out;
}

}  // namespace

int TransmittedLinesPerInch(float ydpi) {
  const int lpi = RoundDpi(ydpi);
  // Unknown densities and those close enough to a fax resolution pass unchanged, which tells
  // ImportPageData not to scale; 72 becomes 98 and 300 becomes 196.
  if (lpi == 0 || (lpi >= 90 && lpi <= 110) || (lpi >= 150 && lpi <= 250)) return lpi;
  return lpi < 139 ? 98 : 196;  // the nearer fax resolution
}

bool LooksLikeTiff(const uint8_t* h, size_t size) {
  if (!h || size < 4) return false;
  // 42 marks a classic TIFF and 43 a BigTIFF, stored in the byte order that the two letters
  // declare.
  return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
         (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

std::unique_ptr<FaxImportImage> OpenImportImage(std::vector<uint8_t> bytes, std::string* error) {
  if (!LooksLikeTiff(bytes.data(), bytes.size())) {
    if (error) *error = "not a TIFF file";
    return nullptr;
  }
  auto reader = TiffReader::Open(std::move(bytes), error);
  if (!reader) return nullptr;
  auto image = std::make_unique<FaxImportImage>();
  image->reader = std::move(reader);
  // An image is handed out only with a page selected, so the other functions can rely on its
  // header and page information.
  if (!SelectImportPage(*image, 0)) {
    if (error) *error = "the first page cannot be read";
    return nullptr;
  }
  return image;
}

// Selecting the current page again is allowed and restarts its rows from the bottom. `coded` is
// left alone, so a block handed out earlier lasts until ImportPageData runs again.
bool SelectImportPage(FaxImportImage& image, int page) {
  if (!image.reader->SelectPage(page)) return false;
  image.page = page;
  image.decoded = false;
  image.rows_served = 0;
  // The buffer is given back before the reset below, which would otherwise discard it.
  ReturnPageBuffer(std::move(image.bilevel.rows));
  image.bilevel = {};
  const TiffPageInfo& info = image.reader->info();
  BITMAPINFOHEADER& h = image.header;
  h = {};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = info.width;
  h.biHeight = info.height;  // bottom-up, as ReadRows gives the rows
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biCompression = BI_RGB;
  // Rows are padded to four bytes and the product is formed in 64 bits: a width of 1730 takes 220
  // bytes a row.
  h.biSizeImage = static_cast<DWORD>(((static_cast<uint64_t>(info.width) + 31) / 32) * 4 * info.height);
  h.biXPelsPerMeter = static_cast<LONG>(std::lround(info.xdpi / 0.0254f));
  h.biYPelsPerMeter = static_cast<LONG>(std::lround(info.ydpi / 0.0254f));
  h.biClrUsed = 2;
  h.biClrImportant = 2;
  return true;
}

void DescribeImportImage(const FaxImportImage& image, FAXIMAGEINFO& out) {
  const TiffPageInfo& info = image.reader->info();
  out = {};
  out.type = info.bilevel() ? FAXIMAGE_TYPE_FAX : FAXIMAGE_TYPE_OTHER;
  // The directory count is what the file holds; a page-number tag can be wrong, so it is
  // reported but never preferred.
  out.pages = image.reader->page_count();
  out.pages_stated = 0;
  out.use_stated_pages = 0;
  out.compression = info.compression;
  out.width = info.width;
  out.height = info.height;
  out.x_resolution = RoundDpi(info.xdpi);
  out.y_resolution = TransmittedLinesPerInch(info.ydpi);
}

// Each output pixel copies one source pixel. When narrowing, the columns in between are skipped,
// whereas ScaleRows merges the rows it joins.
BilevelPage ScaleAcross(const BilevelPage& page, int width) {
  if (page.width == width) return page;
  BilevelPage out;
  out.width = width;
  out.height = page.height;
  out.rows.assign(out.stride() * out.height, 0);
  std::vector<int> source(width);
  // The column map is the same for every row, so it is worked out once: from 864 to 1728 pixels,
  // output column 5 reads column 2.
  for (int x = 0; x < width; ++x) source[x] = static_cast<int>(static_cast<int64_t>(x) * page.width / width);
  for (int y = 0; y < page.height; ++y) {
    const uint8_t* in = page.rows.data() + page.stride() * y;
    uint8_t* o = out.rows.data() + out.stride() * y;
    for (int x = 0; x < width; ++x)
      if ((in[source[x] >> 3] >> (7 - (source[x] & 7))) & 1) o[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return out;
}

const uint8_t* ImportPageData(FaxImportImage& image, uint32_t* size) {
  // The previous block goes first, so a pointer from an earlier call is dead even if this call
  // fails.
  image.coded.clear();
  image.coded.shrink_to_fit();
  if (!DecodeSelected(image)) {
    if (size) *size = 0;
    return nullptr;
  }
  BilevelPage line_page = ScaleAcross(image.bilevel, kFaxLineWidth);
  const float ydpi = image.reader->info().ydpi;
  // The division below cannot meet a zero density, because an unknown one comes back unchanged and
  // skips this step.
  if (const int lpi = TransmittedLinesPerInch(ydpi); lpi != RoundDpi(ydpi)) {
    // The page keeps its physical length: 3300 rows at 300 lines per inch become 2156 at 196.
    const int64_t rows = std::llround(static_cast<double>(line_page.height) * lpi / ydpi);
    line_page = ScaleRows(line_page, static_cast<int>(std::clamp<int64_t>(rows, 1, kMaxPageHeight)));
  }
  image.coded = EncodeMhPage(line_page.rows.data(), line_page.width, line_page.height, line_page.stride());
  if (size) *size = static_cast<uint32_t>(image.coded.size());
  return image.coded.data();
}

bool ReadImportRows(FaxImportImage& image, uint8_t* buffer, int rows, int bytes_per_row) {
  if (!buffer || rows <= 0 || !DecodeSelected(image)) return false;
  const BilevelPage& p = image.bilevel;
  if (bytes_per_row < 0 || static_cast<size_t>(bytes_per_row) < p.stride()) return false;
  // All or nothing: with 40 rows left, asking for 50 fails and moves nothing, so a caller must
  // size its last request to what remains.
  if (rows > p.height - image.rows_served) return false;
  for (int i = 0; i < rows; ++i) {
    // With 100 rows and 60 already served, the next one is row 39.
    int y = p.height - 1 - image.rows_served - i;  // DIB order: the bottom row first
    const uint8_t* in = p.rows.data() + p.stride() * y;
    uint8_t* out = buffer + static_cast<size_t>(i) * bytes_per_row;
    for (size_t b = 0; b < p.stride(); ++b) out[b] = static_cast<uint8_t>(~in[b]);  // set bits white
    // The bytes between the packed row and the caller's row length are made white as well.
    std::memset(out + p.stride(), 0xFF, bytes_per_row - p.stride());
  }
  // Advanced only after the copy, so a refused call can be repeated with other arguments.
  image.rows_served += rows;
  return true;
}

}  // namespace vx::imaging
