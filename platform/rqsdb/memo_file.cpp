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
  // Memos are read from a mapping of the bytes the file held now: a walk reads one per row, and a
  // read call for each cost more than the rest of the row. Memo files only grow, so these bytes
  // stay; memos written later by this handle lie past them and are read with calls.
  mapped_size_ = 0;
  const uint64_t size = file_.Size();
  if (file_.mapped() < size && !file_.Map(size + size / 2 + (1u << 20))) return true;
  mapped_size_ = size;
  return true;
}

bool MemoFile::Read(uint32_t block, std::string& out, std::string& error) {
  uint64_t offset = uint64_t(block) * block_size_;
  if (offset + 8 <= mapped_size_) {
    const uint8_t* p = file_.mapping() + offset;
    uint32_t length = 0;
    if (!ParseMemoBlock(p, offset, mapped_size_, length, error)) return false;
    out.assign(reinterpret_cast<const char*>(p) + 8, length);
    return true;
  }
  // Most memos fit one read with their prologue; only a longer one needs the file's size (to
  // refuse a length past its end before allocating for it) and a second read.
  uint8_t first[512];
  size_t got = file_.ReadSome(offset, first, sizeof first);
  uint32_t length = 0;
  if (!ParseMemoBlock(first, offset, offset + got, length, error) &&
      (got < sizeof first || !ParseMemoBlock(first, offset, file_.Size(), length, error)))
    return false;
  size_t in_first = std::min<size_t>(length, got - 8);
  out.assign(reinterpret_cast<const char*>(first) + 8, in_first);
  if (in_first < length) {
    out.resize(length);
    if (!file_.ReadAt(offset + got, out.data() + in_first, length - in_first)) {
      error = "memo could not be read";
      return false;
    }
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
