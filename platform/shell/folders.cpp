// Known folders in the system root.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/shell/known_folders.h"
#include "platform/shell/shellapi.h"

using vx::kernel::RootArea;
using vx::kernel::RootDir;

namespace vx::shell {

// Every failure except a null `path` leaves an empty string there, so a caller that ignores the
// result does not read an old buffer.
HRESULT GetFolderPath(int csidl, LPSTR path) {
  if (!path) return E_INVALIDARG;
  std::string folder;
  // The create flag is masked off only to find the folder; it makes no difference, as the folder
  // is created either way.
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA: folder = RootDir(RootArea::User) + "/Application Data"; break;
    case CSIDL_LOCAL_APPDATA: folder = RootDir(RootArea::User) + "/Local Settings/Application Data"; break;
    case CSIDL_COMMON_APPDATA: folder = RootDir(RootArea::Machine); break;
    default: path[0] = '\0'; return E_INVALIDARG;
  }
  // These folders always exist for their user, as on a desktop.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // At most MAX_PATH - 1 characters fit, because the copy below includes the NUL.
  if (ec || folder.size() >= MAX_PATH) {
    path[0] = '\0';
    return E_FAIL;
  }
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

}  // namespace vx::shell

// The window, token and flags are ignored.
HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) { return vx::shell::GetFolderPath(csidl, path); }
