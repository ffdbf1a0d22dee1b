/*
 * Translates between raw index file bytes and the in-memory CdxNode and CdxTagHeader. A page
 * records neither its key length nor its fill byte, so encoder and decoder must be given the same
 * two values for a tag. The decoders check sizes and offsets before they read through them, build
 * the result in a local and move it to `out` only at the end, so a failed decode leaves `out` as
 * it was. The encoders clear their buffer first and write over whatever it held.
 */
#include "platform/rqsdb/cdx_page.h"

#include <cstring>

#include "platform/rqsdb/bytes.h"

namespace vx::rqsdb {

namespace {

constexpr size_t kLeafData = 24;
// A leaf fills from both ends: packed items grow up from byte 24 while key bytes grow down from
// byte 512, and the two share these 488 bytes.
constexpr size_t kLeafSpace = kCdxPage - kLeafData;
constexpr size_t kInteriorData = 12;
const char kStampMagic[4] = {'V', 'X', 'S', 'T'};
constexpr size_t kStampOffset = 16;

// Number of bits needed to hold `v`: 0 gives 0, 10 gives 4 and 240 gives 8.
int BitsFor(uint32_t v) {
  int bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

// A key made only of fill bytes yields its whole length, so nothing of it is stored.
size_t Trailing(const std::string& key, char fill) {
  size_t t = 0;
  while (t < key.size() && key[key.size() - 1 - t] == fill) ++t;
  return t;
}

}  // namespace

bool DecodeNode(const uint8_t* p, int key_len, char fill, CdxNode& out, std::string& error) {
  if (key_len < 1 || key_len > kCdxMaxKey) {
    error = "index key length out of range";
    return false;
  }
  CdxNode n;
  n.attr = Le16(p);
  size_t count = Le16(p + 2);
  n.left = Le32(p + 4);
  n.right = Le32(p + 8);
  if (n.attr > 3) {
    error = "index page has unknown attributes";
    return false;
  }
  if (!n.leaf()) {
    // Must come before the loop, which would otherwise read past the page. A 10-byte key takes 18
    // bytes with its two numbers, so (512 - 12) / 18 allows 27 entries.
    if (count > InteriorCapacity(key_len)) {
      error = "index page holds too many entries";
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = p + kInteriorData + i * size_t(key_len + 8);
      CdxEntry entry;
      entry.key.assign(reinterpret_cast<const char*>(e), size_t(key_len));
      // Interior numbers are big-endian, unlike the page's own header fields and the leaf items.
      entry.recno = Be32(e + key_len);
      entry.child = Be32(e + key_len + 4);
      n.entries.push_back(std::move(entry));
    }
    out = std::move(n);
    return true;
  }
  uint32_t recno_mask = Le32(p + 14);
  uint8_t dup_mask = p[18], trail_mask = p[19];
  int recno_bits = p[20], dup_bits = p[21], trail_bits = p[22];
  size_t holding = p[23];
  // The widths are used as shift counts below, and the masks must agree with them or neighbouring
  // fields would bleed into one another. A 32-bit record number is left out of the mask test
  // because shifting a 32-bit one by 32 is undefined.
  if (holding < 1 || holding > 8 || recno_bits > 32 || dup_bits > 8 || trail_bits > 8 ||
      size_t(recno_bits + dup_bits + trail_bits) > holding * 8 ||
      (recno_bits < 32 && recno_mask != (uint32_t(1) << recno_bits) - 1) ||
      dup_mask != (1u << dup_bits) - 1 || trail_mask != (1u << trail_bits) - 1) {
    // With no entries there is nothing to unpack, so odd bit fields are accepted on an empty leaf.
    if (count != 0) {
      error = "index leaf has inconsistent bit fields";
      return false;
    }
  }
  // Keeps the item area inside the page, and with it the unsigned subtraction in the overlap test
  // below from wrapping.
  if (count * holding > kLeafSpace) {
    error = "index leaf holds too many entries";
    return false;
  }
  size_t key_end = kCdxPage;  // key bytes are stored from the page end downwards
  std::string prev;
  for (size_t i = 0; i < count; ++i) {
    uint64_t item = 0;
    // Items are little-endian, with the record number in the low bits, then the duplicate count,
    // then the trail count.
    for (size_t b = 0; b < holding; ++b) item |= uint64_t(p[kLeafData + i * holding + b]) << (8 * b);
    uint32_t recno = uint32_t(item & recno_mask);
    size_t dup = size_t((item >> recno_bits) & dup_mask);
    size_t trail = size_t((item >> (recno_bits + dup_bits)) & trail_mask);
    // The first entry has no predecessor to share bytes with, so its duplicate count must be 0.
    if (dup + trail > size_t(key_len) || (i == 0 && dup != 0) || dup > prev.size()) {
      error = "index leaf entry has bad compression counts";
      return false;
    }
    size_t stored = size_t(key_len) - dup - trail;
    if (stored > key_end - (kLeafData + count * holding)) {
      error = "index leaf keys overlap their entries";
      return false;
    }
    key_end -= stored;
    CdxEntry entry;
    // Shared prefix, stored middle, refilled tail. With 10-byte keys, SMYTHE after SMITH has dup 2
    // and trail 4, so only the four bytes YTHE are stored.
    entry.key = prev.substr(0, dup);
    entry.key.append(reinterpret_cast<const char*>(p + key_end), stored);
    entry.key.append(trail, fill);
    entry.recno = recno;
    prev = entry.key;
    n.entries.push_back(std::move(entry));
  }
  out = std::move(n);
  return true;
}

// Needs keys of exactly `key_len` bytes, since that many are copied whatever the string's size.
// The buffer is already partly written when false comes back, so it must not be used then.
bool EncodeNode(const CdxNode& n, int key_len, char fill, uint8_t* p) {
  std::memset(p, 0, kCdxPage);
  PutLe16(p, n.attr);
  PutLe16(p + 2, uint16_t(n.entries.size()));
  PutLe32(p + 4, n.left);
  PutLe32(p + 8, n.right);
  if (!n.leaf()) {
    if (n.entries.size() > InteriorCapacity(key_len)) return false;
    for (size_t i = 0; i < n.entries.size(); ++i) {
      uint8_t* e = p + kInteriorData + i * size_t(key_len + 8);
      std::memcpy(e, n.entries[i].key.data(), size_t(key_len));
      PutBe32(e + key_len, n.entries[i].recno);
      PutBe32(e + key_len + 4, n.entries[i].child);
    }
    return true;
  }
  uint32_t max_recno = 0;
  for (const CdxEntry& e : n.entries) max_recno = e.recno > max_recno ? e.recno : max_recno;
  // Both counts can reach the full key length, so each gets enough bits for that value.
  int count_bits = BitsFor(uint32_t(key_len));
  int need = BitsFor(max_recno) + 2 * count_bits;
  size_t holding = size_t((need + 7) / 8);
  if (holding < 3) holding = 3;
  // Bits left over from rounding up to whole bytes go to the record number. With 10-byte keys and
  // a highest record of 1000, 10 + 2 * 4 = 18 bits round up to 3 bytes, leaving 24 - 8 = 16 bits
  // for the record number.
  int recno_bits = int(holding * 8) - 2 * count_bits;
  if (recno_bits > 32) recno_bits = 32;
  uint32_t recno_mask = recno_bits == 32 ? 0xFFFFFFFFu : (uint32_t(1) << recno_bits) - 1;
  uint8_t count_mask = uint8_t((1u << count_bits) - 1);
  if (n.entries.size() * holding > kLeafSpace) return false;
  size_t key_end = kCdxPage;
  size_t items_end = kLeafData + n.entries.size() * holding;
  size_t prev_significant = 0;
  const std::string* prev = nullptr;
  for (size_t i = 0; i < n.entries.size(); ++i) {
    const std::string& key = n.entries[i].key;
    size_t trail = Trailing(key, fill);
    size_t dup = 0;
    if (prev) {
      // Only the previous key's stored bytes are shared, so readers that refill trailing bytes
      // differently still rebuild the same keys.
      size_t limit = prev_significant < size_t(key_len) - trail ? prev_significant : size_t(key_len) - trail;
      while (dup < limit && (*prev)[dup] == key[dup]) ++dup;
    }
    size_t stored = size_t(key_len) - dup - trail;
    if (key_end - stored < items_end) return false;
    key_end -= stored;
    std::memcpy(p + key_end, key.data() + dup, stored);
    // With 16 record bits and 4-bit counts, record 5, dup 3 and trail 2 pack to 0x230005, written
    // as bytes 05 00 23.
    uint64_t item = uint64_t(n.entries[i].recno) | (uint64_t(dup) << recno_bits) |
                    (uint64_t(trail) << (recno_bits + count_bits));
    for (size_t b = 0; b < holding; ++b) p[kLeafData + i * holding + b] = uint8_t(item >> (8 * b));
    prev = &key;
    prev_significant = size_t(key_len) - trail;
  }
  // Free bytes between the last item and the lowest key byte; DecodeNode does not read this value.
  PutLe16(p + 12, uint16_t(key_end - items_end));
  PutLe32(p + 14, recno_mask);
  p[18] = count_mask;
  p[19] = count_mask;
  p[20] = uint8_t(recno_bits);
  p[21] = uint8_t(count_bits);
  p[22] = uint8_t(count_bits);
  p[23] = uint8_t(holding);
  return true;
}

// Reads the whole 1024-byte header: fixed fields in the first half, the expression texts in the
// second.
bool DecodeTagHeader(const uint8_t* d, CdxTagHeader& out, std::string& error) {
  CdxTagHeader h;
  h.root = Le32(d);
  h.key_len = Le16(d + 12);
  h.options = d[14];
  h.descending = Le16(d + 502) != 0;
  size_t for_len = Le16(d + 506);
  size_t key_len = Le16(d + 510);
  if (h.key_len < 1 || h.key_len > kCdxMaxKey || h.root % kCdxPage != 0) {
    error = "index tag header is damaged";
    return false;
  }
  // The key length is bounded first so that 512 - key_len cannot wrap.
  if (key_len < 1 || key_len > 512 || for_len > 512 - key_len) {
    error = "index tag expressions are damaged";
    return false;
  }
  const char* pool = reinterpret_cast<const char*>(d + 512);
  // Stored lengths count the terminating zero, which strnlen drops again: NAME is stored with
  // length 5.
  h.key_expr.assign(pool, strnlen(pool, key_len));
  if (for_len) h.for_expr.assign(pool + key_len, strnlen(pool + key_len, for_len));
  // Without the magic bytes the stamp counts as absent, not as a stamp of 0.
  if (std::memcmp(d + kStampOffset, kStampMagic, 4) == 0) {
    h.has_stamp = true;
    h.stamp = Le32(d + kStampOffset + 4);
  }
  out = std::move(h);
  return true;
}

void EncodeTagHeader(const CdxTagHeader& h, uint8_t* d) {
  std::memset(d, 0, kCdxHeader);
  PutLe32(d, h.root);
  PutLe32(d + 4, 0xFFFFFFFF);  // no free list
  PutLe16(d + 12, h.key_len);
  d[14] = h.options;
  d[15] = 1;
  PutLe16(d + 502, h.descending ? 1 : 0);
  size_t key_len = h.key_expr.size() + 1;
  // No FOR condition takes no space at all, not even a terminator. NAME with AGE>5 gives lengths 5
  // and 6, and the condition starts at byte 517.
  size_t for_len = h.for_expr.empty() ? 0 : h.for_expr.size() + 1;
  if (key_len + for_len > 512) for_len = 0;  // checked when the tag is made
  PutLe16(d + 504, uint16_t(key_len + for_len));
  PutLe16(d + 506, uint16_t(for_len));
  PutLe16(d + 510, uint16_t(key_len));
  std::memcpy(d + 512, h.key_expr.data(), h.key_expr.size());
  if (for_len) std::memcpy(d + 512 + key_len, h.for_expr.data(), h.for_expr.size());
  if (h.has_stamp) {
    std::memcpy(d + kStampOffset, kStampMagic, 4);
    PutLe32(d + kStampOffset + 4, h.stamp);
  }
}

}  // namespace vx::rqsdb
