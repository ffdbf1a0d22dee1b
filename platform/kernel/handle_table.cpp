/*
 * Turns handle values into shared kernel objects and keeps each thread's last error. One
 * process-wide table under a single mutex holds the object slots and a list of emptied ones:
 * AddHandle fills a slot, LookupHandle hands out a shared reference, and RemoveHandleIf empties
 * the slot again. CloseHandle and DuplicateHandle are built on these and report failure as FALSE
 * with a last error. The FileObject defaults refuse each operation, so a derived kind overrides
 * what it supports.
 */
#include "platform/kernel/handle_table.h"

#include <mutex>
#include <vector>

#include "platform/kernel/kernel_internal.h"

namespace vx::kernel {
namespace {

// Handle values are small multiples of 4, never 0 and far from the pseudo handles (-1, -2).
constexpr uintptr_t kHandleStep = 4;
// 1,048,576 slots, so the highest handle value is 4,194,304, well below the pseudo handles.
constexpr size_t kMaxHandles = 1 << 20;

struct Table {
  std::mutex mutex;
  std::vector<std::shared_ptr<KernelObject>> slots;
  std::vector<size_t> free_slots;
};

Table& TheTable() {
  static Table* table = new Table;  // lives to the very end: objects may be closed from atexit
  return *table;
}

// Checks the form of the value and not whether the slot exists; callers compare it with
// slots.size() under the lock. Handle 4 gives slot 0 and 8 gives slot 1. The pseudo handles are
// not multiples of 4, so they fail here and cannot be removed from the table.
bool SlotOf(HANDLE handle, size_t* slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % kHandleStep != 0) return false;
  *slot = value / kHandleStep - 1;
  return true;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  size_t slot;
  if (!t.free_slots.empty()) {
    // The slot emptied last is reused first, so a closed handle's value can soon name another
    // object.
    slot = t.free_slots.back();
    t.free_slots.pop_back();
    t.slots[slot] = std::move(object);
  } else {
    if (t.slots.size() >= kMaxHandles) {
      SetLastError(ERROR_NO_SYSTEM_RESOURCES);
      return nullptr;
    }
    slot = t.slots.size();
    t.slots.push_back(std::move(object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  // Pseudo handles have no slot, so they are resolved before the table is consulted.
  if (handle == kCurrentThread) return CurrentThreadObject();
  if (handle == kCurrentProcess) return CurrentProcessObject();
  size_t slot;
  if (SlotOf(handle, &slot)) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The reference is copied under the lock, so the object outlives a CloseHandle on another
    // thread for as long as the caller keeps it.
    if (slot < t.slots.size() && t.slots[slot]) return t.slots[slot];
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool RemoveHandleIf(HANDLE handle, const KernelObject* object) {
  std::shared_ptr<KernelObject> doomed;  // destroyed after the table's lock is released
  size_t slot;
  if (!SlotOf(handle, &slot)) return false;
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (slot >= t.slots.size() || !t.slots[slot]) return false;
  // A null object matches whatever the slot holds, which is how RemoveHandle uses it.
  if (object && t.slots[slot].get() != object) return false;
  // The move leaves the slot null, so a second close of the same value fails above and the slot
  // cannot enter free_slots twice.
  doomed = std::move(t.slots[slot]);
  t.free_slots.push_back(slot);
  return true;
}

bool RemoveHandle(HANDLE handle) { return RemoveHandleIf(handle, nullptr); }

std::vector<int> InheritableDescriptors() {
  std::vector<int> fds;
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Emptied slots hold null, for which dynamic_cast gives null, so they are skipped.
  for (const auto& object : t.slots)
    if (auto* file = dynamic_cast<const FileObject*>(object.get()); file && file->inheritable) {
      const int fd = file->Descriptor();
      if (fd >= 0) fds.push_back(fd);
    }
  return fds;
}

BOOL FileObject::Read(void*, DWORD, DWORD*, OVERLAPPED*) { return Fail(ERROR_INVALID_FUNCTION); }
BOOL FileObject::Write(const void*, DWORD, DWORD*, OVERLAPPED*) {
  return Fail(ERROR_INVALID_FUNCTION);
}
DWORD FileObject::SetPointer(LONG, LONG*, DWORD) {
  SetLastError(ERROR_INVALID_FUNCTION);
  return INVALID_SET_FILE_POINTER;
}
DWORD FileObject::GetSize(DWORD*) {
  SetLastError(ERROR_INVALID_FUNCTION);
  return INVALID_FILE_SIZE;
}
BOOL FileObject::SetEnd() { return Fail(ERROR_INVALID_FUNCTION); }
BOOL FileObject::Flush() { return Fail(ERROR_INVALID_FUNCTION); }

}  // namespace vx::kernel

namespace {
thread_local DWORD t_last_error = 0;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

BOOL CloseHandle(HANDLE handle) {
  if (vx::kernel::RemoveHandle(handle)) return TRUE;
  return vx::kernel::Fail(ERROR_INVALID_HANDLE);
}

BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options) {
  (void)access;
  (void)inherit;
  if (source_process != GetCurrentProcess() || target_process != GetCurrentProcess() || !target)
    return vx::kernel::Fail(ERROR_INVALID_PARAMETER);
  // A pseudo handle is resolved here, so its copy is an ordinary handle that can be closed.
  std::shared_ptr<vx::kernel::KernelObject> object = vx::kernel::LookupHandle(source);
  if (!object) return FALSE;
  HANDLE copy = vx::kernel::AddHandle(std::move(object));
  if (!copy) return FALSE;
  // The source goes last: if the table is full, the call has already failed with the source still
  // open.
  if (options & DUPLICATE_CLOSE_SOURCE) vx::kernel::RemoveHandle(source);
  *target = copy;
  return TRUE;
}
