/*
 * Keeps a port's application path both in memory and in the registry. The constructor opens or
 * creates the port's key and its subkey and loads the path from there, StoreApplication replaces
 * the registry value and then the copy in memory, and DeleteKeys removes the registry side only.
 */
#include "portmonitor/FaxPort.h"

#include "platform/kernel/errors.h"
#include "platform/registry/registry.h"
#include "portmonitor/WideText.h"

namespace peltrane {

const char16_t kPortsKey[] = u"SOFTWARE\\TolvexPorts";

namespace {

constexpr char16_t kApplicationKey[] = u"Application";

// Writes `text` as the key's default value, terminator included.
LONG SetDefaultText(HKEY key, const std::u16string& text) {
  // The size counts bytes, not characters: an empty text stores 2 bytes, a text of three
  // characters 8.
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// The key's default value, read as the port reads it (at most 261 characters with the
// terminator, else empty).
std::u16string ReadDefaultText(HKEY key) {
  char16_t buffer[kMaxPortText + 1] = {};
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  // size goes in as the buffer's capacity in bytes; a longer value fails with ERROR_MORE_DATA and
  // so reads as empty.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  // A REG_SZ value may be stored without its terminator; one that fills the buffer would otherwise
  // be read past its end.
  buffer[kMaxPortText] = 0;
  return std::u16string(buffer);
}

}  // namespace

bool IsValidPortName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxPortName) return false;
  for (char16_t c : name)
    if (c == u'\\' || c < 0x20) return false;
  return true;
}

std::u16string FaxPort::KeyPath() const { return std::u16string(kPortsKey) + u"\\" + name_; }

FaxPort::FaxPort(const std::u16string& name, bool* keys_ok) : name_(IfFits(name, kMaxPortText + 1)) {
  if (keys_ok) *keys_ok = false;
  if (name_.empty()) return;
  HKEY port_key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &port_key, nullptr) != ERROR_SUCCESS)
    return;
  HKEY app_key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(port_key, kApplicationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &app_key,
                      &disposition) == ERROR_SUCCESS) {
    if (disposition == REG_CREATED_NEW_KEY)
      SetDefaultText(app_key, u"");
    else
      application_ = ReadDefaultText(app_key);
    RegCloseKey(app_key);
    if (keys_ok) *keys_ok = true;
  }
  RegCloseKey(port_key);
}

FaxPort::~FaxPort() {
  if (stream) stream->Disconnect();
}

bool FaxPort::StoreApplication(const std::u16string& path) {
  // The mutex is not recursive, so the caller must not hold it. It spans the state check and the
  // write, so no document can start in between.
  std::lock_guard<std::mutex> hold(lock);
  if (state == kInDocument) return false;
  HKEY key = nullptr;
  const std::u16string key_path = KeyPath() + u"\\" + kApplicationKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  const std::u16string stored = IfFits(path, kMaxPortText + 1);
  const bool ok = SetDefaultText(key, stored) == ERROR_SUCCESS;
  if (ok) application_ = stored;
  RegCloseKey(key);
  return ok;
}

LONG FaxPort::DeleteKeys() {
  const std::u16string key_path = KeyPath();
  // The subkey goes first, since RegDeleteKeyW refuses a key that still has subkeys. A missing one
  // is no failure, so a removal that stopped halfway can be repeated.
  LONG r = RegDeleteKeyW(HKEY_LOCAL_MACHINE, (key_path + u"\\" + kApplicationKey).c_str());
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  r = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_path.c_str());
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

}  // namespace peltrane
