// The bytes of a walk's records, one after another: tens of thousands of records make megabytes.
//
// Memory a process takes for the first time costs a page fault per page, and in a virtual machine
// a fault costs more than the work on the page: a client's first walk over 30,000 jobs spent four
// times SQLite's whole walk growing a vector for them (every page new, the whole buffer copied at
// each doubling). This buffer grows by moving its pages rather than copying them, and asks for
// huge pages, where the kernel offers them, so that a few faults map it all. It keeps its memory
// from walk to walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::sarvlib {

class WalkBuffer {
 public:
  WalkBuffer() = default;
  ~WalkBuffer();
  WalkBuffer(const WalkBuffer&) = delete;
  WalkBuffer& operator=(const WalkBuffer&) = delete;

  // False when the memory for it cannot be had; the buffer is then as it was.
  bool Append(const uint8_t* bytes, size_t size);
  void Clear() { size_ = 0; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  bool Reserve(size_t capacity);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vx::sarvlib
