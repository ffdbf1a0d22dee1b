// File mappings of the paging file: named ones shared between processes through their file under
// run/kobj/, unnamed ones in memory of this process. A view keeps its mapping alive after the
// handle is closed, as callers expect.
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/named_objects.h"

namespace vx::kernel {
namespace {

// View offsets must be multiples of this. GetSystemInfo reports the same value, so offsets that
// callers compute from it are accepted.
constexpr uint64_t kAllocationGranularity = 65536;

// A descriptor with the size of the mapping and the place where its data begins. A named mapping
// has file_ set and borrows the descriptor from it; an unnamed one has no file_ and owns its
// descriptor.
class Mapping : public KernelObject {
 public:
  Mapping(std::shared_ptr<NamedFile> file, int fd, uint64_t size, size_t data_offset)
      : file_(std::move(file)), fd_(fd), size_(size), data_offset_(data_offset) {}
  ~Mapping() override {
    // A named mapping's descriptor belongs to file_, and closing it here would take it from the
    // other users of that file.
    if (!file_ && fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  size_t data_offset() const { return data_offset_; }

 private:
  std::shared_ptr<NamedFile> file_;  // keeps this process a holder of the name
  int fd_;
  uint64_t size_;
  size_t data_offset_;
};

// What unmapping needs: the length for munmap, and a reference that keeps the mapping alive while
// the view exists.
struct View {
  size_t length;
  std::shared_ptr<Mapping> mapping;
};

// Each live view of this process by its start address. The map is ordered so that FlushViewOfFile
// can find the view around an inner address; the mutex guards it.
struct Views {
  std::mutex mutex;
  std::map<const void*, View> by_address;
};
Views& TheViews() {
  // Never destroyed, so views can still be unmapped while the process exits.
  static Views* views = new Views;
  return *views;
}

std::shared_ptr<Mapping> MakeAnonymous(uint64_t size) {
  int fd = memfd_create("vx-mapping", MFD_CLOEXEC);
  if (fd < 0) {
    FailWithErrno();
    return nullptr;
  }
  // A new memfd is empty; this gives it its size, and the new bytes read as zero.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // The error is taken before close(), which may change errno.
    FailWithErrno();
    close(fd);
    return nullptr;
  }
  return std::make_shared<Mapping>(nullptr, fd, size, 0);
}

// Both create calls end here. A null or empty name makes an unnamed mapping; otherwise an existing
// mapping of that name may be returned, which the caller learns from the last error.
HANDLE CreateMappingImpl(HANDLE file, DWORD protect, DWORD size_high, DWORD size_low,
                         const std::string* name) {
  if (file != INVALID_HANDLE_VALUE) {
    // Mapping of ordinary files is not needed by any caller; say so clearly.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  (void)protect;
  // A high part of 1 and a low part of 0 make 4 GiB.
  const uint64_t size = (static_cast<uint64_t>(size_high) << 32) | size_low;
  bool existed = false;
  std::shared_ptr<KernelObject> object;
  if (!name || name->empty()) {
    if (size == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    object = MakeAnonymous(size);
  } else {
    if (size == 0) {
      // Only an existing mapping can be opened without a size.
      object = OpenNamedObject(NamedKind::kMapping, *name);
      existed = object != nullptr;
      // To a caller that meant to create, the missing size is the mistake, not the missing name.
      if (!object && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_INVALID_PARAMETER);
    } else {
      NamedParams p;
      p.mapping_size = size;
      object = CreateNamedObject(NamedKind::kMapping, *name, p, &existed);
    }
  }
  if (!object) return nullptr;
  HANDLE h = AddHandle(std::move(object));
  // The last error is set on success too, so a stale ERROR_ALREADY_EXISTS cannot mislead a caller
  // that checks it.
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

std::shared_ptr<KernelObject> MakeNamedMapping(std::shared_ptr<NamedFile> file) {
  // The descriptor and size are read before the file is moved into the mapping, since the pointer
  // is null afterwards.
  int fd = file->fd();
  uint64_t size = file->MappingSize();
  return std::make_shared<Mapping>(std::move(file), fd, size, NamedFile::DataOffset());
}

}  // namespace vx::kernel

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name) {
  std::string n = name ? name : "";
  return vx::kernel::CreateMappingImpl(file, protect, size_high, size_low, name ? &n : nullptr);
}

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCWSTR name) {
  // Narrow turns null into an empty text, so the conversion may come before the null test.
  std::string n = vx::kernel::Narrow(name);
  return vx::kernel::CreateMappingImpl(file, protect, size_high, size_low, name ? &n : nullptr);
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = vx::kernel::OpenNamedObject(vx::kernel::NamedKind::kMapping, name);
  return object ? vx::kernel::AddHandle(std::move(object)) : nullptr;
}

HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name) {
  std::string n = vx::kernel::Narrow(name);
  return OpenFileMappingA(access, inherit, name ? n.c_str() : nullptr);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     SIZE_T bytes) {
  using namespace vx::kernel;
  auto m = LookupHandleAs<Mapping>(mapping);
  if (!m) return nullptr;
  const uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // An offset past the end must be refused here, or the subtractions below would wrap round. At
  // exactly the end there is nothing left to map.
  if (offset > m->size() || (bytes == 0 && offset == m->size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Zero bytes asks for the rest: a mapping of 100000 bytes viewed from 65536 gives 34464.
  if (bytes == 0) bytes = static_cast<SIZE_T>(m->size() - offset);
  // Compared by subtraction, because offset + bytes could overflow.
  if (bytes > m->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The file must hold the whole mapping: touching a page past its end would kill the process.
  struct stat st;
  if (fstat(m->fd(), &st) != 0 ||
      static_cast<uint64_t>(st.st_size) < m->data_offset() + m->size()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  int prot = PROT_READ;
  int flags = MAP_SHARED;
  // FILE_MAP_ALL_ACCESS contains the copy bit too: only the copy bit alone asks for a private copy.
  if (access == FILE_MAP_COPY) {
    prot |= PROT_WRITE;
    // Writes to a private copy stay in this process and never reach the mapping.
    flags = MAP_PRIVATE;
  } else if (access & FILE_MAP_WRITE) {
    prot |= PROT_WRITE;
  }
  // mmap wants a file offset at a multiple of the page size, so data_offset() must be one as well
  // as the view's offset.
  void* address = mmap(nullptr, bytes, prot, flags, m->fd(),
                       static_cast<off_t>(m->data_offset() + offset));
  if (address == MAP_FAILED) {
    FailWithErrno();
    return nullptr;
  }
  Views& v = TheViews();
  std::lock_guard<std::mutex> lock(v.mutex);
  // The stored reference is what lets the view outlive the mapping's handle.
  v.by_address[address] = View{bytes, m};
  return address;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  using namespace vx::kernel;
  // Declared outside the locked block, so that the last reference to a mapping is dropped, and its
  // descriptor closed, after the lock is released.
  View view;
  {
    Views& v = TheViews();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.by_address.find(address);
    // Only the exact start address of a view will do here, unlike in FlushViewOfFile.
    if (it == v.by_address.end()) return Fail(ERROR_INVALID_ADDRESS);
    view = std::move(it->second);
    // The entry goes before munmap: once the range is free, another thread's new view may get the
    // same address, and erasing later would remove that view's entry.
    v.by_address.erase(it);
  }
  munmap(const_cast<void*>(address), view.length);
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID address, SIZE_T bytes) {
  using namespace vx::kernel;
  Views& v = TheViews();
  std::lock_guard<std::mutex> lock(v.mutex);
  // The address may lie inside a view: find the view that holds it.
  auto it = v.by_address.upper_bound(address);
  // upper_bound gives the first view that starts after the address, so only the one before it can
  // hold the address; the length check below decides.
  if (it == v.by_address.begin()) return Fail(ERROR_INVALID_ADDRESS);
  --it;
  const char* base = static_cast<const char*>(it->first);
  const char* p = static_cast<const char*>(address);
  if (p >= base + it->second.length) return Fail(ERROR_INVALID_ADDRESS);
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // msync needs a start on a page boundary. With 4096-byte pages, an address 5000 bytes into a
  // view of 10000 gives a skip of 4096; flushing 100 bytes then takes 100 + 904 = 1004, and 0
  // bytes, meaning the rest, takes 5904.
  size_t skip = static_cast<size_t>(p - base) / page * page;
  size_t length = bytes == 0 ? it->second.length - skip : bytes + (static_cast<size_t>(p - base) - skip);
  // A request that runs past the view is cut at its end.
  length = std::min(length, it->second.length - skip);
  // The lock is still held, so UnmapViewOfFile cannot remove the view during the write.
  if (msync(const_cast<char*>(base) + skip, length, MS_SYNC) != 0) return FailWithErrno();
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = 9;  // x64
  info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFF);
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell, and the count must be at least 1.
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // Shifting a 64-bit value by 64 is undefined, so a full mask is chosen directly; 8 processors
  // give 0xFF.
  info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64
                                    ? ~DWORD_PTR{0}
                                    : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
  info->dwProcessorType = 8664;
  info->dwAllocationGranularity = static_cast<DWORD>(vx::kernel::kAllocationGranularity);
  info->wProcessorLevel = 6;
}
