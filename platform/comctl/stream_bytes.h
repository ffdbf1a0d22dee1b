// Little-endian writing and bounds-checked reading of the byte formats of this layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vx::comctl {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    out_->insert(out_->end(), b, b + n);
  }
  void U16(uint16_t v) { for (int i = 0; i < 2; ++i) out_->push_back(uint8_t(v >> (8 * i))); }
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out_->push_back(uint8_t(v >> (8 * i))); }
  void Str(const std::string& s) {
    U32(uint32_t(s.size()));
    Bytes(s.data(), s.size());
  }

 private:
  std::vector<uint8_t>* out_;
};

// Every read checks the bytes left; a failed read leaves the reader failed for good.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : p_(data), left_(data ? size : 0) {}
  bool Bytes(void* out, size_t n) {
    if (!ok_ || n > left_) return ok_ = false;
    if (n) memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  // A string of at most `max` bytes.
  bool Str(std::string* s, size_t max) {
    uint32_t n;
    if (!U32(&n) || n > max || n > left_) return ok_ = false;
    s->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return true;
  }
  size_t Remaining() const { return left_; }
  bool ok() const { return ok_; }

 private:
  const uint8_t* p_;
  size_t left_;
  bool ok_ = true;
};

}  // namespace vx::comctl
