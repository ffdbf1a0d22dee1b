/*
 * Implements the Win32-style resource calls on top of ResourceBundle. A find call turns the
 * caller's pointers into ResourceIds and returns the address of the matching directory entry as
 * its handle; LoadResource and SizeofResource check that handle against the module's bundle before
 * using it. String loading skips handles: StringOf locates the text inside its block, and the two
 * LoadString functions copy or convert it. Nothing is allocated for a loaded resource, so handles
 * and data pointers depend on the bundle staying alive. Failures are reported through the
 * last-error value, and helpers often set it for their callers.
 */
#include "platform/kernel/resources.h"

#include <atomic>
#include <cstring>

#include "platform/kernel/modules.h"
#include "platform/kernel/resource_bundle.h"
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

// Atomic because one thread may change the language while others look up resources.
std::atomic<WORD> g_language{kLangNeutral};  // neutral: follow the user's language

constexpr uint16_t kRtString = 6;

// Sets the last error itself, with a different code for the null module, so callers return on null
// without overwriting it.
const ResourceBundle* BundleOf(HMODULE module) {
  const ResourceBundle* bundle = ModuleBundle(module);
  if (!bundle) SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_DATA_NOT_FOUND);
  return bundle;
}

// The entry a handle names, when it belongs to this module's bundle.
const ResourceBundle::Entry* EntryOf(const ResourceBundle* bundle, HRSRC resource) {
  if (!bundle || !resource) return nullptr;
  const auto& entries = bundle->Entries();
  if (entries.empty()) return nullptr;
  const auto* e = reinterpret_cast<const ResourceBundle::Entry*>(resource);
  const auto* first = entries.data();
  const auto* last = first + entries.size();
  // Compare as integers: a foreign handle must not be dereferenced.
  const auto p = reinterpret_cast<uintptr_t>(e);
  // Accepts an address inside the entry array that falls exactly on the start of an entry. A
  // handle from another module's bundle lies outside the range, and one pointing into the middle
  // of an entry fails the remainder test.
  if (p < reinterpret_cast<uintptr_t>(first) || p >= reinterpret_cast<uintptr_t>(last) ||
      (p - reinterpret_cast<uintptr_t>(first)) % sizeof(ResourceBundle::Entry) != 0) {
    return nullptr;
  }
  return e;
}

HRSRC Find(HMODULE module, const std::optional<ResourceId>& type, const std::optional<ResourceId>& name,
           WORD language) {
  const ResourceBundle* bundle = BundleOf(module);
  if (!bundle) return nullptr;
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The handle is the entry's own address, which EntryOf later recognises. The cast drops const
  // merely to fit the handle type.
  if (const ResourceBundle::Entry* e = bundle->Find(*type, *name, language))
    return reinterpret_cast<HRSRC>(const_cast<ResourceBundle::Entry*>(e));
  // Runs after a failed lookup, just to tell an unknown type from a known type that lacks this
  // name.
  bool type_known = false;
  for (const auto& e : bundle->Entries()) type_known = type_known || e.type == *type;
  SetLastError(type_known ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// The text of string `id`, as UTF-16 units inside the bundle; false when there is none.
bool StringOf(HINSTANCE module, UINT id, const char16_t** text, size_t* length) {
  if (id > 0xFFFF) return false;
  const ResourceBundle* bundle = BundleOf(module);
  if (!bundle) return false;
  // Strings are stored in blocks of 16, named from 1: id 1000 is in block (1000 >> 4) + 1 = 63, at
  // slot 1000 & 15 = 8.
  const ResourceBundle::Entry* e =
      bundle->Find(ResourceId(kRtString), ResourceId(uint16_t((id >> 4) + 1)), ResourceLanguage());
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  const std::span<const uint8_t> data = bundle->Data(*e);
  size_t at = 0;
  // Steps over the counted strings before the slot; lengths are in 16-bit units. With lengths 3
  // and 0 in front, slot 2 starts at (2 + 6) + (2 + 0) = 10. A bad length may push `at` past the
  // end, which the next bounds test catches before a read.
  for (UINT i = 0; i < (id & 15); ++i) {
    if (at + 2 > data.size()) return false;
    at += 2 + 2 * size_t(data[at] | (data[at + 1] << 8));
  }
  if (at + 2 > data.size()) return false;
  const size_t n = size_t(data[at] | (data[at + 1] << 8));
  // The whole string must fit in the block. An empty slot passes with length 0 and counts as
  // found.
  if (at + 2 + 2 * n > data.size()) return false;
  // Block data is 4-byte aligned in the bundle and every field is 2 bytes, so the units are
  // aligned for char16_t.
  *text = reinterpret_cast<const char16_t*>(data.data() + at + 2);
  *length = n;
  return true;
}

}  // namespace

void SetResourceLanguage(WORD language) { g_language = language; }
WORD ResourceLanguage() {
  // Reads the atomic once, so a change between the test and the return cannot make this return
  // neutral by mistake.
  const WORD chosen = g_language;
  return chosen != kLangNeutral ? chosen : GetUserDefaultLangID();
}

}  // namespace vx::kernel

using vx::kernel::ResourceId;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // The public order is name, then type, while the internal Find takes type first, so the
  // arguments cross here.
  return vx::kernel::Find(module, ResourceId::FromA(type), ResourceId::FromA(name),
                          vx::kernel::ResourceLanguage());
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return vx::kernel::Find(module, ResourceId::FromW(type), ResourceId::FromW(name),
                          vx::kernel::ResourceLanguage());
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  // The language goes through unchanged: neutral here asks for neutral entries first and does not
  // mean the user's language.
  return vx::kernel::Find(module, ResourceId::FromA(type), ResourceId::FromA(name), language);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return vx::kernel::Find(module, ResourceId::FromW(type), ResourceId::FromW(name), language);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const vx::kernel::ResourceBundle* bundle = vx::kernel::BundleOf(module);
  const auto* e = vx::kernel::EntryOf(bundle, resource);
  if (!e) {
    // Without a bundle, this writes back the code BundleOf has just set, so the more exact reason
    // survives.
    SetLastError(bundle ? ERROR_INVALID_HANDLE : GetLastError());
    return nullptr;
  }
  // The handle is the data itself; an empty resource still gets a distinct, valid handle.
  const std::span<const uint8_t> data = bundle->Data(*e);
  // Points into the bundle itself. The cast does not make the bytes writable: a bundle loaded from
  // a file is mapped read-only, and a write would fault.
  return const_cast<uint8_t*>(data.data());
}

LPVOID LockResource(HGLOBAL resource) { return resource; }

// Gives the size from the directory, without alignment padding. Zero can mean failure or an empty
// resource; the last error is set just for failure.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const vx::kernel::ResourceBundle* bundle = vx::kernel::BundleOf(module);
  const auto* e = vx::kernel::EntryOf(bundle, resource);
  if (!e) {
    if (bundle) SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return e->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }  // resources live as long as their module

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int max) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  size_t length = 0;
  const bool found = vx::kernel::StringOf(module, id, &text, &length);
  // With max 0, buffer is the address of a pointer variable and not of text, so this case must
  // return before anything is written as characters.
  if (max == 0) {
    // The caller asked for a pointer to the string itself.
    *reinterpret_cast<const char16_t**>(buffer) = found ? text : nullptr;
    return found ? int(length) : 0;
  }
  if (max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One unit is kept back for the terminator, so max 1 yields an empty string. A missing string
  // also gives an empty buffer and 0.
  size_t n = found ? vx::kernel::Utf16PrefixLength(std::u16string_view(text, length), size_t(max - 1)) : 0;
  // The test matters when nothing was found, because text is then null and must not reach memcpy.
  if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
  buffer[n] = 0;
  return int(n);
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int max) {
  // Unlike LoadStringW, max 0 is an error here: the UTF-8 text is a temporary, so there is no
  // stored string to point at.
  if (!buffer || max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!vx::kernel::StringOf(module, id, &text, &length)) {
    buffer[0] = 0;
    return 0;
  }
  const std::string utf8 = vx::kernel::Utf16ToUtf8(std::u16string_view(text, length));
  // The limit counts UTF-8 bytes, so the cut comes after conversion. For "aéb" (4 bytes) and max
  // 3, two bytes are free, but the second would split the é, so just "a" is copied.
  const size_t n = vx::kernel::Utf8PrefixLength(utf8, size_t(max - 1));
  std::memcpy(buffer, utf8.data(), n);
  buffer[n] = 0;
  return int(n);
}
