/*
 * Decides from a version query handed in by the caller whether the system is NT 4 or later.
 */
#include "classlib/frames/WindowsVersion.h"

#include <cstring>

namespace vx::frames {

BOOL IsWindowsNT4OrLaterBy(VersionQuery query) {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;  // 148: the plain record, without the extended fields
  if (!query(&info)) return FALSE;
  // The platform is tested too, since Windows 95 also reports major version 4.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 4;
}

}  // namespace vx::frames

static_assert(sizeof(OSVERSIONINFOA) == 148);

BOOL IsWindowsNT4OrLater() { return vx::frames::IsWindowsNT4OrLaterBy(&GetVersionExA); }
