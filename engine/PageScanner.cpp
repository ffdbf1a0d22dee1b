#include "engine/PageScanner.h"

#include <algorithm>

namespace vx::engine {
namespace {
constexpr uint8_t kRtc[9] = {0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80};
}  // namespace

void PageScanner::Start(const uint8_t* data, size_t size, const Setup& setup) {
  data_ = data;
  size_ = size;
  setup_ = setup;
  line_start_ = 0;
  piece_ = 0;
  lines_ = 0;
  rtc_sent_ = !setup.rtc;
  done_ = size == 0 && rtc_sent_;
}

// A line starts at the byte that ends its EOL: 0x80 after a byte whose last four bits (in
// transmission order) are zero, 11 zeros and a 1 in all.
size_t PageScanner::NextEol(size_t from) const {
  for (size_t i = std::max<size_t>(from, 1); i < size_; ++i)
    if (data_[i] == 0x80 && data_[i - 1] < 16) return i;
  return size_;
}

void PageScanner::AppendEscaped(std::vector<uint8_t>& out, const uint8_t* p, size_t n) const {
  for (size_t i = 0; i < n; ++i) {
    out.push_back(p[i]);
    if (p[i] == 0x10) out.push_back(0x10);
  }
}

size_t PageScanner::Fill(std::vector<uint8_t>& out, size_t capacity) {
  size_t before = out.size();
  while (line_start_ < size_) {
    // Bytes before the page's first EOL ride with its first line.
    size_t end = NextEol((line_start_ == 0 ? NextEol(0) : line_start_) + 1);
    size_t length = end - line_start_;
    size_t min = size_t(std::max(setup_.min_bytes, 0));
    size_t copies = setup_.repeat ? 2 : 1;
    size_t need = copies * (2 * length + std::max(min, length) - length + 2);
    if (out.size() + need > capacity) {
      if (out.size() > before || need <= capacity) break;
      // Longer than any buffer (a damaged page without EOLs): send it in pieces rather than
      // wait for room that never comes.
      size_t room = (capacity - out.size()) / 2;
      size_t n = std::min(room, length - piece_);
      if (n == 0) break;
      AppendEscaped(out, data_ + line_start_ + piece_, n);
      piece_ += n;
      if (piece_ < length) break;
      piece_ = 0;
      out.push_back(0);
      out.push_back(0);
    } else {
      for (size_t c = 0; c < copies; ++c) {
        AppendEscaped(out, data_ + line_start_, length);
        if (length < min) out.insert(out.end(), min - length, 0);
        out.push_back(0);
        out.push_back(0);
      }
    }
    ++lines_;
    line_start_ = end;
    if (setup_.skip && line_start_ < size_) line_start_ = NextEol(line_start_ + 1);
  }
  if (line_start_ >= size_ && !rtc_sent_ && out.size() + sizeof kRtc <= capacity) {
    out.insert(out.end(), kRtc, kRtc + sizeof kRtc);
    rtc_sent_ = true;
  }
  done_ = line_start_ >= size_ && rtc_sent_;
  return out.size() - before;
}

int PageScanner::Progress() const {
  if (done_ || size_ <= 1) return 100;
  return int(line_start_ * 100 / (size_ - 1));
}

}  // namespace vx::engine
