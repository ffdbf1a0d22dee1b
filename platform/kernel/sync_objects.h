// The interfaces behind event, mutex and semaphore handles; each has a local implementation and
// one shared between processes (named_objects.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/kernel/kernel_internal.h"

namespace vx::kernel {

class EventObject : public WaitableObject {
 public:
  virtual void Set() = 0;
  virtual void Reset() = 0;
};

class MutexObject : public OwnedMutex {
 public:
  // ERROR_NOT_OWNER when the calling thread does not own it.
  virtual BOOL Release(DWORD tid) = 0;
};

class SemaphoreObject : public WaitableObject {
 public:
  // ERROR_TOO_MANY_POSTS when the count would pass the maximum.
  virtual BOOL Release(LONG count, LONG* previous) = 0;
};

// Objects shared between processes by name.
enum class NamedKind : uint32_t { kEvent = 1, kMutex = 2, kSemaphore = 3, kMapping = 4 };
struct NamedParams {
  bool manual_reset = false;
  bool initial_state = false;
  bool initial_owner = false;
  LONG initial_count = 0;
  LONG maximum_count = 0;
  uint64_t mapping_size = 0;
};
// Creates the named object, or opens it when it exists (then *existed is true and the parameters
// are ignored). nullptr with the last error set on failure.
std::shared_ptr<KernelObject> CreateNamedObject(NamedKind kind, const std::string& name,
                                                const NamedParams& params, bool* existed);
// Opens an existing named object; ERROR_FILE_NOT_FOUND when there is none.
std::shared_ptr<KernelObject> OpenNamedObject(NamedKind kind, const std::string& name);

// Local objects.
std::shared_ptr<EventObject> MakeLocalEvent(bool manual_reset, bool initial_state);

}  // namespace vx::kernel
