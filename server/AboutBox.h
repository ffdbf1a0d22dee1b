// The server's about box (dialog 100): the version line in control 1003.
#pragma once

#include "platform/kernel/types.h"

namespace vx::server {

inline constexpr UINT kAboutDialog = 100;
inline constexpr int kAboutVersionControl = 1003;
// The framework's about command.
inline constexpr UINT kCmdAbout = 0xE140;

// Shows the about box modally over `owner`; the dialog's result (IDOK), or -1 when it cannot be made.
INT_PTR ShowAboutBox(HINSTANCE resources, HWND owner);

}  // namespace vx::server
