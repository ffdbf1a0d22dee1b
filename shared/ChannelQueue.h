// The receive queue of a channel stream: the blocks a peer sent, in arrival order, until they are
// read. Reads may span blocks; a block is freed as soon as it is read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vx::shared {

class ReceiveQueue {
 public:
  // Appends one block (a copy of the bytes). Refused when the pending count would no longer fit
  // 31 bits; an empty block is accepted and adds nothing.
  bool Append(const uint8_t* data, size_t count);
  // Bytes received and not yet read.
  int32_t Pending() const;
  // Copies up to `count` bytes from the oldest blocks on; returns how many were copied.
  int32_t Read(uint8_t* buffer, int32_t count);
  // Drops up to `count` bytes as Read would, without copying them.
  int32_t Discard(int32_t count);
  void Clear();
  // Blocks still held (partly read ones included).
  size_t BlockCount() const;

 private:
  int32_t Take(uint8_t* buffer, int32_t count);

  struct Block {
    std::vector<uint8_t> data;
    size_t offset = 0;  // bytes of `data` already read
  };
  mutable std::mutex mutex_;
  std::deque<Block> blocks_;
  size_t pending_ = 0;
};

}  // namespace vx::shared
