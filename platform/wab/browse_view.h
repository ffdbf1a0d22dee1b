// The address-book program's window ("WABBrowseView"): the book's entries in a list, names with
// company and fax number, lists with their member count.
#pragma once

#include <string>

#include "platform/user/user.h"

namespace vx::wab {

inline constexpr const char* kBrowseViewClass = "WABBrowseView";

// The window over the book in `folder`, shown; null when it cannot be made.
HWND CreateBrowseView(const std::string& folder);
// The program: makes the user's default book when it is missing, shows the window and returns
// the exit code when the window is closed.
int RunBrowseView();

}  // namespace vx::wab
