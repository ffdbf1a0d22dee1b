/*
 * Reads, builds and edits the option block as raw bytes with a text inside. An edit takes one
 * path: OptionBlockText checks the header and copies the text out, RemoveEntries drops the old
 * entries of the key, and StoreBlock writes the new text back with its length. Nothing is kept
 * between calls, so the capacity and length in the header are the whole state. The capacity has to
 * be raised before StoreBlock is given a text that needs more room.
 */
#include "platform/imaging/filter_options.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vx::imaging {
namespace {

constexpr char kMagic[4] = {'T', 'H', 'K', 0};

// Put together byte by byte, lowest first, so neither the byte order of the machine nor the
// alignment of the pointer matters.
int32_t ReadI32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}
void WriteI32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Key of one entry ("KEY = VALUE"), trimmed; the whole piece when it has no '='.
std::string_view EntryKey(std::string_view piece) {
  return Trim(piece.substr(0, piece.find('=')));
}

bool IsSeparator(char c) { return c == '\r' || c == '\n'; }

// Removes every entry of `key` from the text: an entry goes with the separator after it, or, when
// it is the last, with the separator before it.
std::string RemoveEntries(std::string_view text, std::string_view key) {
  std::string out(text);
  size_t start = 0;
  while (start <= out.size()) {
    size_t end = start;
    while (end < out.size() && !IsSeparator(out[end])) ++end;
    std::string_view piece(out.data() + start, end - start);
    // In "A = 1\rB = 2\rC = 3", removing B erases six characters from offset 6 and leaves "A =
    // 1\rC = 3"; removing C erases from offset 11, the separator before it, and leaves "A = 1\rB =
    // 2".
    if (!Trim(piece).empty() && EqualsNoCase(EntryKey(piece), key)) {
      if (end < out.size()) {
        out.erase(start, end - start + 1);
      } else if (start > 0) {
        out.erase(start - 1);
        break;
      } else {
        out.erase(start);
        break;
      }
      continue;  // the next entry now begins at `start`
    }
    if (end >= out.size()) break;
    start = end + 1;
  }
  return out;
}

// The area after the header must already be at least as long as the text. What lies behind the
// text is zeroed, so no tail of a longer earlier text survives. The length comes separately
// because it may count the terminating zero.
void StoreBlock(std::vector<uint8_t>& block, std::string_view text, int32_t length) {
  std::memcpy(block.data() + kOptionBlockHeader, text.data(), text.size());
  std::fill(block.begin() + kOptionBlockHeader + text.size(), block.end(), 0);
  WriteI32(block.data() + 8, length);
}

}  // namespace

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> OptionBlockText(const uint8_t* block, size_t size) {
  // The size is compared with the header first, since the subtraction below would wrap round for a
  // shorter block.
  if (!block || size < kOptionBlockHeader || std::memcmp(block, kMagic, 4) != 0) return std::nullopt;
  int32_t capacity = ReadI32(block + 4);
  int32_t length = ReadI32(block + 8);
  if (capacity < 0 || length < 0 || length > capacity ||
      static_cast<size_t>(capacity) > size - kOptionBlockHeader)
    return std::nullopt;
  const char* text = reinterpret_cast<const char*>(block + kOptionBlockHeader);
  size_t n = 0;
  while (n < static_cast<size_t>(length) && text[n] != 0) ++n;
  return std::string(text, n);
}

std::optional<std::string> OptionBlockText(const void* block) {
  if (!block) return std::nullopt;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  if (std::memcmp(p, kMagic, 4) != 0) return std::nullopt;
  int32_t capacity = ReadI32(p + 4);
  // A negative capacity would become a huge size in the cast below. The length is left to the
  // other overload, which checks it against the capacity.
  if (capacity < 0) return std::nullopt;
  return OptionBlockText(p, kOptionBlockHeader + static_cast<size_t>(capacity));
}

std::vector<OptionEntry> ParseOptionText(std::string_view text) {
  std::vector<OptionEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view piece = text.substr(start, end - start);
    if (!Trim(piece).empty()) {
      size_t eq = piece.find('=');
      OptionEntry e;
      e.key = std::string(Trim(piece.substr(0, eq)));
      // The first '=' splits the piece: "A = B = C" gives the key A and the value "B = C". Without
      // one the value stays empty.
      if (eq != std::string_view::npos) e.value = std::string(Trim(piece.substr(eq + 1)));
      entries.push_back(std::move(e));
    }
    start = end + 1;
  }
  return entries;
}

std::optional<std::string> FindOption(std::string_view text, std::string_view key) {
  // Later matches overwrite earlier ones, so the whole text is walked. A key that is present
  // without a value gives an empty string, an absent key gives nullopt.
  std::optional<std::string> found;
  for (auto& e : ParseOptionText(text))
    if (EqualsNoCase(e.key, Trim(key))) found = e.value;
  return found;
}

std::vector<uint8_t> MakeOptionBlock(std::string_view text) {
  // The text area is the allocation less the 12-byte header, so the stated capacity never
  // reaches past the block.
  size_t total = text.empty() ? 65 : text.size() + 15;
  std::vector<uint8_t> block(total, 0);
  std::memcpy(block.data(), kMagic, 4);
  // A text of 3 characters makes a block of 18 bytes with capacity 6 and length 3.
  WriteI32(block.data() + 4, static_cast<int32_t>(total - kOptionBlockHeader));
  StoreBlock(block, UpperAscii(text), static_cast<int32_t>(text.size()));
  return block;
}

bool SetOptionInBlock(std::vector<uint8_t>& block, std::string_view key, std::string_view value) {
  auto text = OptionBlockText(block.data(), block.size());
  if (!text) return false;
  std::string updated = RemoveEntries(*text, key);
  updated += '\r';
  updated += UpperAscii(Trim(key));
  updated += " = ";
  updated += UpperAscii(value);
  const size_t needed = updated.size() + 1;  // the text and its terminating zero
  if (needed > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 64) return false;
  // The stated capacity rules, whatever the block's real size (it may be larger).
  size_t capacity = static_cast<size_t>(ReadI32(block.data() + 4));
  // Setting TIFF_COMPRESS to GROUP4 in an empty 65-byte block (capacity 53) makes 23 characters,
  // so needed is 24, and 28 stays below 53: the block does not grow.
  if (needed + 4 >= capacity) {
    capacity = std::max(capacity + key.size() + value.size() + 55, needed + 1);
    if (capacity > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // A vector that already has the room keeps its size, and only the stated capacity rises.
    if (block.size() < kOptionBlockHeader + capacity) block.resize(kOptionBlockHeader + capacity);
    WriteI32(block.data() + 4, static_cast<int32_t>(capacity));
  }
  StoreBlock(block, updated, static_cast<int32_t>(needed));
  return true;
}

bool RemoveOptionFromBlock(std::vector<uint8_t>& block, std::string_view key) {
  auto text = OptionBlockText(block.data(), block.size());
  if (!text) return false;
  int32_t old_length = ReadI32(block.data() + 8);
  // Removing entries cannot lengthen the text, so it fits the old capacity, which stays as it is.
  std::string updated = RemoveEntries(*text, key);
  // Keep counting the terminating zero when the length did so before.
  bool counted_zero = static_cast<size_t>(old_length) > text->size();
  StoreBlock(block, updated, static_cast<int32_t>(updated.size() + (counted_zero ? 1 : 0)));
  return true;
}

}  // namespace vx::imaging
