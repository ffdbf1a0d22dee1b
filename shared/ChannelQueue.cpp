/*
 * Keeps received bytes as a deque of blocks behind one mutex. Read and Discard share Take, which
 * relies on pending_ matching the unread bytes in the blocks.
 */
#include "shared/ChannelQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vx::shared {

bool ReceiveQueue::Append(const uint8_t* data, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count == 0) return true;
  // Subtracting cannot wrap, because pending_ stays within the limit. With 2147483640 pending, 7
  // more bytes fit and 8 are refused.
  if (!data || count > size_t(std::numeric_limits<int32_t>::max()) - pending_) return false;
  blocks_.push_back(Block{std::vector<uint8_t>(data, data + count), 0});
  pending_ += count;
  return true;
}

int32_t ReceiveQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int32_t(pending_);
}

int32_t ReceiveQueue::Read(uint8_t* buffer, int32_t count) {
  if (!buffer) return 0;
  return Take(buffer, count);
}

int32_t ReceiveQueue::Discard(int32_t count) { return Take(nullptr, count); }

int32_t ReceiveQueue::Take(uint8_t* buffer, int32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count <= 0) return 0;
  size_t want = std::min(size_t(count), pending_);
  size_t done = 0;
  // Empty blocks are not stored, so each pass advances. Taking 4 bytes from blocks of 3 and 5
  // frees the first and leaves the second at offset 1.
  while (done < want) {
    Block& block = blocks_.front();
    size_t n = std::min(want - done, block.data.size() - block.offset);
    if (buffer) std::memcpy(buffer + done, block.data.data() + block.offset, n);
    block.offset += n;
    done += n;
    if (block.offset == block.data.size()) blocks_.pop_front();
  }
  pending_ -= done;
  return int32_t(done);
}

void ReceiveQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  blocks_.clear();
  pending_ = 0;
}

size_t ReceiveQueue::BlockCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blocks_.size();
}

}  // namespace vx::shared
