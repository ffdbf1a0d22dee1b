// An INI profile file in memory: sections of "key=value" lines, comments and blank lines kept as
// they were, so rewriting a file changes only what was asked. Names compare without ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::kernel {

class IniFile {
 public:
  // Every input parses: a line is a section header "[name]", an entry "key=value", or kept as
  // text (comments, blanks, anything else). A UTF-8 byte-order mark is kept.
  static IniFile Parse(std::string_view text);
  std::string Serialize() const;

  // The value of a key, outer quotes removed ("..." or '...'); nullptr when absent. The pointer
  // is valid until the next call.
  const std::string* Find(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // False when a name or value cannot be written without changing the file's structure
  // (a line break anywhere, '=' in a key, ']' in a section name, or an empty name).
  static bool Writable(std::string_view section, std::string_view key, std::string_view value);
  // Sets a value (adding the section or key at its end). Returns whether the file changed.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

 private:
  // A line as written; for an entry, where its trimmed key and value (quotes kept) lie in it.
  struct Line {
    std::string text;
    bool entry = false;
    uint32_t key_pos = 0, key_len = 0, value_pos = 0, value_len = 0;
    std::string_view key() const { return std::string_view(text).substr(key_pos, key_len); }
    std::string_view value() const { return std::string_view(text).substr(value_pos, value_len); }
  };
  static Line MakeLine(std::string text);
  struct Section {
    bool has_header = false;  // the lines before the first header have none
    std::string name;
    std::vector<Line> lines;  // after the header
    std::string header_text;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  bool bom_ = false;
  std::vector<Section> sections_;
  // The value Find returned last (quotes removed).
  mutable std::string found_;
};

}  // namespace vx::kernel
