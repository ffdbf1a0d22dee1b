#include "platform/rqsdb/memo_file.h"

#include <algorithm>
#include <cstring>

#include "platform/rqsdb/bytes.h"

namespace vx::rqsdb {

bool ParseMemoHeader(const uint8_t* d, size_t size, uint32_t& next_free, uint32_t& block_size,
                     std::string& error) {
  if (size < kMemoHeader) {
    error = "memo file header is short";
    return false;
  }
  next_free = Be32(d);
  block_size = Be16(d + 6);
  if (block_size == 0) block_size = Le16(d + 20);  // some writers keep it here
  if (block_size < 16 || block_size > 16384) {
    error = "memo file block size is out of range";
    return false;
  }
  if (uint64_t(next_free) * block_size < kMemoHeader) {
    error = "memo file's free block lies inside its header";
    return false;
  }
  return true;
}

bool ParseMemoBlock(const uint8_t* p, uint64_t offset, uint64_t file_size, uint32_t& length,
                    std::string& error) {
  if (offset < kMemoHeader || offset + 8 > file_size) {
    error = "memo pointer is past the end of the memo file";
    return false;
  }
  uint32_t type = Be32(p);
  length = Be32(p + 4);
  if (type > 2) {
    error = "memo block has an unknown type";
    return false;
  }
  if (uint64_t(length) > file_size - offset - 8) {
    error = "memo runs past the end of the memo file";
    return false;
  }
  return true;
}

bool MemoFile::Create(const std::string& path, std::string& error) {
  if (!file_.Create(path)) {
    error = file_.error();
    return false;
  }
  uint8_t header[kMemoHeader] = {};
  window_size_ = 0;
  block_size_ = kMemoBlockSize;
  next_free_ = uint32_t(kMemoHeader / block_size_);
  PutBe32(header, next_free_);
  PutBe16(header + 6, uint16_t(block_size_));
  if (!file_.WriteAt(0, header, sizeof header)) {
    error = file_.error();
    return false;
  }
  return true;
}

bool MemoFile::Open(const std::string& path, bool read_only, std::string& error) {
  if (!file_.Open(path, read_only ? File::Mode::ReadOnly : File::Mode::ReadWrite)) {
    error = file_.error();
    return false;
  }
  return Refresh(error);
}

bool MemoFile::Refresh(std::string& error) {
  uint8_t header[kMemoHeader];
  if (!file_.ReadAt(0, header, sizeof header)) {
    error = "memo file header is short";
    return false;
  }
  if (!ParseMemoHeader(header, sizeof header, next_free_, block_size_, error)) return false;
  window_size_ = 0;  // another process may have written memos
  return true;
}

bool MemoFile::Read(uint32_t block, std::string& out, std::string& error) {
  const uint64_t offset = uint64_t(block) * block_size_;
  // A walk reads the memos of row after row, which lie one after another in the file: one read
  // call fills a window that serves the memos after it too. (A read call per memo cost more than
  // the rest of the row; so did a mapping of the file, which faults each page in afresh for every
  // table opened.)
  if (offset < window_offset_ || offset + 8 > window_offset_ + window_size_) {
    window_.resize(kMemoWindow);
    window_offset_ = offset;
    window_size_ = file_.ReadSome(offset, window_.data(), window_.size());
  }
  const uint8_t* p = window_.data() + (offset - window_offset_);
  const size_t in_window = window_offset_ + window_size_ - offset;
  uint32_t length = 0;
  // Only a memo longer than the window needs the file's size, to refuse a length past its end
  // before allocating for it.
  if (!ParseMemoBlock(p, offset, offset + in_window, length, error) &&
      (window_size_ < window_.size() || !ParseMemoBlock(p, offset, file_.Size(), length, error)))
    return false;
  if (length <= in_window - 8) {
    out.assign(reinterpret_cast<const char*>(p) + 8, length);
    return true;
  }
  out.assign(reinterpret_cast<const char*>(p) + 8, in_window - 8);
  out.resize(length);
  if (!file_.ReadAt(offset + in_window, out.data() + (in_window - 8), length - (in_window - 8))) {
    error = "memo could not be read";
    return false;
  }
  return true;
}

bool MemoFile::Write(const std::string& data, uint32_t& block, std::string& error) {
  if (data.size() > 0x7FFFFFF0u) {
    error = "memo too long";
    return false;
  }
  uint32_t length = uint32_t(data.size());
  uint32_t need = BlocksFor(length);
  block = 0;
  for (size_t i = 0; i < free_.size(); ++i) {
    if (free_[i].count < need) continue;
    block = free_[i].block;
    free_[i].block += need;
    free_[i].count -= need;
    if (free_[i].count == 0) free_.erase(free_.begin() + long(i));
    break;
  }
  bool extend = block == 0;
  if (extend) block = next_free_;
  std::vector<uint8_t> buf(size_t(need) * block_size_, 0);
  PutBe32(buf.data(), 1);
  PutBe32(buf.data() + 4, length);
  if (length) std::memcpy(buf.data() + 8, data.data(), length);
  window_size_ = 0;  // the window may hold the blocks written now
  if (!file_.WriteAt(uint64_t(block) * block_size_, buf.data(), buf.size())) {
    error = "memo could not be written: " + file_.error();
    return false;
  }
  if (extend) {
    next_free_ = block + need;
    uint8_t word[4];
    PutBe32(word, next_free_);
    if (!file_.WriteAt(0, word, 4)) {
      error = "memo header could not be written";
      return false;
    }
  }
  return true;
}

void MemoFile::Release(uint32_t block, uint32_t length) {
  if (block == 0) return;
  free_.push_back({block, BlocksFor(length)});
}

}  // namespace vx::rqsdb
