// A program's look at the file behind a hive at its start, so that it can tell its user what was
// wrong with the settings kept there. The registry functions themselves never change a file they
// cannot read (every call on it fails); this check is the one place that mends one.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::registry {

struct HiveCheck {
  std::string path;       // the hive's file
  std::string kept_copy;  // where a file that was no hive at all now is; empty when none was
  std::string damage;     // why that file was no hive
  // Lines of a readable file that could not be read: skipped, and kept in the file as they are
  // ("line N \"text\": what").
  std::vector<std::string> skipped_lines;
};

// Checks the file of the hive `root` names (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS).
// A file that is no hive (empty, cut before its first line, in another encoding) is put aside
// under a name of its own beside it ("registry.damaged.txt", then "registry.damaged-2.txt", ...),
// never overwritten, and a fresh hive is written in its place, so that what the program stores
// from now on is kept. ERROR_SUCCESS, or the reason the file could not be read or put aside (it is
// then left as it is).
LONG CheckHiveFile(HKEY root, HiveCheck* check);

}  // namespace vx::registry
