// A named mutex shared between processes, counting the owning thread's nested acquisitions, and
// the scope that holds one.
#pragma once

#include <mutex>
#include <string>

#include "platform/kernel/kernel.h"

class Mutex {
 public:
  // With `nullDacl`, every account of the machine may open the mutex by name (on this system:
  // every process of the user's system root).
  Mutex(bool initiallyOwned, const std::string& name, bool nullDacl);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // False at once for 0 ms, or when the time runs out; true when the calling thread owns it.
  bool acquire(DWORD milliseconds);
  // Only the owning thread releases: once per nested acquisition, so one call gives all up.
  void release();

  const std::string& name() const { return name_; }
  int count() const;
  DWORD owner() const;

 private:
  void createMutex(SECURITY_ATTRIBUTES* attributes, bool initiallyOwned, const std::string& name);

  HANDLE handle_ = nullptr;
  std::string name_;
  // Threads that share one Mutex object see the owner and count under this lock, so a release by
  // one never races with the next owner's acquisition.
  mutable std::mutex fields_;
  int count_ = 0;
  DWORD owner_ = 0;
};

class InterProcessLock {
 public:
  // Waits for the mutex, without limit unless a time is given; `held` tells whether it came.
  explicit InterProcessLock(Mutex& mutex, DWORD milliseconds = INFINITE);
  // Never throws: a failed release is reported to the optional observer of the process.
  ~InterProcessLock();
  InterProcessLock(const InterProcessLock&) = delete;
  InterProcessLock& operator=(const InterProcessLock&) = delete;

  bool held() const { return held_; }

  // Called with the text of a release that failed in a destructor (the logger logs it).
  static void setReleaseFailureObserver(void (*observer)(const std::string& text));

 private:
  Mutex& mutex_;
  bool held_ = false;
};
