// The module "shfolder.dll": the known-folder query for programs that load it by name and bind
// SHGetFolderPathA with GetProcAddress.
#include "platform/shell/known_folders.h"

extern "C" __attribute__((visibility("default"))) HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD,
                                                                           LPSTR path) {
  return vx::shell::GetFolderPath(csidl, path);
}
