// The dialing locations, read from the user's registry store on every call (the client may have
// changed them since) and reported in the translate-caps block.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/registry/registry.h"
#include "platform/tapi/tapi.h"

namespace {

struct Location {
  DWORD number = 0;  // the sub-key's number: the list's order
  DWORD id = 0, country_code = 0, country_id = 0, card = 0, options = 0;
  std::string name, area, local_access, long_distance_access, toll_prefixes, cancel_call_waiting;
};

struct Store {
  bool has_current = false;
  DWORD current = 0;
  std::vector<Location> locations;
};

bool ParseNumber(const std::string& text, DWORD* out) { return vx::kernel::ParseDecimalU32(text, out); }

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
  return data.substr(0, data.find('\0'));
}

bool ReadNumber(HKEY key, const char* name, DWORD* out) {
  DWORD type = 0;
  std::string data;
  if (!ReadRaw(key, name, &type, &data)) return false;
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
  if (!ReadNumber(key, "CountryID", &l.country_id)) l.country_id = l.country_code;
  ReadNumber(key, "PreferredCardID", &l.card);
  if (ReadNumber(key, "Options", &l.options)) l.options &= LINELOCATIONOPTION_PULSEDIAL;
  return l;
}

Store ReadStore() {
  Store store;
  HKEY root;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, vx::tapi::kLocationsKey, 0, KEY_READ, &root) != ERROR_SUCCESS) return store;
  store.has_current = ReadNumber(root, "CurrentID", &store.current);
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG r = RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name that long is no number
    if (r != ERROR_SUCCESS) break;
    DWORD number;
    HKEY sub;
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

DWORD CurrentId(const Store& store) {
  for (const Location& l : store.locations)
    if (store.has_current && l.id == store.current) return l.id;
  return store.locations.empty() ? 0 : store.locations.front().id;
}

// Lays the texts out behind the entries; sizes count the NUL.
class BlockWriter {
 public:
  BlockWriter(size_t text_start) : end_(text_start) {}
  void Text(const std::string& text, DWORD* size, DWORD* offset) {
    *size = DWORD(text.size() + 1);
    *offset = DWORD(end_);
    texts_.emplace_back(end_, text);
    end_ += text.size() + 1;
  }
  size_t End() const { return end_; }
  void CopyTexts(uint8_t* block) const {
    for (const auto& [at, text] : texts_) memcpy(block + at, text.c_str(), text.size() + 1);
  }

 private:
  size_t end_;
  std::vector<std::pair<size_t, std::string>> texts_;
};

}  // namespace

LONG lineGetTranslateCaps(HLINEAPP, DWORD api_version, LINETRANSLATECAPS* caps) {
  if (!caps) return LONG(LINEERR_INVALPOINTER);
  if (api_version < 0x10004) return LONG(LINEERR_INCOMPATIBLEAPIVERSION);
  if (caps->dwTotalSize < sizeof(LINETRANSLATECAPS)) return LONG(LINEERR_STRUCTURETOOSMALL);
  const DWORD total = caps->dwTotalSize;
  Store store = ReadStore();

  std::vector<LINELOCATIONENTRY> entries(store.locations.size());
  const size_t list_offset = sizeof(LINETRANSLATECAPS);
  BlockWriter texts(list_offset + entries.size() * sizeof(LINELOCATIONENTRY));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Location& l = store.locations[i];
    LINELOCATIONENTRY& e = entries[i];
    e.dwPermanentLocationID = l.id;
    texts.Text(l.name, &e.dwLocationNameSize, &e.dwLocationNameOffset);
    e.dwCountryCode = l.country_code;
    texts.Text(l.area, &e.dwCityCodeSize, &e.dwCityCodeOffset);
    e.dwPreferredCardID = l.card;
    texts.Text(l.local_access, &e.dwLocalAccessCodeSize, &e.dwLocalAccessCodeOffset);
    texts.Text(l.long_distance_access, &e.dwLongDistanceAccessCodeSize, &e.dwLongDistanceAccessCodeOffset);
    texts.Text(l.toll_prefixes, &e.dwTollPrefixListSize, &e.dwTollPrefixListOffset);
    e.dwCountryID = l.country_id;
    e.dwOptions = l.options;
    texts.Text(l.cancel_call_waiting, &e.dwCancelCallWaitingSize, &e.dwCancelCallWaitingOffset);
  }

  uint8_t* block = reinterpret_cast<uint8_t*>(caps);
  memset(block, 0, total);
  caps->dwTotalSize = total;
  caps->dwNeededSize = DWORD(texts.End());
  if (texts.End() > total) {
    caps->dwUsedSize = sizeof(LINETRANSLATECAPS);
    return 0;
  }
  caps->dwUsedSize = DWORD(texts.End());
  caps->dwNumLocations = DWORD(entries.size());
  caps->dwLocationListSize = DWORD(entries.size() * sizeof(LINELOCATIONENTRY));
  caps->dwLocationListOffset = DWORD(list_offset);
  caps->dwCurrentLocationID = CurrentId(store);
  if (!entries.empty()) memcpy(block + list_offset, entries.data(), caps->dwLocationListSize);
  texts.CopyTexts(block);
  return 0;
}

LONG lineSetCurrentLocation(HLINEAPP, DWORD location) {
  Store store = ReadStore();
  bool known = std::any_of(store.locations.begin(), store.locations.end(),
                           [&](const Location& l) { return l.id == location; });
  if (!known) return LONG(LINEERR_INVALLOCATION);
  HKEY root;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, vx::tapi::kLocationsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &root, nullptr) !=
      ERROR_SUCCESS)
    return LONG(LINEERR_OPERATIONFAILED);
  LONG r = RegSetValueExA(root, "CurrentID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&location), sizeof location);
  RegCloseKey(root);
  return r == ERROR_SUCCESS ? 0 : LONG(LINEERR_OPERATIONFAILED);
}
