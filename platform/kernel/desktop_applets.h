// Control-panel applets that programs start by their command line ("RUNDLL32.EXE SHELL32.DLL,
// Control_RunDLL mmsys.cpl,@1"), answered by the program of the Linux desktop that does the same
// job.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx::kernel {

// The argument vector of the desktop program standing in for the applet `args` starts, the
// first of its candidates that `installed` finds; an empty vector when the applet is known but
// no candidate is installed; nothing when `args` starts no known applet.
std::optional<std::vector<std::string>> DesktopAppletFor(const std::vector<std::string>& args,
                                                         const std::function<bool(const std::string&)>& installed);

}  // namespace vx::kernel
