/*
 * Wraps a system mutex together with a record of which thread owns it and how often. The wait
 * itself happens in the system; owner_ and count_ are updated afterwards under fields_.
 * InterProcessLock acquires in its constructor and, if that succeeded, releases in its destructor,
 * passing a failure to a process-wide observer.
 */
#include "devicemonitor/Common/Mutex.h"

#include <atomic>

#include "devicemonitor/Common/Exception.h"
#include "platform/registry/security.h"

Mutex::Mutex(bool initiallyOwned, const std::string& name, bool nullDacl) : name_(name) {
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  if (nullDacl) {
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION))
      THROW_WIN32("Mutex::Mutex() InitializeSecurityDescriptor failed",
                  static_cast<int>(GetLastError()));
    // A DACL that is present but null grants access to everyone, unlike an absent one. The
    // descriptor lives on the stack, which suffices because it is used only while the mutex is
    // created.
    if (!SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE))
      THROW_WIN32("Mutex::Mutex() SetSecurityDescriptorDacl failed",
                  static_cast<int>(GetLastError()));
    attributes.lpSecurityDescriptor = &descriptor;
  }
  createMutex(&attributes, initiallyOwned, name);
}

Mutex::~Mutex() {
  if (handle_) CloseHandle(handle_);
}

void Mutex::createMutex(SECURITY_ATTRIBUTES* attributes, bool initiallyOwned,
                        const std::string& name) {
  handle_ = CreateMutexA(attributes, initiallyOwned ? TRUE : FALSE,
                         name.empty() ? nullptr : name.c_str());
  if (!handle_)
    THROW_WIN32("Mutex::createMutex() CreateMutex failed", static_cast<int>(GetLastError()));
  // Opening an existing name does not give ownership.
  if (initiallyOwned && GetLastError() != ERROR_ALREADY_EXISTS) {
    std::lock_guard<std::mutex> lock(fields_);
    owner_ = GetCurrentThreadId();
    count_ = 1;
  }
}

bool Mutex::acquire(DWORD milliseconds) {
  if (milliseconds == 0) return false;
  // The wait must stay outside fields_: the owner needs that lock in release(), so waiting with it
  // held would block both threads.
  const DWORD result = WaitForSingleObject(handle_, milliseconds);
  // WAIT_ABANDONED also grants ownership; the previous owner ended without releasing.
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    std::lock_guard<std::mutex> lock(fields_);
    owner_ = GetCurrentThreadId();
    ++count_;
    return true;
  }
  if (result == WAIT_TIMEOUT) return false;
  THROW_WIN32("Mutex::acquire() WaitForSingleObject failed", static_cast<int>(GetLastError()));
}

void Mutex::release() {
  std::lock_guard<std::mutex> lock(fields_);
  if (owner_ != GetCurrentThreadId()) return;
  // Holding fields_ across the loop keeps a thread that wins the mutex from recording itself
  // before owner_ is cleared below.
  while (count_ > 0) {
    if (!ReleaseMutex(handle_))
      THROW_WIN32("Mutex::release() ReleaseMutex failed", static_cast<int>(GetLastError()));
    --count_;
  }
  owner_ = 0;
}

int Mutex::count() const {
  std::lock_guard<std::mutex> lock(fields_);
  return count_;
}

DWORD Mutex::owner() const {
  std::lock_guard<std::mutex> lock(fields_);
  return owner_;
}

namespace {
std::atomic<void (*)(const std::string&)> releaseObserver{nullptr};
}  // namespace

InterProcessLock::InterProcessLock(Mutex& mutex, DWORD milliseconds) : mutex_(mutex) {
  if (mutex.name().empty()) throw Exception("InterProcessLock has no name", 0, __FILE__, __LINE__);
  held_ = mutex_.acquire(milliseconds);
}

InterProcessLock::~InterProcessLock() {
  if (!held_) return;
  // An exception leaving a destructor would terminate the process.
  try {
    mutex_.release();
  } catch (const Exception& e) {
    if (auto observer = releaseObserver.load()) observer(e.getMessage() + " " + e.describe());
  }
}

void InterProcessLock::setReleaseFailureObserver(void (*observer)(const std::string&)) {
  releaseObserver.store(observer);
}
