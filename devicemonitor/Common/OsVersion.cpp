/*
 * Reads the system version once and keeps it for every caller of instance().
 */
#include "devicemonitor/Common/OsVersion.h"

#include "devicemonitor/Common/Exception.h"

OsVersion::OsVersion() {
  info_.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info_)))
    THROW_WIN32("OsVersion::OsVersion(): GetVersionEx failed", static_cast<int>(GetLastError()));
  // The first call uses the short record that older systems accept; only when it reports NT 5 or
  // later is the size raised to request the extended fields.
  if (isNT5OrLater()) {
    info_.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info_)))
      THROW_WIN32("OsVersion::OsVersion(): GetVersionEx failed with OSVERSIONINFOEX",
                  static_cast<int>(GetLastError()));
  }
}

const OsVersion& OsVersion::instance() {
  static const OsVersion version;
  return version;
}
