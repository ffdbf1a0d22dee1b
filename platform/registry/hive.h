// A hive in memory (a tree of keys holding typed values) and its text file form.
//
// The file is meant to be read (and, with care, edited) by people:
//
//   VXREG 1
//   [Software\VendrixFax\Brindle\Settings]
//   @=sz:"default value"
//   "Name"=sz:"a \"quoted\" text"
//   "Path"=expand_sz:"%HOME%/fax"
//   "List"=multi_sz:"one","two"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff
//   "Odd"=hex(11):00,00,00,00,00,00,00,01
//
// One section per key, sub-keys after their parent; a key with no values still has its section.
// A line that cannot be read (damaged by hand or by a disk) costs only itself: it is skipped,
// named in the parse's faults, and kept with the key it stood under, so that writing the hive
// back puts it where it was instead of losing what a person may still mend. Value lines under a
// key line that cannot be read are kept the same way, since their key is unknown.
// Key names escape control characters, '%', '[' and ']' as %XX; quoted texts use \" \\ \n \r \t
// and \xNN. Values whose bytes are not a clean text of their type are written as hex(type).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::registry {

// Names compare without ASCII case.
bool SameName(std::string_view a, std::string_view b);

struct Value {
  std::string name;  // UTF-8; empty for the default value
  uint32_t type = 0;
  std::vector<uint8_t> data;  // as stored: string types hold UTF-16LE
};

class Key {
 public:
  explicit Key(std::string name = std::string()) : name_(std::move(name)) {}
  Key(const Key& other);
  Key(Key&&) = default;
  Key& operator=(const Key&) = delete;

  const std::string& name() const { return name_; }
  // Sub-keys in name order (without case).
  const std::vector<std::unique_ptr<Key>>& subkeys() const { return subkeys_; }
  // Values in the order they were first set.
  const std::vector<Value>& values() const { return values_; }

  Key* Find(std::string_view name);
  const Key* Find(std::string_view name) const;
  // Returns the sub-key, creating it when missing (*created tells which).
  Key* FindOrAdd(std::string_view name, bool* created);
  bool Remove(std::string_view name);

  const Value* FindValue(std::string_view name) const;
  void SetValue(std::string_view name, uint32_t type, std::vector<uint8_t> data);
  bool RemoveValue(std::string_view name);

  // Lines of the file that could not be read, as they stood in this key's section.
  const std::vector<std::string>& kept_lines() const { return kept_lines_; }
  void KeepLine(std::string_view line) { kept_lines_.emplace_back(line); }

 private:
  // Where `name` is or would go in value_order_.
  std::vector<uint32_t>::const_iterator ValuePosition(std::string_view name) const;

  std::string name_;
  std::vector<std::unique_ptr<Key>> subkeys_;
  std::vector<Value> values_;
  // Positions in values_ sorted by name, so that large keys stay fast to fill and search.
  std::vector<uint32_t> value_order_;
  std::vector<std::string> kept_lines_;
};

// Parses a hive file. A text that is no hive at all (no "VXREG 1" line) gives nullptr and
// *error; each line that cannot be read is kept in the tree and described in *faults
// ("line N \"the line's text\": what", the text quoted and cut short), and the rest of the file
// is used.
std::unique_ptr<Key> ParseHive(std::string_view text, std::string* error,
                               std::vector<std::string>* faults = nullptr);
std::string WriteHive(const Key& root);

}  // namespace vx::registry
