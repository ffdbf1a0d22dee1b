// The version block is the resource's bytes, followed by room for the UTF-8 copies the A query
// gives: a text at offset o of the resource goes to size + 2 * o, where it cannot reach the next
// one (a UTF-16 unit is at most three UTF-8 bytes).
#include "platform/user/version_info.h"

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/user/resource_data.h"

namespace vx::user {
namespace {

// Copies a module's version resource into a caller's block and answers path queries on that copy.
// SizeOf tells the caller how much to allocate, Fill writes an 8-byte header and the resource
// bytes, and Query checks the header, lets Walk follow the path through the nodes that ReadNode
// parses, and returns a pointer into the block. The block must therefore outlive the values taken
// from it. A queries also write their UTF-8 text into the block's tail, although they take it as
// const.
constexpr DWORD kHeaderTag = 0x56584956;  // marks a block we filled: tag, resource size, bytes

struct Node {
  size_t at = 0;      // offset of the node in the resource bytes
  size_t length = 0;  // wLength
  size_t value_at = 0;
  size_t value_length = 0;  // bytes
  bool text = false;
  std::u16string key;
  size_t children_at = 0;
};

// Parses one node: three little-endian words (length, value length, type), a zero-terminated
// UTF-16 key, the value, then the children. It fails when the header or the stated length runs
// past `size`.
bool ReadNode(const uint8_t* b, size_t size, size_t at, Node* n) {
  auto word = [&](size_t o) { return WORD(b[o] | b[o + 1] << 8); };
  if (at + 6 > size) return false;
  n->at = at;
  n->length = word(at);
  size_t value_words = word(at + 2);
  n->text = word(at + 4) == 1;
  // The minimum of 6 also guarantees that Walk's sibling loop moves forward; a length of 0 would
  // keep it on the same node.
  if (n->length < 6 || at + n->length > size) return false;
  size_t p = at + 6;
  n->key.clear();
  while (p + 2 <= at + n->length && word(p) != 0) {
    n->key.push_back(char16_t(word(p)));
    p += 2;
  }
  // Skips the terminator and rounds up to 4. With the node at 0 and a one-letter key, p is 8 here
  // and the value starts at 12.
  p = (p + 2 + 3) & ~size_t(3);
  n->value_at = p;
  // Text values state their length in UTF-16 units, binary ones in bytes.
  n->value_length = n->text ? value_words * 2 : value_words;
  // A value that overruns its node counts as empty, and the node's children are then looked for
  // where the value would start.
  if (n->value_at + n->value_length > at + n->length) n->value_length = 0;
  n->children_at = (n->value_at + n->value_length + 3) & ~size_t(3);
  return true;
}

bool SameKey(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Follows a "\\A\\B" path from the root; false when a part is missing.
bool Walk(const uint8_t* b, size_t size, const std::u16string& path, Node* out) {
  Node n;
  if (!ReadNode(b, size, 0, &n)) return false;
  size_t i = 0;
  // Empty parts are skipped, so "\\" and an empty path both select the root.
  while (i < path.size()) {
    while (i < path.size() && path[i] == u'\\') ++i;
    if (i >= path.size()) break;
    size_t j = path.find(u'\\', i);
    std::u16string part = path.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
    i = j == std::u16string::npos ? path.size() : j;
    bool found = false;
    // Siblings start on 4-byte boundaries; the loop ends when fewer than the six header bytes
    // remain in the parent.
    for (size_t c = n.children_at; c + 6 <= n.at + n.length;) {
      Node child;
      if (!ReadNode(b, size, c, &child)) return false;
      if (SameKey(child.key, part)) {
        n = child;
        found = true;
        break;
      }
      c = (c + child.length + 3) & ~size_t(3);
    }
    if (!found) return false;
  }
  *out = n;
  return true;
}

// The caller must free *module, and only after it is done with the span. The module can be set
// even when the span is empty.
template <typename Char>
std::span<const uint8_t> VersionBytes(const Char* module_name, HMODULE* module) {
  if constexpr (sizeof(Char) == 1) {
    *module = LoadLibraryExA(module_name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  } else {
    *module = LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  if (!*module) return {};
  return ResourceData(*module, MAKEINTRESOURCEA(1), 16);
}

template <typename Char>
DWORD SizeOf(const Char* name) {
  HMODULE m = nullptr;
  auto bytes = VersionBytes(name, &m);
  // Header, resource, and twice the resource again for UTF-8 copies: 1000 bytes of resource ask
  // for 3008.
  DWORD size = bytes.empty() ? 0 : DWORD(8 + bytes.size() * 3);
  if (m) FreeLibrary(m);
  if (!size) SetError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return size;
}

template <typename Char>
BOOL Fill(const Char* name, DWORD size, LPVOID block) {
  HMODULE m = nullptr;
  auto bytes = VersionBytes(name, &m);
  // A block without the UTF-8 tail is still accepted: for 1000 bytes, 1008 is enough, but anything
  // under 3008 gets the high bit set in the size word.
  bool ok = !bytes.empty() && block && size >= 8 + bytes.size();
  if (ok) {
    auto* out = static_cast<uint8_t*>(block);
    DWORD header[2] = {kHeaderTag, DWORD(bytes.size())};
    memcpy(out, header, 8);
    memcpy(out + 8, bytes.data(), bytes.size());
    // Without room for the UTF-8 copies, the A query refuses texts.
    if (size < 8 + bytes.size() * 3) header[1] |= 0x80000000u;
    memcpy(out, header, 8);
  }
  if (m) FreeLibrary(m);
  if (!ok) SetError(bytes.empty() ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
  return ok;
}

BOOL Query(LPCVOID block, const std::u16string& path, bool narrow, LPVOID* value, PUINT length) {
  if (!block || !value) return FALSE;
  auto* base = static_cast<uint8_t*>(const_cast<void*>(block));
  DWORD header[2];
  memcpy(header, base, 8);
  if (header[0] != kHeaderTag) return FALSE;
  bool room = !(header[1] & 0x80000000u);
  size_t size = header[1] & 0x7FFFFFFFu;
  uint8_t* b = base + 8;
  Node n;
  // A node that exists but has no value fails just like a missing one.
  if (!Walk(b, size, path, &n) || n.value_length == 0) return FALSE;
  if (!n.text) {
    *value = b + n.value_at;
    if (length) *length = UINT(n.value_length);
    return TRUE;
  }
  std::u16string text(n.value_length / 2, u'\0');
  memcpy(text.data(), b + n.value_at, text.size() * 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  if (!narrow) {
    *value = b + n.value_at;
    if (length) *length = UINT(text.size() + 1);
    return TRUE;
  }
  if (!room) return FALSE;
  std::string utf8 = vx::kernel::Utf16ToUtf8(text);
  // For 1000 resource bytes, a value at offset 40 lands at block offset 8 + 1000 + 80. A value of
  // n units owns 4n bytes there and needs at most 3n + 1, terminator included.
  char* at = reinterpret_cast<char*>(b + size + 2 * n.value_at);
  memcpy(at, utf8.c_str(), utf8.size() + 1);
  *value = at;
  if (length) *length = UINT(utf8.size() + 1);
  return TRUE;
}

}  // namespace
}  // namespace vx::user

using namespace vx::user;

DWORD GetFileVersionInfoSizeA(LPCSTR name, LPDWORD handle) {
  if (handle) *handle = 0;
  return SizeOf(name);
}
DWORD GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle) {
  if (handle) *handle = 0;
  return SizeOf(name);
}
// The handle argument is ignored, which is why the size calls just set it to 0.
BOOL GetFileVersionInfoA(LPCSTR name, DWORD, DWORD size, LPVOID block) { return Fill(name, size, block); }
BOOL GetFileVersionInfoW(LPCWSTR name, DWORD, DWORD size, LPVOID block) { return Fill(name, size, block); }
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub, LPVOID* value, PUINT length) {
  return Query(block, sub ? vx::kernel::Utf8ToUtf16(sub) : u"\\", true, value, length);
}
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub, LPVOID* value, PUINT length) {
  return Query(block, sub ? std::u16string(sub) : u"\\", false, value, length);
}
