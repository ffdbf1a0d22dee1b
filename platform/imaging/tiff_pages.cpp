#include "platform/imaging/tiff_pages.h"

#include "platform/imaging/dib_rows.h"
#include "platform/imaging/libtiff_open.h"
#include "platform/imaging/mh_codec.h"
#include "platform/imaging/page_buffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx::imaging {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// ---- reading --------------------------------------------------------------------------------

struct TiffReader::Source {
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
  std::string error;    // libtiff's first error text since the last clear
  std::string warning;  // and its first warning
};

namespace {

tmsize_t SourceRead(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<TiffReader::Source*>(static_cast<void*>(h));
  if (n <= 0 || s->pos >= s->bytes.size()) return 0;
  uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), s->bytes.size() - s->pos);
  std::memcpy(buf, s->bytes.data() + s->pos, take);
  s->pos += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t SourceWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t SourceSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffReader::Source*>(static_cast<void*>(h));
  uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes.size() : 0;
  uint64_t target = base + off;  // libtiff passes negative offsets as wrapped values
  if (whence == SEEK_SET) target = off;
  if (target > s->bytes.size()) target = s->bytes.size();
  s->pos = target;
  return s->pos;
}
int SourceClose(thandle_t) { return 0; }
toff_t SourceSize(thandle_t h) { return static_cast<TiffReader::Source*>(static_cast<void*>(h))->bytes.size(); }
int SourceMap(thandle_t, void**, toff_t*) { return 0; }
void SourceUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TiffReader::~TiffReader() {
  if (tiff_) TIFFClose(static_cast<TIFF*>(tiff_));
}

std::unique_ptr<TiffReader> TiffReader::Open(std::vector<uint8_t> bytes, std::string* error) {
  std::unique_ptr<TiffReader> r(new TiffReader);
  r->source_ = std::make_unique<Source>();
  r->source_->bytes = std::move(bytes);
  if (r->source_->bytes.size() < 8) {
    SetError(error, "not a TIFF file (too short)");
    return nullptr;
  }
  LibtiffOpenOptions opts(&r->source_->error, &r->source_->warning);
  TIFF* t = TIFFClientOpenExt("memory", "rm", static_cast<thandle_t>(r->source_.get()), SourceRead,
                              SourceWrite, SourceSeek, SourceClose, SourceSize, SourceMap,
                              SourceUnmap, opts.get());
  if (!t) {
    SetError(error, r->source_->error.empty() ? "not a TIFF file" : r->source_->error);
    return nullptr;
  }
  r->tiff_ = t;
  // Count pages by walking the directories; libtiff refuses directory loops.
  int count = 1;
  while (TIFFReadDirectory(t)) {
    if (++count > 10000) break;
  }
  r->page_count_ = count;
  if (!r->SelectPage(0)) {
    SetError(error, "the first page cannot be read: " + r->source_->error);
    return nullptr;
  }
  return r;
}

const std::vector<uint8_t>& TiffReader::bytes() const { return source_->bytes; }

bool TiffReader::SelectPage(int index) {
  TIFF* t = static_cast<TIFF*>(tiff_);
  if (index < 0 || index >= page_count_) return false;
  if (!TIFFSetDirectory(t, static_cast<tdir_t>(index))) return false;
  return LoadInfo();
}

bool TiffReader::LoadInfo() {
  TIFF* t = static_cast<TIFF*>(tiff_);
  info_ = {};
  uint32_t w = 0, h = 0;
  uint16_t bits = 1, spp = 1, comp = COMPRESSION_NONE, photo = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h)) return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) photo = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  float xr = 0, yr = 0;
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr);
  if (unit == RESUNIT_CENTIMETER) {
    xr *= 2.54f;
    yr *= 2.54f;
  }
  if (w == 0 || h == 0 || w > kMaxPageWidth || h > kMaxPageHeight ||
      static_cast<uint64_t>(w) * h > kMaxPagePixels)
    return false;
  info_.width = static_cast<int>(w);
  info_.height = static_cast<int>(h);
  info_.bits_per_sample = bits;
  info_.samples_per_pixel = spp;
  info_.compression = comp;
  info_.photometric = photo;
  info_.xdpi = xr;
  info_.ydpi = yr;
  if (comp == COMPRESSION_CCITTFAX3) {
    uint32_t t4 = 0;
    TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &t4);
    info_.two_d = (t4 & GROUP3OPT_2DENCODING) != 0;
  }
  return true;
}

namespace {

// Group 3 data with damaged lines (which libtiff refuses, or fills with whatever the bits gave)
// read the way received data is: a bad line repeats the last good one, and in 2-D data the lines
// coded against it too, up to the next 1-D line. Each strip is coded on its own. False when no
// strip gives a single good line (data without EOLs, say), so the caller keeps libtiff's reading.
bool ReadGroup3Tolerantly(TIFF* t, const TiffPageInfo& info, uint64_t file_size, BilevelPage& page) {
  uint32_t rows_per_strip = 0;
  uint16_t fill_order = FILLORDER_MSB2LSB;
  uint64_t* byte_counts = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill_order);
  if (!TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &byte_counts) || !byte_counts || rows_per_strip == 0) return false;
  rows_per_strip = std::min<uint32_t>(rows_per_strip, static_cast<uint32_t>(page.height));
  const uint32_t strips = TIFFNumberOfStrips(t);
  MhDecodeOptions options;
  options.order = fill_order == FILLORDER_LSB2MSB ? BitOrder::LsbFirst : BitOrder::MsbFirst;
  options.two_dimensional = info.two_d;
  std::fill(page.rows.begin(), page.rows.end(), 0);
  bool any_good = false;
  std::vector<uint8_t> coded;
  for (uint32_t s = 0; s < strips && static_cast<uint64_t>(s) * rows_per_strip < static_cast<uint64_t>(page.height); ++s) {
    const int first = static_cast<int>(s * rows_per_strip);
    const int rows = std::min(static_cast<int>(rows_per_strip), page.height - first);
    // A strip cannot hold more than the file, whatever its byte count says.
    coded.resize(static_cast<size_t>(std::min(byte_counts[s], file_size)));
    tmsize_t got = coded.empty() ? 0 : TIFFReadRawStrip(t, s, coded.data(), static_cast<tmsize_t>(coded.size()));
    coded.resize(got > 0 ? static_cast<size_t>(got) : 0);
    options.max_rows = rows;
    MhDecodeResult r = DecodeMh(coded, page.width, options);
    if (static_cast<size_t>(r.rows) > r.damaged.size()) any_good = true;
    // Rows the strip does not give stay white.
    const size_t bytes = page.stride() * static_cast<size_t>(std::max(0, std::min(r.rows, rows)));
    if (bytes > 0) std::memcpy(page.rows.data() + page.stride() * first, r.pixels.data(), bytes);
  }
  return any_good;
}

}  // namespace

bool TiffReader::ReadBilevel(BilevelPage& page, std::string* error) {
  TIFF* t = static_cast<TIFF*>(tiff_);
  source_->error.clear();
  source_->warning.clear();
  page.width = info_.width;
  page.height = info_.height;
  if (page.rows.capacity() < page.stride() * page.height) page.rows = TakePageBuffer(page.stride() * page.height);
  page.rows.assign(page.stride() * page.height, 0);
  const bool plain = info_.bilevel() && !TIFFIsTiled(t) &&
                     (info_.photometric == PHOTOMETRIC_MINISWHITE || info_.photometric == PHOTOMETRIC_MINISBLACK);
  if (plain && TIFFScanlineSize64(t) == page.stride()) {
    bool read = true;
    for (int y = 0; read && y < page.height; ++y)
      read = TIFFReadScanline(t, page.rows.data() + page.stride() * y, static_cast<uint32_t>(y), 0) == 1;
    // libtiff tells of bad Group 3 lines by an error or a warning but fills them with whatever
    // the bits gave, or gives up on the page; either way the page is read again the tolerant way.
    const bool damaged = !read || !source_->error.empty() || !source_->warning.empty();
    if (damaged && info_.compression == COMPRESSION_CCITTFAX3) {
      BilevelPage tolerant = page;
      if (ReadGroup3Tolerantly(t, info_, source_->bytes.size(), tolerant)) {
        page.rows = std::move(tolerant.rows);
        read = true;
      }
    }
    if (!read) {
      SetError(error, "page data cannot be decoded: " + source_->error);
      return false;
    }
    for (int y = 0; y < page.height; ++y) {
      uint8_t* row = page.rows.data() + page.stride() * y;
      if (info_.photometric == PHOTOMETRIC_MINISBLACK)
        for (size_t i = 0; i < page.stride(); ++i) row[i] = static_cast<uint8_t>(~row[i]);
      if (page.width % 8) row[page.stride() - 1] &= static_cast<uint8_t>(0xFF << (8 - page.width % 8));
    }
    return true;
  }
  // Grey, colour, palette or tiled pages: through RGB, dark pixels are ink.
  RgbPage rgb;
  if (!ReadRgb(rgb, error)) return false;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = rgb.pixels.data() + (static_cast<size_t>(y) * page.width + x) * 3;
      if (IsInk(p[0], p[1], p[2]))
        page.rows[page.stride() * y + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  return true;
}

bool TiffReader::ReadRgb(RgbPage& page, std::string* error, bool blue_first) {
  TIFF* t = static_cast<TIFF*>(tiff_);
  source_->error.clear();
  source_->warning.clear();
  page.width = info_.width;
  page.height = info_.height;
  const size_t n = static_cast<size_t>(page.width) * page.height;
  // libtiff's words are read into the page's own buffer and packed to three bytes in place, front
  // to back (a pixel's bytes never reach a word not yet read): one page-sized buffer, not two.
  page.pixels.resize(n * 4);
  uint8_t* const words = page.pixels.data();
  if (!TIFFReadRGBAImageOriented(t, static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height),
                                 reinterpret_cast<uint32_t*>(words), ORIENTATION_TOPLEFT, 0)) {
    SetError(error, "page cannot be read: " + source_->error);
    page.pixels.clear();
    return false;
  }
  uint8_t* out = words;
  const int first = blue_first ? 16 : 0, last = blue_first ? 0 : 16;  // shifts of libtiff's A-B-G-R words
  for (size_t i = 0; i < n; ++i) {
    uint32_t abgr;
    std::memcpy(&abgr, words + i * 4, 4);
    *out++ = static_cast<uint8_t>(abgr >> first);
    *out++ = static_cast<uint8_t>(abgr >> 8);
    *out++ = static_cast<uint8_t>(abgr >> last);
  }
  page.pixels.resize(n * 3);
  return true;
}

// ---- files --------------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
    SetError(error, path + ": not a regular file of acceptable size");
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return true;
}

}  // namespace vx::imaging
