/*
 * Parses INI text into sections of lines, edits them and writes them out again. Each line keeps
 * its original text, and entries also record where key and value lie in it, so untouched lines are
 * written as they were read, apart from line endings. Lookups go through FindSection, which takes
 * the first section of a name; Set and the delete methods change the lines in place, and Serialize
 * joins them. Set does not call Writable, so the caller must check names and values first.
 */
#include "platform/kernel/ini_file.h"

#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// The result is a view into the storage of s, even when it is empty; MakeLine relies on that to
// compute offsets.
std::string_view Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniFile::Line IniFile::MakeLine(std::string text) {
  Line line;
  line.text = std::move(text);
  // Taken after the move, so the offsets refer to the stored text. Offsets survive a copy or move
  // of the Line, where views could dangle. For "  Name = Bob " the key is at 2 with length 4 and
  // the value at 9 with length 3.
  std::string_view raw(line.text);
  std::string_view t = Trim(raw);
  size_t eq = t.find('=');
  if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string_view::npos) {
    std::string_view key = Trim(t.substr(0, eq));
    std::string_view value = Trim(t.substr(eq + 1));
    line.entry = true;
    line.key_pos = static_cast<uint32_t>(key.data() - raw.data());
    line.key_len = static_cast<uint32_t>(key.size());
    line.value_pos = static_cast<uint32_t>(value.data() - raw.data());
    line.value_len = static_cast<uint32_t>(value.size());
  }
  return line;
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    ini.bom_ = true;
    text.remove_prefix(3);
  }
  // Parse puts this section first and DeleteSection spares it, so a parsed file has at least one
  // section for back() here and in Set.
  ini.sections_.emplace_back();  // lines before the first header
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Text ending in a line feed gives no extra empty line, while a last line without one gains it
    // in Serialize. Parsing the output again therefore gives the same lines.
    pos = end == std::string_view::npos ? text.size() : end + 1;
    while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view t = Trim(raw);
    if (!t.empty() && t[0] == '[') {
      Section s;
      s.has_header = true;
      size_t close = t.find(']');
      // In "[Main] x" the bracket closes at 5, so 4 characters are taken: "Main". Without a
      // closing bracket the rest of the line is the name.
      s.name = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      s.header_text = std::string(raw);
      ini.sections_.push_back(std::move(s));
      continue;
    }
    Line line = MakeLine(std::string(raw));
    ini.sections_.back().lines.push_back(std::move(line));
  }
  return ini;
}

std::string IniFile::Serialize() const {
  // Room for the byte-order mark, then one line feed for each header and line.
  size_t total = 3;
  for (const Section& s : sections_) {
    total += s.header_text.size() + 1;
    for (const Line& l : s.lines) total += l.text.size() + 1;
  }
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  out.reserve(total);
  for (const Section& s : sections_) {
    if (s.has_header) out += s.header_text + "\n";
    for (const Line& l : s.lines) out += l.text + "\n";
  }
  return out;
}

// The section without a header is skipped, so entries before the first header are kept in the file
// but cannot be looked up or changed by name.
IniFile::Section* IniFile::FindSection(std::string_view name) {
  for (Section& s : sections_)
    if (s.has_header && EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (s.has_header && EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines) {
    // With duplicate keys the first one wins, as it does in Set.
    if (!l.entry || !EqualsNoCase(l.key(), key)) continue;
    std::string_view v = l.value();
    // Quotes come off only as a matching pair; a lone quote character stays.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    // Written even though Find is const, so threads sharing one object need a lock of their own.
    found_ = std::string(v);
    return &found_;
  }
  return nullptr;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const Section& s : sections_)
    if (s.has_header) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.entry) keys.emplace_back(l.key());
  return keys;
}

bool IniFile::Writable(std::string_view section, std::string_view key, std::string_view value) {
  if (Trim(section).empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
    return false;
  std::string_view k = Trim(key);
  // A key starting with one of these characters would read back as a header or a comment.
  if (k.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || k[0] == '[' ||
      k[0] == ';' || k[0] == '#')
    return false;
  return !HasLineBreak(value);
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = FindSection(section);
  if (!s) {
    Section added;
    added.has_header = true;
    added.name = std::string(Trim(section));
    added.header_text = "[" + added.name + "]";
    // Keep a blank line between sections, as people write them.
    Section& last = sections_.back();
    bool last_blank = !last.lines.empty() && Trim(last.lines.back().text).empty();
    if ((last.has_header || !last.lines.empty()) && !last_blank) last.lines.push_back(Line{});
    sections_.push_back(std::move(added));
    // push_back may have moved the sections, so the pointer is taken afterwards and the reference
    // named last must not be used again.
    s = &sections_.back();
  }
  const std::string k(Trim(key));
  const std::string text = k + "=" + std::string(value);
  for (Line& l : s->lines) {
    if (l.entry && EqualsNoCase(l.key(), k)) {
      // The key keeps the spelling it was written with.
      std::string replaced = std::string(l.key()) + "=" + std::string(value);
      // Whole lines are compared: setting "Key = 1" to 1 rewrites it as "Key=1" and counts as a
      // change.
      if (replaced == l.text) return false;
      l = MakeLine(std::move(replaced));
      return true;
    }
  }
  // A new key goes after the section's last entry, before trailing blank lines and comments.
  size_t at = s->lines.size();
  while (at > 0 && !s->lines[at - 1].entry) --at;
  // Without entries the key goes after the comments but before trailing blanks: for "; note" and
  // an empty line, at becomes 1.
  if (at == 0) {
    at = s->lines.size();
    while (at > 0 && Trim(s->lines[at - 1].text).empty()) --at;
  }
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(text));
  return true;
}

// Removes every duplicate of the key in the section; otherwise a later one would become the value
// that Find returns.
bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return false;
  bool changed = false;
  for (size_t i = 0; i < s->lines.size();) {
    if (s->lines[i].entry && EqualsNoCase(s->lines[i].key(), Trim(key))) {
      s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

// Removes all sections of the name, together with the comments and blank lines inside them.
bool IniFile::DeleteSection(std::string_view section) {
  bool changed = false;
  for (size_t i = 0; i < sections_.size();) {
    if (sections_[i].has_header && EqualsNoCase(sections_[i].name, Trim(section))) {
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

}  // namespace vx::kernel
