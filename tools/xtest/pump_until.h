// Pumps the calling thread's messages until a condition holds: for tests whose answer comes from
// another process (an X server, a tray) in its own time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/user/dialog_loop.h"
#include "platform/user/dialogs.h"

namespace vx::xtest {

// While a test's hook holds a modal dialog's loop, the keys a person types there get what that
// loop gives them on screen (Enter presses the default button, Tab moves on).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    vx::user::PumpPendingMessages(vx::user::CurrentModalDialog());
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace vx::xtest
