/*
 * Passes scan messages between programs through binary registry values. The writer opens the key,
 * or creates it when opening fails, and stores the bytes under a numbered name; the reader fetches
 * the bytes and deletes the value in one call, so a message is normally consumed once. Failures
 * come back as 0, false or nullopt, without the system error code.
 */
#include "devicemonitor/ScanHandoff.h"

#include "devicemonitor/Common/Security.h"

// Number 7 gives "ScanMsgData_7".
std::string scanValueName(int number) { return "ScanMsgData_" + std::to_string(number); }

bool scanValueExists(const std::string& key, const std::string& valueName) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // With no data buffer the query reports just presence and size.
  bool exists = RegQueryValueExA(opened, valueName.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return exists;
}

int createKeyWithEveryone(HKEY root, const std::string& subKey, HKEY* key) {
  // An exception while building the security attributes becomes the 0 that callers test for.
  try {
    SecurityEveryone security(true);
    return RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           security.attributes(), key, nullptr) == ERROR_SUCCESS;
  } catch (...) {
    return 0;
  }
}

int writeRegistryBinary(HKEY root, const std::string& subKey, const std::string& valueName, const void* data,
                        size_t size) {
  if (subKey.empty()) return 0;  // never into the root of the machine's keys
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
      !createKeyWithEveryone(root, subKey, &key))
    return 0;
  LONG rc = RegSetValueExA(key, valueName.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

std::optional<std::vector<uint8_t>> takeScanValue(const std::string& key, const std::string& valueName) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::vector<uint8_t>> bytes;
  if (RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<uint8_t> data(size);
    if (RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      // The second query sets size to the bytes really copied, so a value that shrank between the
      // queries leaves no padding.
      data.resize(size);
      bytes = std::move(data);
    }
    // Deletion follows the first successful query, even if the second one fails.
    RegDeleteValueA(opened, valueName.c_str());
  }
  RegCloseKey(opened);
  return bytes;
}
