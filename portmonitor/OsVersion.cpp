/*
 * Turns the version numbers Windows reports into a single code bit, matching the platform first
 * and then the major and minor numbers.
 */
#include "portmonitor/OsVersion.h"

#include "platform/kernel/kernel.h"

namespace peltrane {

DWORD GetOsVersionCode() {
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof(extended);
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof(plain);
  DWORD major = 0, minor = 0, platform = 0;
  // The larger structure goes first; a system that refuses its size gets a second try with the
  // plain one.
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
    major = extended.dwMajorVersion, minor = extended.dwMinorVersion, platform = extended.dwPlatformId;
  } else if (GetVersionExW(&plain)) {
    major = plain.dwMajorVersion, minor = plain.dwMinorVersion, platform = plain.dwPlatformId;
  } else {
    return 0;
  }
  if (platform == VER_PLATFORM_WIN32_WINDOWS) {
    // Version 4.90 passes here; 4.10 falls to the next line.
    if (major > 3 && minor > 89) return kOsMe;
    if (major == 4 && minor == 10) return kOs98;
    if (major == 4 && minor == 0) return kOs95;
    return 0;
  }
  if (platform == VER_PLATFORM_WIN32_NT) {
    if (major == 4 && minor == 0) return kOsNt4;
    if (major == 5 && minor == 0) return kOs2000;
    if (major > 4 && minor != 0) return kOsXpOrLater;
  }
  return 0;
}

}  // namespace peltrane
