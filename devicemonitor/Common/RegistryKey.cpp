/*
 * Wraps one open registry key: the constructor opens or creates it, the value methods work through
 * key_, and the destructor closes it. The getValue overloads share query, which fetches the raw
 * bytes and checks the stored type, and then convert the bytes themselves. A missing value is an
 * ordinary false, not an exception. Tree deletion is static and recursive, and uses handles of its
 * own.
 */
#include "devicemonitor/Common/RegistryKey.h"

#include <cstring>

#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/OsVersion.h"

namespace {

// Folds only ASCII letters, so the result does not depend on the locale.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

RegistryKey::RegistryKey(const std::string& path, bool create, HKEY root) {
  try {
    openKey(path, root);
  } catch (const Win32Exception&) {
    // Any failed open leads here, not just a missing key, so with `create` set the caller sees the
    // error of createKey instead.
    if (!create) throw;
    createKey(path, root);
  }
}

RegistryKey::~RegistryKey() {
  if (key_) RegCloseKey(key_);
}

void RegistryKey::openKey(const std::string& path, HKEY root) {
  // The handle goes into a local first, so a failed open throws with key_ still holding the
  // previous key.
  HKEY key = nullptr;
  if (LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key); rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::openKey()", static_cast<int>(rc));
  if (key_) RegCloseKey(key_);
  key_ = key;
}

void RegistryKey::createKey(const std::string& path, HKEY root) {
  if (OsVersion::instance().isNT()) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (LONG rc = RegCreateKeyExA(root, path.c_str(), 0, const_cast<char*>(""),
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, security_.attributes(),
                                  &key, &disposition);
        rc != ERROR_SUCCESS)
      THROW_WIN32("RegistryKey::createKey()", static_cast<int>(rc));
    if (key_) RegCloseKey(key_);
    key_ = key;
    // The attributes given above matter only for a new key. Applying the DACL again covers a key
    // that already existed and was merely opened.
    security_.doApply(key_);
    return;
  }
  // Older systems create each level in turn, then open the whole path.
  size_t start = !path.empty() && path[0] == '\\' ? 1 : 0;
  // The prefix grows by one component a turn: "\A\B" has start 1 and creates "A", then "A\B" once
  // find returns npos, which ends the loop.
  for (size_t end = path.find('\\', start);; end = path.find('\\', end + 1)) {
    const std::string prefix = path.substr(start, end == std::string::npos ? end : end - start);
    HKEY key = nullptr;
    if (LONG rc = RegCreateKeyA(root, prefix.c_str(), &key); rc != ERROR_SUCCESS)
      THROW_WIN32("RegistryKey::createKey()", static_cast<int>(rc));
    RegCloseKey(key);
    if (end == std::string::npos) break;
  }
  openKey(path, root);
}

bool RegistryKey::query(const std::string& name, DWORD expectedType, std::vector<BYTE>& data,
                        const char* what) {
  DWORD type = 0, size = 0;
  // Without a data buffer the call reports just type and size, so a wrong type is rejected before
  // anything is allocated.
  LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc == ERROR_SUCCESS && type != expectedType)
    THROW_WIN32(std::string(what) + name + " : incorrect value type", 0);
  if (rc == ERROR_SUCCESS) {
    data.assign(size, 0);
    rc = RegQueryValueExA(key_, name.c_str(), nullptr, &type, data.data(), &size);
    // The value may have shrunk since the size was read, so the buffer is cut to what the second
    // call reports. If it was deleted in between, the next check still answers "absent".
    data.resize(size);
  }
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc != ERROR_SUCCESS) THROW_WIN32(std::string(what) + name, static_cast<int>(rc));
  return true;
}

bool RegistryKey::getValue(const std::string& name, DWORD& value) {
  std::vector<BYTE> data;
  if (!query(name, REG_DWORD, data, "RegistryKey::getValue(ulong)")) return false;
  // The REG_DWORD type does not guarantee the length, and the memcpy below reads exactly
  // sizeof(DWORD) bytes.
  if (data.size() != sizeof(DWORD))
    THROW_WIN32("RegistryKey::getValue(ulong)" + name + " : incorrect value type", 0);
  std::memcpy(&value, data.data(), sizeof value);
  return true;
}

bool RegistryKey::getValue(const std::string& name, std::string& value) {
  std::vector<BYTE> data;
  if (!query(name, REG_SZ, data, "RegistryKey::getValue(string) ")) return false;
  // Stored strings need not end in a NUL. Copying by size first makes c_str() terminated, so
  // strlen cannot run past the data: the bytes "abc\0" become "abc".
  value.assign(reinterpret_cast<const char*>(data.data()), data.size());
  value.resize(std::strlen(value.c_str()));  // up to the first NUL
  return true;
}

bool RegistryKey::getValue(const std::string& name, std::vector<BYTE>& value) {
  // Reading into a local keeps the caller's vector unchanged when the query fails halfway.
  std::vector<BYTE> data;
  if (!query(name, REG_BINARY, data, "RegistryKey::getValue(binary)")) return false;
  value = std::move(data);
  return true;
}

void RegistryKey::setValue(const std::string& name, DWORD value) {
  if (LONG rc = RegSetValueExA(key_, name.c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof value);
      rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::setValue(ulong): Unable to set " + name, static_cast<int>(rc));
}

void RegistryKey::setValue(const std::string& name, const std::string& value) {
  if (LONG rc = RegSetValueExA(key_, name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
      rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::setValue(string): Unable to set " + name, static_cast<int>(rc));
}

void RegistryKey::setValue(const std::string& name, const std::vector<BYTE>& value) {
  if (LONG rc = RegSetValueExA(key_, name.c_str(), 0, REG_BINARY, value.data(),
                               static_cast<DWORD>(value.size()));
      rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::setValue(binary): Unable to set " + name, static_cast<int>(rc));
}

void RegistryKey::getChildrenNames(std::vector<std::string>& names, size_t maximum) {
  // Names are appended, and `maximum` bounds the whole vector, including entries the caller
  // already had in it.
  for (DWORD index = 0; names.size() < maximum; ++index) {
    char name[256];
    // In: the buffer's capacity; out: the name's length without the NUL. It must therefore be
    // reset on each turn.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return;
    if (rc != ERROR_SUCCESS) THROW_WIN32("RegistryKey::getChildrenNames()", static_cast<int>(rc));
    names.emplace_back(name, size);
  }
}

void RegistryKey::getValueNames(std::vector<std::string>& names) {
  for (DWORD index = 0;; ++index) {
    // Value names may be much longer than key names, hence the larger buffer.
    char name[16384];
    DWORD size = sizeof name;
    LONG rc = RegEnumValueA(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return;
    if (rc != ERROR_SUCCESS) THROW_WIN32("RegistryKey:getValueNames()", static_cast<int>(rc));
    names.emplace_back(name, size);
  }
}

void RegistryKey::deleteValue(const std::string& name) {
  LONG rc = RegDeleteValueA(key_, name.c_str());
  // Deleting a value that is already absent counts as success.
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    THROW_WIN32("RegistryKey::deleteValue()", static_cast<int>(rc));
}

void RegistryKey::recurseDeleteKey(const std::string& subkey, HKEY root) {
  // Whether a kept key remains is not an error, so the result is dropped.
  deleteTree(subkey, root);
}

bool RegistryKey::deleteTree(const std::string& subkey, HKEY root) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
  // An absent key counts as deleted, so it does not make its parent stay.
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::recurseDeleteKey() RegOpenKey()", static_cast<int>(rc));
  // The children are listed first: a child named "SOFTWARE" stays, so enumerating index 0 again
  // and again would never end.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    children.emplace_back(name, size);
  }
  bool emptied = true;
  for (const std::string& child : children) {
    try {
      // The recursive call stands first so that && cannot skip it: after one child is kept, its
      // siblings are still deleted. With children "Data" and "Software", "Data" goes, "Software"
      // returns false, and this key stays.
      emptied = deleteTree(child, key) && emptied;
    } catch (...) {
      RegCloseKey(key);
      throw;
    }
  }
  RegCloseKey(key);
  // The last component names the key itself; "SOFTWARE" is emptied but kept.
  const size_t slash = subkey.find_last_of('\\');
  // A trailing backslash would make this component empty and miss the "SOFTWARE" check, so paths
  // must come without one.
  const std::string last = slash == std::string::npos ? subkey : subkey.substr(slash + 1);
  // A key that still holds a kept "SOFTWARE" below it stays as the path to it.
  if (Upper(last) == "SOFTWARE" || !emptied) return false;
  if (rc = RegDeleteKeyA(root, subkey.c_str()); rc != ERROR_SUCCESS)
    THROW_WIN32("RegistryKey::recurseDeleteKey() RegDeleteKey()", static_cast<int>(rc));
  return true;
}
