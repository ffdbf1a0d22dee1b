/*
 * Flattens a dragged item into one memory block and parses such a block back. Writer and reader
 * must walk the fields in the same order: zero-ended text, data value, image count, the images,
 * then the length and bytes of the extra data. The reader goes through a cursor bounded by the
 * block's size and fills a local item, so the caller's item changes only after the last field was
 * read.
 */
#include "classlib/frames/shortcutbar/SHBDragBlock.h"

#include <cstring>

namespace vx::frames {
namespace {

// Low byte first, as Cursor::Dword reads it: 0x01020304 goes out as 04 03 02 01.
void PutDword(std::vector<BYTE>* out, DWORD v) {
  for (int i = 0; i < 4; ++i) out->push_back(BYTE(v >> (8 * i)));
}

// Reads forward through the block; every take is checked against what is left.
class Cursor {
 public:
  Cursor(const BYTE* p, size_t n) : p_(p), left_(n) {}
  bool Dword(DWORD* v) {
    if (left_ < 4) return false;
    *v = DWORD(p_[0]) | DWORD(p_[1]) << 8 | DWORD(p_[2]) << 16 | DWORD(p_[3]) << 24;
    Skip(4);
    return true;
  }
  bool Bytes(size_t n, std::vector<BYTE>* out) {
    // Compared before any pointer moves, so a huge stored length cannot carry the cursor past the
    // end.
    if (n > left_) return false;
    out->assign(p_, p_ + n);
    Skip(n);
    return true;
  }
  bool Text(std::string* out) {
    const void* end = memchr(p_, 0, left_);
    if (!end) return false;
    const size_t n = size_t(static_cast<const BYTE*>(end) - p_);
    out->assign(reinterpret_cast<const char*>(p_), n);
    Skip(n + 1);
    return true;
  }

 private:
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const BYTE* p_;
  size_t left_;
};

}  // namespace

HGLOBAL WriteDragBlock(const SHBDragItem& item) {
  std::vector<BYTE> out(item.text.begin(), item.text.end());
  // The reader ends the text at the first zero byte, so the text must not contain one.
  out.push_back(0);
  PutDword(&out, item.data);
  PutDword(&out, DWORD(item.images.size()));
  for (const SHBDragImage& image : item.images) {
    PutDword(&out, image.reserved);
    PutDword(&out, image.kind);
    PutDword(&out, DWORD(image.bytes.size()));
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  }
  PutDword(&out, DWORD(item.extra.size()));
  out.insert(out.end(), item.extra.begin(), item.extra.end());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, out.size());
  if (!block) return nullptr;
  memcpy(GlobalLock(block), out.data(), out.size());
  GlobalUnlock(block);
  return block;
}

bool ReadDragBlock(const BYTE* bytes, size_t size, SHBDragItem* out) {
  if (!bytes || !out) return false;
  Cursor at(bytes, size);
  SHBDragItem item;
  DWORD count = 0, extra = 0;
  if (!at.Text(&item.text) || !at.Dword(&item.data) || !at.Dword(&count) || count > kMaxDragImages) return false;
  for (DWORD i = 0; i < count; ++i) {
    SHBDragImage image;
    DWORD length = 0;
    if (!at.Dword(&image.reserved) || !at.Dword(&image.kind) || !at.Dword(&length) || !at.Bytes(length, &image.bytes))
      return false;
    item.images.push_back(std::move(image));
  }
  if (!at.Dword(&extra) || !at.Bytes(extra, &item.extra)) return false;
  *out = std::move(item);
  return true;
}

bool ReadDragBlock(HGLOBAL block, SHBDragItem* out) {
  if (!block) return false;
  // GlobalSize may exceed the size asked for, so bytes left after the extra data are no error.
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  const bool ok = bytes && ReadDragBlock(bytes, size, out);
  if (bytes) GlobalUnlock(block);
  return ok;
}

}  // namespace vx::frames
