// The message box shown on a display for a person to answer.
#pragma once

#include <string>
#include <vector>

#include "platform/user/dialogs.h"

namespace vx::user {

struct MessageBoxLayout {
  std::string caption, text;
  UINT type = 0;                   // MB_... (the icon)
  std::vector<int> ids;            // the buttons' answers, left to right
  std::vector<std::string> names;  // their labels
  int default_index = 0;
};
// Runs the box modally over `owner`; the answer of the button pressed.
int RunMessageBoxWindow(HWND owner, const MessageBoxLayout& box);

}  // namespace vx::user
