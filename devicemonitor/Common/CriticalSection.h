// A critical section with an entry counter, and the scope that holds it.
#pragma once

#include <mutex>

class CriticalSection {
 public:
  void enter() {
    mutex_.lock();
    ++entries_;
  }
  void leave() {
    --entries_;
    mutex_.unlock();
  }
  int entries() const { return entries_; }

 private:
  std::recursive_mutex mutex_;
  int entries_ = 0;
};

class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CriticalSection& section) : section_(section) { section_.enter(); }
  ~ScopedCriticalSection() { section_.leave(); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CriticalSection& section_;
};
