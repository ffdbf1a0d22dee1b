// Events, mutexes, semaphores and file mappings shared between processes by name.
//
// Each name is a file under run/kobj/ of the system root holding a header: a robust
// process-shared lock, the object's state, the processes that hold it open, and the threads
// waiting on it (woken through their FIFOs, see waiter.h). A mapping's bytes follow the header.
// The file is built complete under a temporary name and linked into place, so an opener never
// sees half a header. A name whose holders have all ended is taken afresh by the next creator.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/named_objects.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/waiter.h"

namespace vx::kernel {

// Open checks this mark before it uses the lock or state of a file it finds under the name.
constexpr uint32_t kMagic = 0x4A424F56;  // "VOBJ"
// Open refuses a file with another version, so raise this whenever SharedHeader changes. Otherwise
// programs built with different layouts would read each other's fields at the wrong offsets.
constexpr uint32_t kLayoutVersion = 1;
// Both table sizes are part of the file layout, since the state fields come after the tables. When
// a table is full even after dead entries are swept, AddHolderLocked or AddWaiterLocked returns
// false.
constexpr int kMaxHolders = 64;
constexpr int kMaxWaiters = 128;

// One slot per process, not per handle: count is how many NamedFile objects that process has
// holding the name. A pid of 0 marks a free slot.
struct Holder {
  int32_t pid;
  uint32_t count;
};
struct WaiterSlot {
  int32_t pid;
  int32_t tid;
};

// Processes map this at different addresses, so it must hold no pointers. One layout serves each
// kind: events use signalled and manual_reset, semaphores count and maximum, mutexes the owner
// fields, recursion and abandoned, mappings mapping_size. Once the file is linked in, the state is
// changed under lock.
struct SharedHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t kind;
  uint32_t reserved;
  pthread_mutex_t lock;
  Holder holders[kMaxHolders];
  WaiterSlot waiters[kMaxWaiters];
  // state
  int32_t signalled;
  int32_t manual_reset;
  int32_t count;
  int32_t maximum;
  int32_t owner_pid;
  int32_t owner_tid;
  uint32_t recursion;
  int32_t abandoned;
  uint64_t mapping_size;
};

namespace {

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
// Rounds up to whole pages, because a mapping's data starts here and mmap offsets must be page
// multiples. With 4096-byte pages, a 5000-byte struct would give (5000 + 4095) / 4096 = 2 pages,
// or 8192 bytes.
size_t HeaderBytes() {
  size_t page = PageSize();
  return (sizeof(SharedHeader) + page - 1) / page * page;
}

// A name as a file name: Global\ and Local\ prefixes share one namespace here; bytes outside a
// safe set are escaped.
std::string FileNameFor(const std::string& name) {
  std::string n = name;
  for (const char* prefix : {"Global\\", "Local\\"})
    if (n.rfind(prefix, 0) == 0) n = n.substr(std::strlen(prefix));
  // The "n." start keeps a name such as ".." from meaning a directory. Slash and percent are
  // escaped as well, so the result is a single path component and an escape can't be mistaken for
  // literal text: "Global\My App" becomes "n.My%20App".
  std::string out = "n.";
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : n) {
    hash = (hash ^ c) * 1099511628211ull;
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  // A long name keeps a readable start and a hash of the whole, within the file name limit.
  if (out.size() > 200) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(hash));
    // This gives 150 + 1 + 16 = 167 characters, which leaves room for the suffix CreateObjectFile
    // adds. The cut may split an escape; that is harmless, as the name is not decoded again. The
    // hash tells apart long names with the same start.
    out = out.substr(0, 150) + buf;
  }
  return out;
}

std::string ObjectDir() { return RootPath(RootArea::Run, "kobj", true); }

// The lock lives in a shared file mapping, hence process-shared. Robust means that the death of a
// process holding it is reported to the next locker as EOWNERDEAD instead of blocking the others
// forever.
void InitLock(pthread_mutex_t* lock) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(lock, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Used for a new file and, by Open, for one whose holders have ended. In the second case the
// caller holds the lock, so lock, magic and version must stay untouched here.
void FreshState(SharedHeader* h, NamedKind kind, const NamedParams& p) {
  std::memset(h->holders, 0, sizeof h->holders);
  std::memset(h->waiters, 0, sizeof h->waiters);
  h->kind = static_cast<uint32_t>(kind);
  h->signalled = p.initial_state ? 1 : 0;
  h->manual_reset = p.manual_reset ? 1 : 0;
  h->count = p.initial_count;
  h->maximum = p.maximum_count;
  h->owner_pid = 0;
  h->owner_tid = 0;
  h->recursion = 0;
  h->abandoned = 0;
  h->mapping_size = p.mapping_size;
}

// Creates the file complete under a temporary name and links it in. Returns the open descriptor,
// or -1 with errno (EEXIST: another process made it first).
int CreateObjectFile(const std::string& path, NamedKind kind, const NamedParams& p) {
  // The process and thread ids keep two creators racing for the same name from sharing a temporary
  // file.
  std::string temp = path + ".new." + std::to_string(getpid()) + "." +
                     std::to_string(GetCurrentThreadId());
  int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  size_t bytes = HeaderBytes() + (kind == NamedKind::kMapping ? p.mapping_size : 0);
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    // close and unlink may change errno, and the caller reads it to decide what to do, so it is
    // saved first.
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    errno = err;
    return -1;
  }
  void* map = mmap(nullptr, HeaderBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    errno = err;
    return -1;
  }
  auto* h = static_cast<SharedHeader*>(map);
  InitLock(&h->lock);
  FreshState(h, kind, p);
  h->version = kLayoutVersion;
  h->magic = kMagic;
  munmap(map, HeaderBytes());
  // link fails with EEXIST when the name is already there, whereas rename would replace the object
  // other processes are using. That makes exactly one racing creator win.
  int rc = link(temp.c_str(), path.c_str());
  int err = errno;
  unlink(temp.c_str());
  if (rc != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  // The descriptor stays valid after the temporary name is gone: it refers to the same file that
  // path now names.
  return fd;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
NamedFile::~NamedFile() {
  // holding_ is set once Open has counted us in, so a failed Open only unmaps and closes. The file
  // itself stays on disk; with no holders left, the next creator resets it.
  if (header_ && holding_) {
    Lock();
    for (auto& holder : header_->holders) {
      if (holder.pid == getpid() && holder.count > 0) {
        if (--holder.count == 0) holder.pid = 0;
        break;
      }
    }
    Unlock();
  }
  if (header_) munmap(header_, HeaderBytes());
  if (fd_ >= 0) close(fd_);
}

// EOWNERDEAD still means that we got the lock. It must be marked consistent before it is unlocked,
// or it becomes permanently unusable for everyone. The lock is not recursive, so the methods
// ending in Locked expect it held and don't take it.
void NamedFile::Lock() {
  int rc = pthread_mutex_lock(&header_->lock);
  if (rc == EOWNERDEAD) pthread_mutex_consistent(&header_->lock);
}

void NamedFile::Unlock() { pthread_mutex_unlock(&header_->lock); }

// Also clears the slots of dead processes on the way, which AddHolderLocked relies on to find
// room.
bool NamedFile::AnyLiveHolderLocked() {
  bool any = false;
  for (auto& holder : header_->holders) {
    if (holder.pid == 0) continue;
    if (!ProcessAlive(holder.pid)) {
      holder.pid = 0;
      holder.count = 0;
    } else {
      any = true;
    }
  }
  return any;
}

// A process opening the name a second time raises its count from 1 to 2, and two NamedFile
// destructions are then needed to free the slot. Returns false when 64 live processes hold the
// name.
bool NamedFile::AddHolderLocked() {
  const int32_t self = getpid();
  Holder* free_slot = nullptr;
  for (auto& holder : header_->holders) {
    if (holder.pid == self) {
      ++holder.count;
      return true;
    }
    if (holder.pid == 0 && !free_slot) free_slot = &holder;
  }
  if (!free_slot) {
    AnyLiveHolderLocked();
    for (auto& holder : header_->holders)
      if (holder.pid == 0) free_slot = &holder;
  }
  if (!free_slot) return false;
  free_slot->pid = self;
  free_slot->count = 1;
  return true;
}

// A thread has at most one slot per object: adding it again succeeds without a second entry, and
// one RemoveWaiterLocked clears it.
bool NamedFile::AddWaiterLocked(Waiter* waiter) {
  WaiterSlot* free_slot = nullptr;
  for (auto& slot : header_->waiters) {
    if (slot.pid == waiter->pid() && slot.tid == waiter->tid()) return true;
    if (slot.pid == 0 && !free_slot) free_slot = &slot;
  }
  if (!free_slot) {
    // Slots of waiters whose process has ended are free again.
    for (auto& slot : header_->waiters)
      if (slot.pid != 0 && !ProcessAlive(slot.pid)) slot.pid = slot.tid = 0;
    for (auto& slot : header_->waiters)
      if (slot.pid == 0) free_slot = &slot;
  }
  if (!free_slot) return false;
  free_slot->pid = waiter->pid();
  free_slot->tid = waiter->tid();
  return true;
}

void NamedFile::RemoveWaiterLocked(Waiter* waiter) {
  for (auto& slot : header_->waiters)
    if (slot.pid == waiter->pid() && slot.tid == waiter->tid()) slot.pid = slot.tid = 0;
}

// Wakes each registered waiter and hands the object to none of them; who gets it is settled
// afterwards under the lock. A slot stays until its waiter removes itself, or is freed here when
// the wake-up can't be delivered.
void NamedFile::WakeWaitersLocked() {
  for (auto& slot : header_->waiters) {
    if (slot.pid == 0) continue;
    if (!Waiter::WakeRemote(slot.pid, slot.tid)) slot.pid = slot.tid = 0;
  }
}

// Finds or creates the file, maps its header, then decides under the lock whether the object is
// live, stale or of the wrong kind. For a live object the creation parameters are ignored, so a
// second creator gets the existing state and size.
std::shared_ptr<NamedFile> NamedFile::Open(NamedKind kind, const std::string& name,
                                           const NamedParams* create, bool* existed) {
  const std::string path = ObjectDir() + "/" + FileNameFor(name);
  int fd = -1;
  bool created = false;
  // Another process may create the file between our failed open and our link. EEXIST therefore
  // goes round again to open the winner's file, up to four times.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno != ENOENT) {
      FailWithErrno();
      return nullptr;
    }
    if (!create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    fd = CreateObjectFile(path, kind, *create);
    if (fd >= 0) {
      created = true;
    } else if (errno != EEXIST) {
      FailWithErrno();
      return nullptr;
    }
  }
  if (fd < 0) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  struct stat st;
  // Touching a mapped page beyond the end of the file raises SIGBUS, so a file too short for the
  // header is refused before mapping.
  if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < HeaderBytes()) {
    close(fd);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  void* map = mmap(nullptr, HeaderBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    FailWithErrno();
    close(fd);
    return nullptr;
  }
  auto* h = static_cast<SharedHeader*>(map);
  if (h->magic != kMagic || h->version != kLayoutVersion) {
    munmap(map, HeaderBytes());
    close(fd);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // From here the NamedFile owns the descriptor and the mapping, so the error paths below unlock
  // and return without closing anything themselves.
  std::shared_ptr<NamedFile> file(new NamedFile(fd, h, name));
  file->Lock();
  // Must run before AddHolderLocked, or our own entry would make a stale object look live.
  bool live = file->AnyLiveHolderLocked();
  if (!created && !live) {
    // Everyone who held this name has ended: it is a new object now.
    if (!create) {
      file->Unlock();
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    FreshState(h, kind, *create);
    if (kind == NamedKind::kMapping) {
      // Zero the old bytes and size the file for the new mapping.
      if (ftruncate(fd, static_cast<off_t>(HeaderBytes())) != 0 ||
          ftruncate(fd, static_cast<off_t>(HeaderBytes() + create->mapping_size)) != 0) {
        file->Unlock();
        FailWithErrno();
        return nullptr;
      }
    }
    created = true;
  }
  // Kinds share one namespace: opening a live event's name as a mutex ends here with
  // ERROR_INVALID_HANDLE.
  if (h->kind != static_cast<uint32_t>(kind)) {
    file->Unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!file->AddHolderLocked()) {
    file->Unlock();
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  file->holding_ = true;
  file->Unlock();
  // A stale file taken afresh counts as created, so the caller sees a new object.
  if (existed) *existed = !created;
  return file;
}

// ---------------------------------------------------------------------------------------------
namespace {

// The shared part every named waitable object has: the file and its waiter bookkeeping.
template <class Base>
class NamedWaitable : public Base {
 public:
  explicit NamedWaitable(std::shared_ptr<NamedFile> file) : file_(std::move(file)) {}
  void LockState() override { file_->Lock(); }
  void UnlockState() override { file_->Unlock(); }
  bool AddWaiterLocked(Waiter* waiter) override { return file_->AddWaiterLocked(waiter); }
  void RemoveWaiterLocked(Waiter* waiter) override { file_->RemoveWaiterLocked(waiter); }
  const std::string* SharedName() const override { return &file_->name(); }

 protected:
  SharedHeader* h() { return file_->header(); }
  std::shared_ptr<NamedFile> file_;
};

class NamedEvent : public NamedWaitable<EventObject> {
 public:
  using NamedWaitable::NamedWaitable;
  bool IsSignalledLocked(DWORD) override { return h()->signalled != 0; }
  // The return value tells whether a mutex was abandoned, so events and semaphores return false.
  // After Set on an auto-reset event with two waiters, the first to acquire clears signalled and
  // the second finds it 0.
  bool AcquireLocked(DWORD) override {
    if (!h()->manual_reset) h()->signalled = 0;
    return false;
  }
  void Set() override {
    file_->Lock();
    h()->signalled = 1;
    file_->WakeWaitersLocked();
    file_->Unlock();
  }
  void Reset() override {
    file_->Lock();
    h()->signalled = 0;
    file_->Unlock();
  }
};

class NamedSemaphore : public NamedWaitable<SemaphoreObject> {
 public:
  using NamedWaitable::NamedWaitable;
  bool IsSignalledLocked(DWORD) override { return h()->count > 0; }
  // Doesn't check the count: the caller must have seen IsSignalledLocked return true under the
  // same lock, or the count would drop below zero.
  bool AcquireLocked(DWORD) override {
    --h()->count;
    return false;
  }
  BOOL Release(LONG count, LONG* previous) override {
    if (count <= 0) return Fail(ERROR_INVALID_PARAMETER);
    file_->Lock();
    // Written as a subtraction because adding the two counts could overflow. With maximum 5 and
    // count 3, releasing 3 fails since 3 > 2, and the count stays 3.
    if (count > h()->maximum - h()->count) {
      file_->Unlock();
      return Fail(ERROR_TOO_MANY_POSTS);
    }
    if (previous) *previous = h()->count;
    h()->count += count;
    file_->WakeWaitersLocked();
    file_->Unlock();
    return TRUE;
  }
};

class NamedMutex : public NamedWaitable<MutexObject>,
                   public std::enable_shared_from_this<NamedMutex> {
 public:
  using NamedWaitable::NamedWaitable;
  bool IsSignalledLocked(DWORD tid) override {
    SharedHeader* s = h();
    if (s->owner_pid == 0) return true;
    if (s->owner_pid == getpid() && static_cast<DWORD>(s->owner_tid) == tid) return true;
    // The owner's process has ended without releasing it: abandoned, free for the taking.
    return s->owner_pid != getpid() && !ProcessAlive(s->owner_pid);
  }
  bool AcquireLocked(DWORD tid) override {
    SharedHeader* s = h();
    if (s->owner_pid == getpid() && static_cast<DWORD>(s->owner_tid) == tid) {
      ++s->recursion;
      return false;
    }
    // The caller has already seen IsSignalledLocked return true, so an owner still recorded here
    // belongs to a dead process. The abandoned flag covers the other case, a thread that exited
    // while its process lived on.
    bool abandoned = s->abandoned != 0 || s->owner_pid != 0;
    s->owner_pid = getpid();
    s->owner_tid = static_cast<int32_t>(tid);
    s->recursion = 1;
    s->abandoned = 0;
    // shared_from_this needs the object to be owned by a shared_ptr, as MakeNamedObject arranges.
    // Recursive acquisitions return earlier, so ownership is noted once.
    NoteMutexOwned(shared_from_this());
    return abandoned;
  }
  // A process that dies calls no WakeWaitersLocked, yet its death makes the mutex available. This
  // gives the pid to watch for that, or 0 when the mutex is free or owned within this process.
  int WatchedProcessLocked() override {
    int owner = h()->owner_pid;
    return owner != 0 && owner != getpid() ? owner : 0;
  }
  BOOL Release(DWORD tid) override {
    file_->Lock();
    SharedHeader* s = h();
    if (s->owner_pid != getpid() || static_cast<DWORD>(s->owner_tid) != tid || s->recursion == 0) {
      file_->Unlock();
      return Fail(ERROR_NOT_OWNER);
    }
    // A thread that acquired three times must release three times: recursion goes 3, 2, 1, 0, and
    // waiters are woken at 0.
    if (--s->recursion == 0) {
      s->owner_pid = 0;
      s->owner_tid = 0;
      NoteMutexReleased(this);
      file_->WakeWaitersLocked();
    }
    file_->Unlock();
    return TRUE;
  }
  // Clearing the owner erases the trace of the exited thread, so the flag carries the news to the
  // next AcquireLocked, which reports it once and resets it.
  void AbandonByExitingThread(DWORD tid) override {
    file_->Lock();
    SharedHeader* s = h();
    if (s->owner_pid == getpid() && static_cast<DWORD>(s->owner_tid) == tid) {
      s->owner_pid = 0;
      s->owner_tid = 0;
      s->recursion = 0;
      s->abandoned = 1;
      file_->WakeWaitersLocked();
    }
    file_->Unlock();
  }
};

}  // namespace

std::shared_ptr<KernelObject> MakeNamedObject(NamedKind kind, std::shared_ptr<NamedFile> file);

std::shared_ptr<KernelObject> CreateNamedObject(NamedKind kind, const std::string& name,
                                                const NamedParams& params, bool* existed) {
  if (name.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::shared_ptr<NamedFile> file = NamedFile::Open(kind, name, &params, existed);
  if (!file) return nullptr;
  std::shared_ptr<KernelObject> object = MakeNamedObject(kind, file);
  // initial_owner counts only for a mutex this call created; on an existing one the caller must
  // look at *existed and wait for it. existed must not be null here.
  if (kind == NamedKind::kMutex && params.initial_owner && !*existed) {
    auto mutex = std::static_pointer_cast<NamedMutex>(object);
    mutex->LockState();
    mutex->AcquireLocked(GetCurrentThreadId());
    mutex->UnlockState();
  }
  return object;
}

std::shared_ptr<KernelObject> OpenNamedObject(NamedKind kind, const std::string& name) {
  std::shared_ptr<NamedFile> file = NamedFile::Open(kind, name, nullptr, nullptr);
  if (!file) return nullptr;
  return MakeNamedObject(kind, file);
}

// The object shares ownership of the file, so the process's hold on the name lasts until the last
// reference to the NamedFile goes.
std::shared_ptr<KernelObject> MakeNamedObject(NamedKind kind, std::shared_ptr<NamedFile> file) {
  switch (kind) {
    case NamedKind::kEvent: return std::make_shared<NamedEvent>(std::move(file));
    case NamedKind::kMutex: return std::make_shared<NamedMutex>(std::move(file));
    case NamedKind::kSemaphore: return std::make_shared<NamedSemaphore>(std::move(file));
    case NamedKind::kMapping: return MakeNamedMapping(std::move(file));
  }
  return nullptr;
}

uint64_t NamedFile::MappingSize() const { return header_->mapping_size; }
size_t NamedFile::DataOffset() { return HeaderBytes(); }

}  // namespace vx::kernel
