/*
 * Takes the size of an old block from LocalSize, so callers pass just the pointer; the old
 * contents are lost whether the block is cleared in place or replaced.
 */
#include "faxservices/TapiBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace vx::server {

void* CheckAndReAllocBuffer(void* block, DWORD size) {
  if (block) {
    SIZE_T have = LocalSize(block);
    if (have == 0) {
      OutputDebugStringA("LocalSize return 0 in CheckAndReAllocBuffer\n");
      return nullptr;
    }
    if (have >= size) {
      memset(block, 0, have);
      *static_cast<DWORD*>(block) = DWORD(have);
      return block;
    }
    OutputDebugStringA("Reallocating structure\n");
    LocalFree(block);
  }
  // Even a request for 0 bytes leaves room for the size word written below.
  size = std::max<DWORD>(size, sizeof(DWORD));
  void* fresh = LocalAlloc(LMEM_ZEROINIT, size);
  if (!fresh) {
    OutputDebugStringA("LocalAlloc failed in CheckAndReAllocBuffer\n");
    return nullptr;
  }
  *static_cast<DWORD*>(fresh) = DWORD(LocalSize(fresh));
  return fresh;
}

}  // namespace vx::server
