// Feeds arbitrary text to the window directory's entry reader: entries are files that any process
// of the desktop may have written, or left half-written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/user/crossproc/directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::user::DirectoryEntry e;
  e.title = "unchanged";
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!vx::user::ParseDirectoryEntry(text, &e) && e.title != "unchanged") __builtin_trap();
  return 0;
}
