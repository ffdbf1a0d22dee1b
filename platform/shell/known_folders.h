// The known-folder query behind SHGetFolderPathA, shared by the library and the "shfolder" module.
#pragma once

#include "platform/kernel/types.h"

namespace vx::shell {

// `path` holds MAX_PATH bytes; see SHGetFolderPathA.
HRESULT GetFolderPath(int csidl, LPSTR path);

}  // namespace vx::shell
