// Pages of the compound index file: 512-byte B+ tree nodes and 1024-byte tag headers. Leaves keep
// keys compressed (bytes shared with the previous key and trailing fill are left out) behind packed
// record number / duplicate / trail fields; interior nodes keep each child's highest key in full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::rqsdb {

constexpr size_t kCdxPage = 512;
constexpr size_t kCdxHeader = 1024;
constexpr int kCdxMaxKey = 240;

constexpr uint16_t kNodeRoot = 0x01;
constexpr uint16_t kNodeLeaf = 0x02;

constexpr uint8_t kTagUnique = 0x01;
constexpr uint8_t kTagHasFor = 0x08;
constexpr uint8_t kTagCompact = 0x20;
constexpr uint8_t kTagCompound = 0x40;

struct CdxEntry {
  std::string key;     // exactly the tag's key length
  uint32_t recno = 0;  // in the tag of tags: the offset of the tag's header
  uint32_t child = 0;  // interior nodes: offset of the child page
};

struct CdxNode {
  uint16_t attr = kNodeLeaf | kNodeRoot;
  uint32_t left = 0xFFFFFFFF;
  uint32_t right = 0xFFFFFFFF;
  std::vector<CdxEntry> entries;
  bool leaf() const { return attr & kNodeLeaf; }
};

struct CdxTagHeader {
  uint32_t root = 0;
  uint16_t key_len = 0;
  uint8_t options = kTagCompact;
  bool descending = false;
  std::string key_expr;
  std::string for_expr;
  // Our own consistency stamp, in reserved bytes other readers skip (kept in the tag of tags).
  uint32_t stamp = 0;
  bool has_stamp = false;
};

// `fill` is the byte that trailing compression leaves out: a blank for character keys, 0 for
// numeric and date keys.
bool DecodeNode(const uint8_t* page, int key_len, char fill, CdxNode& out, std::string& error);
// False when the entries do not fit in one page.
bool EncodeNode(const CdxNode& node, int key_len, char fill, uint8_t* page);
// Interior nodes hold a fixed number of entries.
inline size_t InteriorCapacity(int key_len) { return (kCdxPage - 12) / size_t(key_len + 8); }

bool DecodeTagHeader(const uint8_t* data, CdxTagHeader& out, std::string& error);
void EncodeTagHeader(const CdxTagHeader& header, uint8_t* data);

}  // namespace vx::rqsdb
