#include "platform/spooler/cups/raster_to_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/spooler/cups/cups_library.h"

namespace vx::spooler {
namespace {

constexpr unsigned kFaxDpi = 200;
// The longest source row we take: wider rasters are not pages a fax prints.
constexpr size_t kMaxSourceRow = 64u << 20;

constexpr char kNoPages[] = "the document has no pages";
constexpr char kUnwritten[] = "the fax port stopped taking the pages";

constexpr StreamPageSize kSizes[] = {
    {"LTP", 612, 792, 1700, 2200},
    {"A4P", 595, 842, 1654, 2338},
    {"LGP", 612, 1008, 1700, 2800},
};

struct Source {
  const ReadBytes* read;
};

ssize_t ReadCallback(void* context, unsigned char* buffer, size_t size) {
  return static_cast<ssize_t>((*static_cast<Source*>(context)->read)(buffer, size));
}

}  // namespace

// The stream goes out in large writes: a write for every token and row was two system calls a
// row, and the reader at the other end woke for each. Each page is sent whole at its end (the
// monitor writes it while the next one is rendered), and so is the end of the stream.
class StreamWriter {
 public:
  explicit StreamWriter(const WriteBytes& write) : write_(write) { buffer_.reserve(kBuffer); }
  bool Token(const char* token) { return Put(reinterpret_cast<const uint8_t*>(token), std::char_traits<char>::length(token)); }
  bool Block(const uint8_t* row, size_t length) {
    const uint8_t head[7] = {'B', 'L', 'O', 'C', 'K', uint8_t(length & 0xFF), uint8_t(length >> 8)};
    return Put(head, sizeof(head)) && Put(row, length);
  }
  bool Send() {
    if (ok_ && !buffer_.empty()) ok_ = write_(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kBuffer = 64 * 1024;
  bool Put(const uint8_t* data, size_t size) {
    if (buffer_.size() + size > kBuffer && !Send()) return false;
    buffer_.insert(buffer_.end(), data, data + size);
    return ok_;
  }
  const WriteBytes write_;
  std::vector<uint8_t> buffer_;
  bool ok_ = true;
};

namespace {

enum class Kind { kBlackOnes, kWhiteOnes, kGrey, kWhiteGrey, kRgb };

// How the page's pixels read, or false for a raster this filter does not take.
bool KindOf(const cups_page_header2_t& h, Kind& kind) {
  // The header's enums come straight from the stream: read them as plain numbers, since a value
  // outside the enum is not a valid value of it.
  unsigned order = 0, space = 0;
  static_assert(sizeof h.cupsColorOrder == sizeof order && sizeof h.cupsColorSpace == sizeof space);
  std::memcpy(&order, &h.cupsColorOrder, sizeof order);
  std::memcpy(&space, &h.cupsColorSpace, sizeof space);
  if (order != CUPS_ORDER_CHUNKED) return false;
  const unsigned bits = h.cupsBitsPerPixel;
  switch (space) {
    case CUPS_CSPACE_K:
      if (bits == 1) return kind = Kind::kBlackOnes, true;
      if (bits == 8) return kind = Kind::kGrey, true;
      return false;
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
      if (bits == 1) return kind = Kind::kWhiteOnes, true;
      if (bits == 8) return kind = Kind::kWhiteGrey, true;
      return false;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
      return bits == 24 ? (kind = Kind::kRgb, true) : false;
    default:
      return false;
  }
}

// An 8x8 ordered-dither threshold (1..255 in Bayer order), so grey keeps its density on the
// fax's black and white.
uint8_t Threshold(unsigned x, unsigned y) {
  static const uint8_t kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
      {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  return uint8_t(kBayer[y & 7][x & 7] * 4 + 2);
}

// Is source pixel sx of `row` ink, at fax pixel (x, y) (mono kinds)?
bool Ink(Kind kind, const uint8_t* row, unsigned sx, unsigned x, unsigned y) {
  switch (kind) {
    case Kind::kBlackOnes: return (row[sx >> 3] >> (7 - (sx & 7))) & 1;
    case Kind::kWhiteOnes: return !((row[sx >> 3] >> (7 - (sx & 7))) & 1);
    case Kind::kGrey: return row[sx] >= Threshold(x, y);       // 8-bit black: 255 is full ink
    case Kind::kWhiteGrey: return row[sx] < Threshold(x, y);   // 8-bit white: 0 is black
    default: return false;
  }
}

// The first `count` bits of `from` into `to` (ink = 1), turned over when the raster's ones are
// white; the bits after them stay white.
void CopyBits(const uint8_t* from, uint8_t* to, size_t count, bool invert) {
  const uint8_t flip = invert ? 0xFF : 0;
  const size_t whole = count / 8;
  for (size_t i = 0; i < whole; ++i) to[i] = from[i] ^ flip;
  if (const size_t rest = count % 8) to[whole] = uint8_t((from[whole] ^ flip) & (0xFF00 >> rest));
}

// The bytes of a fax row that are sent: a mono row ends at its last ink, the rest being white.
size_t SentLength(const std::vector<uint8_t>& row, bool colour) {
  size_t length = row.size();
  if (!colour)
    while (length > 0 && row[length - 1] == 0) --length;
  return length;
}

}  // namespace

FilterOutcome RasterToStream(const ReadBytes& read, const WriteBytes& write) {
  FilterOutcome out;
  const FilterCupsCalls& cups = FilterCups();
  if (!cups.missing.empty()) {
    out.error = NoCupsLibrary();
    return out;
  }
  Source source{&read};
  cups_raster_t* raster = cups.cupsRasterOpenIO(ReadCallback, &source, CUPS_RASTER_READ);
  if (!raster) {
    out.error = "the print system handed the document over in a form the fax printer does not read";
    return out;
  }
  StreamWriter stream(write);
  bool ok = stream.Token("STDOC");
  cups_page_header2_t h;
  std::vector<uint8_t> src, row;
  while (ok && cups.cupsRasterReadHeader2(raster, &h)) {
    const StreamPageSize* size = StreamPageSizeOf(h.PageSize[0], h.PageSize[1]);
    Kind kind;
    if (!size) {
      out.error = "page " + std::to_string(out.pages + 1) + " is not of Letter, A4 or Legal size";
      ok = false;
      break;
    }
    if (!KindOf(h, kind) || h.cupsWidth == 0 || h.cupsHeight == 0 || h.HWResolution[0] == 0 ||
        h.HWResolution[1] == 0 || h.cupsBytesPerLine == 0 || h.cupsBytesPerLine > kMaxSourceRow ||
        uint64_t(h.cupsBytesPerLine) * 8 < uint64_t(h.cupsWidth) * h.cupsBitsPerPixel) {
      out.error = "page " + std::to_string(out.pages + 1) + " came in a form the fax printer does not read";
      ok = false;
      break;
    }
    const bool colour = kind == Kind::kRgb;
    ok = (!colour || stream.Token("CCLR")) && stream.Token(size->token) && stream.Token("PORT");
    src.assign(h.cupsBytesPerLine, 0);
    row.assign(colour ? size->width * 3 : (size->width + 7) / 8, 0);
    unsigned next_source = 0;  // rows of the raster read so far
    // The raster column under every fax column, worked out once a page: a division per pixel
    // costs more than all the rest of a row.
    std::vector<uint32_t> columns;
    columns.reserve(size->width);
    for (unsigned x = 0; x < size->width; ++x) {
      const uint64_t sx = uint64_t(x) * h.HWResolution[0] / kFaxDpi;
      if (sx >= h.cupsWidth) break;
      columns.push_back(uint32_t(sx));
    }
    // A 1-bit raster at the fax's own density across is the fax row already, bit for bit.
    const bool bit_for_bit = (kind == Kind::kBlackOnes || kind == Kind::kWhiteOnes) && h.HWResolution[0] == kFaxDpi;
    // Fax rows made from the same raster row are alike, unless grey is dithered (its threshold
    // changes from row to row): a raster of lower resolution than the fax's has each row made
    // once and sent again, not worked out pixel by pixel for every fax row it covers.
    const bool alike_from_one_row = kind != Kind::kGrey && kind != Kind::kWhiteGrey;
    uint64_t made_from = UINT64_MAX;  // the raster row `row` holds (cupsHeight: white paper)
    for (unsigned y = 0; ok && y < size->height; ++y) {
      // The raster row that covers this fax row; below the raster's end the paper is white.
      const uint64_t sy = std::min<uint64_t>(uint64_t(y) * h.HWResolution[1] / kFaxDpi, h.cupsHeight);
      if (alike_from_one_row && sy == made_from) {
        ok = stream.Block(row.data(), SentLength(row, colour));
        continue;
      }
      made_from = sy;
      std::fill(row.begin(), row.end(), colour ? 0xFF : 0);
      if (sy < h.cupsHeight) {
        while (next_source <= sy) {
          if (cups.cupsRasterReadPixels(raster, src.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
            out.error = "the document broke off inside page " + std::to_string(out.pages + 1);
            ok = false;
            break;
          }
          ++next_source;
        }
        if (!ok) break;
        if (bit_for_bit) {
          CopyBits(src.data(), row.data(), columns.size(), kind == Kind::kWhiteOnes);
        } else {
          for (unsigned x = 0; x < columns.size(); ++x) {
            const uint32_t sx = columns[x];
            if (colour) {
              for (int c = 0; c < 3; ++c) row[x * 3 + c] = src[size_t(sx) * 3 + c];
            } else if (Ink(kind, src.data(), sx, x, y)) {
              row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
          }
        }
      }
      ok = stream.Block(row.data(), SentLength(row, colour));
    }
    // The rest of the raster's page, below what the fax page holds.
    while (ok && next_source < h.cupsHeight) {
      if (cups.cupsRasterReadPixels(raster, src.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
        out.error = "the document broke off inside page " + std::to_string(out.pages + 1);
        ok = false;
      }
      ++next_source;
    }
    ok = ok && stream.Token("ENDPG") && stream.Send();
    if (ok) ++out.pages;
  }
  cups.cupsRasterClose(raster);
  if (ok && out.pages == 0) {
    out.error = kNoPages;
    ok = false;
  }
  ok = ok && stream.Token("ENDJB") && stream.Send();
  // A failed job still sends what it made: the reader then sees a stream that began and broke off
  // before its end, the job's failure, as when every row went out at once. Held back, a job that
  // failed before its first page sent nothing, which the monitor took for a finished empty job.
  if (!ok) stream.Send();
  if (!ok && out.error.empty()) {
    out.error = kUnwritten;
    out.unwritten = true;
  }
  out.ok = ok;
  return out;
}

bool LooksLikeCupsRaster(const uint8_t* head, size_t size) {
  if (size < 4) return false;
  for (const char* sync : {"RaSt", "tSaR", "RaS2", "2SaR", "RaS3", "3SaR"})
    if (std::memcmp(head, sync, 4) == 0) return true;
  return false;
}

const StreamPageSize* StreamPageSizeOf(double width_pt, double height_pt) {
  for (const StreamPageSize& s : kSizes)
    if (std::fabs(width_pt - s.width_pt) <= 6 && std::fabs(height_pt - s.height_pt) <= 6) return &s;
  return nullptr;
}

MonoPageStream::MonoPageStream(const WriteBytes& write, const StreamPageSize& size)
    : stream_(std::make_unique<StreamWriter>(write)), size_(size) {
  out_.ok = stream_->Token("STDOC");
}

MonoPageStream::~MonoPageStream() = default;

bool MonoPageStream::Page(const uint8_t* rows, size_t stride) {
  const size_t row_bytes = (size_.width + 7) / 8;
  if (!out_.ok || stride < row_bytes) return out_.ok = false;
  bool ok = stream_->Token(size_.token) && stream_->Token("PORT");
  row_.resize(row_bytes);
  const uint8_t past_width = size_.width % 8 ? uint8_t(0xFF >> (size_.width % 8)) : 0;
  for (unsigned y = 0; ok && y < size_.height; ++y) {
    std::memcpy(row_.data(), rows + size_t(y) * stride, row_bytes);
    row_.back() &= uint8_t(~past_width);
    size_t length = row_bytes;
    while (length > 0 && row_[length - 1] == 0) --length;  // a short row ends in white
    ok = stream_->Block(row_.data(), length);
  }
  ok = ok && stream_->Token("ENDPG") && stream_->Send();
  if (ok) ++out_.pages;
  return out_.ok = ok;
}

FilterOutcome MonoPageStream::End(const std::string& error) {
  FilterOutcome out = out_;
  const bool written = out_.ok;
  out.error = !error.empty() ? error : written && out.pages == 0 ? kNoPages : "";
  out.ok = written && out.error.empty() && stream_->Token("ENDJB") && stream_->Send();
  if (!out.ok) {
    stream_->Send();  // what was made: the reader sees a stream that broke off
    if (out.error.empty()) {
      out.error = kUnwritten;
      out.unwritten = true;
    }
  }
  return out;
}

}  // namespace vx::spooler
