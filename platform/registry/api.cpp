// The registry functions. Each A/W pair converts names and string data at the boundary and shares
// one implementation working on UTF-8 names and stored (UTF-16) data.
#include "platform/registry/registry.h"

#include <cstring>
#include <optional>
#include <unistd.h>

#include "platform/kernel/text.h"
#include "platform/registry/handles.h"
#include "platform/registry/hive.h"
#include "platform/registry/store.h"

namespace vx::registry {
namespace {

using vx::kernel::Utf16ToUtf8;
using vx::kernel::Utf8ToUtf16;

// Both limits count UTF-16 units, and the key limit holds for one name, not for the whole path.
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxValueNameUnits = 16383;

// A name from a caller: nullopt for a NULL pointer.
std::optional<std::string> NameA(LPCSTR s) {
  if (!s) return std::nullopt;
  return std::string(s);
}
// The text is read up to its first zero unit. A NULL pointer stays distinct from "" because some
// callers treat the two differently: DeleteKey refuses NULL but takes "" as the handle's own key.
std::optional<std::string> NameW(LPCWSTR s) {
  if (!s) return std::nullopt;
  return Utf16ToUtf8(std::u16string_view(s));
}

// Names are held as UTF-8, so their byte count can exceed their length in units: "é" is two bytes
// but one unit.
size_t Units(const std::string& utf8) { return Utf8ToUtf16(utf8).size(); }

// Only these types are converted between the A and W forms. Data of other types passes through
// byte for byte.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Splits "a\b\c" into names. A leading '\' or an empty name is refused; one trailing '\' is
// accepted.
LONG SplitPath(const std::string& sub, std::vector<std::string>* parts) {
  // No parts means the handle's own key, so an empty path succeeds with the list left empty.
  if (sub.empty()) return ERROR_SUCCESS;
  if (sub[0] == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  // `end` leaves out one trailing '\'. For "a\" it is 1: the loop takes "a", moves start to 2 and
  // stops.
  const size_t end = sub.back() == '\\' ? sub.size() - 1 : sub.size();
  // The test is <= so that an empty last name is still seen. In "a\\" (two backslashes) end is 2;
  // after "a", start is also 2, the name found is empty and the path is refused.
  while (start <= end) {
    size_t slash = sub.find('\\', start);
    if (slash == std::string::npos || slash > end) slash = end;
    const std::string name = sub.substr(start, slash - start);
    // Names found before the bad one are already in *parts, so a caller must drop the list on
    // failure.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (Units(name) > kMaxKeyNameUnits) return ERROR_INVALID_PARAMETER;
    parts->push_back(name);
    start = slash + 1;
  }
  return ERROR_SUCCESS;
}

// Follows the names down from `root`; an empty path gives `root` itself. Stored names are appended
// to *canonical, never cleared, and on a missing key those found so far stay in it. A caller that
// walks again must clear the list first.
const Key* Walk(const Key& root, const std::vector<std::string>& path, std::vector<std::string>* canonical) {
  const Key* k = &root;
  for (const std::string& name : path) {
    k = k->Find(name);
    if (!k) return nullptr;
    if (canonical) canonical->push_back(k->name());
  }
  return k;
}

// Like Walk, but missing keys are added, so it does not return null. *created is only ever turned
// on, never reset, so it must hold a valid value before the call; this lets ChangeKey pass its
// `changed` flag straight in.
Key* WalkOrCreate(Key& root, const std::vector<std::string>& path, bool* created,
                  std::vector<std::string>* canonical) {
  Key* k = &root;
  for (const std::string& name : path) {
    bool c = false;
    k = k->FindOrAdd(name, &c);
    *created = *created || c;
    if (canonical) canonical->push_back(k->name());
  }
  return k;
}

// Finds the key `parts` names below a handle's key, its stored names in *canonical.
// ERROR_FILE_NOT_FOUND when it is missing, ERROR_KEY_DELETED when the handle's own key is gone.
LONG FindKey(const KeyRef& ref, const std::vector<std::string>& parts, std::vector<std::string>* canonical) {
  // Callers pass a list that began as a copy of ref.path, and the walks below append the full path
  // again; without the clear each name would be there twice. It must not be ref.path itself, which
  // would be emptied before it is walked.
  canonical->clear();
  return ReadHive(ref.hive, [&](const Key& root) -> LONG {
    const Key* k = Walk(root, ref.path, canonical);
    if (!k) return ref.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // The second walk appends to the same list, so on success *canonical holds the path from the
    // hive's root, not from the handle's key.
    k = Walk(*k, parts, canonical);
    return k ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Runs `read` on the key a handle names. A predefined key whose base is missing reads as empty.
template <typename F>
LONG ReadKey(const KeyRef& ref, F read) {
  return ReadHive(ref.hive, [&](const Key& root) -> LONG {
    const Key* k = Walk(root, ref.path, nullptr);
    if (!k) {
      if (!ref.predefined) return ERROR_KEY_DELETED;
      static const Key empty;
      return read(empty);
    }
    return read(*k);
  });
}

// Runs `change` on the key a handle names; a predefined key's base is created when missing.
template <typename F>
LONG ChangeKey(const KeyRef& ref, F change) {
  return ChangeHive(ref.hive, [&](Key& root, bool* changed) -> LONG {
    Key* k;
    if (ref.predefined) {
      // Making the base sets *changed by itself, whatever `change` does afterwards.
      k = WalkOrCreate(root, ref.path, changed, nullptr);
    } else {
      // Walk takes and returns const keys, but `root` is writable here, so casting the const away
      // is valid. An ordinary handle's key is not created again once it is gone.
      k = const_cast<Key*>(Walk(root, ref.path, nullptr));
      if (!k) return ERROR_KEY_DELETED;
    }
    return change(*k, changed);
  });
}

// Turns a handle into its KeyRef and requires every bit of `needed`, not just one of them. The
// granted bits were fixed when the handle was made, by MapAccess in OpenKey or CreateKey.
LONG Resolve(HKEY key, REGSAM needed, KeyRef* ref) {
  const LONG r = ResolveKey(key, ref);
  if (r != ERROR_SUCCESS) return r;
  if ((ref->access & needed) != needed) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// ---- data at the boundary ----

std::vector<uint8_t> Utf16Bytes(const std::u16string& s) {
  // The low byte goes first whatever the machine's own order: 'A' (0x0041) becomes 41 00.
  // Utf16Units reads the same order back.
  std::vector<uint8_t> out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

// An odd last byte is dropped, as it is half a unit: five bytes give two units.
std::u16string Utf16Units(const std::vector<uint8_t>& data) {
  std::u16string out;
  for (size_t i = 0; i + 1 < data.size(); i += 2) out += char16_t(data[i] | (data[i + 1] << 8));
  return out;
}

// What a caller's bytes become when stored. String data is kept as UTF-16 and always ends with
// its terminator (two for a multi-string), so a reader never runs off the end of a text that a
// writer forgot to terminate.
std::vector<uint8_t> FromCaller(DWORD type, const BYTE* data, DWORD size, bool wide) {
  std::vector<uint8_t> bytes;
  // A null pointer or a zero size gives no bytes; for a string type the steps below still add a
  // terminator.
  if (data && size) bytes.assign(data, data + size);
  if (!IsStringType(type)) return bytes;
  // The A form's bytes are read as UTF-8 over their whole given size, so zeros between the texts
  // of a multi-string do not end the conversion.
  std::u16string units = wide ? Utf16Units(bytes)
                              : Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // "ab" passed without its terminator is stored as three units, six bytes. One that came with its
  // terminator is stored the same, which lets SetValue compare the two as equal.
  if (units.empty() || units.back() != 0) units.push_back(0);
  // The units 'a',0 become 'a',0,0, while 'a',0,0 stays as it is. An empty multi-string is the
  // single unit 0, which the size test leaves alone.
  if (type == REG_MULTI_SZ && units.size() > 1 && units[units.size() - 2] != 0) units.push_back(0);
  return Utf16Bytes(units);
}

// What a caller reads: string data as UTF-8 for the A forms.
std::vector<uint8_t> ForCaller(const Value& v, bool wide) {
  // Stored data already has the W form, so it is returned unchanged.
  if (wide || !IsStringType(v.type)) return v.data;
  // The size an A caller sees can differ from the stored one: "é" with its terminator is four
  // bytes stored and three as UTF-8. Sizes reported to callers must therefore come from this
  // result, not from v.data.
  const std::string utf8 = Utf16ToUtf8(Utf16Units(v.data));
  return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

// The sizing rules the value readers share: a null `data` only asks for the size, and a buffer
// that is too small is left untouched while *size receives the bytes needed, so the caller can
// retry.
LONG CopyData(const std::vector<uint8_t>& bytes, LPBYTE data, LPDWORD size) {
  if (!data) {
    if (size) *size = DWORD(bytes.size());
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  if (*size < bytes.size()) {
    *size = DWORD(bytes.size());
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  *size = DWORD(bytes.size());
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *size characters (A: bytes), terminator included.
// On success *size is the length without the terminator.
LONG CopyName(const std::string& utf8, bool wide, void* buffer, LPDWORD size) {
  // Unlike CopyData, a null buffer is an error here, not a question about the size.
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (wide) {
    const std::u16string u = Utf8ToUtf16(utf8);
    // With <= there is room for the terminator: a name of three units needs *size to be at least
    // 4. On ERROR_MORE_DATA *size is left alone, so the needed length is not reported; QueryInfo
    // gives the longest one.
    if (*size <= u.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, u.c_str(), (u.size() + 1) * sizeof(char16_t));
    *size = DWORD(u.size());
  } else {
    if (*size <= utf8.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
    *size = DWORD(utf8.size());
  }
  return ERROR_SUCCESS;
}

// Counts as CopyName does, without the terminator, so a buffer of QueryInfo's longest name plus
// one holds any name of that key.
DWORD NameLength(const std::string& utf8, bool wide) { return DWORD(wide ? Units(utf8) : utf8.size()); }

// ---- the operations ----

LONG OpenKey(HKEY base, const std::optional<std::string>& sub, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef ref;
  LONG r = ResolveKey(base, &ref);
  if (r != ERROR_SUCCESS) return r;
  // A predefined key with no sub-key name is handed back as it is: no new handle is made, `access`
  // is not applied, and the base need not exist. An ordinary handle goes on and gets a second
  // handle to the same key, with its own access.
  if ((!sub || sub->empty()) && ref.predefined) {
    *result = base;
    return ERROR_SUCCESS;
  }
  std::vector<std::string> parts;
  if (sub && (r = SplitPath(*sub, &parts)) != ERROR_SUCCESS) return r;
  // The hive is carried over from the base handle, while access and path are replaced.
  KeyRef opened = ref;
  opened.access = MapAccess(access);
  // The new handle keeps a path of stored names, not a pointer to the key. Each later call walks
  // that path again, which is how a key deleted meanwhile is noticed.
  r = FindKey(ref, parts, &opened.path);
  if (r != ERROR_SUCCESS) return r;
  *result = NewHandle(std::move(opened));
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY base, const std::optional<std::string>& sub, REGSAM access, PHKEY result,
               LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyRef ref;
  LONG r = ResolveKey(base, &ref);
  if (r != ERROR_SUCCESS) return r;
  std::vector<std::string> parts;
  if (sub && (r = SplitPath(*sub, &parts)) != ERROR_SUCCESS) return r;
  // Checked before the look-up, so a base handle without KEY_CREATE_SUB_KEY is refused even when
  // the named key already exists.
  if (!parts.empty() && !(ref.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  KeyRef opened = ref;
  opened.access = MapAccess(access);
  // A key that is there is opened by reading the hive, as RegOpenKeyEx does: only making a key
  // takes the writers' lock, so opening one works where the hive cannot be written and waits for
  // no writer.
  r = FindKey(ref, parts, &opened.path);
  if (r == ERROR_SUCCESS) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
  }
  // ERROR_KEY_DELETED goes on too: the handle's key is looked up once more inside the change, and
  // that answer is the one returned. Other errors end the call here.
  if (r != ERROR_FILE_NOT_FOUND && r != ERROR_KEY_DELETED) return r;
  // The failed look-up may have left part of the path. If "a" exists but "a\b" does not, "a" is
  // already in the list and the walks below would add it again.
  opened.path.clear();
  // Kept apart from `changed`, which is also set when only a predefined key's base is made. The
  // disposition must tell about the named key's path alone.
  bool created = false;
  r = ChangeHive(ref.hive, [&](Key& root, bool* changed) -> LONG {
    Key* k;
    if (ref.predefined) {
      k = WalkOrCreate(root, ref.path, changed, &opened.path);
    } else {
      k = const_cast<Key*>(Walk(root, ref.path, &opened.path));
      if (!k) return ERROR_KEY_DELETED;
    }
    // Another writer may have made the key since the look-up. Then it is found here, `created`
    // stays false and the caller is told that the key existed.
    WalkOrCreate(*k, parts, &created, &opened.path);
    *changed = *changed || created;
    return ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(std::move(opened));
  return ERROR_SUCCESS;
}

LONG QueryValue(HKEY key, const std::optional<std::string>& name, LPDWORD type, LPBYTE data,
                LPDWORD size, bool wide) {
  // Tested before the handle is resolved, so this error comes first even for a bad handle.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LONG r = Resolve(key, KEY_QUERY_VALUE, &ref);
  if (r != ERROR_SUCCESS) return r;
  return ReadKey(ref, [&](const Key& k) -> LONG {
    // A NULL name and "" both mean the key's default value.
    const Value* v = k.FindValue(name.value_or(std::string()));
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The type is set before the data is copied, so a caller whose buffer is too small, or who
    // only asks for the size, still learns it.
    if (type) *type = v->type;
    return CopyData(ForCaller(*v, wide), data, size);
  });
}

LONG SetValue(HKEY key, const std::optional<std::string>& name, DWORD type, const BYTE* data,
              DWORD size, bool wide) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  const std::string n = name.value_or(std::string());
  if (Units(n) > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LONG r = Resolve(key, KEY_SET_VALUE, &ref);
  if (r != ERROR_SUCCESS) return r;
  // Converted before ChangeKey, so this work is done outside the hive change.
  std::vector<uint8_t> stored = FromCaller(type, data, size, wide);
  return ChangeKey(ref, [&](Key& k, bool* changed) -> LONG {
    const Value* old = k.FindValue(n);
    // Writing what is already there leaves *changed alone. The comparison uses the stored form, so
    // an A and a W call with the same text count as equal.
    if (old && old->type == type && old->data == stored) return ERROR_SUCCESS;
    // `stored` is moved out here, so this callback must not be run twice for one call.
    k.SetValue(n, type, std::move(stored));
    *changed = true;
    return ERROR_SUCCESS;
  });
}

LONG DeleteValue(HKEY key, const std::optional<std::string>& name) {
  KeyRef ref;
  LONG r = Resolve(key, KEY_SET_VALUE, &ref);
  if (r != ERROR_SUCCESS) return r;
  return ChangeKey(ref, [&](Key& k, bool* changed) -> LONG {
    if (!k.RemoveValue(name.value_or(std::string()))) return ERROR_FILE_NOT_FOUND;
    *changed = true;
    return ERROR_SUCCESS;
  });
}

LONG DeleteKey(HKEY key, const std::optional<std::string>& sub) {
  // NULL is refused, but "" is accepted and names the handle's own key.
  if (!sub) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LONG r = ResolveKey(key, &ref);
  if (r != ERROR_SUCCESS) return r;
  std::vector<std::string> parts;
  if ((r = SplitPath(*sub, &parts)) != ERROR_SUCCESS) return r;
  // A key is removed through its parent, so the full path from the hive's root is needed. A handle
  // on "Software" with "a\b" gives Software, a, b: the parent is Software\a and the victim b.
  std::vector<std::string> target = ref.path;
  target.insert(target.end(), parts.begin(), parts.end());
  // The roots of the hives and of the aliases are not deleted.
  if (parts.empty() && ref.predefined) return ERROR_ACCESS_DENIED;
  // Besides protecting the hive's root, this ensures that end() - 1 and back() below have an
  // element to work on.
  if (target.empty()) return ERROR_ACCESS_DENIED;
  return ChangeHive(ref.hive, [&](Key& root, bool* changed) -> LONG {
    std::vector<std::string> parent_path(target.begin(), target.end() - 1);
    Key* parent = const_cast<Key*>(Walk(root, parent_path, nullptr));
    const Key* victim = parent ? parent->Find(target.back()) : nullptr;
    // An empty name on an ordinary handle means that the handle's own key is gone; in the other
    // cases the named key was not found.
    if (!victim) return (parts.empty() && !ref.predefined) ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    // Deletion does not go down the tree: a key with sub-keys is refused, so callers must delete
    // from the leaves up. Values do not prevent it.
    if (!victim->subkeys().empty()) return ERROR_ACCESS_DENIED;
    // `victim` must not be used after this line.
    parent->Remove(target.back());
    *changed = true;
    return ERROR_SUCCESS;
  });
}

LONG EnumKey(HKEY key, DWORD index, void* name, LPDWORD name_size, void* key_class,
             LPDWORD class_size, LPFILETIME last_write, bool wide) {
  KeyRef ref;
  LONG r = Resolve(key, KEY_ENUMERATE_SUB_KEYS, &ref);
  if (r != ERROR_SUCCESS) return r;
  r = ReadKey(ref, [&](const Key& k) -> LONG {
    // The index counts the sub-keys as they are at this call. Adding or removing keys between
    // calls can shift the others, so a caller that deletes while enumerating must allow for that.
    if (index >= k.subkeys().size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(k.subkeys()[index]->name(), wide, name, name_size);
  });
  if (r != ERROR_SUCCESS) return r;
  // No class names are kept, so the class reads as an empty text. It still needs room for its
  // terminator, and the name has already been copied when that test fails.
  if (key_class && class_size) {
    if (*class_size == 0) return ERROR_MORE_DATA;
    if (wide) *static_cast<char16_t*>(key_class) = 0; else *static_cast<char*>(key_class) = 0;
    *class_size = 0;
  }
  if (last_write) {
    // The time belongs to the whole hive: keys of one hive report the same time, and a change to
    // one shows on the others.
    const uint64_t t = HiveWriteTime(ref.hive);
    last_write->dwLowDateTime = DWORD(t);
    last_write->dwHighDateTime = DWORD(t >> 32);
  }
  return ERROR_SUCCESS;
}

LONG EnumValue(HKEY key, DWORD index, void* name, LPDWORD name_size, LPDWORD type, LPBYTE data,
               LPDWORD data_size, bool wide) {
  if (data && !data_size) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  LONG r = Resolve(key, KEY_QUERY_VALUE, &ref);
  if (r != ERROR_SUCCESS) return r;
  return ReadKey(ref, [&](const Key& k) -> LONG {
    if (index >= k.values().size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.values()[index];
    // The name goes first, so a name buffer that is too small returns before type or data are
    // touched. If the data does not fit, *name_size has already been overwritten: with room for 10
    // and the name "Port" it is now 4, and a retry must set it back to 10, as 4 leaves no room for
    // the terminator.
    const LONG named = CopyName(v.name, wide, name, name_size);
    if (named != ERROR_SUCCESS) return named;
    if (type) *type = v.type;
    return CopyData(ForCaller(v, wide), data, data_size);
  });
}

LONG QueryInfo(HKEY key, void* key_class, LPDWORD class_size, LPDWORD sub_keys,
               LPDWORD max_sub_key_len, LPDWORD max_class_len, LPDWORD values,
               LPDWORD max_value_name_len, LPDWORD max_value_len, LPDWORD security_size,
               LPFILETIME last_write, bool wide) {
  KeyRef ref;
  LONG r = Resolve(key, KEY_QUERY_VALUE, &ref);
  if (r != ERROR_SUCCESS) return r;
  r = ReadKey(ref, [&](const Key& k) -> LONG {
    // The name lengths leave out the terminator, while the data length includes the one stored
    // with string data.
    DWORD longest_key = 0, longest_name = 0, longest_data = 0;
    for (const auto& sub : k.subkeys()) longest_key = std::max(longest_key, NameLength(sub->name(), wide));
    for (const Value& v : k.values()) {
      longest_name = std::max(longest_name, NameLength(v.name, wide));
      // Each value is converted just to be measured, because the A size of a string cannot be told
      // from its stored size.
      longest_data = std::max(longest_data, DWORD(ForCaller(v, wide).size()));
    }
    if (sub_keys) *sub_keys = DWORD(k.subkeys().size());
    if (max_sub_key_len) *max_sub_key_len = longest_key;
    if (values) *values = DWORD(k.values().size());
    if (max_value_name_len) *max_value_name_len = longest_name;
    if (max_value_len) *max_value_len = longest_data;
    return ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  if (key_class && class_size) {
    if (*class_size == 0) return ERROR_MORE_DATA;
    if (wide) *static_cast<char16_t*>(key_class) = 0; else *static_cast<char*>(key_class) = 0;
  }
  // Also done when there is no class buffer, so a caller that asks only for the length gets 0.
  if (class_size) *class_size = 0;
  if (max_class_len) *max_class_len = 0;
  if (security_size) *security_size = 0;
  if (last_write) {
    const uint64_t t = HiveWriteTime(ref.hive);
    last_write->dwLowDateTime = DWORD(t);
    last_write->dwHighDateTime = DWORD(t >> 32);
  }
  return ERROR_SUCCESS;
}

LONG Connect(const std::optional<std::string>& machine, HKEY key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string name = machine.value_or(std::string());
  while (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
  // The array starts zeroed and one byte is held back, so `host` is terminated even if the name is
  // cut off or the call fails.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const bool local = name.empty() || name == "." || SameName(name, "localhost") || SameName(name, host);
  // Other machines' registries are not reachable from here.
  if (!local) return ERROR_BAD_NETPATH;
  // Only predefined keys can be connected. The same key is handed back and nothing is allocated,
  // so a later RegCloseKey on it has no effect.
  if (!IsPredefined(key)) return ERROR_INVALID_HANDLE;
  *result = key;
  return ERROR_SUCCESS;
}

// The old forms on the default value of a sub-key.
LONG QueryDefault(HKEY key, const std::optional<std::string>& sub, void* data, PLONG size, bool wide) {
  HKEY k = key;
  LONG r = ERROR_SUCCESS;
  // Only a key opened here may be closed here; without a sub-key name `k` is the caller's own
  // handle.
  const bool opened = sub && !sub->empty();
  if (opened && (r = OpenKey(key, sub, KEY_QUERY_VALUE, &k)) != ERROR_SUCCESS) return r;
  DWORD type = 0;
  DWORD n = size ? DWORD(*size) : 0;
  std::vector<uint8_t> bytes;
  KeyRef ref;
  r = Resolve(k, KEY_QUERY_VALUE, &ref);
  if (r == ERROR_SUCCESS) {
    r = ReadKey(ref, [&](const Key& found) -> LONG {
      const Value* v = found.FindValue("");
      if (!v) {
        // An unset default value reads as an empty text.
        type = REG_SZ;
        // One terminator in the caller's form: two zero bytes for UTF-16, one for UTF-8.
        bytes = wide ? std::vector<uint8_t>{0, 0} : std::vector<uint8_t>{0};
        return ERROR_SUCCESS;
      }
      type = v->type;
      bytes = ForCaller(*v, wide);
      return ERROR_SUCCESS;
    });
  }
  // Closed before `r` is tested, so that a failed read does not leak the handle. The data is
  // already in `bytes` and does not need the key any more.
  if (opened) RegCloseKey(k);
  if (r != ERROR_SUCCESS) return r;
  // This form has no way to return a type, so anything but plain text is refused.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  r = CopyData(bytes, static_cast<LPBYTE>(data), size ? &n : nullptr);
  // Also written on ERROR_MORE_DATA, when `n` holds the size needed.
  if (size) *size = LONG(n);
  return r;
}

LONG SetDefault(HKEY key, const std::optional<std::string>& sub, DWORD type, const BYTE* data,
                DWORD size, bool wide) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY k = key;
  LONG r = ERROR_SUCCESS;
  const bool opened = sub && !sub->empty();
  // The sub-key is made when missing, and it stays even if setting the value then fails. The
  // temporary handle asks only for the right SetValue needs.
  if (opened && (r = CreateKey(key, sub, KEY_SET_VALUE, &k, nullptr)) != ERROR_SUCCESS) return r;
  r = SetValue(k, std::nullopt, REG_SZ, data, size, wide);
  if (opened) RegCloseKey(k);
  return r;
}

}  // namespace
}  // namespace vx::registry

using namespace vx::registry;

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  return OpenKey(key, NameA(sub_key), access, result);
}
LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  return OpenKey(key, NameW(sub_key), access, result);
}
// The old form has no access argument, so it asks for MAXIMUM_ALLOWED.
LONG RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return OpenKey(key, NameA(sub_key), MAXIMUM_ALLOWED, result);
}
LONG RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  return OpenKey(key, NameW(sub_key), MAXIMUM_ALLOWED, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  // The Ex forms refuse a NULL name, while RegCreateKeyA and RegCreateKeyW pass it on and get the
  // base key itself. The class and the security attributes are ignored.
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return CreateKey(key, NameA(sub_key), access, result, disposition);
}
LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return CreateKey(key, NameW(sub_key), access, result, disposition);
}
LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return CreateKey(key, NameA(sub_key), MAXIMUM_ALLOWED, result, nullptr);
}
LONG RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result) {
  return CreateKey(key, NameW(sub_key), MAXIMUM_ALLOWED, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // OpenKey and Connect can return a predefined key as the result, so callers may close one like
  // any other; it stays usable.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return CloseKeyHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegConnectRegistryA(LPCSTR machine, HKEY key, PHKEY result) { return Connect(NameA(machine), key, result); }
LONG RegConnectRegistryW(LPCWSTR machine, HKEY key, PHKEY result) { return Connect(NameW(machine), key, result); }

namespace vx::registry {

LONG CheckHiveFile(HKEY root, HiveCheck* check) {
  KeyRef ref;
  // Only these three roots are accepted, not other predefined keys or opened handles. The check
  // covers the whole hive file behind the root.
  if (root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE && root != HKEY_USERS) return ERROR_INVALID_HANDLE;
  if (const LONG r = ResolveKey(root, &ref); r != ERROR_SUCCESS) return r;
  return CheckHive(ref.hive, check);
}

}  // namespace vx::registry

LONG RegFlushKey(HKEY key) {
  KeyRef ref;
  // Resolving the handle still reports one that is not valid.
  return ResolveKey(key, &ref);  // every change is already in its file
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  return QueryValue(key, NameA(name), type, data, data_size, false);
}
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  return QueryValue(key, NameW(name), type, data, data_size, true);
}
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
  return SetValue(key, NameA(name), type, data, data_size, false);
}
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
  return SetValue(key, NameW(name), type, data, data_size, true);
}

LONG RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG data_size) {
  return QueryDefault(key, NameA(sub_key), data, data_size, false);
}
LONG RegQueryValueW(HKEY key, LPCWSTR sub_key, LPWSTR data, PLONG data_size) {
  return QueryDefault(key, NameW(sub_key), data, data_size, true);
}
LONG RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD) {
  // The length comes from the text itself, as the old form always did.
  const DWORD size = data ? DWORD(std::strlen(data) + 1) : 0;
  return SetDefault(key, NameA(sub_key), type, reinterpret_cast<const BYTE*>(data), size, false);
}
LONG RegSetValueW(HKEY key, LPCWSTR sub_key, DWORD type, LPCWSTR data, DWORD) {
  // Counted in bytes with the terminator: "ab" gives (2 + 1) * 2 = 6. NULL gives 0 and is refused
  // by SetDefault.
  const DWORD size = data ? DWORD((std::u16string_view(data).size() + 1) * 2) : 0;
  return SetDefault(key, NameW(sub_key), type, reinterpret_cast<const BYTE*>(data), size, true);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) { return DeleteValue(key, NameA(name)); }
LONG RegDeleteValueW(HKEY key, LPCWSTR name) { return DeleteValue(key, NameW(name)); }
LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key) { return DeleteKey(key, NameA(sub_key)); }
LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key) { return DeleteKey(key, NameW(sub_key)); }

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPSTR key_class,
                   LPDWORD class_size, LPFILETIME last_write) {
  return EnumKey(key, index, name, name_size, key_class, class_size, last_write, false);
}
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD, LPWSTR key_class,
                   LPDWORD class_size, LPFILETIME last_write) {
  return EnumKey(key, index, name, name_size, key_class, class_size, last_write, true);
}
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  // `name_size` is this function's own copy, so the length written back does not reach the caller,
  // who finds the name's end by its terminator.
  return EnumKey(key, index, name, &name_size, nullptr, nullptr, nullptr, false);
}
LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD name_size) {
  return EnumKey(key, index, name, &name_size, nullptr, nullptr, nullptr, true);
}
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD data_size) {
  return EnumValue(key, index, name, name_size, type, data, data_size, false);
}
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD data_size) {
  return EnumValue(key, index, name, name_size, type, data, data_size, true);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_size, LPDWORD, LPDWORD sub_keys,
                      LPDWORD max_sub_key_len, LPDWORD max_class_len, LPDWORD values,
                      LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, LPFILETIME last_write) {
  return QueryInfo(key, key_class, class_size, sub_keys, max_sub_key_len, max_class_len, values,
                   max_value_name_len, max_value_len, security_descriptor_size, last_write, false);
}
LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_size, LPDWORD, LPDWORD sub_keys,
                      LPDWORD max_sub_key_len, LPDWORD max_class_len, LPDWORD values,
                      LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, LPFILETIME last_write) {
  return QueryInfo(key, key_class, class_size, sub_keys, max_sub_key_len, max_class_len, values,
                   max_value_name_len, max_value_len, security_descriptor_size, last_write, true);
}
