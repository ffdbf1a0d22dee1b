#include "platform/imaging/tiff_page_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/imaging/file_beside.h"
#include "platform/imaging/libtiff_open.h"

namespace vx::imaging {

// libtiff reads and writes at a position of its own over one descriptor. Its writes into the bytes
// the file held when it was opened (when appending, only the link from the last old page to the
// first new one) are held back until Commit has every new byte in place.
struct TiffPageFile::Io {
  struct Held {
    uint64_t at;
    std::vector<uint8_t> bytes;
  };
  int fd = -1;
  uint64_t pos = 0;
  uint64_t end = 0;      // the file's size with what has been written
  uint64_t old_end = 0;  // its size when opened; 0 for a new file
  std::vector<Held> held;
  int write_errno = 0;  // the first write that failed (a full disk, the file size limit)
  // Non-zero: libtiff reads the header's link to the first page as this offset of the last page's
  // directory, so that it links a new page there without walking the pages before it.
  uint64_t shown_first_page = 0;
  bool big_endian = false;
};

namespace {

using Io = TiffPageFile::Io;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

Io* IoOf(thandle_t h) { return static_cast<Io*>(static_cast<void*>(h)); }

bool WriteAllAt(int fd, const uint8_t* bytes, size_t size, uint64_t at) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

tmsize_t IoRead(thandle_t h, void* buf, tmsize_t n) {
  Io* io = IoOf(h);
  if (n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < static_cast<size_t>(n)) {
    ssize_t got = ::pread(io->fd, out + done, static_cast<size_t>(n) - done, static_cast<off_t>(io->pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  // Bytes written but held back read as written.
  for (const Io::Held& w : io->held) {
    const uint64_t from = std::max(w.at, io->pos), to = std::min(w.at + w.bytes.size(), io->pos + done);
    if (from < to) std::memcpy(out + (from - io->pos), w.bytes.data() + (from - w.at), to - from);
  }
  if (io->shown_first_page && io->pos < 8 && io->pos + done > 4) {
    uint8_t link[4];
    for (int i = 0; i < 4; ++i)
      link[i] = static_cast<uint8_t>(io->shown_first_page >> (8 * (io->big_endian ? 3 - i : i)));
    const uint64_t from = std::max<uint64_t>(4, io->pos), to = std::min<uint64_t>(8, io->pos + done);
    std::memcpy(out + (from - io->pos), link + (from - 4), to - from);
  }
  io->pos += done;
  return static_cast<tmsize_t>(done);
}

tmsize_t IoWrite(thandle_t h, void* buf, tmsize_t n) {
  Io* io = IoOf(h);
  if (n <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buf);
  size_t size = static_cast<size_t>(n);
  uint64_t at = io->pos;
  if (at < io->old_end) {
    const size_t into_old = static_cast<size_t>(std::min<uint64_t>(size, io->old_end - at));
    io->held.push_back({at, std::vector<uint8_t>(bytes, bytes + into_old)});
    bytes += into_old;
    size -= into_old;
    at += into_old;
  }
  if (!WriteAllAt(io->fd, bytes, size, at)) {
    if (!io->write_errno) io->write_errno = errno;
    return -1;
  }
  io->pos += static_cast<uint64_t>(n);
  io->end = std::max(io->end, io->pos);
  return n;
}

toff_t IoSeek(thandle_t h, toff_t off, int whence) {
  Io* io = IoOf(h);
  const uint64_t base = whence == SEEK_CUR ? io->pos : whence == SEEK_END ? io->end : 0;
  io->pos = base + off;  // libtiff passes a step back as a wrapped value
  return io->pos;
}

int IoClose(thandle_t) { return 0; }  // the descriptor is the page file's to close
toff_t IoSize(thandle_t h) { return IoOf(h)->end; }
int IoMap(thandle_t, void**, toff_t*) { return 0; }
void IoUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenTiff(Io* io, const std::string& name, const char* mode, const LibtiffOpenOptions& options) {
  io->pos = 0;
  return TIFFClientOpenExt(name.c_str(), mode, static_cast<thandle_t>(static_cast<void*>(io)), IoRead, IoWrite,
                           IoSeek, IoClose, IoSize, IoMap, IoUnmap, options.get());
}

// Whether the file holds a TIFF whose first page libtiff reads; only that page's directory is read.
bool FirstPageReadable(Io* io, const std::string& name, std::string* why) {
  LibtiffOpenOptions options(why);
  TIFF* t = OpenTiff(io, name, "r", options);
  if (!t) return false;
  uint32_t width = 0, height = 0;
  const bool sized = TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) &&
                     width > 0 && height > 0;
  TIFFClose(t);
  if (!sized && why->empty()) *why = "its first page has no size";
  return sized;
}

// ---- the end of a file's chain of pages ---------------------------------------------------------
// libtiff links a new page to the last page's directory, which it finds by walking the directories
// from the first page's on, every time a file is opened to add pages. A document added to a page at
// a time (the port monitor's pages, received pages) would cost a walk of every page before each new
// one. The end of the chain is found here instead: from where this process last left it, when the
// file is as it left it, else by one walk.

bool ReadAllAt(int fd, uint8_t* out, size_t size, uint64_t at) {
  while (size > 0) {
    ssize_t n = ::pread(fd, out, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

// A classic TIFF's byte order and the offset of its first page's directory; false for any other
// file (a BigTIFF is left to libtiff's own walk).
bool ReadClassicHeader(int fd, bool* big_endian, uint64_t* first_page) {
  uint8_t h[8];
  if (!ReadAllAt(fd, h, sizeof h, 0)) return false;
  *big_endian = h[0] == 'M';
  if (!(h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) && !(h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42))
    return false;
  *first_page = *big_endian ? (uint64_t{h[4]} << 24 | uint64_t{h[5]} << 16 | uint64_t{h[6]} << 8 | h[7])
                            : (uint64_t{h[7]} << 24 | uint64_t{h[6]} << 16 | uint64_t{h[5]} << 8 | h[4]);
  return true;
}

enum class ChainEnd { kFound, kBroken };

// Follows the chain from the directory at `from` to the one with no next page. Broken: a link
// leaves the file or comes back to a page already passed (libtiff would go round it forever).
ChainEnd FollowChain(int fd, bool big_endian, uint64_t from, uint64_t file_size, uint64_t* last) {
  auto number = [&](const uint8_t* b, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[big_endian ? i : bytes - 1 - i];
    return v;
  };
  std::unordered_set<uint64_t> passed;
  for (uint64_t at = from;;) {
    uint8_t count[2], next[4];
    if (at < 8 || at + 2 > file_size || !passed.insert(at).second || !ReadAllAt(fd, count, 2, at))
      return ChainEnd::kBroken;
    const uint64_t link_at = at + 2 + 12 * number(count, 2);
    if (link_at + 4 > file_size || !ReadAllAt(fd, next, 4, link_at)) return ChainEnd::kBroken;
    const uint64_t following = number(next, 4);
    if (following == 0) {
      *last = at;
      return ChainEnd::kFound;
    }
    at = following;
  }
}

// Where this process left the chains of the files it wrote, each as the file was then.
struct KnownEnd {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime;
  uint64_t last_page;
};
std::mutex known_ends_mutex;
std::vector<KnownEnd> known_ends;  // a few files at a time are written; the oldest are forgotten
constexpr size_t kKnownEnds = 32;

bool SameFile(const KnownEnd& e, const struct stat& st) {
  return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec &&
         e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

uint64_t KnownLastPage(const struct stat& st) {
  std::lock_guard<std::mutex> lock(known_ends_mutex);
  for (const KnownEnd& e : known_ends)
    if (SameFile(e, st)) return e.last_page;
  return 0;
}

void RememberLastPage(const struct stat& st, uint64_t last_page) {
  std::lock_guard<std::mutex> lock(known_ends_mutex);
  std::erase_if(known_ends, [&](const KnownEnd& e) { return e.dev == st.st_dev && e.ino == st.st_ino; });
  if (known_ends.size() >= kKnownEnds) known_ends.erase(known_ends.begin());
  known_ends.push_back({st.st_dev, st.st_ino, st.st_size, st.st_mtim, last_page});
}

// The last page's directory of the file open as `fd` (of status `st`), from where this process left
// it when it can; 0 when the file is not a classic TIFF (libtiff walks it itself). False: the chain
// is broken, and no page can be linked to it.
bool FindLastPage(int fd, const struct stat& st, bool* big_endian, uint64_t* last_page) {
  *last_page = 0;
  uint64_t first = 0;
  if (!ReadClassicHeader(fd, big_endian, &first)) return true;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file changed since it was left is walked again; so is one whose known end is no end.
  if (const uint64_t known = KnownLastPage(st); known && FollowChain(fd, *big_endian, known, size, last_page) == ChainEnd::kFound)
    return true;
  return FollowChain(fd, *big_endian, first, size, last_page) == ChainEnd::kFound;
}

// Notes where the chain of the file just written ends, following it from `from` (a page it had
// before, or 0 for its first) over the pages added.
void NoteLastPage(int fd, uint64_t from) {
  struct stat st;
  bool big_endian = false;
  uint64_t first = 0, last = 0;
  if (::fstat(fd, &st) != 0 || !ReadClassicHeader(fd, &big_endian, &first)) return;
  if (FollowChain(fd, big_endian, from ? from : first, static_cast<uint64_t>(st.st_size), &last) == ChainEnd::kFound)
    RememberLastPage(st, last);
}

void DensityTags(TIFF* t, float xdpi, float ydpi) {
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, xdpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, ydpi);
}

}  // namespace

std::unique_ptr<TiffPageFile> TiffPageFile::Open(const std::string& path, TiffWriteMode mode, std::string* error) {
  std::unique_ptr<TiffPageFile> file(new TiffPageFile);
  file->path_ = path;
  file->io_ = std::make_unique<Io>();
  Io& io = *file->io_;
  const char* tiff_mode = "w";
  if (mode == TiffWriteMode::Append) {
    io.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (io.fd < 0 && errno != ENOENT) {
      SetError(error, path + ": " + std::strerror(errno));
      return nullptr;
    }
  }
  if (io.fd >= 0) {
    // A second writer adding pages to the same file waits until this one is done.
    while (::flock(io.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st;
    // Our readers take a file whole, up to a limit: pages past it could never be read back.
    if (::fstat(io.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxTiffFileBytes) {
      SetError(error, path + ": not a regular file of acceptable size; not appending");
      return nullptr;
    }
    io.end = io.old_end = static_cast<uint64_t>(st.st_size);
    std::string why;
    if (!FirstPageReadable(&io, path, &why)) {
      SetError(error, path + " is not a readable TIFF file; not appending: " + why);
      return nullptr;
    }
    if (!FindLastPage(io.fd, st, &io.big_endian, &io.shown_first_page)) {
      SetError(error, path + ": the chain of its pages is broken; not appending");
      return nullptr;
    }
    tiff_mode = "a";
  } else {
    io.fd = CreateFileBeside(path, &file->temp_, error);
    if (io.fd < 0) return nullptr;
  }
  LibtiffOpenOptions options(&file->tiff_error_);
  file->tiff_ = OpenTiff(&io, path, tiff_mode, options);
  if (!file->tiff_) {
    SetError(error, path + ": " + (file->tiff_error_.empty() ? "cannot be opened as a TIFF file" : file->tiff_error_));
    return nullptr;
  }
  return file;
}

TiffPageFile::~TiffPageFile() { Abandon(); }

void TiffPageFile::Abandon() {
  // Closing may still flush bytes into the file: they go past its old end, and are cut off below.
  if (tiff_) TIFFClose(tiff_);
  tiff_ = nullptr;
  if (!io_ || io_->fd < 0) return;
  if (temp_.empty() && io_->end > io_->old_end) {
    // Should the cut fail, the old pages are intact all the same: nothing links to the bytes after them.
    [[maybe_unused]] int cut = ::ftruncate(io_->fd, static_cast<off_t>(io_->old_end));
  }
  ::close(io_->fd);
  io_->fd = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool TiffPageFile::AddPage(const BilevelRows& page, const TiffPageSpec& spec, std::string* error) {
  if (page.width <= 0 || page.height <= 0 || page.width > kMaxPageWidth || page.height > kMaxPageHeight ||
      !page.top) {
    SetError(error, "page has no rows or a bad size");
    return false;
  }
  auto tags = [&](TIFF* t) {
    uint16_t compression = COMPRESSION_CCITTFAX3;
    uint32_t t4 = GROUP3OPT_FILLBITS;
    switch (spec.coding) {
      case TiffCoding::Group3: break;
      case TiffCoding::Group3TwoD: t4 |= GROUP3OPT_2DENCODING; break;
      case TiffCoding::Group4: compression = COMPRESSION_CCITTFAX4; break;
      case TiffCoding::None: compression = COMPRESSION_NONE; break;
    }
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, spec.fill_order == 1 ? FILLORDER_MSB2LSB : FILLORDER_LSB2MSB);
    DensityTags(t, spec.xdpi, spec.ydpi);
    int rps = spec.rows_per_strip > 0 ? std::min(spec.rows_per_strip, page.height) : page.height;
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rps));
  };
  return AddRows(tags, page.height, page.stride(), [&](int y) { return page.top + page.step * y; }, error);
}

bool TiffPageFile::AddRgbPage(const RgbPage& page, float xdpi, float ydpi, std::string* error) {
  if (page.width <= 0 || page.height <= 0 || page.width > kMaxPageWidth || page.height > kMaxPageHeight ||
      page.pixels.size() < static_cast<size_t>(page.width) * static_cast<size_t>(page.height) * 3) {
    SetError(error, "page has no pixels or a bad size");
    return false;
  }
  const size_t stride = static_cast<size_t>(page.width) * 3;
  auto tags = [&](TIFF* t) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    DensityTags(t, xdpi, ydpi);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  };
  return AddRows(tags, page.height, stride,
                 [&](int y) { return page.pixels.data() + stride * static_cast<size_t>(y); }, error);
}

bool TiffPageFile::AddRows(const std::function<void(TIFF*)>& tags, int height, size_t stride,
                           const std::function<const uint8_t*(int)>& row_at, std::string* error) {
  if (failure_.empty() && !tiff_) failure_ = path_ + ": the file is no longer open";
  if (failure_.empty()) {
    tags(tiff_);
    // libtiff may code a row in place: each is copied first.
    std::vector<uint8_t> row(stride);
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
      std::memcpy(row.data(), row_at(y), stride);
      ok = TIFFWriteScanline(tiff_, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff_) == 1 && tiff_error_.empty();
    if (ok) {
      ++pages_added_;
      return true;
    }
    failure_ = WhyFailed();
  }
  // A page that failed half way may have left libtiff's directory in any state: no later page
  // or Commit goes on from it.
  SetError(error, failure_);
  return false;
}

std::string TiffPageFile::WhyFailed() const {
  if (io_ && io_->write_errno) return path_ + ": " + std::strerror(io_->write_errno);
  return tiff_error_.empty() ? path_ + ": the page could not be written" : tiff_error_;
}

bool TiffPageFile::Commit(std::string* error) {
  if (failure_.empty() && !tiff_) failure_ = path_ + ": the file is no longer open";
  if (failure_.empty() && !temp_.empty() && pages_added_ == 0) failure_ = path_ + ": no page to write";
  if (failure_.empty()) {
    TIFFClose(tiff_);
    tiff_ = nullptr;
    if (!tiff_error_.empty() || io_->write_errno) failure_ = WhyFailed();
  }
  // Every new byte is in place: now the link that makes the new pages part of the file.
  for (const Io::Held& w : io_->held) {
    if (!failure_.empty()) break;
    if (!WriteAllAt(io_->fd, w.bytes.data(), w.bytes.size(), w.at)) failure_ = path_ + ": " + std::strerror(errno);
  }
  if (failure_.empty()) NoteLastPage(io_->fd, io_->shown_first_page);
  if (failure_.empty() && ::close(std::exchange(io_->fd, -1)) != 0) failure_ = path_ + ": " + std::strerror(errno);
  if (!failure_.empty()) {
    Abandon();
    SetError(error, failure_);
    return false;
  }
  if (!temp_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    SetError(error, path_ + ": " + std::strerror(errno));
    ::unlink(temp_.c_str());
    return false;
  }
  return true;
}

// ---- one page at a time --------------------------------------------------------------------

bool WriteTiffPage(const std::string& path, const BilevelPage& page, const TiffPageSpec& spec, TiffWriteMode mode,
                   std::string* error) {
  if (page.rows.size() < page.stride() * static_cast<size_t>(std::max(page.height, 0))) {
    SetError(error, "page has no rows or a bad size");
    return false;
  }
  BilevelRows rows{page.width, page.height, page.rows.data(), static_cast<ptrdiff_t>(page.stride())};
  return WriteTiffPage(path, rows, spec, mode, error);
}

bool WriteTiffPage(const std::string& path, const BilevelRows& page, const TiffPageSpec& spec, TiffWriteMode mode,
                   std::string* error) {
  auto file = TiffPageFile::Open(path, mode, error);
  return file && file->AddPage(page, spec, error) && file->Commit(error);
}

bool WriteTiffRgbPage(const std::string& path, const RgbPage& page, float xdpi, float ydpi, std::string* error) {
  auto file = TiffPageFile::Open(path, TiffWriteMode::Replace, error);
  return file && file->AddRgbPage(page, xdpi, ydpi, error) && file->Commit(error);
}

}  // namespace vx::imaging
