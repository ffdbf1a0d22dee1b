// Handles of this layer's own objects (image lists, property sheet pages): numbers from a table,
// never pointers, so a stale or forged handle finds nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vx::comctl {

template <typename Object, typename Handle>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t first) : next_(first) {}
  Handle Add(std::unique_ptr<Object> object) {
    std::lock_guard<std::mutex> g(mutex_);
    uintptr_t h = next_;
    next_ += 4;
    objects_[h] = std::move(object);
    return reinterpret_cast<Handle>(h);
  }
  // The object stays valid until it is removed.
  Object* Find(Handle h) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = objects_.find(reinterpret_cast<uintptr_t>(h));
    return it == objects_.end() ? nullptr : it->second.get();
  }
  bool Remove(Handle h) {
    std::lock_guard<std::mutex> g(mutex_);
    return objects_.erase(reinterpret_cast<uintptr_t>(h)) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<uintptr_t, std::unique_ptr<Object>> objects_;
  uintptr_t next_;
};

}  // namespace vx::comctl
