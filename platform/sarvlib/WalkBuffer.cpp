/*
 * Appends bytes to one anonymous mapping that starts at 4 MiB and at least doubles whenever the
 * next bytes do not fit.
 */
#include "platform/sarvlib/WalkBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace vx::sarvlib {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Rounds up: 4 MiB and one byte become 6 MiB.
size_t HugePagesFor(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

WalkBuffer::~WalkBuffer() {
  if (data_) munmap(data_, capacity_);
}

bool WalkBuffer::Append(const uint8_t* bytes, size_t size) {
  // size_ never exceeds capacity_, so the subtraction cannot wrap.
  if (size > capacity_ - size_ && !Reserve(std::max(size_ + size, 2 * capacity_))) return false;
  // An empty first append leaves data_ null, which memcpy must not be given.
  if (size) std::memcpy(data_ + size_, bytes, size);
  size_ += size;
  return true;
}

bool WalkBuffer::Reserve(size_t capacity) {
  capacity = HugePagesFor(std::max(capacity, 2 * kHugePage));
  void* grown = data_ ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                      : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = capacity;
  madvise(data_, capacity_, MADV_HUGEPAGE);  // refused where the kernel has none: small pages then
  return true;
}

}  // namespace vx::sarvlib
