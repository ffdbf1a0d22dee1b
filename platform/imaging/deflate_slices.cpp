#include "platform/imaging/deflate_slices.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

namespace vx::imaging {
namespace {

constexpr size_t kWindow = 32768;
// Below this a slice is not worth a thread of its own.
constexpr size_t kSmallestSlice = 64 * 1024;
constexpr size_t kMostSlices = 4;

// Raw deflate of [begin, end) with the bytes before `begin` (up to a window) as its dictionary;
// the last slice finishes the stream, the others end on a byte boundary (a sync flush).
bool DeflateSlice(const uint8_t* data, size_t begin, size_t end, bool last, int level, bool two_tone,
                  std::vector<uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // The strongest level follows up to 4096 earlier matches of each string. Rows of one bit a
  // pixel (a fax page) are mostly long runs that the first few matches cover: past 64 of them a
  // page takes five times as long for a file a tenth of a percent smaller.
  if (two_tone && level == 9) deflateTune(&z, 32, 258, 258, 64);
  bool ok = true;
  if (begin > 0) {
    const size_t dict = std::min(begin, kWindow);
    ok = deflateSetDictionary(&z, data + begin - dict, static_cast<uInt>(dict)) == Z_OK;
  }
  out.resize(deflateBound(&z, static_cast<uLong>(end - begin)) + 64);
  z.next_in = const_cast<Bytef*>(data + begin);
  z.avail_in = static_cast<uInt>(end - begin);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (ok) {
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = z.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK && z.avail_out > 0);
  }
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return ok;
}

}  // namespace

bool DeflateInSlices(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out, bool two_tone) {
  level = std::clamp(level, 1, 9);
  const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t count = std::clamp<size_t>(size / kSmallestSlice, 1, std::min(kMostSlices, threads));
  std::vector<std::vector<uint8_t>> slices(count);
  std::vector<char> done(count, 0);
  std::vector<std::thread> workers;
  const auto bounds = [&](size_t i) { return size / count * i; };
  for (size_t i = 1; i < count; ++i)
    workers.emplace_back([&, i] {
      done[i] = DeflateSlice(data, bounds(i), i + 1 == count ? size : bounds(i + 1), i + 1 == count, level, two_tone,
                             slices[i]);
    });
  done[0] = DeflateSlice(data, 0, count == 1 ? size : bounds(1), count == 1, level, two_tone, slices[0]);
  for (std::thread& w : workers) w.join();
  if (std::find(done.begin(), done.end(), 0) != done.end()) return false;

  // The zlib header (deflate, 32K window, the level's class), the slices, the Adler-32 of it all.
  const int level_class = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  const unsigned cmf = 0x78, flg0 = static_cast<unsigned>(level_class) << 6;
  const unsigned flg = flg0 + (31 - ((cmf << 8 | flg0) % 31)) % 31;
  out.clear();
  out.push_back(static_cast<uint8_t>(cmf));
  out.push_back(static_cast<uint8_t>(flg));
  for (const auto& slice : slices) out.insert(out.end(), slice.begin(), slice.end());
  uLong adler = adler32(0L, Z_NULL, 0);
  for (size_t at = 0; at < size;) {
    const size_t n = std::min<size_t>(size - at, 1u << 30);
    adler = adler32(adler, data + at, static_cast<uInt>(n));
    at += n;
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return true;
}

}  // namespace vx::imaging
