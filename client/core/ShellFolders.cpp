#include "client/core/ShellFolders.h"

#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace {

char g_appData[MAX_PATH] = {};

// Cuts the text at its last path separator; a text without one is left as it is.
void CutAtLastSeparator(char* text) {
  char* cut = std::strrchr(text, '\\');
  char* slash = std::strrchr(text, '/');
  if (!cut || (slash && slash > cut)) cut = slash;
  if (cut) *cut = '\0';
}

bool IsWindowsMe() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4 &&
         info.dwMinorVersion == 90;
}

}  // namespace

LPCSTR GetShellAppDataFolder() {
  if (g_appData[0]) return g_appData;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return g_appData;
  char value[MAX_PATH] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, "Local AppData", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || !value[0]) return g_appData;
  if (!IsWindowsMe()) {
    CutAtLastSeparator(value);
    CutAtLastSeparator(value);
    // A long value must not run past the buffer: a folder that does not fit is not a folder.
    static const char kAppData[] = "\\Application Data";
    if (std::strlen(value) + sizeof kAppData > sizeof g_appData) return g_appData;
    std::strcat(value, kAppData);
  }
  std::strncpy(g_appData, value, sizeof g_appData - 1);
  return g_appData;
}

void ResetShellAppDataFolderForTesting() { g_appData[0] = '\0'; }

DWORD GetFileOpenError(LPCSTR path) {
  SetLastError(0);
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}
