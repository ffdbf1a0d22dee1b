// Identifiers for objects that other processes name: a 32-bit value maps to an object of this
// process through a table, never through its address. An identifier is non-zero, and it is not
// handed out again until the 32-bit counter wraps, so a stale identifier (its object is gone) or a
// forged one finds nothing.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <unordered_map>

namespace vx::shared {

template <class T>
class IdTable {
 public:
  // The counter starts at a random point, so identifiers of an earlier run of a program do not
  // name objects of the next one.
  IdTable() : next_(std::random_device{}()) {}

  uint32_t Add(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    do {
      ++next_;
    } while (next_ == 0 || objects_.count(next_));
    objects_[next_] = object;
    return next_;
  }
  T* Find(uint32_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  }
  void Remove(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.erase(id);
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.size();
  }

 private:
  mutable std::mutex mutex_;
  uint32_t next_;
  std::unordered_map<uint32_t, T*> objects_;
};

}  // namespace vx::shared
