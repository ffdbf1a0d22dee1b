// A resource bundle: the compiled resources of one resource library (texts, dialogs, menus,
// bitmaps, fax scripts...), loaded by name at run time in place of a resource-only library.
//
// File layout (little-endian throughout):
//   header    magic "VXRESBND" (8 bytes), u32 version (1), u32 entry count,
//             u32 names offset, u32 names size, u32 data offset, u32 data size      (32 bytes)
//   entries   entry count x 24 bytes:
//             u32 type key, u32 name key, u16 language, u16 reserved (0),
//             u32 data offset (from the data area's start), u32 data size, u32 reserved (0)
//   names     counted UTF-8 strings: u16 length, then the bytes (no terminator)
//   data      the resources' bytes, each in the binary layout programs read
// A key below 0x10000 is an integer id; a key with the top bit set names a string at
// (key & 0x7fffffff) in the names area. The data area and each resource start 4-byte aligned.
// Every offset and size is checked when the file is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::kernel {

// A resource type or name: an integer id (MAKEINTRESOURCE) or a text compared without case.
class ResourceId {
 public:
  ResourceId() = default;
  ResourceId(uint16_t id) : is_id_(true), id_(id) {}  // NOLINT: ids convert implicitly
  explicit ResourceId(std::string name);

  // From the pointer forms callers pass: a value below 0x10000 is an integer id, "#123" is id
  // 123, anything else a name. A null pointer gives nullopt.
  static std::optional<ResourceId> FromA(const char* text);
  static std::optional<ResourceId> FromW(const char16_t* text);

  bool is_id() const { return is_id_; }
  uint16_t id() const { return id_; }
  // The name as given (for a name); empty for an id.
  const std::string& name() const { return name_; }
  // Equality: ids by value, names without regard to ASCII case.
  bool operator==(const ResourceId& other) const;
  std::string ToString() const;  // "#12" or the name

 private:
  bool is_id_ = true;
  uint16_t id_ = 0;
  std::string name_;
};

// Language ids: 0 is neutral.
constexpr uint16_t kLangNeutral = 0;
constexpr uint16_t kLangEnglishUs = 0x0409;

class ResourceBundle {
 public:
  struct Entry {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t offset = 0;  // within the data area
    uint32_t size = 0;
  };

  // Maps and checks a bundle file. On failure returns nullptr and, when `error` is given, a
  // sentence saying what is wrong.
  static std::unique_ptr<ResourceBundle> Load(const std::string& path, std::string* error);
  ~ResourceBundle();
  ResourceBundle(const ResourceBundle&) = delete;
  ResourceBundle& operator=(const ResourceBundle&) = delete;
  // The same checks on bytes in memory (fuzzing, tests).
  static std::unique_ptr<ResourceBundle> FromBytes(std::vector<uint8_t> bytes, std::string* error);

  // Finds a resource. With a language: that language, then its primary language, then neutral,
  // then US English, then any. With kLangNeutral: neutral, then US English, then any.
  const Entry* Find(const ResourceId& type, const ResourceId& name,
                    uint16_t language = kLangNeutral) const;
  // The bytes of an entry (valid while the bundle lives).
  std::span<const uint8_t> Data(const Entry& entry) const;
  const std::vector<Entry>& Entries() const { return entries_; }
  // The file the bundle came from (empty when made from bytes).
  const std::string& Path() const { return path_; }

 private:
  ResourceBundle() = default;
  // Checks the bytes and fills the directory; false with `error` set when they are not a bundle.
  static bool Parse(const uint8_t* p, size_t size, ResourceBundle* bundle, std::string* error);
  std::string path_;
  std::vector<uint8_t> bytes_;     // a bundle made from bytes
  const uint8_t* mapped_ = nullptr;  // a bundle loaded from a file: the file's mapping
  size_t mapped_size_ = 0;
  size_t data_start_ = 0;
  std::vector<Entry> entries_;
};

// Builds a bundle file's bytes (the resource compiler and tests).
class ResourceBundleWriter {
 public:
  // Adds a resource; a second one with the same type, name and language replaces the first.
  void Add(const ResourceId& type, const ResourceId& name, uint16_t language,
           std::vector<uint8_t> data);
  std::vector<uint8_t> Bytes() const;
  // Writes the file atomically (temp file + rename). False with `error` set on failure.
  bool WriteFile(const std::string& path, std::string* error) const;

 private:
  struct Item {
    ResourceId type;
    ResourceId name;
    uint16_t language;
    std::vector<uint8_t> data;
  };
  std::vector<Item> items_;
};

}  // namespace vx::kernel
