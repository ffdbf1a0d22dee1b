#include "platform/imaging/page_buffers.h"

#include <mutex>

namespace vx::imaging {
namespace {

// Enough for the pages one conversion has in hand at once; a buffer above the limit (a page far
// larger than a fax page) is not worth holding on to.
constexpr size_t kKeptBuffers = 4;
constexpr size_t kLargestKept = 8u << 20;

// Set once the pool is destroyed (the library unloaded or the process ending): a buffer that
// comes back later is simply freed.
bool pool_gone = false;

struct Kept {
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> buffers;
  ~Kept() { pool_gone = true; }
};

Kept& Pool() {
  static Kept kept;
  return kept;
}

}  // namespace

std::vector<uint8_t> TakePageBuffer(size_t capacity) {
  std::vector<uint8_t> out;
  if (!pool_gone) {
    Kept& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // The smallest kept buffer that is large enough.
    auto best = pool.buffers.end();
    for (auto it = pool.buffers.begin(); it != pool.buffers.end(); ++it)
      if (it->capacity() >= capacity && (best == pool.buffers.end() || it->capacity() < best->capacity())) best = it;
    if (best != pool.buffers.end()) {
      out = std::move(*best);
      pool.buffers.erase(best);
    }
  }
  out.clear();
  out.reserve(capacity);
  return out;
}

void ReturnPageBuffer(std::vector<uint8_t>&& buffer) {
  std::vector<uint8_t> mine = std::move(buffer);
  if (pool_gone || mine.capacity() == 0 || mine.capacity() > kLargestKept) return;
  Kept& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.buffers.size() < kKeptBuffers) {
    pool.buffers.push_back(std::move(mine));
    return;
  }
  // A full pool keeps the larger buffers, which serve more pages.
  auto smallest = pool.buffers.begin();
  for (auto it = pool.buffers.begin(); it != pool.buffers.end(); ++it)
    if (it->capacity() < smallest->capacity()) smallest = it;
  if (smallest->capacity() < mine.capacity()) std::swap(*smallest, mine);
}

}  // namespace vx::imaging
