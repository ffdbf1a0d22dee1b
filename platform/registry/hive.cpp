/*
 * Turns a registry tree into line-based text and back, and implements the tree itself. Parser
 * reads a header, then key lines that select a key and value lines that fill it, while WriteKey
 * walks the tree and emits the same forms. Lines that cannot be read are kept on the key they
 * stood under and written out again, so damage in one place does not cost the rest. Sub-keys are
 * held sorted, and values stay in the order they were added with a sorted index beside them; the
 * lookups and edits rely on both orders.
 */
#include "platform/registry/hive.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel/text.h"

namespace vx::registry {
namespace {

constexpr std::string_view kHeader = "VXREG 1";
// Registry value type numbers that have a readable form; other types are written as hex with their
// number.
constexpr uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Orders names the way sub-keys enumerate: without ASCII case, then by bytes.
bool NameLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that bytes from 0x80 up sort after ASCII even where char is signed.
    const unsigned char x = static_cast<unsigned char>(Fold(a[i]));
    const unsigned char y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y;
  }
  // A name that is a prefix of another comes first: "Run" before "RunOnce".
  return a.size() < b.size();
}

bool ValidUtf8(std::string_view s) {
  // Nearly every name and text is plain ASCII, valid without decoding it.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  bool ok = true;
  vx::kernel::Utf8ToUtf16(s, &ok);
  return ok;
}

const char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string& out, uint8_t b) {
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// The writer's pieces append to the text being written: a hive is written at every change, and
// a string for each piece cost more than the writing.
void AppendQuoted(std::string& out, std::string_view s) {
  // Judged over the whole text: one stray byte makes every byte from 0x80 up come out as \x, while
  // valid UTF-8 stays readable. Control characters are escaped either way, so the result never
  // breaks the line.
  const bool utf8 = ValidUtf8(s);
  out += '"';
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
          out += "\\x";
          AppendHexByte(out, c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Escapes what has a meaning in a key line, including '%' itself so that UnescapeKeyName can undo
// it exactly. A name holding a\b becomes a%5cb and is not taken for two path levels.
void AppendEscapedKeyName(std::string& out, std::string_view s) {
  const bool utf8 = ValidUtf8(s);
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '%' || c == '[' || c == ']' || c == '\\' || (c >= 0x80 && !utf8)) {
      out += '%';
      AppendHexByte(out, c);
    } else {
      out += ch;
    }
  }
}

// The text a string value holds, when its bytes are exactly one valid UTF-16 text and its
// terminator.
bool CleanText(const std::vector<uint8_t>& data, std::string* out) {
  // The shortest text is the terminator alone, two bytes, which gives an empty string.
  if (data.size() < 2 || data.size() % 2) return false;
  std::u16string units;
  for (size_t i = 0; i < data.size(); i += 2) units += char16_t(data[i] | (data[i + 1] << 8));
  if (units.back() != 0) return false;
  units.pop_back();
  // An inner NUL is refused here, so such data falls back to hex and keeps its bytes.
  if (units.find(char16_t(0)) != std::u16string::npos) return false;
  bool ok = true;
  *out = vx::kernel::Utf16ToUtf8(units, &ok);
  return ok;
}

// The texts of a multi-string value: non-empty texts each with a terminator, then one more.
bool CleanMulti(const std::vector<uint8_t>& data, std::vector<std::string>* out) {
  if (data.size() < 2 || data.size() % 2) return false;
  std::u16string units;
  for (size_t i = 0; i < data.size(); i += 2) units += char16_t(data[i] | (data[i + 1] << 8));
  if (units == std::u16string(1, char16_t(0))) return true;  // the empty list
  // The shortest non-empty list is one unit, its terminator and the list's own terminator.
  if (units.size() < 3 || units[units.size() - 1] != 0 || units[units.size() - 2] != 0) return false;
  // With the list's terminator gone, each text still ends in a NUL, so the find below cannot miss.
  // Units a 0 b 0 0 become a 0 b 0 and start moves 0, 2, 4.
  units.pop_back();
  size_t start = 0;
  while (start < units.size()) {
    const size_t end = units.find(char16_t(0), start);
    if (end == start) return false;  // an empty text would end the list early
    bool ok = true;
    out->push_back(vx::kernel::Utf16ToUtf8(std::u16string_view(units).substr(start, end - start), &ok));
    if (!ok) return false;
    start = end + 1;
  }
  return true;
}

// Low byte first, with the terminator added, which is the layout CleanText and CleanMulti check
// for.
void AppendUtf16(std::vector<uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

// A readable form is used only when reading it back gives the same bytes. Anything else is dumped
// in hex with its type, so a type 1 value holding the single byte 41 becomes hex(1):41.
void AppendPayload(std::string& out, const Value& v) {
  std::string text;
  if ((v.type == kSz || v.type == kExpandSz) && CleanText(v.data, &text)) {
    out += v.type == kSz ? "sz:" : "expand_sz:";
    AppendQuoted(out, text);
    return;
  }
  std::vector<std::string> list;
  if (v.type == kMultiSz && CleanMulti(v.data, &list)) {
    out += "multi_sz:";
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      AppendQuoted(out, list[i]);
    }
    return;
  }
  if (v.type == kDword && v.data.size() == 4) {
    char buf[16];
    // The top byte is widened to unsigned before its shift, since a set high bit would not fit an
    // int. Bytes 01 02 00 00 print as dword:00000201.
    std::snprintf(buf, sizeof buf, "dword:%08x",
                  unsigned(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24)));
    out += buf;
    return;
  }
  if (v.type == kBinary) {
    out += "hex:";
  } else {
    out += "hex(";
    out += std::to_string(v.type);
    out += "):";
  }
  for (size_t i = 0; i < v.data.size(); ++i) {
    if (i) out += ',';
    AppendHexByte(out, v.data[i]);
  }
}

// A damaged line as a person is shown it: quoted with its control characters and stray bytes
// escaped, and cut after about 60 bytes, so that a line of binary rubbish stays one short line.
std::string ShownLine(std::string_view line) {
  constexpr size_t kShownBytes = 60;
  // A cut inside a character would leave invalid UTF-8, and AppendQuoted would then escape every
  // high byte of the line.
  const size_t keep = vx::kernel::Utf8PrefixLength(line, kShownBytes);
  std::string shown;
  AppendQuoted(shown, line.substr(0, keep));
  if (keep < line.size()) shown += "...";
  return shown;
}

// `path` is the key's escaped path; its sub-keys' paths are built on it and taken off again.
void WriteKey(const Key& key, std::string& path, std::string& out) {
  // The root's kept lines stood before any key line, and are written there again: after a key
  // line they would read as that key's values.
  const auto keep = [&] {
    for (const std::string& line : key.kept_lines()) {
      out += line;
      out += '\n';
    }
  };
  if (path.empty()) keep();
  // The root gets a section, written as [], only when it has values; KeyLine reads the empty path
  // back as the root.
  if (!path.empty() || !key.values().empty()) {
    out += '[';
    out += path;
    out += "]\n";
    for (const Value& v : key.values()) {
      if (v.name.empty()) out += '@';
      else AppendQuoted(out, v.name);
      out += '=';
      AppendPayload(out, v);
      out += '\n';
    }
  }
  // Kept lines follow the values because one of them may be a broken key line. Values written
  // after it would be read as belonging to the lost key.
  if (!path.empty()) keep();
  const size_t length = path.size();
  for (const auto& sub : key.subkeys()) {
    // No separator goes before the first level, so a path never starts with an empty name.
    if (length) path += '\\';
    AppendEscapedKeyName(path, sub->name());
    WriteKey(*sub, path, out);
    // Restores the shared buffer for the next sibling: "Software\Classes" goes back to the 8 bytes
    // of "Software".
    path.resize(length);
  }
}

// Good for one Run, as the line counter is not reset. It only views the text, which must outlive
// it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Returns nullptr only when the header is absent or wrong. Later faults leave the tree usable
  // and are reported through faults, if given.
  std::unique_ptr<Key> Run(std::string* error, std::vector<std::string>* faults) {
    auto root = std::make_unique<Key>();
    // Stays null until a key line is read, so a value before the first one is refused rather than
    // given to the root.
    Key* current = nullptr;
    // The key whose section the lines stand in for the writer: the last key line read, or the root.
    Key* holder = root.get();
    bool lost_key = false;  // the last key line could not be read: its values belong nowhere
    bool header = false;
    size_t start = 0;
    while (start <= text_.size()) {
      size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      // A line that cannot be read is kept as it came, with the carriage return it may end in: kept
      // without it, a line of its own ending in one would lose one at each write and read.
      const std::string_view raw = text_.substr(start, end - start);
      std::string_view line = raw;
      ++line_no_;
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Blank and comment lines may come before the header. They are not kept, so a rewrite drops
      // them. Past this point line[0] is known to exist.
      if (line.empty() || line[0] == ';' || line[0] == '#') {
        if (end == text_.size()) break;
        continue;
      }
      if (!header) {
        if (line != kHeader) return Fail(error, "not a registry hive (first line must be \"VXREG 1\")");
        header = true;
      } else {
        std::string why;
        if (line[0] == '[') {
          Key* key = KeyLine(line, root.get(), &why);
          // After a bad key line the holder stays as it was, so that line and the values under it
          // are kept together, in order, on the last good key. A good key line ends this state.
          lost_key = key == nullptr;
          if (key) current = holder = key;
        } else if (lost_key) {
          why = "line under a key line that could not be read";
        } else {
          ValueLine(line, current, &why);
        }
        // A non-empty reason is what marks a line as failed, so each refusal has to set one.
        if (!why.empty()) {
          holder->KeepLine(raw);
          if (faults) faults->push_back("line " + std::to_string(line_no_) + " " + ShownLine(line) + ": " + why);
        }
      }
      if (end == text_.size()) break;
    }
    if (!header) return Fail(error, "not a registry hive (empty file)");
    return root;
  }

 private:
  // The nullptr_t result lets Run return the failure directly as an empty unique_ptr.
  std::nullptr_t Fail(std::string* error, const std::string& what) {
    if (error) *error = "line " + std::to_string(line_no_) + ": " + what;
    return nullptr;
  }
  static bool Reject(std::string* why, const std::string& what) {
    *why = what;
    return false;
  }

  // The key a "[path]" line names, made when missing; nullptr (and *why) when it cannot be read.
  static Key* KeyLine(std::string_view line, Key* root, std::string* why) {
    // A lone '[' fails here too, so the substr below always has both brackets to take off.
    if (line.back() != ']') {
      Reject(why, "key line without closing ']'");
      return nullptr;
    }
    // Every name is checked before any key is made, so a bad line adds nothing to the tree.
    std::vector<std::string> names;
    const std::string_view path = line.substr(1, line.size() - 2);
    // For "Software\Classes" the pieces are 0 to 8 and 9 to 16. A doubled or trailing backslash
    // yields an empty piece, which UnescapeKeyName refuses.
    for (size_t p = 0; !path.empty();) {
      const size_t q = std::min(path.find('\\', p), path.size());
      std::string name;
      if (!UnescapeKeyName(path.substr(p, q - p), &name)) {
        Reject(why, "bad key name");
        return nullptr;
      }
      names.push_back(std::move(name));
      if (q == path.size()) break;
      p = q + 1;
    }
    Key* key = root;
    bool created;
    // Existing keys are reused, so two sections for one key merge, even when their names differ in
    // case.
    for (const std::string& name : names) key = key->FindOrAdd(name, &created);
    return key;
  }

  // The key is changed only after the whole line has been read, so a refused line leaves no
  // half-set value. A repeated name replaces the earlier value.
  static bool ValueLine(std::string_view line, Key* current, std::string* why) {
    if (line[0] != '"' && line[0] != '@') return Reject(why, "unexpected text");
    if (!current) return Reject(why, "value before any key line");
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;
    } else if (!QuotedAt(line, &pos, &name)) {
      return Reject(why, "bad value name");
    } else if (name.empty()) {
      // The default value has a single spelling, @, so an empty quoted name is not accepted as a
      // second one.
      return Reject(why, "empty value name (the default value is written @)");
    }
    if (pos >= line.size() || line[pos] != '=') return Reject(why, "'=' expected after the value name");
    Value v;
    if (!ParsePayload(line.substr(pos + 1), &v, why)) return false;
    current->SetValue(name, v.type, std::move(v.data));
    return true;
  }

  static bool UnescapeKeyName(std::string_view s, std::string* out) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '%') {
        out->push_back(s[i]);
        continue;
      }
      // Both digits must lie inside the name: "%5c" passes with i + 2 = 2 below size 3, while "%5"
      // fails.
      if (i + 2 >= s.size()) return false;
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(char(hi * 16 + lo));
      i += 2;
    }
    return true;
  }

  // A quoted text at s[*pos]; leaves *pos after the closing quote.
  static bool QuotedAt(std::string_view s, size_t* pos, std::string* out) {
    size_t i = *pos;
    if (i >= s.size() || s[i] != '"') return false;
    for (++i; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') {
        *pos = i + 1;
        return true;
      }
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (++i >= s.size()) return false;
      switch (s[i]) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'x': {
          if (i + 2 >= s.size()) return false;
          const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
          if (hi < 0 || lo < 0) return false;
          out->push_back(char(hi * 16 + lo));
          i += 2;
          break;
        }
        default: return false;
      }
    }
    // The line ended before a closing quote.
    return false;
  }

  static bool Text(std::string_view s, size_t* pos, std::vector<uint8_t>* data, std::string* error) {
    std::string text;
    if (!QuotedAt(s, pos, &text)) return Reject(error, "bad quoted text");
    bool ok = true;
    // An \x escape can produce any byte, so the check for valid UTF-8 and for NUL has to come
    // after unescaping.
    const std::u16string units = vx::kernel::Utf8ToUtf16(text, &ok);
    if (!ok) return Reject(error, "text is not valid UTF-8");
    if (units.find(char16_t(0)) != std::u16string::npos) return Reject(error, "text holds a NUL");
    AppendUtf16(*data, units);
    return true;
  }

  static bool ParsePayload(std::string_view p, Value* v, std::string* error) {
    // Only the first colon splits, so colons inside a quoted text such as "C:\\Temp" stay in the
    // payload.
    const size_t colon = p.find(':');
    if (colon == std::string_view::npos) return Reject(error, "value type expected (sz:, dword:, hex: ...)");
    const std::string_view type = p.substr(0, colon);
    std::string_view rest = p.substr(colon + 1);
    if (type == "sz" || type == "expand_sz") {
      v->type = type == "sz" ? kSz : kExpandSz;
      size_t pos = 0;
      if (!Text(rest, &pos, &v->data, error)) return false;
      if (pos != rest.size()) return Reject(error, "text after the value");
      return true;
    }
    if (type == "multi_sz") {
      v->type = kMultiSz;
      size_t pos = 0;
      while (pos < rest.size()) {
        // Text moves pos past at least two quotes, so pos is zero only before the first text,
        // where no comma is due. A trailing comma fails because Text then finds nothing to read.
        if (pos) {
          if (rest[pos] != ',') return Reject(error, "',' expected between texts");
          ++pos;
        }
        const size_t before = v->data.size();
        if (!Text(rest, &pos, &v->data, error)) return false;
        // Two bytes added means only a terminator, and an empty text would end the list early.
        if (v->data.size() - before == 2) return Reject(error, "empty text in a multi-string");
      }
      // Ends the list. With no texts at all these two bytes are the whole value, the form
      // CleanMulti takes for the empty list.
      v->data.push_back(0);
      v->data.push_back(0);
      return true;
    }
    if (type == "dword") {
      // Exactly eight digits fill 32 bits, so x cannot overflow.
      if (rest.size() != 8) return Reject(error, "dword needs 8 hex digits");
      uint32_t x = 0;
      for (char c : rest) {
        const int d = HexDigit(c);
        if (d < 0) return Reject(error, "bad hex digit in dword");
        x = x * 16 + uint32_t(d);
      }
      v->type = kDword;
      // Stored low byte first: 00000201 becomes 01 02 00 00.
      v->data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
      return true;
    }
    if (type == "hex") {
      v->type = kBinary;
    } else if (type.size() > 5 && type.substr(0, 4) == "hex(" && type.back() == ')') {
      uint64_t t = 0;
      const std::string_view digits = type.substr(4, type.size() - 5);
      // The largest type, 4294967295, has ten digits. The limit keeps the 64-bit sum from
      // overflowing before the range check.
      if (digits.empty() || digits.size() > 10) return Reject(error, "bad value type number");
      for (char c : digits) {
        if (c < '0' || c > '9') return Reject(error, "bad value type number");
        t = t * 10 + uint64_t(c - '0');
      }
      if (t > 0xFFFFFFFFull) return Reject(error, "value type number too large");
      v->type = uint32_t(t);
    } else {
      return Reject(error, "unknown value type '" + std::string(type) + "'");
    }
    for (size_t i = 0; i < rest.size();) {
      // The test also steps over the comma. For "01,ff" i goes 0, 2, 3, 5, and a trailing comma
      // fails as a byte cut short.
      if (i && rest[i++] != ',') return Reject(error, "',' expected between bytes");
      if (i + 2 > rest.size()) return Reject(error, "byte cut short");
      const int hi = HexDigit(rest[i]), lo = HexDigit(rest[i + 1]);
      if (hi < 0 || lo < 0) return Reject(error, "bad hex byte");
      v->data.push_back(uint8_t(hi * 16 + lo));
      i += 2;
    }
    return true;
  }

  std::string_view text_;
  int line_no_ = 0;
};

}  // namespace

// Names equal here must also rank equal in NameLess, or the binary searches below would miss them.
bool SameName(std::string_view a, std::string_view b) { return vx::kernel::EqualsNoCase(a, b); }

// Copies the whole subtree, so the two trees share no keys. The value order can be copied as it
// stands because it holds indexes, not pointers.
Key::Key(const Key& other)
    : name_(other.name_), values_(other.values_), value_order_(other.value_order_), kept_lines_(other.kept_lines_) {
  subkeys_.reserve(other.subkeys_.size());
  for (const auto& sub : other.subkeys_) subkeys_.push_back(std::make_unique<Key>(*sub));
}

namespace {

// The first sub-key not ordered before the name: either the match or the place to insert it. This
// needs the list to be sorted by NameLess.
auto SubkeyPosition(const std::vector<std::unique_ptr<Key>>& subkeys, std::string_view name) {
  return std::lower_bound(subkeys.begin(), subkeys.end(), name,
                          [](const std::unique_ptr<Key>& k, std::string_view n) { return NameLess(k->name(), n); });
}
}  // namespace

// The tree keeps ownership. The pointer survives the adding of siblings, since the vector moves
// only the unique_ptrs.
Key* Key::Find(std::string_view name) {
  auto it = SubkeyPosition(subkeys_, name);
  return (it != subkeys_.end() && SameName((*it)->name(), name)) ? it->get() : nullptr;
}

const Key* Key::Find(std::string_view name) const { return const_cast<Key*>(this)->Find(name); }

// An existing key keeps the spelling it was first made with.
Key* Key::FindOrAdd(std::string_view name, bool* created) {
  auto it = SubkeyPosition(subkeys_, name);
  if (it != subkeys_.end() && SameName((*it)->name(), name)) {
    *created = false;
    return it->get();
  }
  *created = true;
  // Inserting at the search position keeps the list sorted without another sort.
  return subkeys_.insert(it, std::make_unique<Key>(std::string(name)))->get();
}

bool Key::Remove(std::string_view name) {
  auto it = SubkeyPosition(subkeys_, name);
  if (it == subkeys_.end() || !SameName((*it)->name(), name)) return false;
  // Destroys the key with everything below it, so pointers into that subtree become invalid.
  subkeys_.erase(it);
  return true;
}

// The result is a position in value_order_; what it points to is the index into values_.
std::vector<uint32_t>::const_iterator Key::ValuePosition(std::string_view name) const {
  return std::lower_bound(value_order_.begin(), value_order_.end(), name,
                          [this](uint32_t i, std::string_view n) { return NameLess(values_[i].name, n); });
}

// The pointer goes into values_, so adding or removing a value can invalidate it.
const Value* Key::FindValue(std::string_view name) const {
  auto it = ValuePosition(name);
  return (it != value_order_.end() && SameName(values_[*it].name, name)) ? &values_[*it] : nullptr;
}

void Key::SetValue(std::string_view name, uint32_t type, std::vector<uint8_t> data) {
  auto it = ValuePosition(name);
  if (it != value_order_.end() && SameName(values_[*it].name, name)) {
    // A replaced value keeps its place and the spelling of its name.
    values_[*it].type = type;
    values_[*it].data = std::move(data);
    return;
  }
  // The size before push_back is the index the new value is about to get, so this line must come
  // first.
  value_order_.insert(it, uint32_t(values_.size()));
  values_.push_back(Value{std::string(name), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view name) {
  auto it = ValuePosition(name);
  if (it == value_order_.end() || !SameName(values_[*it].name, name)) return false;
  const uint32_t gone = *it;
  value_order_.erase(it);
  // Later values move down one slot. With values b, a, c the order is 1, 0, 2; removing b leaves
  // 1, 2, which becomes 0, 1.
  for (uint32_t& i : value_order_) {
    if (i > gone) --i;
  }
  values_.erase(values_.begin() + std::ptrdiff_t(gone));
  return true;
}

// A returned tree may still have had bad lines; those go to faults, while error is set only when
// the result is null.
std::unique_ptr<Key> ParseHive(std::string_view text, std::string* error, std::vector<std::string>* faults) {
  return Parser(text).Run(error, faults);
}

std::string WriteHive(const Key& root) {
  std::string out(kHeader);
  out += '\n';
  // One path buffer serves the whole walk; it starts empty, which is how WriteKey recognises the
  // root.
  std::string path;
  WriteKey(root, path, out);
  return out;
}

}  // namespace vx::registry
