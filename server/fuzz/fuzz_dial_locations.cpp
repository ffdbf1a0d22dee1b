// Dialing locations as the registry holds them, written by any client. Each input line puts one
// value: "<location key>\t<value name>\t<type letter>\t<value bytes>" (key empty for the list's own
// values; type s text, d number, b binary; the bytes are taken raw, so numbers of any length
// arrive). The list read back must name only what it can dial: every location gives a canonical
// number and a dial string of digits and dial characters.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DialString.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "platform/tapi/tapi.h"
#include "faxservices/DialLocation.h"
#include "server/LocationDialing.h"

namespace {

// Each input starts from a new user hive: its file goes, and a missing file reads as a new hive.
// One call, where deleting the keys one by one rewrote the file once per key.
void ClearHive() { std::filesystem::remove(vx::registry::HivePath(vx::registry::HiveId::User)); }

void PutValue(const std::string& line) {
  size_t t1 = line.find('\t');
  size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
  if (t2 == std::string::npos || t2 + 2 > line.size()) return;
  std::string key = std::string(vx::tapi::kLocationsKey);
  if (t1 > 0) key += "\\" + line.substr(0, t1);
  std::string name = line.substr(t1 + 1, t2 - t1 - 1);
  char type = line[t2 + 1];
  std::string bytes = t2 + 3 <= line.size() ? line.substr(t2 + 3) : std::string();
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD reg_type = type == 'd' ? REG_DWORD : type == 'b' ? REG_BINARY : REG_SZ;
  RegSetValueExA(k, name.c_str(), 0, reg_type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::server;
  ClearHive();
  std::string input(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (size_t at = 0; at < input.size() && lines < 32; ++lines) {  // each value rewrites the hive
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    PutValue(input.substr(at, end - at));
    at = end + 1;
  }
  DialLocationList list;
  for (int i = 0; i < list.GetCount(); ++i) {
    DialLocation where;
    if (!list.GetLocation(unsigned(i), where)) abort();
    if (list.IndexOfName(where.GetName()) < 0) abort();
    std::string canonical = CanonicalNumberAt(CString("555 0100"), where).str();
    if (canonical.empty() || canonical[0] != '+') abort();
    LocationDialing dialing(where);
    std::string dial, error;
    if (vx::engine::BuildDialString(canonical, &dialing, &dial, &error))
      for (char c : dial)
        if (c == '\r' || c == '\n' || c == ';') abort();  // never a command in a number
  }
  (void)list.GetCurrentLocation();
  return 0;
}
