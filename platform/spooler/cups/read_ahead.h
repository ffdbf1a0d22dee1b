// Reads a file descriptor to its end on a thread of its own, keeping what it read until it is
// taken, so the writer at the other end of a pipe never waits on a slow reader.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace vx::spooler {

class ReadAhead {
 public:
  explicit ReadAhead(int fd);
  // The thread may be blocked in a read that never ends (a cancelled job): it is left to the
  // process's end.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Up to `size` bytes, waiting for them: 0 at the end of the input, -1 when reading failed or
  // `stop` said so while waiting. Given `until`, the bytes end just after the first `until` among
  // them (one that spans two of the thread's reads is not seen).
  long Take(uint8_t* buffer, size_t size, const std::function<bool()>& stop, std::string_view until = {});

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::vector<uint8_t>> chunks;
    size_t offset = 0;  // into the first chunk
    bool ended = false, failed = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace vx::spooler
