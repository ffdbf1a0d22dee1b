// win.ini: its "windows"/"device" entry is the user's default printer; every other entry is an
// INI file of the user area.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/gdi/print.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"

using namespace vx::gdi;

namespace {

bool IsDeviceEntry(LPCSTR section, LPCSTR key) {
  return section && key && strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0;
}

std::string WinIni() { return vx::kernel::RootPath(vx::kernel::RootArea::User, "win.ini"); }

}  // namespace

namespace vx::gdi {

std::string DeviceEntryOf(const PrinterInfo& p) {
  std::string driver = p.description;
  for (char& c : driver)
    if (c == ',') c = ' ';
  return p.name + "," + driver + "," + p.device_uri;
}

std::string QueueOfDeviceEntry(const std::string& entry) {
  const std::string name = entry.substr(0, entry.find(','));
  size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
  return b == std::string::npos ? "" : name.substr(b, e - b + 1);
}

}  // namespace vx::gdi

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
  if (IsDeviceEntry(section, key)) {
    for (const PrinterInfo& p : ListPrinters()) {
      if (!p.is_default) continue;
      std::string entry = DeviceEntryOf(p);
      if (!buffer || size == 0) return 0;
      size_t n = std::min<size_t>(entry.size(), size - 1);
      std::memcpy(buffer, entry.data(), n);
      buffer[n] = '\0';
      return (DWORD)n;
    }
    // No default destination: the caller's default, as for a missing entry.
  }
  return GetPrivateProfileStringA(section, key, default_value, buffer, size, WinIni().c_str());
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  if (IsDeviceEntry(section, key)) {
    // Only a value that names an existing queue changes the default; an empty or cut one would
    // otherwise leave the user without a default printer.
    std::string name = QueueOfDeviceEntry(value ? value : "");
    PrinterInfo p;
    if (name.empty() || !FindPrinter(name, &p)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    if (SetDefaultPrinter(name)) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return WritePrivateProfileStringA(section, key, value, WinIni().c_str());
}
