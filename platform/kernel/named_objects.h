// The file behind one named object (see named_objects.cpp); internal to platform/kernel.
#pragma once

#include <memory>
#include <string>

#include "platform/kernel/sync_objects.h"

namespace vx::kernel {

struct SharedHeader;
class Waiter;

class NamedFile {
 public:
  // Opens the object's file, creating it when `create` is given. nullptr with the last error.
  static std::shared_ptr<NamedFile> Open(NamedKind kind, const std::string& name,
                                         const NamedParams* create, bool* existed);
  ~NamedFile();
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;

  void Lock();  // the shared lock; survives a holder's death
  void Unlock();
  bool AddWaiterLocked(Waiter* waiter);
  void RemoveWaiterLocked(Waiter* waiter);
  void WakeWaitersLocked();

  SharedHeader* header() { return header_; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }
  uint64_t MappingSize() const;
  static size_t DataOffset();  // where a mapping's bytes start in the file (page aligned)

 private:
  NamedFile(int fd, SharedHeader* header, std::string name)
      : fd_(fd), header_(header), name_(std::move(name)) {}
  bool AnyLiveHolderLocked();
  bool AddHolderLocked();

  int fd_;
  SharedHeader* header_;
  std::string name_;
  bool holding_ = false;
};

// File mappings (file_mapping.cpp).
std::shared_ptr<KernelObject> MakeNamedMapping(std::shared_ptr<NamedFile> file);

}  // namespace vx::kernel
