// The fax coder against libtiff: an A4 page (1728 x 2200, text-like) coded to transmission-ready
// lines and decoded back to rows by our coder, side by side with libtiff writing the same rows as a
// G3 TIFF in memory and reading them back. Rounds alternate between the two; the figure is the
// median of libtiff's time over ours (target >= 0.8).
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/imaging/mh_codec.h"

namespace {

// The width is a multiple of 8, so a row is exactly 216 bytes with no padding bits.
constexpr int kWidth = 1728, kHeight = 2200, kStride = kWidth / 8;

// Builds a page of random short runs, with set bits as ink. The fixed seed gives the same page on
// every run, so coded sizes can be compared between runs.
std::vector<uint8_t> TextPage() {
  std::vector<uint8_t> rows(static_cast<size_t>(kStride) * kHeight, 0);
  std::mt19937 rng(42);
  for (int y = 0; y < kHeight; ++y) {
    // Leaves 8 blank rows in every 32 as line spacing, and blank margins at top and bottom.
    if (y % 32 >= 24 || y < 100 || y > kHeight - 100) continue;
    int x = 80 + static_cast<int>(rng() % 16);
    while (x < kWidth - 80) {
      int ink = 1 + static_cast<int>(rng() % 6), gap = 1 + static_cast<int>(rng() % 12);
      // About one gap in nine is widened by 20 to 79 pixels, like a space between words, so the
      // coder also meets longer white runs.
      if (rng() % 9 == 0) gap += 20 + static_cast<int>(rng() % 60);
      // The leftmost pixel is the high bit: x = 83 sets 0x80 >> 3 = 0x10 in byte 10. A run starts
      // at 1647 at the latest and is at most 6 long, so it stays inside the row.
      for (int i = x; i < x + ink; ++i) rows[static_cast<size_t>(y) * kStride + i / 8] |= 0x80 >> (i % 8);
      x += ink + gap;
    }
  }
  return rows;
}

// A growable in-memory file for libtiff.
struct MemFile {
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
};
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  // Reads stop at the end of the data, and a position at or past the end yields 0 bytes instead of
  // wrapping the unsigned subtraction.
  uint64_t take = std::min<uint64_t>(n, m->pos < m->bytes.size() ? m->bytes.size() - m->pos : 0);
  std::memcpy(buf, m->bytes.data() + m->pos, take);
  m->pos += take;
  return static_cast<tmsize_t>(take);
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  // Grows only when the write passes the end, so libtiff can seek back and overwrite earlier
  // bytes, such as the directory offset in the header.
  if (m->pos + n > m->bytes.size()) m->bytes.resize(m->pos + n);
  std::memcpy(m->bytes.data() + m->pos, buf, n);
  m->pos += n;
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  m->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : m->bytes.size() + off;
  return m->pos;
}
// Leaves the bytes alone, because the same MemFile is reopened for reading after the writer
// closes.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemFile*>(h)->bytes.size(); }
// Zero tells libtiff that the file cannot be mapped, so it reads through MemRead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// `back` must already have the size of the page, as rows are read straight into it. The returned
// size is that of the whole TIFF, header and directory included.
size_t LibtiffRoundTrip(const std::vector<uint8_t>& page, std::vector<uint8_t>& back) {
  MemFile m;
  TIFF* t = TIFFClientOpen("mem", "w", &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  // The 2-D option is not set, so rows are coded one-dimensionally; fill bits make each
  // end-of-line code finish on a byte boundary.
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  // Zero is white, matching TextPage, where set bits are ink.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kHeight);
  std::vector<uint8_t> row(kStride);
  for (int y = 0; y < kHeight; ++y) {
    // TIFFWriteScanline takes a non-const buffer, so each row goes through a scratch copy and the
    // shared page stays untouched.
    std::memcpy(row.data(), &page[static_cast<size_t>(y) * kStride], kStride);
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing flushes the strip and writes the directory, so the size is complete only after this.
  TIFFClose(t);
  size_t coded = m.bytes.size();
  m.pos = 0;
  t = TIFFClientOpen("mem", "r", &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  for (int y = 0; y < kHeight; ++y) TIFFReadScanline(t, &back[static_cast<size_t>(y) * kStride], y, 0);
  TIFFClose(t);
  return coded;
}

size_t OurRoundTrip(const std::vector<uint8_t>& page, std::vector<uint8_t>& back) {
  std::vector<uint8_t> coded = vx::imaging::EncodeMhPage(page.data(), kWidth, kHeight, kStride);
  vx::imaging::MhDecodeResult r = vx::imaging::DecodeMh(coded, kWidth);
  // Replaces the caller's vector outright, so unlike in LibtiffRoundTrip its earlier size does not
  // matter.
  back = std::move(r.pixels);
  return coded.size();
}

template <typename F>
double Seconds(F f, int reps) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

}  // namespace

int main() {
  const std::vector<uint8_t> page = TextPage();
  std::vector<uint8_t> ours_back, tiff_back(page.size());
  size_t ours_bytes = OurRoundTrip(page, ours_back);
  size_t tiff_bytes = LibtiffRoundTrip(page, tiff_back);
  // Checked before any timing, since a speed figure means nothing if either side loses pixels.
  if (ours_back != page || tiff_back != page) {
    std::printf("FAIL imaging: a round trip did not give the page back\n");
    return 1;
  }
  std::vector<double> ratios, ours_s, tiff_s;
  const int rounds = 15, reps = 5;
  for (int r = 0; r < rounds; ++r) {
    double o = Seconds([&] { OurRoundTrip(page, ours_back); }, reps);
    double t = Seconds([&] { LibtiffRoundTrip(page, tiff_back); }, reps);
    ours_s.push_back(o);
    tiff_s.push_back(t);
    ratios.push_back(t / o);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double ratio = median(ratios);
  std::printf("page 1728x2200 text-like: ours %zu coded bytes, libtiff %zu bytes (G3 TIFF)\n", ours_bytes, tiff_bytes);
  std::printf("encode+decode per page: ours %.3f ms, libtiff %.3f ms (medians)\n", median(ours_s) * 1e3,
              median(tiff_s) * 1e3);
  // The ratio is libtiff's time over ours, so 0.8 still passes when ours takes 1.25 times as long.
  std::printf("%s imaging: %.2f of libtiff's rate (target >= 0.8)\n", ratio >= 0.8 ? "PASS" : "FAIL", ratio);
  return ratio >= 0.8 ? 0 : 1;
}
