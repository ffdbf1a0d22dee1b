/*
 * Puts a thread to sleep and lets others wake it, through a futex word or through poll() on a
 * named FIFO. A waiting loop reads Sequence(), tries its objects and passes that number to Sleep,
 * which does not block if the word has moved since. PreparePollMode picks the way of sleeping
 * beforehand. Threads of this process call Wake; other processes reach the FIFO through
 * WakeRemote.
 */
#include "platform/kernel/waiter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/system_root.h"

namespace vx::kernel {
namespace {

// The descriptor turns readable when the process ends, so poll() can wait on it.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

timespec ToTimespec(int64_t ms) {
  timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (ms % 1000) * 1000000;
  return ts;
}

}  // namespace

Waiter& Waiter::ForThisThread() {
  thread_local Waiter waiter;
  return waiter;
}

Waiter::Waiter() : pid_(getpid()), tid_(static_cast<pid_t>(syscall(SYS_gettid))) {}

Waiter::~Waiter() {
  if (fifo_fd_ >= 0) {
    close(fifo_fd_);
    unlink(FifoPath(pid_, tid_).c_str());
  }
}

std::string Waiter::FifoPath(pid_t pid, pid_t tid) {
  return RootPath(RootArea::Run, "kobj/wake", false) + "/" + std::to_string(pid) + "." +
         std::to_string(tid);
}

bool Waiter::PreparePollMode(bool poll_mode) {
  if (poll_mode && fifo_fd_ < 0) {
    RootPath(RootArea::Run, "kobj/wake", true);
    std::string path = FifoPath(pid_, tid_);
    unlink(path.c_str());  // a leftover of an ended process that had our ids
    if (mkfifo(path.c_str(), 0600) != 0) return false;
    // Read and write: the FIFO never reports a hang-up, and writers never block on it.
    fifo_fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo_fd_ < 0) return false;
  }
  poll_mode_.store(poll_mode, std::memory_order_seq_cst);
  return true;
}

void Waiter::Wake() {
  // The word moves before the mode is read: a Wake that still sees futex mode has moved it before
  // the switch to poll mode, and Sleep's check of the word catches that.
  word_.fetch_add(1, std::memory_order_seq_cst);
  if (poll_mode_.load(std::memory_order_seq_cst)) {
    char byte = 1;
    ssize_t ignored = write(fifo_fd_, &byte, 1);  // a full FIFO already holds a wake
    (void)ignored;
  } else {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
  }
}

bool Waiter::WakeRemote(pid_t pid, pid_t tid) {
  int fd = open(FifoPath(pid, tid).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // ENXIO means the FIFO has no reader, ENOENT that it is gone; other errors do not prove the
  // thread has ended.
  if (fd < 0) return !(errno == ENXIO || errno == ENOENT);
  char byte = 1;
  ssize_t ignored = write(fd, &byte, 1);
  (void)ignored;
  close(fd);
  return true;
}

void Waiter::Sleep(uint32_t seen, int64_t timeout_ms, const int* watched, int watched_count) {
  if (!poll_mode_.load(std::memory_order_relaxed)) {
    timespec ts = ToTimespec(timeout_ms < 0 ? 0 : timeout_ms);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word_), FUTEX_WAIT_PRIVATE, seen,
            timeout_ms < 0 ? nullptr : &ts, nullptr, 0);
    return;
  }
  std::vector<pollfd> fds;
  fds.push_back({fifo_fd_, POLLIN, 0});
  bool blind = false;  // a watched process we cannot get told about
  for (int i = 0; i < watched_count; ++i) {
    int fd = OpenPidFd(watched[i]);
    if (fd >= 0)
      fds.push_back({fd, POLLIN, 0});
    else if (errno != ESRCH)
      blind = true;
  }
  if (fds.size() < static_cast<size_t>(watched_count) + 1 && !blind) {
    // A watched process has already gone: return at once so the caller re-checks.
    timeout_ms = 0;
  }
  // With no pidfd the end goes unseen, so the caller must look again soon: no limit and 1000 both
  // become 250, while 100 stays.
  if (blind) timeout_ms = timeout_ms < 0 ? 250 : std::min<int64_t>(timeout_ms, 250);
  if (Sequence() == seen) {
    int ms = timeout_ms < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout_ms, INT_MAX));
    poll(fds.data(), fds.size(), ms);
  }
  char drain[64];
  // Bytes left here would end the next poll() at once; the caller re-checks its objects anyway.
  while (read(fifo_fd_, drain, sizeof drain) > 0) {
  }
  // Slot 0 is the waiter's own FIFO, kept open for later waits.
  for (size_t i = 1; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace vx::kernel
