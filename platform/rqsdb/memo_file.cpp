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
  // Memos read here and there are read from a mapping of the bytes the file held now: a read
  // call for each cost more than the rest of the row. Memo files only grow, so these bytes stay;
  // memos written later by this handle lie past them and are read with calls.
  mapped_size_ = 0;
  const uint64_t size = file_.Size();
  if (file_.mapped() < size && !file_.Map(size + size / 2 + (1u << 20))) return true;
  mapped_size_ = size;
  return true;
}

bool MemoFile::Read(uint32_t block, std::string& out, std::string& error) {
  const uint64_t offset = uint64_t(block) * block_size_;
  // A walk reads the memos of row after row, which lie one after another in the file: a memo
  // that starts shortly after the one read last is read with a window of the file that serves the
  // memos after it too. Through the mapping, every page of such a run faulted in afresh for each
  // table a client opened, which cost a quarter of its walk; one read call per memo cost more.
  const bool sequential = offset >= last_end_ && offset - last_end_ < kMemoWindow;
  const bool in_window = offset >= window_offset_ && offset + 8 <= window_offset_ + window_size_;
  if (!in_window && sequential) {
    window_.resize(kMemoWindow);
    window_offset_ = offset;
    window_size_ = file_.ReadSome(offset, window_.data(), window_.size());
  }
  if (in_window || sequential) return ReadFrom(window_.data() + (offset - window_offset_), offset,
                                               window_offset_ + window_size_, window_size_ < window_.size(), out, error);
  if (offset + 8 <= mapped_size_) return ReadFrom(file_.mapping() + offset, offset, mapped_size_, true, out, error);
  uint8_t first[512];
  const size_t got = file_.ReadSome(offset, first, sizeof first);
  return ReadFrom(first, offset, offset + got, got < sizeof first, out, error);
}

bool MemoFile::ReadFrom(const uint8_t* p, uint64_t offset, uint64_t end, bool file_ends_there, std::string& out,
                        std::string& error) {
  uint32_t length = 0;
  // Only a memo longer than the bytes at hand needs the file's size, to refuse a length past its
  // end before allocating for it.
  if (!ParseMemoBlock(p, offset, end, length, error) &&
      (file_ends_there || !ParseMemoBlock(p, offset, file_.Size(), length, error)))
    return false;
  last_end_ = offset + 8 + length;
  const size_t at_hand = size_t(end - offset - 8);
  if (length <= at_hand) {
    out.assign(reinterpret_cast<const char*>(p) + 8, length);
    return true;
  }
  out.assign(reinterpret_cast<const char*>(p) + 8, at_hand);
  out.resize(length);
  if (!file_.ReadAt(end, out.data() + at_hand, length - at_hand)) {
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
