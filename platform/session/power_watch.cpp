// Sleep notices from the login manager: PrepareForSleep on the system bus, with a delay
// inhibitor held while awake so the handler can close channels before the system sleeps.
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

#include "platform/session/session.h"

namespace vx::session {

// Lives on the heap because the signal match and the watch thread keep its raw address. Once the
// thread runs, it alone uses the bus until Stop has joined it.
struct PowerWatch::State {
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  int inhibitor = -1;
  int wake[2] = {-1, -1};
  std::string who;
  std::function<void(bool)> handler;

  // Does nothing while a lock is held. If the call fails, inhibitor stays -1 and the watch
  // continues without delaying sleep.
  void TakeInhibitor() {
    if (inhibitor >= 0) return;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep",
                           who.c_str(), "close device channels before sleeping", "delay") >= 0) {
      int fd = -1;
      // The descriptor read belongs to the reply and closes with it, so a duplicate is kept; the
      // lock lasts until that duplicate is closed.
      if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) inhibitor = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
  void ReleaseInhibitor() {
    if (inhibitor >= 0) close(inhibitor);
    inhibitor = -1;
  }

  static int OnSignal(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* state = static_cast<State*>(data);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
    // Runs on the watch thread, and must finish before the release below, which lets the system go
    // to sleep. On waking, a new inhibitor is taken for the next sleep.
    state->handler(sleeping != 0);
    if (sleeping)
      state->ReleaseInhibitor();
    else
      state->TakeInhibitor();
    return 0;
  }
};

void PowerWatch::StateDeleter::operator()(State* state) const { delete state; }

PowerWatch::~PowerWatch() { Stop(); }

// A second call while running returns true and keeps the first handler.
bool PowerWatch::Start(const std::string& who, std::function<void(bool)> handler, std::string* why) {
  if (state_) return true;
  auto state = std::make_unique<State>();
  state->who = who;
  state->handler = std::move(handler);
  int rc = sd_bus_open_system(&state->bus);
  if (rc < 0) {
    if (why) *why = std::string("no system bus: ") + strerror(-rc);
    return false;
  }
  rc = sd_bus_match_signal(state->bus, &state->slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "PrepareForSleep", State::OnSignal,
                           state.get());
  // A negative rc skips pipe2, so the message takes its error from rc in that case and from errno
  // otherwise.
  if (rc < 0 || pipe2(state->wake, O_CLOEXEC) != 0) {
    if (why) *why = std::string("cannot watch the login manager: ") + strerror(rc < 0 ? -rc : errno);
    sd_bus_slot_unref(state->slot);
    sd_bus_flush_close_unref(state->bus);
    return false;
  }
  // Taken before the thread starts, so two threads do not use the bus at once.
  state->TakeInhibitor();
  State* raw = state.get();
  state_.reset(state.release());
  thread_ = std::thread([raw] {
    for (;;) {
      // Drains messages sd-bus has already queued in memory, which poll on the socket would not
      // report.
      while (sd_bus_process(raw->bus, nullptr) > 0) {
      }
      pollfd fds[2] = {{sd_bus_get_fd(raw->bus), static_cast<short>(sd_bus_get_events(raw->bus)), 0},
                       {raw->wake[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
    }
  });
  return true;
}

// Wakes the thread and joins it before touching the bus or pipe it uses. Must not be called from
// the handler, since the thread would then join itself. Start may be called again afterwards.
void PowerWatch::Stop() {
  if (!state_) return;
  char one = 1;
  (void)!write(state_->wake[1], &one, 1);
  thread_.join();
  state_->ReleaseInhibitor();
  sd_bus_slot_unref(state_->slot);
  sd_bus_flush_close_unref(state_->bus);
  close(state_->wake[0]);
  close(state_->wake[1]);
  state_.reset();
}

}  // namespace vx::session
