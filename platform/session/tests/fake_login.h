// A login manager of a test's own: a private D-Bus daemon stands in for the system bus, and the
// test owns org.freedesktop.login1 on it, answering Inhibit with a pipe and sending
// PrepareForSleep.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::session::testing {


// Polls `done` every 10 ms until it holds or the time is up. The condition is tested before the
// deadline, so it is tried at least once even with 0 seconds.
inline bool waitFor(const std::function<bool()>& done, int seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Start() forks the bus daemon, connects to it and then leaves the connection to one thread, which
// answers Inhibit and sends signals. The test's thread talks to that thread only through the
// atomics and through `inhibitors_`, which `lock_` guards.
class FakeLogin {
 public:
  ~FakeLogin() {
    stop_ = true;
    // The thread uses `bus_`, so it has to end before the connection is closed; the daemon goes
    // last.
    if (thread_.joinable()) thread_.join();
    for (int fd : inhibitors_) close(fd);
    if (bus_) sd_bus_flush_close_unref(bus_);
    // Also keeps a failed fork's -1 away from kill(), where it would mean every process we may
    // signal.
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
  }

  // Starts the bus and serves login1 on it; the bus address, "" on failure.
  std::string Start() {
    int out[2];
    if (pipe(out) != 0) return "";
    daemon_ = fork();
    if (daemon_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", (char*)nullptr);
      _exit(127);
    }
    // The parent's copy of the write end must go, or the read below would never see the end of the
    // pipe when the daemon fails to start.
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    if (address.empty()) return "";
    // Being a bus client makes sd-bus send the Hello call, which a connection needs before it can
    // own a name.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
      return "";
    // sd-bus keeps a pointer to the table rather than a copy, hence static.
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
        SD_BUS_VTABLE_END};
    // The object is registered before the name is requested, so whoever finds the name finds the
    // object as well.
    if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 kVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0)
      return "";
    thread_ = std::thread([this] {
      while (!stop_) {
        // Taking the value and putting -1 back in one step sends each request once. There is a
        // single slot: a second Emit before this point replaces the first.
        int sleeping = pending_.exchange(-1);
        if (sleeping >= 0)
          sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                             "b", sleeping);
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        // Waits at most 20 ms (the argument is in microseconds), which bounds how late `stop_` and
        // `pending_` are noticed.
        sd_bus_wait(bus_, 20000);
      }
    });
    return address;
  }

  // Only leaves a note for the bus thread, since an sd-bus connection must not be used from two
  // threads at once.
  void Emit(bool sleeping) { pending_ = sleeping ? 1 : 0; }
  int inhibits() const { return inhibits_; }
  // Whether the newest inhibitor was let go by everyone who held it.
  bool NewestReleased() {
    std::lock_guard<std::mutex> hold(lock_);
    if (inhibitors_.empty()) return false;
    pollfd p{inhibitors_.back(), POLLIN, 0};
    // Nobody writes to the pipe, so the read end reports a hang-up once the last copy of the write
    // end is closed. The zero timeout makes this a look, not a wait.
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN));
  }

 private:
  static int Inhibit(sd_bus_message* call, void* data, sd_bus_error*) {
    auto* self = static_cast<FakeLogin*>(data);
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(call, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    if (std::string(what) != "sleep" || std::string(mode) != "delay") return -EINVAL;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -errno;
    int rc = sd_bus_reply_method_return(call, "h", fds[1]);
    close(fds[1]);  // the caller holds the only write end now
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      self->inhibitors_.push_back(fds[0]);
    }
    // Counted after the read end is stored, so a test that sees the new count also finds the new
    // pipe through NewestReleased().
    ++self->inhibits_;
    return rc;
  }

  pid_t daemon_ = -1;
  sd_bus* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> pending_{-1};
  std::atomic<int> inhibits_{0};
  std::mutex lock_;
  std::vector<int> inhibitors_;
};


}  // namespace vx::session::testing
