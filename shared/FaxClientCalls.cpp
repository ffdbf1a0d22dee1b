/*
 * Carries the record functions over to global memory blocks: each call measures the block behind
 * the caller's pointer and passes that size on as the bound. An error code ends up as the thread's
 * last error. Copying builds the packed record in a vector first, so a global block is allocated
 * only once its size is known.
 */
#include "shared/FaxClientCalls.h"

#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/FaxSendRecord.h"

namespace {

// The block's size when `record` starts a global block, else 0.
size_t BlockSize(LPCVOID record) {
  if (!record) return 0;
  HGLOBAL handle = GlobalHandle(record);
  // Size 0 makes the record functions refuse the pointer before they read through it.
  return handle ? size_t(GlobalSize(handle)) : 0;
}

bool Check(vx::shared::RecordError error) {
  if (error == vx::shared::RecordError::kOk) return true;
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

}  // namespace

void WINAPI _FaxInitSendStruct(HANDLE app, LPVOID record) {
  (void)app;
  Check(vx::shared::FaxInitSendStruct(static_cast<uint8_t*>(record), BlockSize(record)));
}

LPVOID WINAPI _FaxCopy(LPVOID record) {
  std::vector<uint8_t> copy;
  if (!Check(vx::shared::FaxCopy(static_cast<const uint8_t*>(record), BlockSize(record), &copy))) return nullptr;
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, copy.size());
  if (!handle) return nullptr;
  void* p = GlobalLock(handle);
  if (!p) {
    GlobalFree(handle);
    return nullptr;
  }
  std::memcpy(p, copy.data(), copy.size());
  return p;
}

void WINAPI _FaxResetInternalPointers(LPVOID record) {
  Check(vx::shared::FaxResetInternalPointers(static_cast<uint8_t*>(record), BlockSize(record)));
}
