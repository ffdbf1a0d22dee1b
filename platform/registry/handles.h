// Open key handles: which hive and path a HKEY names, with the access it was opened for.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/registry/store.h"

namespace vx::registry {

struct KeyRef {
  HiveId hive = HiveId::Machine;
  std::vector<std::string> path;  // key names from the hive's root, as stored
  REGSAM access = 0;              // KEY_* rights, generic rights already mapped
  bool predefined = false;        // HKEY_LOCAL_MACHINE and friends: never closed, may be implied
};

// Resolves a handle. ERROR_SUCCESS, ERROR_INVALID_HANDLE, or ERROR_CALL_NOT_IMPLEMENTED for the
// performance and dynamic data keys.
LONG ResolveKey(HKEY key, KeyRef* out);
HKEY NewHandle(KeyRef ref);
bool CloseKeyHandle(HKEY key);
bool IsPredefined(HKEY key);

// Maps generic and maximum-allowed rights to KEY_* rights.
REGSAM MapAccess(REGSAM access);

}  // namespace vx::registry
