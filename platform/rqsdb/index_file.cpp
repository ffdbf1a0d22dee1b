/*
 * Stores and searches sorted keys in one paged file, with a separate tree for each tag. Create and
 * Open both end in Load, which fills specs_ and states_, so one of them must succeed before a tag
 * number means anything. Insert and Remove walk down with Descend, keep the path it took, and use
 * it to repair the pages above: an inner entry carries the highest key and record number of its
 * child. First, Last, LowerBound, Next and Prev move an IndexPos along the linked leaves. Edits
 * stay in cache_ and dirty_ until Commit writes them, stamp last.
 */
#include "platform/rqsdb/index_file.h"

#include "platform/rqsdb/bytes.h"

#include <algorithm>
#include <cstring>

namespace vx::rqsdb {

namespace {

// Marks a missing left or right neighbour in a page's sibling links.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kMasterRoot = kCdxHeader;
constexpr int kMasterKeyLen = 10;
constexpr size_t kMaxTags = 30;
// Bounds every walk from a root, so child pointers that form a loop end in an error instead of
// running on.
constexpr int kMaxDepth = 48;

// Pads or cuts a tag name to the fixed key length of the tag list: a 4-letter name gets 6 blanks.
// Load strips those blanks again.
std::string MasterKey(const std::string& name) {
  std::string k = name.substr(0, kMasterKeyLen);
  k.resize(kMasterKeyLen, ' ');
  return k;
}

}  // namespace

// The record number breaks ties, so rows sharing a key still have one definite order and a given
// row has exactly one place in a tree. ("AB", 5) sorts before ("AB", 9), and both before ("AC",
// 1). Bytes compare as unsigned values, which the searches in Descend depend on.
int CompareEntry(const std::string& ka, uint32_t ra, const std::string& kb, uint32_t rb) {
  int c = ka.compare(kb);
  if (c != 0) return c < 0 ? -1 : 1;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

namespace {
// The whole file for empty tags: the tag of tags, then a header and an empty root per tag.
std::vector<uint8_t> EmptyIndexImage(const std::vector<TagSpec>& tags, uint32_t stamp) {
  // With H for the header size and P for the page size, two tags give this layout: the list's
  // header at 0 and its root at H, the first tag's header at H+P and root at 2H+P, the second
  // tag's header at 2H+2P. The total is 3H+3P.
  std::vector<uint8_t> image(kCdxHeader + kCdxPage + tags.size() * (kCdxHeader + kCdxPage), 0);
  CdxNode master;
  uint64_t at = kCdxHeader + kCdxPage;
  for (const TagSpec& t : tags) {
    CdxTagHeader h;
    h.root = uint32_t(at + kCdxHeader);
    h.key_len = uint16_t(t.key_len);
    h.options = uint8_t(kTagCompact | (t.unique ? kTagUnique : 0) | (t.for_expr.empty() ? 0 : kTagHasFor));
    h.descending = t.descending;
    h.key_expr = t.key_expr;
    h.for_expr = t.for_expr;
    EncodeTagHeader(h, &image[at]);
    CdxNode root;
    EncodeNode(root, t.key_len, t.fill, &image[at + kCdxHeader]);
    // In the tag list the record number field holds the offset of the tag's header; Load reads it
    // back from there.
    master.entries.push_back({MasterKey(t.name), uint32_t(at), 0});
    at += kCdxHeader + kCdxPage;
  }
  // The tag list has a single page, so names that do not fit it yield an empty image, which
  // callers take as failure.
  if (!EncodeNode(master, kMasterKeyLen, ' ', &image[kMasterRoot])) return {};
  CdxTagHeader mh;
  mh.root = kMasterRoot;
  mh.key_len = kMasterKeyLen;
  mh.options = kTagCompact | kTagCompound | 0x80;
  mh.has_stamp = true;
  mh.stamp = stamp;
  EncodeTagHeader(mh, image.data());
  return image;
}
}  // namespace

// Builds the complete image before touching the path, so too many tags are refused without
// creating or replacing a file. The new file is then read back through Load, which leaves specs_
// and states_ just as a later Open would.
bool IndexFile::Create(const std::string& path, const std::vector<TagSpec>& tags, uint32_t stamp,
                       std::string& error) {
  if (tags.size() > kMaxTags) {
    error = "an index holds at most 30 tags";
    return false;
  }
  std::vector<TagSpec> sorted = tags;  // the tag of tags lists them by name
  std::sort(sorted.begin(), sorted.end(),
            [](const TagSpec& a, const TagSpec& b) { return a.name < b.name; });
  std::vector<uint8_t> image = EmptyIndexImage(sorted, stamp);
  if (image.empty()) {
    error = "too many tags for one index";
    return false;
  }
  if (!file_.Create(path)) {
    error = file_.error();
    return false;
  }
  read_only_ = false;
  if (!file_.WriteAt(0, image.data(), image.size())) {
    error = file_.error();
    return false;
  }
  if (!Load(error)) return false;
  // The fill byte is not among the values Load takes from the tag headers. Matching by position
  // works because the tags were written in sorted order and Load lists them in page order.
  for (size_t i = 0; i < specs_.size(); ++i) specs_[i].fill = sorted[i].fill;
  return true;
}

// Only the headers and the tag list are read and checked here; tree pages are read and checked
// when a walk first reaches them.
bool IndexFile::Open(const std::string& path, bool read_only, std::string& error) {
  read_only_ = read_only;
  if (!file_.Open(path, read_only ? File::Mode::ReadOnly : File::Mode::ReadWrite)) {
    error = file_.error();
    return false;
  }
  return Load(error);
}

// Discards whatever was cached or not yet committed and rebuilds the state from disk. It stops at
// the first damaged header, so after a failure the tag lists may be empty or partly filled.
bool IndexFile::Load(std::string& error) {
  DropCache();
  dirty_.clear();
  headers_dirty_ = false;
  // Kept because the fill byte of a tag, set through SetFill or Create, has to survive a reload;
  // it is carried over by tag name below.
  std::vector<TagSpec> old_specs = specs_;
  specs_.clear();
  states_.clear();
  uint64_t size = file_.Size();
  // Rounds the size up to a whole page, so that new pages start on a page boundary even when the
  // file has a partial page at its end.
  end_ = (size + kCdxPage - 1) / kCdxPage * kCdxPage;
  uint8_t header[kCdxHeader];
  if (size < kCdxHeader + kCdxPage || !file_.ReadAt(0, header, sizeof header)) {
    error = "index file is too short";
    return false;
  }
  CdxTagHeader mh;
  if (!DecodeTagHeader(header, mh, error)) return false;
  stamp_ = mh.stamp;
  has_stamp_ = mh.has_stamp;
  if (mh.key_len != kMasterKeyLen || mh.root + kCdxPage > size) {
    error = "index file's tag list is damaged";
    return false;
  }
  uint8_t page[kCdxPage];
  CdxNode master;
  if (!file_.ReadAt(mh.root, page, sizeof page) ||
      !DecodeNode(page, kMasterKeyLen, ' ', master, error))
    return false;
  // The list must be one leaf, since its entries are taken directly and no child pages are
  // followed.
  if (!master.leaf()) {
    error = "index file's tag list is damaged";
    return false;
  }
  for (const CdxEntry& e : master.entries) {
    TagState st;
    st.header_offset = e.recno;
    // A tag header must start on a page boundary, lie behind the list's own header and page, and
    // be whole within the file; its root page must be whole too. Sums are done in 64 bits so that
    // an offset near the top of the 32-bit range cannot wrap and pass.
    if (e.recno % kCdxPage != 0 || e.recno < kCdxHeader + kCdxPage ||
        uint64_t(e.recno) + kCdxHeader > size || !file_.ReadAt(e.recno, header, sizeof header) ||
        !DecodeTagHeader(header, st.header, error) || st.header.root < kCdxHeader ||
        uint64_t(st.header.root) + kCdxPage > size) {
      if (error.empty()) error = "index tag header lies outside the file";
      return false;
    }
    TagSpec spec;
    // Strips the padding. For an all-blank key the search gives npos, and npos + 1 is 0, so the
    // name becomes empty.
    spec.name = e.key.substr(0, e.key.find_last_not_of(' ') + 1);
    spec.key_expr = st.header.key_expr;
    spec.for_expr = st.header.for_expr;
    spec.key_len = st.header.key_len;
    spec.unique = st.header.options & kTagUnique;
    spec.descending = st.header.descending;
    for (const TagSpec& o : old_specs)
      if (o.name == spec.name) spec.fill = o.fill;
    specs_.push_back(spec);
    states_.push_back(st);
  }
  return true;
}

// Decoding rebuilds the trailing bytes of keys from the fill, so pages decoded with the old one
// must go. Call this before changes are pending: edits exist only in the cached pages, and Commit
// passes over a dirty page that is no longer cached.
void IndexFile::SetFill(size_t tag, char fill) {
  if (tag < specs_.size() && specs_[tag].fill != fill) {
    specs_[tag].fill = fill;
    DropCache();
  }
}

// Keeps names, expressions, key lengths and flags, and gives each tag an empty root again. Pending
// edits are dropped by Load.
bool IndexFile::Reset(std::string& error) {
  std::vector<TagSpec> specs = specs_;
  // Rewrite the same layout over the start of the file, without emptying it first: the headers
  // land in one write, so a rebuild cut short still leaves an index that loads (and whose stamp,
  // matching no table, asks for another rebuild). New pages then overwrite the old ones.
  std::vector<uint8_t> image = EmptyIndexImage(specs, 0xFFFFFFFF);
  if (image.empty() || !file_.WriteAt(0, image.data(), image.size())) {
    error = "index file could not be rewritten";
    return false;
  }
  if (!Load(error)) return false;
  // Load has just set the end from the old, possibly much longer file. Pulling it back to the
  // image's size makes Allocate reuse the old space, and makes Page refuse pointers to leftover
  // pages beyond it.
  end_ = image.size();
  for (size_t i = 0; i < specs.size() && i < specs_.size(); ++i) specs_[i].fill = specs[i].fill;
  return true;
}

// Every page handed out by Allocate lies below end_, so only leftovers are cut. If the rebuilt
// trees are larger than the old ones, the file is not longer than end_ and nothing happens.
bool IndexFile::Trim(std::string& error) {
  if (file_.Size() > end_ && !file_.Truncate(end_)) {
    error = "index file could not be trimmed";
    return false;
  }
  return true;
}

// Only moves the end mark; the file itself grows when Commit writes the page. Pages dropped by
// RemoveChild are not handed out again, so their space comes back only through Reset.
uint32_t IndexFile::Allocate() {
  uint32_t at = uint32_t(end_);
  end_ += kCdxPage;
  return at;
}

// Gives the decoded page at an offset, reading it on first use. The cache must be asked first,
// because pages made by Split exist nowhere else until Commit. The cache is a std::map, so the
// pointer stays good while other pages are added and until DropCache; Split and FixParentKeys hold
// several such pointers at once.
CdxNode* IndexFile::Page(size_t tag, uint32_t offset, std::string& error) {
  auto it = cache_.find(offset);
  if (it != cache_.end()) {
    // One cache serves all tags, but a page is decoded with the key length and fill of one of
    // them. If a second tag reaches the same offset, the trees overlap and the decoded keys would
    // be wrong for it.
    auto owner = page_tag_.find(offset);
    if (owner != page_tag_.end() && owner->second != tag) {
      error = "index pages of two tags overlap";
      return nullptr;
    }
    return &it->second;
  }
  // A child or sibling pointer comes from the file, so it is checked before reading: on a page
  // boundary, behind the tag list, and whole below end_.
  if (offset % kCdxPage != 0 || offset < kCdxHeader + kCdxPage || uint64_t(offset) + kCdxPage > end_) {
    error = "index page pointer is outside the file";
    return nullptr;
  }
  uint8_t page[kCdxPage];
  if (!file_.ReadAt(offset, page, sizeof page)) {
    error = "index page could not be read";
    return nullptr;
  }
  CdxNode node;
  if (!DecodeNode(page, specs_[tag].key_len, specs_[tag].fill, node, error)) return nullptr;
  for (const CdxEntry& e : node.entries) {
    if (e.key.size() != size_t(specs_[tag].key_len)) {
      error = "index entry has the wrong key length";
      return nullptr;
    }
  }
  page_tag_[offset] = tag;
  return &cache_.emplace(offset, std::move(node)).first->second;
}

// Skips the cache lookup while the position's generation matches. After DropCache the generation
// differs, the old pointer is never followed, and the page is fetched again by offset and
// remembered.
CdxNode* IndexFile::PageOf(size_t tag, IndexPos& pos, std::string& error) {
  if (pos.node && pos.generation == generation_) return pos.node;
  CdxNode* node = Page(tag, pos.page, error);
  if (node) Remember(pos, node);
  return node;
}

// Inner entries are counted against a fixed capacity. How many entries a leaf holds depends on how
// well its keys compress, so the only test is to encode it into a scratch page.
bool IndexFile::Fits(size_t tag, const CdxNode& node) const {
  if (!node.leaf()) return node.entries.size() <= InteriorCapacity(specs_[tag].key_len);
  uint8_t page[kCdxPage];
  return EncodeNode(node, specs_[tag].key_len, specs_[tag].fill, page);
}

// Takes, at each level, the first entry not below the target. With child maxima 10, 20 and 30, a
// target of 15 goes to the second child. A target of 35 is above them all and goes to the last
// child, where the leaf index then equals the entry count: the place to append.
bool IndexFile::Descend(size_t tag, const std::string& key, uint32_t recno,
                        std::vector<std::pair<uint32_t, size_t>>& path, std::string& error) {
  path.clear();
  uint32_t page = states_[tag].header.root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CdxNode* node = Page(tag, page, error);
    if (!node) return false;
    auto& es = node->entries;
    // The 0 is a dummy that lower_bound requires; the lambda compares with the captured key and
    // record number instead.
    auto it = std::lower_bound(es.begin(), es.end(), 0, [&](const CdxEntry& e, int) {
      return CompareEntry(e.key, e.recno, key, recno) < 0;
    });
    size_t i = size_t(it - es.begin());
    if (node->leaf()) {
      path.emplace_back(page, i);
      return true;
    }
    if (es.empty()) {
      error = "index has an empty inner page";
      return false;
    }
    if (i == es.size()) i = es.size() - 1;
    path.emplace_back(page, i);
    page = es[i].child;
  }
  error = "index tree is too deep (damaged)";
  return false;
}

// Copies the child's last entry into the parent's slot, going up from the given level. It can stop
// once a slot already matches, or once the changed slot is not the parent's last, because the
// parent's own maximum is then unchanged. If a leaf's maximum rises from 30 to 35 and its slot is
// the last, the grandparent must learn 35 as well.
bool IndexFile::FixParentKeys(size_t tag, const std::vector<std::pair<uint32_t, size_t>>& path,
                              size_t level, std::string& error) {
  for (size_t l = level; l > 0; --l) {
    CdxNode* child = Page(tag, path[l].first, error);
    CdxNode* parent = Page(tag, path[l - 1].first, error);
    if (!child || !parent) return false;
    if (child->entries.empty()) return true;
    size_t i = path[l - 1].second;
    if (i >= parent->entries.size()) return true;
    const CdxEntry& max = child->entries.back();
    CdxEntry& slot = parent->entries[i];
    if (slot.key == max.key && slot.recno == max.recno) return true;
    slot.key = max.key;
    slot.recno = max.recno;
    dirty_.insert(path[l - 1].first);
    if (i + 1 != parent->entries.size()) return true;
  }
  return true;
}

// Moves the upper part of an overfull page into a new right neighbour and gives the parent an
// entry for it. The parent may then overflow too, so the split can climb to the root, which is the
// only place where the tree gains a level.
bool IndexFile::Split(size_t tag, std::vector<std::pair<uint32_t, size_t>>& path, size_t level,
                      std::string& error) {
  uint32_t left_off = path[level].first;
  CdxNode* left = Page(tag, left_off, error);
  if (!left) return false;
  size_t n = left->entries.size();
  if (n < 2) {
    error = "index key does not fit a page";
    return false;
  }
  // Appending at the right edge leaves full pages behind; otherwise split in the middle.
  size_t cut = (left->right == kNone && path[level].second + 1 == n) ? n - 1 : n / 2;
  // The new page is the same kind as the left one, leaf or inner, but never the root.
  CdxNode right;
  right.attr = uint16_t(left->attr & ~kNodeRoot);
  // Tries a cut on copies, so the real page is untouched if no cut works.
  auto fits_at = [&](size_t c) {
    CdxNode a, b;
    a.attr = b.attr = right.attr;
    a.entries.assign(left->entries.begin(), left->entries.begin() + long(c));
    b.entries.assign(left->entries.begin() + long(c), left->entries.end());
    return std::make_pair(Fits(tag, a), Fits(tag, b));
  };
  // Compressed entries differ in size, so half the entries need not be half the bytes. The cut
  // moves one entry at a time towards the side that is too full, and the bound keeps this finite.
  for (int guard = 0; guard < 600; ++guard) {
    auto [a_ok, b_ok] = fits_at(cut);
    if (a_ok && b_ok) break;
    if (!a_ok && cut > 1) {
      --cut;
    } else if (!b_ok && cut + 1 < n) {
      ++cut;
    } else {
      error = "index page cannot be split";
      return false;
    }
  }
  uint32_t right_off = Allocate();
  // The upper entries must be copied before the left page is shortened.
  right.entries.assign(left->entries.begin() + long(cut), left->entries.end());
  left->entries.resize(cut);
  right.left = left_off;
  right.right = left->right;
  // The former right neighbour must point back to the new page, or Prev would step over the
  // entries moved there.
  if (left->right != kNone) {
    CdxNode* far = Page(tag, left->right, error);
    if (!far) return false;
    far->left = right_off;
    dirty_.insert(left->right);
  }
  left->right = right_off;
  bool was_root = left->attr & kNodeRoot;
  left->attr = uint16_t(left->attr & ~kNodeRoot);
  // Both maxima are copied now, because the right page is moved into the cache just below and its
  // entries are gone from the local variable afterwards.
  CdxEntry left_max{left->entries.back().key, left->entries.back().recno, left_off};
  CdxEntry right_max{right.entries.back().key, right.entries.back().recno, right_off};
  cache_.emplace(right_off, std::move(right));
  page_tag_[right_off] = tag;
  dirty_.insert(left_off);
  dirty_.insert(right_off);
  // The old root keeps its offset and becomes the left child; a new page above it holds the two
  // maxima. The tag header has to follow the root, hence headers_dirty_.
  if (was_root || level == 0) {
    CdxNode root;
    root.attr = kNodeRoot;
    root.entries.push_back(left_max);
    root.entries.push_back(right_max);
    uint32_t root_off = Allocate();
    cache_.emplace(root_off, std::move(root));
    page_tag_[root_off] = tag;
    dirty_.insert(root_off);
    states_[tag].header.root = root_off;
    headers_dirty_ = true;
    return true;
  }
  CdxNode* parent = Page(tag, path[level - 1].first, error);
  if (!parent) return false;
  size_t i = path[level - 1].second;
  // A slot that read 30 for the left page becomes, say, 20 for the left and 30 for the right,
  // which keeps the parent in ascending order.
  parent->entries[i] = left_max;
  parent->entries.insert(parent->entries.begin() + long(i) + 1, right_max);
  dirty_.insert(path[level - 1].first);
  // The right page's entry is now the parent's last, so the levels above must match it before the
  // parent itself may be split.
  if (i + 2 == parent->entries.size() && !FixParentKeys(tag, path, level - 1, error)) return false;
  if (!Fits(tag, *parent)) return Split(tag, path, level - 1, error);
  return true;
}

// An entry is the pair of key and record number, so adding the same pair twice changes nothing and
// succeeds. The same key with another record number is accepted even in a unique tag; HasOtherRow
// is the means to find that out beforehand.
bool IndexFile::Insert(size_t tag, const std::string& key, uint32_t recno, std::string& error) {
  if (read_only_) {
    error = "index is open read-only";
    return false;
  }
  if (key.size() != size_t(specs_[tag].key_len)) {
    error = "index key has the wrong length";
    return false;
  }
  std::vector<std::pair<uint32_t, size_t>> path;
  if (!Descend(tag, key, recno, path, error)) return false;
  CdxNode* leaf = Page(tag, path.back().first, error);
  if (!leaf) return false;
  size_t i = path.back().second;
  if (i < leaf->entries.size() && leaf->entries[i].key == key && leaf->entries[i].recno == recno)
    return true;  // already there
  // The page may exceed its disk size in memory for a moment; Split brings it back under the limit
  // before this method succeeds.
  leaf->entries.insert(leaf->entries.begin() + long(i), CdxEntry{key, recno, 0});
  dirty_.insert(path.back().first);
  if (i + 1 == leaf->entries.size() && !FixParentKeys(tag, path, path.size() - 1, error)) return false;
  if (!Fits(tag, *leaf)) return Split(tag, path, path.size() - 1, error);
  return true;
}

// Takes an emptied page out of the tree: first out of the sibling chain, then out of its parent.
// The level must be above 0, since the root has no parent. A parent left without entries is
// removed the same way.
bool IndexFile::RemoveChild(size_t tag, std::vector<std::pair<uint32_t, size_t>>& path,
                            size_t level, std::string& error) {
  CdxNode* node = Page(tag, path[level].first, error);
  if (!node) return false;
  if (node->left != kNone) {
    CdxNode* l = Page(tag, node->left, error);
    if (!l) return false;
    l->right = node->right;
    dirty_.insert(node->left);
  }
  if (node->right != kNone) {
    CdxNode* r = Page(tag, node->right, error);
    if (!r) return false;
    r->left = node->left;
    dirty_.insert(node->right);
  }
  CdxNode* parent = Page(tag, path[level - 1].first, error);
  if (!parent) return false;
  size_t i = path[level - 1].second;
  if (i < parent->entries.size()) parent->entries.erase(parent->entries.begin() + long(i));
  dirty_.insert(path[level - 1].first);
  if (parent->entries.empty()) {
    if (level - 1 == 0) {
      // The root page turns into an empty leaf at the same offset, so the tag header still points
      // to it and need not be written.
      parent->attr = kNodeRoot | kNodeLeaf;  // the tree is empty again
      parent->left = parent->right = kNone;
      return true;
    }
    return RemoveChild(tag, path, level - 1, error);
  }
  if (i == parent->entries.size()) {
    // With maxima 10, 20 and 30 and the last child gone, the slot index moves back to the entry
    // for 20, and 20 is what the level above must now show.
    path[level - 1].second = parent->entries.size() - 1;
    // The parent's highest key shrank; its own parent learns the new one.
    std::vector<std::pair<uint32_t, size_t>> up(path.begin(), path.begin() + long(level));
    return FixParentKeys(tag, up, level - 1, error);
  }
  return true;
}

// Removing a pair that is not there succeeds without a change. A leaf that becomes empty is
// unlinked, except when it is the root, which stays as the empty tree.
bool IndexFile::Remove(size_t tag, const std::string& key, uint32_t recno, std::string& error) {
  if (read_only_) {
    error = "index is open read-only";
    return false;
  }
  std::vector<std::pair<uint32_t, size_t>> path;
  if (!Descend(tag, key, recno, path, error)) return false;
  CdxNode* leaf = Page(tag, path.back().first, error);
  if (!leaf) return false;
  size_t i = path.back().second;
  if (i >= leaf->entries.size() || leaf->entries[i].key != key || leaf->entries[i].recno != recno)
    return true;  // not there: nothing to do
  leaf->entries.erase(leaf->entries.begin() + long(i));
  dirty_.insert(path.back().first);
  size_t level = path.size() - 1;
  if (leaf->entries.empty() && level > 0) return RemoveChild(tag, path, level, error);
  // The highest entry was removed, so the parent's slot for this leaf has to come down to the new
  // last entry.
  if (i == leaf->entries.size() && level > 0) return FixParentKeys(tag, path, level, error);
  return true;
}

// The return value reports only read errors; the answer is in found. The search starts at record
// number 0, ahead of all rows with this key. With entries (K, 3) and (K, 7) and recno 3, the first
// is the row itself and the second sets found.
bool IndexFile::HasOtherRow(size_t tag, const std::string& key, uint32_t recno, bool& found,
                            std::string& error) {
  found = false;
  IndexPos pos;
  if (!LowerBound(tag, key, 0, pos, error)) return false;
  for (int guard = 0; pos.valid && guard < 4; ++guard) {
    const CdxEntry* e = At(tag, pos, error);
    if (!e) return false;
    if (e->key != key) return true;
    if (e->recno != recno) {
      found = true;
      return true;
    }
    if (!Next(tag, pos, error)) return false;
  }
  return true;
}

// Follows the first child down to the leftmost leaf. An empty tag is a success with an invalid
// position.
bool IndexFile::First(size_t tag, IndexPos& pos, std::string& error) {
  pos = IndexPos{};
  uint32_t page = states_[tag].header.root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CdxNode* node = Page(tag, page, error);
    if (!node) return false;
    if (node->leaf()) {
      pos.page = page;
      pos.index = 0;
      pos.valid = !node->entries.empty();  // an empty tag has no first entry
      Remember(pos, node);
      return true;
    }
    if (node->entries.empty()) {
      error = "index has an empty inner page";
      return false;
    }
    page = node->entries.front().child;
  }
  error = "index tree is too deep (damaged)";
  return false;
}

// The position is reset first, so returning early for an empty leaf leaves it invalid.
bool IndexFile::Last(size_t tag, IndexPos& pos, std::string& error) {
  pos = IndexPos{};
  uint32_t page = states_[tag].header.root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CdxNode* node = Page(tag, page, error);
    if (!node) return false;
    if (node->leaf()) {
      if (node->entries.empty()) return true;  // empty tag
      pos.page = page;
      pos.index = node->entries.size() - 1;
      pos.valid = true;
      Remember(pos, node);
      return true;
    }
    if (node->entries.empty()) {
      error = "index has an empty inner page";
      return false;
    }
    page = node->entries.back().child;
  }
  error = "index tree is too deep (damaged)";
  return false;
}

// Succeeds with an invalid position when every entry is below the target.
bool IndexFile::LowerBound(size_t tag, const std::string& key, uint32_t recno, IndexPos& pos,
                           std::string& error) {
  pos = IndexPos{};
  std::vector<std::pair<uint32_t, size_t>> path;
  if (!Descend(tag, key, recno, path, error)) return false;
  pos.page = path.back().first;
  pos.index = path.back().second;
  pos.valid = true;
  CdxNode* leaf = PageOf(tag, pos, error);
  if (!leaf) return false;
  if (pos.index < leaf->entries.size()) return true;
  // The place found lies past this leaf's last entry. Standing on that last entry lets Next cross
  // to the following leaf or report the end; the empty case is kept apart because 0 - 1 would
  // wrap.
  pos.index = leaf->entries.size() - (leaf->entries.empty() ? 0 : 1);
  if (leaf->entries.empty()) {
    pos.valid = false;
    return true;
  }
  return Next(tag, pos, error);
}

// Running off the end is not an error: it returns true and clears pos.valid, so callers must test
// both. An invalid position stays where it is, so Prev cannot bring it back.
bool IndexFile::Next(size_t tag, IndexPos& pos, std::string& error) {
  if (!pos.valid) return true;
  CdxNode* node = PageOf(tag, pos, error);
  if (!node) return false;
  if (pos.index + 1 < node->entries.size()) {
    ++pos.index;
    return true;
  }
  uint32_t page = node->right;
  // Empty leaves are stepped over, and the hop limit stops a sibling chain that loops through
  // them.
  for (int hops = 0; hops < 1000 && page != kNone; ++hops) {
    CdxNode* n = Page(tag, page, error);
    if (!n) return false;
    if (!n->entries.empty()) {
      pos.page = page;
      pos.index = 0;
      Remember(pos, n);
      return true;
    }
    page = n->right;
  }
  pos.valid = false;
  return true;
}

bool IndexFile::Prev(size_t tag, IndexPos& pos, std::string& error) {
  if (!pos.valid) return true;
  CdxNode* node = PageOf(tag, pos, error);
  if (!node) return false;
  // An index equal to the entry count is accepted too, as after a removal at the end of the page:
  // with 5 entries, index 5 steps back to 4.
  if (pos.index > 0 && pos.index <= node->entries.size()) {
    --pos.index;
    return true;
  }
  uint32_t page = node->left;
  for (int hops = 0; hops < 1000 && page != kNone; ++hops) {
    CdxNode* n = Page(tag, page, error);
    if (!n) return false;
    if (!n->entries.empty()) {
      pos.page = page;
      pos.index = n->entries.size() - 1;
      Remember(pos, n);
      return true;
    }
    page = n->left;
  }
  pos.valid = false;
  return true;
}

// Null without an error text means the position is invalid; null with one means the page could not
// be had or has shrunk below the index. The pointer leads into the page's entry vector, so an
// Insert or Remove there can leave it dangling.
const CdxEntry* IndexFile::At(size_t tag, const IndexPos& pos, std::string& error) {
  if (!pos.valid) return nullptr;
  CdxNode* node = pos.node && pos.generation == generation_ ? pos.node : Page(tag, pos.page, error);
  if (!node) return nullptr;
  if (pos.index >= node->entries.size()) {
    error = "index position is stale";
    return nullptr;
  }
  return &node->entries[pos.index];
}

// The order matters: tree pages, then tag headers that may point to new roots, then the optional
// sync, then the stamp. After a failure on the way the old stamp is still in the file. The stamp
// is written even if nothing was dirty.
bool IndexFile::Commit(uint32_t stamp, bool sync, std::string& error) {
  uint8_t page[kCdxPage];
  for (uint32_t off : dirty_) {
    auto it = cache_.find(off);
    if (it == cache_.end()) continue;
    size_t tag = page_tag_[off];
    if (!EncodeNode(it->second, specs_[tag].key_len, specs_[tag].fill, page)) {
      error = "index page overflow";
      return false;
    }
    if (!file_.WriteAt(off, page, sizeof page)) {
      error = "index could not be written: " + file_.error();
      return false;
    }
  }
  // Cleared only after all pages are written, so a failed page write leaves the whole set for
  // another Commit.
  dirty_.clear();
  if (headers_dirty_) {
    uint8_t header[kCdxHeader];
    for (const TagState& st : states_) {
      EncodeTagHeader(st.header, header);
      if (!file_.WriteAt(st.header_offset, header, sizeof header)) {
        error = "index header could not be written";
        return false;
      }
    }
    headers_dirty_ = false;
  }
  // Syncing before the stamp is written keeps the stamp from reaching the disk ahead of the pages
  // it vouches for.
  if (sync && !file_.Sync()) {
    error = "index could not be synced";
    return false;
  }
  // The stamp (in the tag of tags' reserved bytes) goes last: it says the pages above are whole.
  uint8_t word[8] = {'V', 'X', 'S', 'T', 0, 0, 0, 0};
  PutLe32(word + 4, stamp);
  if (!file_.WriteAt(16, word, sizeof word)) {
    error = "index stamp could not be written";
    return false;
  }
  stamp_ = stamp;
  has_stamp_ = true;
  return true;
}

}  // namespace vx::rqsdb
