/*
 * Keeps the page in one flat buffer where frame i starts at i times the frame size, so frames can
 * arrive in any order. size_ marks the end of the data; the buffer beyond it is spare room.
 */
#include "engine/EcmStore.h"

#include <algorithm>
#include <cstring>

namespace vx::engine {

void EcmStore::Reserve(size_t need) {
  constexpr size_t kStep = 65536;
  if (need <= bytes_.size()) return;
  // Rounds up to whole steps: a need of 65537 bytes gives 131072.
  bytes_.resize((need + kStep - 1) / kStep * kStep, 0);
}

void EcmStore::Append(const uint8_t* data, size_t length) {
  if (length == 0) return;
  Reserve(size_ + length);
  std::memcpy(bytes_.data() + size_, data, length);
  size_ += length;
}

size_t EcmStore::ReadFrame(size_t index, uint8_t* out) const {
  size_t start = index * size_t(frame_size_);
  if (start >= size_) return 0;
  size_t n = std::min(size_ - start, size_t(frame_size_));
  std::memcpy(out, bytes_.data() + start, n);
  return n;
}

bool EcmStore::WriteFrame(size_t index, const uint8_t* data, size_t length) {
  if (length == 0 || length > size_t(frame_size_)) return false;
  size_t start = index * size_t(frame_size_);
  Reserve(start + length);
  std::memcpy(bytes_.data() + start, data, length);
  // Rewriting an earlier frame must not shorten the page, so the end only moves forward.
  size_ = std::max(size_, start + length);
  return true;
}

std::vector<uint8_t> EcmStore::Take() {
  std::vector<uint8_t> out(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(size_));
  bytes_.clear();
  size_ = 0;
  return out;
}

}  // namespace vx::engine
