// One open file: whole-buffer positioned reads and writes, and byte-range locks that belong to this
// open file (so two handles in one process exclude each other like two processes do).
#pragma once

#include <cstdint>
#include <string>

namespace vx::rqsdb {

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  enum class Mode { ReadWrite, ReadOnly, CreateNew };
  bool Open(const std::string& path, Mode mode);
  bool Create(const std::string& path);  // create or empty
  void Close();
  bool is_open() const { return fd_ >= 0; }

  // Reads exactly `n` bytes; false at a short read or an error.
  bool ReadAt(uint64_t offset, void* buf, size_t n) const;
  // Reads up to `n` bytes; returns the count (0 at the end or on error).
  size_t ReadSome(uint64_t offset, void* buf, size_t n) const;
  bool WriteAt(uint64_t offset, const void* buf, size_t n);
  uint64_t Size() const;
  bool Truncate(uint64_t size);
  bool Sync();

  // Gives a finished file its final name in one step: without `replace` only when that name is
  // free (else false), with it over whatever file had the name.
  static bool Publish(const std::string& from, const std::string& to, bool replace, std::string& error);
  static bool Exists(const std::string& path);

  enum class Lock { Shared, Exclusive };
  // Waits for the lock when `wait`; false when it is held elsewhere (or on error).
  bool LockRange(uint64_t offset, uint64_t len, Lock type, bool wait);
  void UnlockRange(uint64_t offset, uint64_t len);

  // A shared read-only view of the first `length` bytes (which may run past the end of the file;
  // only bytes inside the file may be touched). Writes through WriteAt show in it at once.
  const uint8_t* Map(uint64_t length);
  uint64_t mapped() const { return map_len_; }
  const uint8_t* mapping() const { return static_cast<const uint8_t*>(map_); }
  void Unmap();

  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  void* map_ = nullptr;
  uint64_t map_len_ = 0;
  std::string error_;
};

}  // namespace vx::rqsdb
