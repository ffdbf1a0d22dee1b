/*
 * Reads, checks and builds the container that holds a module's resources. Load maps a file and
 * FromBytes takes over a buffer; both hand the bytes to Parse, which checks the layout and fills
 * an in-memory directory. Find picks an entry from that directory by type, name and language, and
 * Data turns the entry into a span inside the bundle's own storage without copying. On the writing
 * side, Add gathers items, Bytes lays them out in the layout Parse reads, and WriteFile puts the
 * result on disk. A layout change must therefore be made in Parse and Bytes together.
 */
#include "platform/kernel/resource_bundle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::kernel {
namespace {

constexpr char kMagic[8] = {'V', 'X', 'R', 'E', 'S', 'B', 'N', 'D'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kEntrySize = 24;
constexpr uint32_t kNameFlag = 0x80000000u;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// bytes 09 04 give 0x0409. The caller must have checked that the bytes exist.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Folds ASCII letters alone; the bytes of a multi-byte UTF-8 character pass through unchanged, so
// names differing in the case of an accented letter stay different.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Returns false so that a bool function can report and leave in one statement; error may be null
// when the caller wants no text.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Parses "#123" as an id; anything else is a name.
ResourceId IdOrName(std::string text) {
  // Six characters are '#' and at most five digits, so v cannot overflow before the range test.
  // "#65535" becomes an id, while "#65536", "#12a" and a lone "#" stay names.
  if (text.size() > 1 && text.size() <= 6 && text[0] == '#') {
    uint32_t v = 0;
    bool digits = true;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') {
        digits = false;
        break;
      }
      v = v * 10 + uint32_t(text[i] - '0');
    }
    if (digits && v <= 0xffff) return ResourceId(uint16_t(v));
  }
  return ResourceId(std::move(text));
}

}  // namespace

ResourceId::ResourceId(std::string name) : is_id_(false), name_(std::move(name)) {}

std::optional<ResourceId> ResourceId::FromA(const char* text) {
  if (!text) return std::nullopt;
  uintptr_t value = reinterpret_cast<uintptr_t>(text);
  // A value this small is an id carried in the pointer, so it must be recognised before the text
  // is read. Id 0 looks like a null pointer and can be given only as "#0".
  if (value < 0x10000) return ResourceId(uint16_t(value));
  return IdOrName(text);
}

std::optional<ResourceId> ResourceId::FromW(const char16_t* text) {
  if (!text) return std::nullopt;
  uintptr_t value = reinterpret_cast<uintptr_t>(text);
  if (value < 0x10000) return ResourceId(uint16_t(value));
  // Names are ASCII in practice; other characters are carried as UTF-8.
  std::string out;
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, written below as F0 9F 98 80. Reading p[1] stays in bounds because *p is not the
    // terminator. The extra step of p skips the low half.
    if (c >= 0xd800 && c <= 0xdbff && p[1] >= 0xdc00 && p[1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (uint32_t(p[1]) - 0xdc00);
      ++p;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | (c >> 6));
      out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += char(0xe0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xf0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3f));
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    }
  }
  return IdOrName(std::move(out));
}

// An id never equals a name, whatever the name spells. The size test also keeps the index into the
// other name within range.
bool ResourceId::operator==(const ResourceId& other) const {
  if (is_id_ != other.is_id_) return false;
  if (is_id_) return id_ == other.id_;
  if (name_.size() != other.name_.size()) return false;
  for (size_t i = 0; i < name_.size(); ++i) {
    if (FoldAscii(name_[i]) != FoldAscii(other.name_[i])) return false;
  }
  return true;
}

std::string ResourceId::ToString() const { return is_id_ ? "#" + std::to_string(id_) : name_; }

std::unique_ptr<ResourceBundle> ResourceBundle::Load(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, "cannot open resource bundle " + path);
    return nullptr;
  }
  // The file is mapped, not read: a bundle runs to megabytes (texts, dialogs, every bitmap of the
  // program), and a program's start reads its directory and the few resources its first window
  // shows. Reading it whole cost each start tens of milliseconds of copying and zeroing. Bundles
  // are replaced by renaming a new file into place, so a mapped one never changes under a program.
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // mmap refuses a length of zero, so an empty file skips the call and leaves null. That differs
  // from MAP_FAILED and lets Parse report it as a file that is no bundle.
  void* mapped = regular && st.st_size > 0 ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  // The mapping stays valid after its descriptor is closed, so no descriptor is held for the
  // bundle's life.
  close(fd);
  if (!regular || mapped == MAP_FAILED) {
    Fail(error, "cannot read resource bundle " + path);
    return nullptr;
  }
  std::string why;
  // The bundle takes ownership of the mapping before Parse runs, so the early return on a parse
  // failure unmaps it through the destructor.
  std::unique_ptr<ResourceBundle> bundle(new ResourceBundle());
  bundle->mapped_ = static_cast<const uint8_t*>(mapped);  // null for an empty file, which Parse refuses
  bundle->mapped_size_ = size_t(st.st_size);
  if (!Parse(bundle->mapped_, bundle->mapped_size_, bundle.get(), &why)) {
    Fail(error, path + ": " + why);
    return nullptr;
  }
  bundle->path_ = path;
  return bundle;
}

// Spans from Data and entry pointers from Find end here. A bundle made from bytes has no mapping,
// and its vector frees itself.
ResourceBundle::~ResourceBundle() {
  if (mapped_) munmap(const_cast<uint8_t*>(mapped_), mapped_size_);
}

std::unique_ptr<ResourceBundle> ResourceBundle::FromBytes(std::vector<uint8_t> bytes,
                                                          std::string* error) {
  std::unique_ptr<ResourceBundle> bundle(new ResourceBundle());
  bundle->bytes_ = std::move(bytes);
  if (!Parse(bundle->bytes_.data(), bundle->bytes_.size(), bundle.get(), error)) return nullptr;
  return bundle;
}

// Checks from the outside in: header, then area bounds, then entries, so that a field is read
// after the range holding it has been proven. A failure can leave entries_ partly filled; both
// callers then drop the bundle.
bool ResourceBundle::Parse(const uint8_t* p, size_t size, ResourceBundle* bundle, std::string* error) {
  if (size < kHeaderSize || std::memcmp(p, kMagic, sizeof kMagic) != 0)
    return Fail(error, "not a resource bundle (bad magic or short header)");
  const uint32_t version = Get32(p + 8);
  if (version != kVersion) return Fail(error, "unsupported resource bundle version " + std::to_string(version));
  // Counts and offsets are widened to 64 bits so the sums below cannot wrap. With 32 bits,
  // 178956971 entries of 24 bytes would come to 8 and pass the size test.
  const uint64_t count = Get32(p + 12);
  const uint64_t names_off = Get32(p + 16), names_size = Get32(p + 20);
  const uint64_t data_off = Get32(p + 24), data_size = Get32(p + 28);
  // This test also bounds the reserve further down, since count can then be no larger than the
  // file has room for.
  if (kHeaderSize + count * kEntrySize > size) return Fail(error, "entry directory runs past the end of the file");
  if (names_off < kHeaderSize + count * kEntrySize || names_off + names_size > size)
    return Fail(error, "names area lies outside the file");
  // The areas must come in the order directory, names, data. Gaps between them are accepted,
  // overlaps are not.
  if (data_off < names_off + names_size || data_off + data_size > size || data_off % 4 != 0)
    return Fail(error, "data area lies outside the file");

  // Turns a stored key into a ResourceId: 0x00000006 is id 6, and 0x80000004 is the counted string
  // 4 bytes into the names area. Values from 0x10000 up without the flag are refused, as are empty
  // names.
  auto key = [&](uint32_t k, ResourceId* out) -> bool {
    if (!(k & kNameFlag)) {
      if (k > 0xffff) return false;
      *out = ResourceId(uint16_t(k));
      return true;
    }
    const uint64_t at = k & ~kNameFlag;
    // The two length bytes must lie inside the area before they are read; the string they announce
    // is checked after that.
    if (at + 2 > names_size) return false;
    const uint16_t len = Get16(p + names_off + at);
    if (at + 2 + len > names_size || len == 0) return false;
    *out = ResourceId(std::string(reinterpret_cast<const char*>(p + names_off + at + 2), len));
    return true;
  };
  bundle->entries_.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kHeaderSize + i * kEntrySize;
    Entry entry;
    if (!key(Get32(e), &entry.type) || !key(Get32(e + 4), &entry.name))
      return Fail(error, "entry " + std::to_string(i) + " has a bad type or name key");
    // The reserved fields at e + 10 and e + 20 are not looked at, so a nonzero value there does
    // not fail the load.
    entry.language = Get16(e + 8);
    entry.offset = Get32(e + 12);
    entry.size = Get32(e + 16);
    // Resources start 4-byte aligned so that their 16- and 32-bit fields can be read in place.
    if (uint64_t(entry.offset) + entry.size > data_size || entry.offset % 4 != 0)
      return Fail(error, "entry " + std::to_string(i) + " (" + entry.type.ToString() + " " +
                             entry.name.ToString() + ") lies outside the data area");
    bundle->entries_.push_back(std::move(entry));
  }
  // Entry offsets count from the data area, so Data adds this start to them.
  bundle->data_start_ = data_off;
  return true;
}

// The pointer leads into entries_, which does not change after Parse, so it holds for the bundle's
// life. Callers may use it as a handle.
const ResourceBundle::Entry* ResourceBundle::Find(const ResourceId& type, const ResourceId& name,
                                                  uint16_t language) const {
  // Rank: 0 exact, 1 same primary language, 2 neutral, 3 US English, 4 any.
  const Entry* best = nullptr;
  int best_rank = 5;
  for (const Entry& e : entries_) {
    if (!(e.type == type) || !(e.name == name)) continue;
    int rank;
    if (e.language == language) {
      // The low ten bits are the primary language: a request for 0x0807 takes a 0x0407 entry (both
      // 7) ahead of a neutral one. A neutral request skips this test, or an entry such as 0x0400
      // would pass for a relative.
      rank = 0;
    } else if (language != kLangNeutral && (e.language & 0x3ff) == (language & 0x3ff)) {
      rank = 1;
    } else if (e.language == kLangNeutral) {
      rank = 2;
    } else if (e.language == kLangEnglishUs) {
      rank = 3;
    } else {
      rank = 4;
    }
    // The strict comparison keeps the earliest entry in the directory when two have the same rank.
    if (rank < best_rank) {
      best_rank = rank;
      best = &e;
    }
  }
  return best;
}

// Does no range check of its own: the entry must come from this bundle, where Parse has already
// checked it.
std::span<const uint8_t> ResourceBundle::Data(const Entry& entry) const {
  const uint8_t* base = mapped_ ? mapped_ : bytes_.data();
  return std::span<const uint8_t>(base + data_start_ + entry.offset, entry.size);
}

void ResourceBundleWriter::Add(const ResourceId& type, const ResourceId& name, uint16_t language,
                               std::vector<uint8_t> data) {
  for (Item& item : items_) {
    // Names match without ASCII case, so adding "menu" after "MENU" replaces the data but keeps
    // the first spelling and its place in the order.
    if (item.type == type && item.name == name && item.language == language) {
      item.data = std::move(data);
      return;
    }
  }
  items_.push_back(Item{type, name, language, std::move(data)});
}

// Directory, names and data grow in separate buffers because the header, which comes first, needs
// their final sizes.
std::vector<uint8_t> ResourceBundleWriter::Bytes() const {
  std::vector<uint8_t> names;
  // A name is appended anew at each use, without sharing. If "MENU" comes first it gets key
  // 0x80000000 and takes 2 + 4 bytes, so the next name gets 0x80000006. Names beyond 65535 bytes
  // are cut to fit the 16-bit length.
  auto key = [&](const ResourceId& id) -> uint32_t {
    if (id.is_id()) return id.id();
    const uint32_t at = uint32_t(names.size());
    const std::string& n = id.name();
    const size_t len = std::min<size_t>(n.size(), 0xffff);
    Put16(names, uint16_t(len));
    names.insert(names.end(), n.begin(), n.begin() + len);
    return kNameFlag | at;
  };
  std::vector<uint8_t> dir, data;
  for (const Item& item : items_) {
    Put32(dir, key(item.type));
    Put32(dir, key(item.name));
    Put16(dir, item.language);
    Put16(dir, 0);
    // The offset is taken before the bytes are appended, and the size leaves out the padding: a
    // 5-byte resource is recorded as 5, and the next one starts at 8.
    Put32(dir, uint32_t(data.size()));
    Put32(dir, uint32_t(item.data.size()));
    Put32(dir, 0);
    data.insert(data.end(), item.data.begin(), item.data.end());
    // Keep each resource 4-byte aligned, as the templates' readers expect.
    while (data.size() % 4) data.push_back(0);
  }
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  Put32(out, kVersion);
  Put32(out, uint32_t(items_.size()));
  const size_t names_off = kHeaderSize + dir.size();
  size_t data_off = names_off + names.size();
  // Rounds up to a multiple of 4: one entry and 7 bytes of names end at 32 + 24 + 7 = 63, so the
  // data starts at 64. The resize below fills the gap with zeros.
  data_off = (data_off + 3) & ~size_t(3);
  Put32(out, uint32_t(names_off));
  Put32(out, uint32_t(names.size()));
  Put32(out, uint32_t(data_off));
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), dir.begin(), dir.end());
  out.insert(out.end(), names.begin(), names.end());
  out.resize(data_off, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bool ResourceBundleWriter::WriteFile(const std::string& path, std::string* error) const {
  const std::vector<uint8_t> bytes = Bytes();
  // The temporary file sits beside the target, which keeps the rename on one file system, and the
  // process id keeps two writing processes apart.
  const std::string temp = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot create " + temp);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the stream, so a late error such as a full disk shows in the test below,
    // before the rename can replace a good file.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return Fail(error, "cannot write " + temp);
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return Fail(error, "cannot rename " + temp + " to " + path);
  }
  return true;
}

}  // namespace vx::kernel
