// Structured storage (compound files), read side: the elements of a storage and the bytes of its
// streams. The old fax log is such a file; nothing here writes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::ole {

struct StorageElement {
  std::string name;
  bool is_stream = false;  // else a sub-storage
  uint64_t size = 0;       // bytes of a stream
};

class Storage {
 public:
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Opens a compound file; null with a reason when it is missing or not structured storage.
  static std::unique_ptr<Storage> OpenFile(const std::string& path, std::string* error);
  // The same over bytes in memory (the caller keeps them alive while the storage lives).
  static std::unique_ptr<Storage> OpenMemory(const uint8_t* data, size_t size, std::string* error);

  // The direct children of the root storage, in the file's order.
  const std::vector<StorageElement>& Elements() const { return elements_; }

  // Reads at most `max_bytes` from the start of the named stream; false with a reason when there
  // is no such stream or it cannot be read.
  bool ReadStream(const std::string& name, size_t max_bytes, std::vector<uint8_t>* out,
                  std::string* error) const;

 private:
  struct Impl;
  explicit Storage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::vector<StorageElement> elements_;
};

}  // namespace vx::ole
