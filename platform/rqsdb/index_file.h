// The compound index file: a tag of tags (names -> tag header offsets) and one B+ tree per tag.
// Pages are cached decoded; changes collect as dirty pages until Commit writes them and the stamp.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rqsdb/cdx_page.h"
#include "platform/rqsdb/file.h"

namespace vx::rqsdb {

struct TagSpec {
  std::string name;  // upper case, at most 10 characters
  std::string key_expr;
  std::string for_expr;
  int key_len = 0;
  char fill = ' ';  // blank for character keys, 0 for numbers and dates
  bool unique = false;
  bool descending = false;
};

// A place in a tag: a leaf page and an entry in it.
struct IndexPos {
  uint32_t page = 0;
  size_t index = 0;
  bool valid = false;
  // The decoded page, while the cache that holds it has not been emptied since.
  CdxNode* node = nullptr;
  uint64_t generation = 0;
};

class IndexFile {
 public:
  // Writes an empty index holding the given tags.
  bool Create(const std::string& path, const std::vector<TagSpec>& tags, uint32_t stamp,
              std::string& error);
  bool Open(const std::string& path, bool read_only, std::string& error);
  void Close() { file_.Close(); }
  bool is_open() const { return file_.is_open(); }

  // Re-reads the tag of tags and every tag header; drops cached pages.
  bool Load(std::string& error);
  // Trailing compression fills character keys with blanks and other keys with zeros; the table
  // knows which from the key expression.
  void SetFill(size_t tag, char fill);
  const std::vector<TagSpec>& tags() const { return specs_; }
  uint32_t stamp() const { return stamp_; }
  bool has_stamp() const { return has_stamp_; }

  // Empties every tag (keeping their definitions) for a rebuild.
  bool Reset(std::string& error);
  // After a rebuild: drops the old pages past the new ones.
  bool Trim(std::string& error);

  bool Insert(size_t tag, const std::string& key, uint32_t recno, std::string& error);
  bool Remove(size_t tag, const std::string& key, uint32_t recno, std::string& error);
  // Another row with this key? (for unique tags)
  bool HasOtherRow(size_t tag, const std::string& key, uint32_t recno, bool& found,
                   std::string& error);

  // Navigation in ascending key order.
  bool First(size_t tag, IndexPos& pos, std::string& error);
  bool Last(size_t tag, IndexPos& pos, std::string& error);
  // First entry >= (key, recno).
  bool LowerBound(size_t tag, const std::string& key, uint32_t recno, IndexPos& pos,
                  std::string& error);
  bool Next(size_t tag, IndexPos& pos, std::string& error);
  bool Prev(size_t tag, IndexPos& pos, std::string& error);
  // The entry at a valid position (valid until the next change or load).
  const CdxEntry* At(size_t tag, const IndexPos& pos, std::string& error);

  // Writes dirty pages and headers, then the stamp that says the index matches its table.
  bool Commit(uint32_t stamp, bool sync, std::string& error);
  bool dirty() const { return !dirty_.empty() || headers_dirty_; }

 private:
  struct TagState {
    uint32_t header_offset = 0;
    CdxTagHeader header;
  };
  CdxNode* Page(size_t tag, uint32_t offset, std::string& error);
  CdxNode* PageOf(size_t tag, IndexPos& pos, std::string& error);
  void Remember(IndexPos& pos, CdxNode* node) const {
    pos.node = node;
    pos.generation = generation_;
  }
  void DropCache() {
    cache_.clear();
    page_tag_.clear();
    ++generation_;
  }
  uint32_t Allocate();
  // Path of (page, entry index) pairs from the root down to the leaf holding (key, recno)'s place.
  bool Descend(size_t tag, const std::string& key, uint32_t recno,
               std::vector<std::pair<uint32_t, size_t>>& path, std::string& error);
  bool Split(size_t tag, std::vector<std::pair<uint32_t, size_t>>& path, size_t level,
             std::string& error);
  bool FixParentKeys(size_t tag, const std::vector<std::pair<uint32_t, size_t>>& path,
                     size_t level, std::string& error);
  bool RemoveChild(size_t tag, std::vector<std::pair<uint32_t, size_t>>& path, size_t level,
                   std::string& error);
  bool Fits(size_t tag, const CdxNode& node) const;
  bool WriteMasterHeader(std::string& error);

  File file_;
  std::vector<TagSpec> specs_;
  std::vector<TagState> states_;
  std::map<uint32_t, CdxNode> cache_;
  std::map<uint32_t, size_t> page_tag_;  // which tag a cached page belongs to
  std::set<uint32_t> dirty_;
  uint64_t generation_ = 1;
  bool headers_dirty_ = false;
  uint64_t end_ = 0;
  uint32_t stamp_ = 0;
  bool has_stamp_ = false;
  bool read_only_ = false;
};

// Compares index entries: key bytes, then record number.
int CompareEntry(const std::string& key_a, uint32_t recno_a, const std::string& key_b,
                 uint32_t recno_b);

}  // namespace vx::rqsdb
