// The system's file names may use either separator: its data folders are written with
// backslashes, as the stored records and settings hold them. The host's own form has slashes only.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

// For the imaging layer's file functions and tools run through the shell, which take slashes.
inline std::string HostFilePath(const CString& file) {
  std::string path = file.GetString();
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return path;
}

// A path as the user reads it, in a window or a message: the host's own form. What is stored
// keeps the name as it was given.
inline CString ShownPath(const CString& file) { return CString(HostFilePath(file)); }
