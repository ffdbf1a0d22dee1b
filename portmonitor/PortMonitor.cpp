/*
 * Loads the port list from the subkeys of one registry key and keeps list and registry in step
 * when a port is added or deleted. Lookups compare names exactly, while the check for a new name
 * ignores case.
 */
#include "portmonitor/PortMonitor.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "portmonitor/WideText.h"

namespace peltrane {

PortMonitor::PortMonitor() {
  HKEY key = nullptr;
  LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(r));
    return;
  }
  for (DWORD index = 0;; ++index) {
    char16_t name[kMaxPortText + 1];
    // Set again on each pass, since RegEnumKeyExW replaces it with the length of the name it read.
    DWORD size = kMaxPortText + 1;
    r = RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a key no port can be named after; the rest still count
    if (r != ERROR_SUCCESS) break;
    ports_.push_back(std::make_shared<FaxPort>(std::u16string(name, size)));
  }
  RegCloseKey(key);
}

std::shared_ptr<FaxPort> PortMonitor::Find(const std::u16string& name) const {
  for (const auto& port : ports_)
    if (port->name() == name) return port;
  return nullptr;
}

bool PortMonitor::NameTaken(const std::u16string& name) const {
  for (const auto& port : ports_)
    if (lstrcmpiW(port->name().c_str(), name.c_str()) == 0) return true;
  return false;
}

DWORD PortMonitor::AddPort(const std::u16string& name) {
  if (!IsValidPortName(name)) return ERROR_INVALID_PARAMETER;
  if (NameTaken(name)) return ERROR_ALREADY_EXISTS;
  bool keys_ok = false;
  // The port enters the list only once its keys are reported made; otherwise it is dropped on
  // return.
  auto port = std::make_shared<FaxPort>(name, &keys_ok);
  if (!keys_ok) return ERROR_INVALID_PARAMETER;
  ports_.push_back(std::move(port));
  return ERROR_SUCCESS;
}

DWORD PortMonitor::DeletePort(const std::u16string& name) {
  for (auto it = ports_.begin(); it != ports_.end(); ++it) {
    if ((*it)->name() != name) continue;
    // The keys go first: if that fails, the port stays listed and the deletion can be tried again.
    LONG r = (*it)->DeleteKeys();
    if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
    ports_.erase(it);
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace peltrane
