/*
 * Keeps one process-wide table from handle numbers to the hive, path and rights they were opened
 * with. ResolveKey answers predefined handles from fixed rules and looks up others in the table.
 * NewHandle adds entries and CloseKeyHandle removes them. One mutex guards the table and the
 * counter.
 */
#include "platform/registry/handles.h"

#include <map>
#include <mutex>

#include "platform/registry/registry.h"

namespace vx::registry {
namespace {

constexpr REGSAM kAllRights = 0xF003F;
constexpr uintptr_t kFirstHandle = 0x1000;

std::mutex g_mutex;
std::map<uintptr_t, KeyRef> g_handles;
uintptr_t g_next = kFirstHandle;

}  // namespace

// Specific and standard rights pass through and generic bits become KEY_* rights: 0xC0000000
// (generic read and write) gives 0x20019 | 0x20006 = 0x2001F.
REGSAM MapAccess(REGSAM access) {
  REGSAM out = access & 0x00FF003F;
  if (access & (0x80000000u | 0x20000000u)) out |= 0x20019;  // generic read / execute
  if (access & 0x40000000u) out |= 0x20006;                  // generic write
  if (access & (0x10000000u | 0x02000000u)) out |= kAllRights;  // generic all / maximum allowed
  return out;
}

bool IsPredefined(HKEY key) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(key);
  for (HKEY k : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                 HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA}) {
    if (v == reinterpret_cast<uintptr_t>(k)) return true;
  }
  return false;
}

// On failure *out is left untouched. A table entry is copied out under the lock, so the caller's
// copy outlives a close on another thread.
LONG ResolveKey(HKEY key, KeyRef* out) {
  KeyRef ref;
  ref.predefined = true;
  ref.access = kAllRights;
  if (key == HKEY_LOCAL_MACHINE) {
    ref.hive = HiveId::Machine;
  } else if (key == HKEY_CURRENT_USER) {
    ref.hive = HiveId::User;
  } else if (key == HKEY_USERS) {
    ref.hive = HiveId::Users;
  } else if (key == HKEY_CLASSES_ROOT) {
    ref.hive = HiveId::Machine;
    ref.path = {"Software", "Classes"};
  } else if (key == HKEY_CURRENT_CONFIG) {
    ref.hive = HiveId::Machine;
    ref.path = {"System", "CurrentControlSet", "Hardware Profiles", "Current"};
  } else if (key == HKEY_PERFORMANCE_DATA || key == HKEY_DYN_DATA) {
    // Performance counters and dynamic data are not kept on this system.
    return ERROR_CALL_NOT_IMPLEMENTED;
  } else {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
    *out = it->second;
    return ERROR_SUCCESS;
  }
  *out = std::move(ref);
  return ERROR_SUCCESS;
}

HKEY NewHandle(KeyRef ref) {
  ref.predefined = false;
  std::lock_guard<std::mutex> lock(g_mutex);
  const uintptr_t h = g_next;
  // Numbers are not reused: after 0x1000 comes 0x1004, even if 0x1000 was closed, so a stale
  // handle fails to resolve.
  g_next += 4;
  g_handles.emplace(h, std::move(ref));
  return reinterpret_cast<HKEY>(h);
}

// False for predefined handles, which have no table entry.
bool CloseKeyHandle(HKEY key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_handles.erase(reinterpret_cast<uintptr_t>(key)) != 0;
}

}  // namespace vx::registry
