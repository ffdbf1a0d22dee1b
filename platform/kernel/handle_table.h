// The kernel object model, for platform folders that put their own objects behind handles.
//
// A handle names a KernelObject in this process's table. Objects that can be waited on derive from
// WaitableObject: they keep their state under a lock and tell waiting threads when it changes.
// File-like objects (files, serial ports) derive from FileObject, whose Read/Write/... back ReadFile,
// WriteFile and friends. CloseHandle drops the table's reference; the object lives on while a wait
// or a duplicate still holds it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace vx::kernel {

class Waiter;  // one per thread; see waits.cpp

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The file that holds the object on disk, for calls that change its access; empty for none.
  virtual std::string BackingPath() const { return {}; }
};

class WaitableObject : public KernelObject {
 public:
  // The state lock. Local objects use a mutex of their own; objects shared between processes
  // override these with their shared lock.
  virtual void LockState() { state_mutex_.lock(); }
  virtual void UnlockState() { state_mutex_.unlock(); }

  // With the state lock held: would a wait by thread `tid` be satisfied now?
  virtual bool IsSignalledLocked(DWORD tid) = 0;
  // With the state lock held, right after IsSignalledLocked said yes: take the object (an
  // auto-reset event clears, a semaphore counts down, a mutex becomes owned). Returns true when
  // the wait must be reported as abandoned.
  virtual bool AcquireLocked(DWORD tid) {
    (void)tid;
    return false;
  }

  // Waiter registration, with the state lock held. Returns false when the object cannot take one
  // more waiter (the wait then fails).
  virtual bool AddWaiterLocked(Waiter* waiter);
  virtual void RemoveWaiterLocked(Waiter* waiter);

  // Objects shared between processes return their name: it orders their locks in a wait for all,
  // and tells the wait that a wake may come from another process.
  virtual const std::string* SharedName() const { return nullptr; }
  // With the state lock held: a process whose end may satisfy the wait (the owner of a mutex held
  // elsewhere, a process being waited on), or 0. Its end wakes the waiter.
  virtual int WatchedProcessLocked() { return 0; }

 protected:
  // Call with the state lock held after a change that may satisfy a wait.
  void WakeWaitersLocked();

  std::mutex state_mutex_;
  std::vector<Waiter*> waiters_;
};

// File-like objects. Each operation reports failure with FALSE (or the documented error value) and
// sets the last error itself. The defaults fail with ERROR_INVALID_FUNCTION.
class FileObject : public KernelObject {
 public:
  virtual BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  virtual BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  // SetFilePointer's contract: returns the new low 32 bits or INVALID_SET_FILE_POINTER.
  virtual DWORD SetPointer(LONG distance, LONG* distance_high, DWORD method);
  // GetFileSize's contract: returns the low 32 bits or INVALID_FILE_SIZE.
  virtual DWORD GetSize(DWORD* size_high);
  virtual BOOL SetEnd();
  virtual BOOL Flush();
  virtual DWORD Type() const { return FILE_TYPE_DISK; }
  // The open descriptor behind the object, or -1. Only a descriptor can reach a child process.
  virtual int Descriptor() const { return -1; }

  // Marked by the caller (SECURITY_ATTRIBUTES.bInheritHandle, SetHandleInformation): the
  // descriptor goes to children started with handle inheritance. Everything else stays behind.
  std::atomic<bool> inheritable{false};
};

// Puts an object in the table. Returns nullptr (last error ERROR_NO_SYSTEM_RESOURCES) when full.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle (the pseudo handles of GetCurrentProcess and GetCurrentThread
// included), or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object) return nullptr;
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}

// The descriptors of the file objects in the table that are marked inheritable.
std::vector<int> InheritableDescriptors();

// Takes an entry out of the table (CloseHandle). Returns false for an unknown handle.
bool RemoveHandle(HANDLE handle);
// The same, only while the handle still names `object` (a value may be reused once closed).
bool RemoveHandleIf(HANDLE handle, const KernelObject* object);

}  // namespace vx::kernel
