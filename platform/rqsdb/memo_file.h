// The memo file: a 512-byte header (next free block, block size; big-endian), then blocks. Each
// memo starts on a block with a type word and a byte length, so binary memos keep their NULs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rqsdb/file.h"

namespace vx::rqsdb {

constexpr size_t kMemoHeader = 512;
constexpr uint32_t kMemoBlockSize = 64;
constexpr size_t kMemoWindow = 64 * 1024;  // the bytes one read brings in for the memos after it

// Pure checks of the on-disk pieces (also what the fuzz target drives).
bool ParseMemoHeader(const uint8_t* data, size_t size, uint32_t& next_free, uint32_t& block_size,
                     std::string& error);
// Length of the memo whose 8-byte block prologue sits at `offset` in a file of `file_size` bytes.
bool ParseMemoBlock(const uint8_t* prologue, uint64_t offset, uint64_t file_size, uint32_t& length,
                    std::string& error);

class MemoFile {
 public:
  bool Create(const std::string& path, std::string& error);
  bool Open(const std::string& path, bool read_only, std::string& error);
  void Close() { file_.Close(); }
  bool is_open() const { return file_.is_open(); }

  // Re-reads the header (another process may have added memos).
  bool Refresh(std::string& error);
  bool Read(uint32_t block, std::string& out, std::string& error);
  // Writes a memo to free space (never over a memo a stored row still points at); the header's
  // next free block follows.
  bool Write(const std::string& data, uint32_t& block, std::string& error);
  // The blocks of a memo that no row points at any more, for later writes of this handle.
  void Release(uint32_t block, uint32_t length);
  // Forgets released blocks (another process may have used the space since).
  void ForgetReleased() { free_.clear(); }
  bool Sync() { return file_.Sync(); }

 private:
  uint32_t BlocksFor(uint32_t length) const { return (length + 8 + block_size_ - 1) / block_size_; }
  // The memo whose prologue is at `p`, the file's `offset`, with the bytes up to `end` at hand
  // (the file's last when `file_ends_there`); the rest of a longer memo is read from the file.
  bool ReadFrom(const uint8_t* p, uint64_t offset, uint64_t end, bool file_ends_there, std::string& out,
                std::string& error);
  File file_;
  uint32_t next_free_ = 0;
  uint32_t block_size_ = kMemoBlockSize;
  struct Run { uint32_t block; uint32_t count; };
  std::vector<Run> free_;
  uint64_t mapped_size_ = 0;  // the file's bytes readable through file_'s mapping
  uint64_t last_end_ = UINT64_MAX;  // where the memo read last ends
  // File bytes read last for a run of memos, from window_offset_; none after any change this
  // handle or (seen by Refresh) another process made.
  std::vector<uint8_t> window_;
  uint64_t window_offset_ = 0;
  size_t window_size_ = 0;
};

}  // namespace vx::rqsdb
