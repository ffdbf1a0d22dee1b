// The per-thread waiter: how a waiting thread is woken.
//
// A wait on objects of this process only sleeps on a futex word. A wait that involves an object
// shared with other processes (or a process whose end it awaits) sleeps in poll() on the thread's
// wake FIFO under run/, which any process can open and write a byte to, plus a pidfd per watched
// process. Every wake bumps the word, so a waiter that re-checks its objects after reading the
// word never misses a change.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vx::kernel {

class Waiter {
 public:
  static Waiter& ForThisThread();
  ~Waiter();

  // Wakes the thread (any thread of this process may call it, with the object's lock held).
  void Wake();

  // Chooses how the next wait sleeps; the FIFO is made on first need. False when it cannot be.
  bool PreparePollMode(bool poll_mode);
  // Sleeps until woken or `timeout_ms` passes (-1: no limit), given the word read before the
  // objects were checked. `watched` lists processes whose end also wakes.
  void Sleep(uint32_t seen, int64_t timeout_ms, const int* watched, int watched_count);
  uint32_t Sequence() const { return word_.load(std::memory_order_seq_cst); }

  pid_t pid() const { return pid_; }
  pid_t tid() const { return tid_; }

  // The wake FIFO of a thread of any process.
  static std::string FifoPath(pid_t pid, pid_t tid);
  // Wakes a thread of any process through its FIFO. False when nobody reads that FIFO any more.
  static bool WakeRemote(pid_t pid, pid_t tid);

 private:
  Waiter();
  std::atomic<uint32_t> word_{0};
  std::atomic<bool> poll_mode_{false};
  int fifo_fd_ = -1;
  pid_t pid_;
  pid_t tid_;
};

}  // namespace vx::kernel
