// Hive files: where they live, reading a current snapshot, and changing them atomically under a
// lock that serialises writers across threads and processes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/types.h"
#include "platform/registry/hive.h"
#include "platform/registry/hive_check.h"

namespace vx::registry {

enum class HiveId { Machine, User, Users };

std::string HivePath(HiveId hive);

// Calls `read` with the hive as it is on disk now (a missing file is the hive's initial
// contents). Returns read's result, ERROR_REGISTRY_CORRUPT for a file that is no hive or ERROR_CANTREAD. Lines that
// cannot be read are skipped (and reported once); the rest of the file is used.
LONG ReadHive(HiveId hive, const std::function<LONG(const Key& root)>& read);

// Under the hive's lock: reads the file afresh, calls `change`, and when it returns
// ERROR_SUCCESS with *changed set, writes the result to a temporary file and renames it over the
// hive. A file that is no hive is left alone and gives ERROR_REGISTRY_CORRUPT;
// skipped lines are written back where they stood.
LONG ChangeHive(HiveId hive, const std::function<LONG(Key& root, bool* changed)>& change);

// Under the hive's lock: see CheckHiveFile.
LONG CheckHive(HiveId hive, HiveCheck* check);

// Last-write time of the hive file as a FILETIME value (100 ns since 1601), 0 when missing.
uint64_t HiveWriteTime(HiveId hive);

}  // namespace vx::registry
