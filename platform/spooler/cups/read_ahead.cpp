#include "platform/spooler/cups/read_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vx::spooler {

ReadAhead::ReadAhead(int fd) : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, fd] {
    // One buffer for every read, and each chunk kept at the size read: a pipe hands over what the
    // writer wrote so far, often far less than a buffer, and a fresh zeroed buffer per read cost
    // more than the read.
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (got <= 0) {
        shared->ended = true;
        shared->failed = got < 0;
        shared->ready.notify_all();
        return;
      }
      shared->chunks.emplace_back(buffer.begin(), buffer.begin() + got);
      shared->ready.notify_all();
    }
  }).detach();
}

ReadAhead::~ReadAhead() = default;

long ReadAhead::Take(uint8_t* buffer, size_t size, const std::function<bool()>& stop, std::string_view until) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  for (;;) {
    if (!shared_->chunks.empty()) break;
    if (shared_->ended) return shared_->failed ? -1 : 0;
    if (stop && stop()) return -1;
    // A short wait, so a stop that comes from a signal is seen.
    shared_->ready.wait_for(lock, std::chrono::milliseconds(50));
  }
  std::vector<uint8_t>& first = shared_->chunks.front();
  size_t n = std::min(size, first.size() - shared_->offset);
  if (!until.empty()) {
    const std::string_view ahead(reinterpret_cast<const char*>(first.data() + shared_->offset), n);
    const size_t found = ahead.find(until);
    if (found != std::string_view::npos) n = found + until.size();
  }
  std::memcpy(buffer, first.data() + shared_->offset, n);
  shared_->offset += n;
  if (shared_->offset == first.size()) {
    shared_->chunks.pop_front();
    shared_->offset = 0;
  }
  return long(n);
}

}  // namespace vx::spooler
