// The server's frame as the log window's tests need it: hidden from the tray, idle, nothing queued.
#pragma once

#include <memory>

#include "platform/kernel/kernel.h"
#include "server/ServerFrame.h"

namespace vx::server::testing {

// A created frame, or nullptr when it could not be made.
inline std::unique_ptr<CMainFrame> QuietFrame(HINSTANCE resources) {
  auto frame = std::make_unique<CMainFrame>(GetModuleHandleA(nullptr), resources, false, true,
                                             ServerFrameHooks{[] { return true; }, [] {}, [] { return 0; }});
  if (!frame->Create()) return nullptr;
  return frame;
}

}  // namespace vx::server::testing
