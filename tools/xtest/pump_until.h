// Pumps the calling thread's messages until a condition holds: for tests whose answer comes from
// another process (an X server, a tray) in its own time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/user/user.h"

namespace vx::xtest {

inline bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    vx::user::PumpPendingMessages();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace vx::xtest
