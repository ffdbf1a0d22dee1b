/*
 * Loads the user's dialing locations from the registry into a Store and writes changes back.
 * ReadStore walks the sub-keys and hands each to ReadLocation, whose text and number readers share
 * one raw fetch and check the value's type. Writing goes piece by piece: one location, one
 * deletion or the current ID, each call opening and closing its own key. Nothing is cached between
 * calls, so a Store is a snapshot, and a caller that wants later changes must read again.
 */
#include "platform/tapi/location_store.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/registry/registry.h"
#include "platform/tapi/tapi.h"

namespace vx::tapi {
namespace {


bool ParseNumber(const std::string& text, DWORD* out) { return vx::kernel::ParseDecimalU32(text, out); }

// Asks for the size first with no buffer, then fetches into one of that size. A value of zero
// bytes skips the second call and succeeds with empty data; one that grew in between no longer
// fits and fails.
bool ReadRaw(HKEY key, const char* name, DWORD* type, std::string* data) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  data->assign(size, '\0');
  if (size && RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size) != ERROR_SUCCESS)
    return false;
  data->resize(size);
  return true;
}

std::string ReadText(HKEY key, const char* name) {
  DWORD type = 0;
  std::string data;
  if (!ReadRaw(key, name, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  // A registry text may be stored with or without its NUL. Without one, find gives npos and substr
  // keeps the whole text.
  return data.substr(0, data.find('\0'));
}

// A failed read must leave *out as it was: ReadLocation ignores the result for the country code
// and the card and counts on their initial 0.
bool ReadNumber(HKEY key, const char* name, DWORD* out) {
  DWORD type = 0;
  std::string data;
  if (!ReadRaw(key, name, &type, &data)) return false;
  // The size test keeps the copy inside data, since a stored REG_DWORD could have another length.
  if (type == REG_DWORD && data.size() == 4) {
    memcpy(out, data.data(), 4);
    return true;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) return ParseNumber(data.substr(0, data.find('\0')), out);
  return false;
}

Location ReadLocation(HKEY key, DWORD number) {
  Location l;
  l.number = number;
  if (!ReadNumber(key, "ID", &l.id)) l.id = number;
  l.name = ReadText(key, "Name");
  if (l.name.empty()) l.name = "Location " + std::to_string(number);
  l.area = ReadText(key, "AreaCode");
  l.local_access = ReadText(key, "LocalAccess");
  l.long_distance_access = ReadText(key, "LongDistanceAccess");
  l.toll_prefixes = ReadText(key, "TollPrefixes");
  l.cancel_call_waiting = ReadText(key, "CancelCallWaiting");
  ReadNumber(key, "CountryCode", &l.country_code);
  // CountryCode must be read before this line, because it is the fallback: a code of 44 with no
  // CountryID gives 44 for both.
  if (!ReadNumber(key, "CountryID", &l.country_id)) l.country_id = l.country_code;
  ReadNumber(key, "PreferredCardID", &l.card);
  if (ReadNumber(key, "Options", &l.options)) l.options &= LINELOCATIONOPTION_PULSEDIAL;
  return l;
}

bool WriteText(HKEY key, const char* name, const std::string& text) {
  // The size counts the NUL, so "20" is stored as 3 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1)) ==
         ERROR_SUCCESS;
}

bool WriteNumber(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

}  // namespace

Store ReadStore() {
  Store store;
  HKEY root;
  // With no key yet the store comes back empty, and CurrentId then answers 0.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLocationsKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return store;
  store.has_current = ReadNumber(root, "CurrentID", &store.current);
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The enumeration overwrites size with the length of the name, so it is set back to the full
    // buffer each round.
    DWORD size = sizeof name;
    LONG r = RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name that long is no number
    if (r != ERROR_SUCCESS) break;
    DWORD number;
    HKEY sub;
    // The name is parsed before the key is opened, so a sub-key that is no number leaves no handle
    // to close.
    if (!ParseNumber(name, &number) || RegOpenKeyExA(root, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    store.locations.push_back(ReadLocation(sub, number));
    RegCloseKey(sub);
  }
  RegCloseKey(root);
  // Sub-keys enumerate by name ("10" before "2"); the list is in the order of their numbers.
  std::stable_sort(store.locations.begin(), store.locations.end(),
                   [](const Location& a, const Location& b) { return a.number < b.number; });
  return store;
}

// has_current keeps a location whose ID is 0 from matching the default of an absent CurrentID.
// With IDs 5 and 6, a stored 6 gives 6 and a stored 99 gives 5.
DWORD CurrentId(const Store& store) {
  for (const Location& l : store.locations)
    if (store.has_current && l.id == store.current) return l.id;
  return store.locations.empty() ? 0 : store.locations.front().id;
}


bool WriteLocation(const Location& l) {
  const std::string path = std::string(kLocationsKey) + "\\" + std::to_string(l.number);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The chain stops at the first value that fails. Those before it stay written, so false can mean
  // a partly updated location.
  bool ok = WriteNumber(key, "ID", l.id) && WriteText(key, "Name", l.name) && WriteText(key, "AreaCode", l.area) &&
            WriteText(key, "LocalAccess", l.local_access) &&
            WriteText(key, "LongDistanceAccess", l.long_distance_access) &&
            WriteText(key, "TollPrefixes", l.toll_prefixes) && WriteText(key, "CancelCallWaiting", l.cancel_call_waiting) &&
            WriteNumber(key, "CountryCode", l.country_code) && WriteNumber(key, "CountryID", l.country_id) &&
            WriteNumber(key, "PreferredCardID", l.card) && WriteNumber(key, "Options", l.options);
  RegCloseKey(key);
  return ok;
}

// CurrentID is left alone even when it names the deleted location; CurrentId then falls back to
// the first one left.
bool DeleteLocation(DWORD number) {
  HKEY root;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLocationsKey, 0, KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) return false;
  const bool ok = RegDeleteKeyA(root, std::to_string(number).c_str()) == ERROR_SUCCESS;
  RegCloseKey(root);
  return ok;
}

// Does not check that a location has this ID; lineSetCurrentLocation does so before it calls.
bool WriteCurrent(DWORD id) {
  HKEY root;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kLocationsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &root, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = WriteNumber(root, "CurrentID", id);
  RegCloseKey(root);
  return ok;
}

}  // namespace vx::tapi
