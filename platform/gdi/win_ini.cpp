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

// "queue,driver,port": the driver is the queue's make and model (commas would split it).
std::string DeviceEntry(const PrinterInfo& p) {
  std::string driver = p.description;
  for (char& c : driver)
    if (c == ',') c = ' ';
  return p.name + "," + driver + "," + p.device_uri;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

}  // namespace

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
  if (IsDeviceEntry(section, key)) {
    for (const PrinterInfo& p : ListPrinters()) {
      if (!p.is_default) continue;
      std::string entry = DeviceEntry(p);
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
    std::string text = value ? value : "";
    std::string name = Trim(text.substr(0, text.find(',')));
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
