// Memory blocks: the Global and Local families (one implementation; the two differ only in name).
//
// A fixed block's handle is its address. A movable block's handle is a separate token whose
// address comes from GlobalLock; blocks are checked against a registry, so a stale or foreign
// handle fails with ERROR_INVALID_HANDLE instead of corrupting memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/kernel_internal.h"

namespace vx::kernel {
namespace {

struct Block {
  void* data = nullptr;  // null for a movable block of size 0 (a discarded block)
  SIZE_T size = 0;
  UINT flags = 0;
  UINT locks = 0;
  bool movable = false;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<void*, Block*> by_handle;
  std::unordered_map<void*, void*> handle_of_data;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// A token for a movable block: an address no allocation can return, unique per block.
void* NewToken(Block* block) { return reinterpret_cast<char*>(block) + 1; }

void* AllocData(SIZE_T bytes, bool zero) {
  void* p = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  return p;
}

HANDLE Alloc(UINT flags, SIZE_T bytes) {
  const bool movable = (flags & GMEM_MOVEABLE) != 0;
  const bool zero = (flags & GMEM_ZEROINIT) != 0;
  auto* block = new Block;
  block->size = bytes;
  block->flags = flags;
  block->movable = movable;
  if (!movable || bytes > 0) {
    block->data = AllocData(bytes, zero);
    if (!block->data) {
      delete block;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  void* handle = movable ? NewToken(block) : block->data;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.by_handle[handle] = block;
  if (block->data) r.handle_of_data[block->data] = handle;
  return handle;
}

Block* Find(Registry& r, HANDLE handle) {
  auto it = r.by_handle.find(handle);
  return it == r.by_handle.end() ? nullptr : it->second;
}

HANDLE ReAlloc(HANDLE handle, SIZE_T bytes, UINT flags) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* block = Find(r, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    // Only the attributes change; a fixed block becoming movable keeps its address as handle.
    block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return handle;
  }
  // A fixed block may move only when the caller allows it (GMEM_MOVEABLE); a locked movable block
  // may move too: its holder re-locks through the same handle.
  if (!block->movable && !(flags & GMEM_MOVEABLE)) {
    if (bytes > block->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block->size = bytes;  // shrinks in place: the address (the handle) stays
    return handle;
  }
  void* data = nullptr;
  if (!block->movable || bytes > 0) {
    data = AllocData(bytes, false);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (block->data) std::memcpy(data, block->data, std::min(bytes, block->size));
    if (bytes > block->size && (flags & GMEM_ZEROINIT))
      std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
  }
  if (block->data) {
    r.handle_of_data.erase(block->data);
    std::free(block->data);
  }
  block->data = data;
  block->size = bytes;
  HANDLE result = handle;
  if (!block->movable) {
    r.by_handle.erase(handle);
    result = data;
    r.by_handle[result] = block;
  }
  if (data) r.handle_of_data[data] = result;
  return result;
}

LPVOID Lock(HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* block = Find(r, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!block->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (block->movable && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data;
}

BOOL Unlock(HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* block = Find(r, handle);
  if (!block) return Fail(ERROR_INVALID_HANDLE);
  if (!block->movable || block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --block->locks;
  if (block->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;  // FALSE with no error: now unlocked
  }
  return TRUE;
}

HANDLE Free(HANDLE handle) {
  if (!handle) return nullptr;
  Registry& r = TheRegistry();
  Block* block;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    block = Find(r, handle);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return handle;
    }
    r.by_handle.erase(handle);
    if (block->data) r.handle_of_data.erase(block->data);
  }
  std::free(block->data);
  delete block;
  return nullptr;
}

SIZE_T Size(HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* block = Find(r, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

HANDLE HandleOf(LPCVOID pointer) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.handle_of_data.find(const_cast<void*>(pointer));
  if (it == r.handle_of_data.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

UINT Flags(HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Block* block = Find(r, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  UINT flags = block->locks & GMEM_LOCKCOUNT;
  if (block->flags & GMEM_DISCARDABLE) flags |= GMEM_DISCARDABLE;
  if (block->movable && !block->data) flags |= GMEM_DISCARDED;
  return flags;
}

}  // namespace
}  // namespace vx::kernel

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return vx::kernel::Alloc(flags, bytes); }
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  return vx::kernel::ReAlloc(mem, bytes, flags);
}
LPVOID GlobalLock(HGLOBAL mem) { return vx::kernel::Lock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return vx::kernel::Unlock(mem); }
HGLOBAL GlobalFree(HGLOBAL mem) { return vx::kernel::Free(mem); }
SIZE_T GlobalSize(HGLOBAL mem) { return vx::kernel::Size(mem); }
HGLOBAL GlobalHandle(LPCVOID pointer) { return vx::kernel::HandleOf(pointer); }
UINT GlobalFlags(HGLOBAL mem) { return vx::kernel::Flags(mem); }
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return vx::kernel::Alloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
  return vx::kernel::ReAlloc(mem, bytes, flags);
}
LPVOID LocalLock(HLOCAL mem) { return vx::kernel::Lock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return vx::kernel::Unlock(mem); }
HLOCAL LocalFree(HLOCAL mem) { return vx::kernel::Free(mem); }
SIZE_T LocalSize(HLOCAL mem) { return vx::kernel::Size(mem); }
HLOCAL LocalHandle(LPCVOID pointer) { return vx::kernel::HandleOf(pointer); }
