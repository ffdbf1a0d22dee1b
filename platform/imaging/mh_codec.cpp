#include "platform/imaging/mh_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/imaging/mh_tables.h"

namespace vx::imaging {
namespace {

constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kReverse = MakeReverseTable();

// ---- rows -----------------------------------------------------------------------------------

inline int Pixel(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// First position p >= start (p < width) whose pixel differs from `colour`; width when none.
int FindOther(const uint8_t* row, int start, int width, int colour) {
  if (start >= width) return width;
  const uint8_t flip = colour ? 0xFF : 0x00;
  int byte = start >> 3;
  const int last_byte = (width - 1) >> 3;
  uint8_t b = static_cast<uint8_t>((row[byte] ^ flip) & (0xFF >> (start & 7)));
  while (b == 0) {
    if (++byte > last_byte) return width;
    // Skip eight bytes at a time through long runs.
    while (byte + 8 <= last_byte) {
      uint64_t w;
      std::memcpy(&w, row + byte, 8);
      if (w != (colour ? ~uint64_t{0} : 0)) break;
      byte += 8;
    }
    b = static_cast<uint8_t>(row[byte] ^ flip);
  }
  int p = (byte << 3) + (__builtin_clz(static_cast<unsigned>(b)) - 24);
  return std::min(p, width);
}

// The next changing element at or after `start`: a pixel whose colour differs from the one
// before it (the pixel before position 0 is white).
inline int NextChange(const uint8_t* row, int start, int width) {
  if (start >= width) return width;
  int before = start == 0 ? 0 : Pixel(row, start - 1);
  return FindOther(row, start, width, before);
}

void SetInk(uint8_t* row, int from, int to) {
  if (from >= to) return;
  int fb = from >> 3, tb = (to - 1) >> 3;
  uint8_t first = static_cast<uint8_t>(0xFF >> (from & 7));
  uint8_t last = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (fb == tb) {
    row[fb] |= first & last;
    return;
  }
  row[fb] |= first;
  if (tb > fb + 1) std::memset(row + fb + 1, 0xFF, tb - fb - 1);
  row[tb] |= last;
}

// ---- bit writer (most significant bit first) --------------------------------------------------

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t bits, int length) {
    acc_ = (acc_ << length) | bits;
    count_ += length;
    while (count_ >= 8) {
      count_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  void Put(mh::CodeWord c) { Put(c.bits, c.length); }
  // Pads the last byte with zeros.
  void Flush() {
    if (count_ > 0) Put(0, 8 - count_);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// One run: the make-up codes for its multiples of 64, then its terminating code.
void WriteMHCode(BitWriter& w, int run, int colour) {
  const mh::CodeWord* term = colour ? mh::kBlackTerminating : mh::kWhiteTerminating;
  const mh::CodeWord* makeup = colour ? mh::kBlackMakeUp : mh::kWhiteMakeUp;
  while (run > mh::kMaxMakeUp) {
    w.Put(mh::kSharedMakeUp[12]);
    run -= mh::kMaxMakeUp;
  }
  if (run >= 64) {
    int m = run / 64;
    w.Put(m <= 27 ? makeup[m] : mh::kSharedMakeUp[m - 28]);
    run -= m * 64;
  }
  w.Put(term[run]);
}

// ---- decoding tables ------------------------------------------------------------------------

constexpr int kPeekBits = 13;
struct RunEntry {
  int16_t run;     // >= 0 a run; kEolRun an EOL; kInvalid no code
  uint8_t length;
};
constexpr int16_t kInvalid = -1;
constexpr int16_t kEolRun = -2;

struct RunTables {
  RunEntry white[1 << kPeekBits];
  RunEntry black[1 << kPeekBits];
  // Mode codes: 0-6 vertical (a1 - b1 + 3), 7 pass, 8 horizontal.
  RunEntry mode[1 << 7];
};

void Fill(RunEntry* table, int peek_bits, mh::CodeWord c, int16_t value) {
  int shift = peek_bits - c.length;
  int base = c.bits << shift;
  for (int i = 0; i < (1 << shift); ++i) table[base + i] = {value, c.length};
}

const RunTables& Tables() {
  static const RunTables* tables = [] {
    auto* t = new RunTables;
    for (auto& e : t->white) e = {kInvalid, 0};
    for (auto& e : t->black) e = {kInvalid, 0};
    for (auto& e : t->mode) e = {kInvalid, 0};
    for (int r = 0; r < 64; ++r) {
      Fill(t->white, kPeekBits, mh::kWhiteTerminating[r], static_cast<int16_t>(r));
      Fill(t->black, kPeekBits, mh::kBlackTerminating[r], static_cast<int16_t>(r));
    }
    for (int m = 1; m <= 27; ++m) {
      Fill(t->white, kPeekBits, mh::kWhiteMakeUp[m], static_cast<int16_t>(m * 64));
      Fill(t->black, kPeekBits, mh::kBlackMakeUp[m], static_cast<int16_t>(m * 64));
    }
    for (int m = 0; m < 13; ++m) {
      Fill(t->white, kPeekBits, mh::kSharedMakeUp[m], static_cast<int16_t>(1792 + m * 64));
      Fill(t->black, kPeekBits, mh::kSharedMakeUp[m], static_cast<int16_t>(1792 + m * 64));
    }
    Fill(t->white, kPeekBits, mh::kEol, kEolRun);
    Fill(t->black, kPeekBits, mh::kEol, kEolRun);
    for (int v = 0; v < 7; ++v) Fill(t->mode, 7, mh::kVertical[v], static_cast<int16_t>(v));
    Fill(t->mode, 7, mh::kPass, 7);
    Fill(t->mode, 7, mh::kHorizontal, 8);
    return t;
  }();
  return *tables;
}

// ---- bit reader (most significant bit first) --------------------------------------------------

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size), bits_(size * 8) {}

  size_t pos() const { return pos_; }
  size_t remaining() const { return bits_ - pos_; }
  bool AtEnd() const { return pos_ >= bits_; }
  void Skip(size_t n) { pos_ = std::min(bits_, pos_ + n); }

  // The next n (<= 24) bits, zeros beyond the end of the data.
  uint32_t Peek(int n) const {
    size_t byte = pos_ >> 3;
    uint32_t v;
    if (byte + 4 <= size_) {
      std::memcpy(&v, data_ + byte, 4);
      v = __builtin_bswap32(v);
    } else {
      v = 0;
      for (size_t i = 0; i < 4; ++i) v = (v << 8) | (byte + i < size_ ? data_[byte + i] : 0);
    }
    return (v << (pos_ & 7)) >> (32 - n);
  }
  int Bit() const { return (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1; }

  // Counts the zero bits from the current position (without moving), up to `limit`.
  int CountZeros(int limit) const {
    size_t p = pos_;
    int n = 0;
    while (n < limit && p < bits_) {
      if ((p & 7) == 0 && data_[p >> 3] == 0 && n + 8 <= limit) {
        p += 8;
        n += 8;
        continue;
      }
      if ((data_[p >> 3] >> (7 - (p & 7))) & 1) break;
      ++p;
      ++n;
    }
    return n;
  }

  // Moves past the next EOL (eleven or more zeros and a one); false when there is none.
  bool SkipToEol() {
    int zeros = 0;
    while (pos_ < bits_) {
      if ((pos_ & 7) == 0 && data_[pos_ >> 3] == 0) {
        zeros += 8;
        pos_ += 8;
        continue;
      }
      if (Bit()) {
        ++pos_;
        if (zeros >= 11) return true;
        zeros = 0;
      } else {
        ++zeros;
        ++pos_;
      }
    }
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t bits_;
  size_t pos_ = 0;
};

enum class LineStatus { Ok, Bad, OutOfData };

// Reads one run of `colour` (make-up codes and a terminating code).
LineStatus ReadRun(BitReader& r, const RunEntry* table, int* run) {
  *run = 0;
  for (;;) {
    if (r.AtEnd()) return LineStatus::OutOfData;
    const RunEntry& e = table[r.Peek(kPeekBits)];
    if (e.run == kInvalid || e.run == kEolRun) {
      // A code that would need bits past the end is a cut line, not a bad one.
      return r.remaining() < static_cast<size_t>(kPeekBits) ? LineStatus::OutOfData : LineStatus::Bad;
    }
    if (e.length > r.remaining()) return LineStatus::OutOfData;
    r.Skip(e.length);
    *run += e.run;
    if (*run > 1 << 20) return LineStatus::Bad;
    if (e.run < 64) return LineStatus::Ok;
  }
}

LineStatus Decode1D(BitReader& r, uint8_t* row, int width) {
  const RunTables& t = Tables();
  int a0 = 0, colour = 0;
  while (a0 < width) {
    int run;
    LineStatus s = ReadRun(r, colour ? t.black : t.white, &run);
    if (s != LineStatus::Ok) return s;
    if (run > width - a0) return LineStatus::Bad;
    if (colour) SetInk(row, a0, a0 + run);
    a0 += run;
    colour ^= 1;
  }
  return LineStatus::Ok;
}

LineStatus Decode2D(BitReader& r, const uint8_t* ref, uint8_t* row, int width) {
  const RunTables& t = Tables();
  int a0 = -1, colour = 0;
  while (a0 < width) {
    if (r.AtEnd()) return LineStatus::OutOfData;
    const RunEntry& e = t.mode[r.Peek(7)];
    if (e.run == kInvalid) return r.remaining() < 7 ? LineStatus::OutOfData : LineStatus::Bad;
    if (e.length > r.remaining()) return LineStatus::OutOfData;
    r.Skip(e.length);
    int start = a0 < 0 ? 0 : a0;
    int b1 = NextChange(ref, a0 < 0 ? 0 : a0 + 1, width);
    if (b1 < width && Pixel(ref, b1) == colour) b1 = NextChange(ref, b1 + 1, width);
    if (e.run == 7) {  // pass
      int b2 = NextChange(ref, b1 + 1, width);
      if (b1 >= width) return LineStatus::Bad;
      if (colour) SetInk(row, start, b2);
      a0 = b2;
    } else if (e.run == 8) {  // horizontal
      int r1, r2;
      LineStatus s = ReadRun(r, colour ? t.black : t.white, &r1);
      if (s != LineStatus::Ok) return s;
      s = ReadRun(r, colour ? t.white : t.black, &r2);
      if (s != LineStatus::Ok) return s;
      if (r1 > width - start || r2 > width - start - r1) return LineStatus::Bad;
      SetInk(row, colour ? start : start + r1, colour ? start + r1 : start + r1 + r2);
      a0 = start + r1 + r2;
      if (a0 == start && a0 < width) return LineStatus::Bad;  // no progress
    } else {  // vertical
      int a1 = b1 + e.run - 3;
      if (a1 < start || a1 > width || (a0 >= 0 && a1 <= a0)) return LineStatus::Bad;
      if (colour) SetInk(row, start, a1);
      a0 = a1;
      colour ^= 1;
    }
  }
  return LineStatus::Ok;
}

}  // namespace

uint8_t ReverseByte(uint8_t b) { return kReverse[b]; }

void ReverseBits(std::span<uint8_t> bytes) {
  for (auto& b : bytes) b = kReverse[b];
}

// ---- encoder --------------------------------------------------------------------------------

MhEncoder::MhEncoder(int width, MhEncodeOptions options)
    : width_(std::max(width, 0)), options_(options) {
  const size_t stride = (static_cast<size_t>(width_) + 7) / 8;
  reference_.assign(stride + 8, 0);
  scratch_.assign(stride + 8, 0);
}

void MhEncoder::EncodeMHLine(const uint8_t* row, std::vector<uint8_t>& out) {
  const size_t stride = (static_cast<size_t>(width_) + 7) / 8;
  const uint8_t* line = row;
  if (options_.set_bits_are_white) {
    for (size_t i = 0; i < stride; ++i) scratch_[i] = static_cast<uint8_t>(~row[i]);
    line = scratch_.data();
  }
  const size_t first = out.size();
  BitWriter w(out);
  const bool mr = options_.k > 1;
  const bool one_d = !mr || line_in_group_ == 0;
  // Fill so that the EOL (and its tag bit) ends on a byte boundary: the writer starts at a
  // boundary, so 4 zeros before a 12-bit EOL, 3 before EOL + tag.
  if (mr) {
    w.Put(0, 3);
    w.Put(mh::kEol);
    w.Put(one_d ? 1 : 0, 1);
  } else {
    w.Put(0, 4);
    w.Put(mh::kEol);
  }
  if (one_d) {
    int a0 = 0, colour = 0;
    while (a0 < width_) {
      int a1 = FindOther(line, a0, width_, colour);
      WriteMHCode(w, a1 - a0, colour);
      a0 = a1;
      colour ^= 1;
    }
  } else {
    const uint8_t* ref = reference_.data();
    int a0 = -1, colour = 0;
    while (a0 < width_) {
      int start = a0 < 0 ? 0 : a0;
      int a1 = FindOther(line, a0 < 0 ? 0 : a0 + 1, width_, colour);
      int b1 = NextChange(ref, a0 < 0 ? 0 : a0 + 1, width_);
      if (b1 < width_ && Pixel(ref, b1) == colour) b1 = NextChange(ref, b1 + 1, width_);
      int b2 = NextChange(ref, b1 + 1, width_);
      if (b2 < a1) {
        w.Put(mh::kPass);
        a0 = b2;
      } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
        w.Put(mh::kVertical[a1 - b1 + 3]);
        a0 = a1;
        colour ^= 1;
      } else {
        int a2 = FindOther(line, std::min(a1 + 1, width_), width_, colour ^ 1);
        w.Put(mh::kHorizontal);
        WriteMHCode(w, a1 - start, colour);
        WriteMHCode(w, a2 - a1, colour ^ 1);
        a0 = a2;
      }
    }
  }
  w.Flush();
  if (mr) {
    std::memcpy(reference_.data(), line, stride);
    line_in_group_ = (line_in_group_ + 1) % options_.k;
  }
  if (options_.order == BitOrder::LsbFirst)
    ReverseBits(std::span<uint8_t>(out.data() + first, out.size() - first));
}

void MhEncoder::EncodeRows(const uint8_t* rows, int count, size_t stride, std::vector<uint8_t>& out) {
  for (int y = 0; y < count; ++y) EncodeMHLine(rows + static_cast<size_t>(y) * stride, out);
}

std::vector<uint8_t> EncodeMhPage(const uint8_t* rows, int width, int height, size_t stride,
                                  MhEncodeOptions options) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(std::max(height, 0)) * 32);
  MhEncoder enc(width, options);
  enc.EncodeRows(rows, height, stride, out);
  return out;
}

// ---- decoder --------------------------------------------------------------------------------

MhDecodeResult DecodeMh(std::span<const uint8_t> data, int width, MhDecodeOptions options) {
  MhDecodeResult res;
  res.width = std::max(width, 0);
  res.stride = (static_cast<size_t>(res.width) + 7) / 8;
  if (res.width == 0) return res;

  std::vector<uint8_t> reversed;
  const uint8_t* bytes = data.data();
  if (options.order == BitOrder::LsbFirst) {
    reversed.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) reversed[i] = kReverse[data[i]];
    bytes = reversed.data();
  }
  BitReader r(bytes, data.size());
  std::vector<uint8_t> last_good(res.stride, 0);  // white until a line decodes
  std::vector<uint8_t> line(res.stride + 8, 0);

  auto emit = [&](const uint8_t* row, bool damaged) {
    if (damaged) res.damaged.push_back(res.rows);
    res.pixels.insert(res.pixels.end(), row, row + res.stride);
    ++res.rows;
  };

  if (!r.SkipToEol()) return res;
  int eols_in_row = 1;
  bool reference_bad = false;  // the last line was damaged (Modified READ)
  while (options.max_rows <= 0 || res.rows < options.max_rows) {
    bool one_d = true;
    if (options.two_dimensional) {
      if (r.AtEnd()) break;
      one_d = r.Bit();
      r.Skip(1);
    }
    // Another EOL straight away: an empty line, or part of RTC.
    int zeros = r.CountZeros(64);
    if (static_cast<size_t>(zeros) >= r.remaining()) break;  // only fill left
    if (zeros >= 11) {
      r.SkipToEol();
      if (++eols_in_row >= 6) {
        res.rtc_seen = true;
        break;
      }
      continue;
    }
    eols_in_row = 1;
    if (!one_d && reference_bad) {
      // A 2-D line coded against a line we did not get would decode to the wrong pixels, so it
      // repeats the last good line until a 1-D line restores the reference.
      emit(last_good.data(), true);
      if (!r.SkipToEol()) break;
      continue;
    }
    std::fill(line.begin(), line.end(), 0);
    LineStatus s = one_d ? Decode1D(r, line.data(), res.width)
                         : Decode2D(r, last_good.data(), line.data(), res.width);
    if (s == LineStatus::Ok) {
      // A good line is followed by fill and an EOL, or by the end of the data.
      int after = r.CountZeros(64);
      if (static_cast<size_t>(after) >= r.remaining()) {
        emit(line.data(), false);
        break;
      }
      if (after >= 11) {
        std::memcpy(last_good.data(), line.data(), res.stride);
        emit(line.data(), false);
        reference_bad = false;
        r.SkipToEol();
        continue;
      }
      s = LineStatus::Bad;  // stray bits after a complete line
    }
    if (s == LineStatus::OutOfData) {
      res.truncated = true;
      emit(last_good.data(), true);
      break;
    }
    emit(last_good.data(), true);
    reference_bad = true;
    if (!r.SkipToEol()) break;
  }
  return res;
}

}  // namespace vx::imaging
