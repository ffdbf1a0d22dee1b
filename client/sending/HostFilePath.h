// The system's file names may use either separator; the imaging layer's file functions and tools
// run through the shell take slashes.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

inline std::string HostFilePath(const CString& file) {
  std::string path = file.GetString();
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return path;
}
