// The version this layer reports as "comctl32.dll". The module of that name (a small shared
// library in the module folder) is built from this file alone, so both answer alike.
#include <cstdio>
#include <cstdlib>

#include "platform/comctl/comctl.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  unsigned major = 5, minor = 81;
  if (const char* v = std::getenv("VX_COMCTL_VERSION")) {
    unsigned a, b;
    if (std::sscanf(v, "%u.%u", &a, &b) == 2 && a < 100 && b < 100) major = a, minor = b;
  }
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = 4916;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}
