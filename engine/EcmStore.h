// The page data of an error-corrected page as numbered frames of a fixed size: the sender reads
// frames out of it, the receiver writes frames into it at their numbers, in any order and more
// than once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::engine {

class EcmStore {
 public:
  // Frames per block and the bytes a frame map takes (one bit a frame).
  static constexpr int kBlockFrames = 256;
  static constexpr int kMapBytes = kBlockFrames / 8;

  explicit EcmStore(int frame_size = 256) : frame_size_(frame_size) {}

  int FrameSize() const { return frame_size_; }
  size_t Size() const { return size_; }
  // Frames in the store; the last one may be short.
  size_t FrameCount() const { return (size_ + size_t(frame_size_) - 1) / size_t(frame_size_); }

  void Append(const uint8_t* data, size_t length);
  // Bytes of frame `index` (fewer than the frame size for the last one; none past the end).
  size_t ReadFrame(size_t index, uint8_t* out) const;
  // Stores a received frame. False when it is empty or longer than a frame. A short frame
  // ends the data: the store's size is where it ends, at least.
  bool WriteFrame(size_t index, const uint8_t* data, size_t length);

  std::vector<uint8_t> Take();

 private:
  void Reserve(size_t need);

  int frame_size_;
  std::vector<uint8_t> bytes_;  // capacity grown in whole 64 KB steps, new space zero
  size_t size_ = 0;
};

}  // namespace vx::engine
