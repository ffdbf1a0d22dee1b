#include "platform/kernel/desktop_applets.h"

#include <algorithm>
#include <cctype>

namespace vx::kernel {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

struct Applet {
  const char* file;  // the applet's file as the command line names it
  std::vector<std::vector<std::string>> programs;  // in order of preference
};

// The sound settings: the desktops' own panels first, then the stand-alone volume controls.
const Applet kApplets[] = {
    {"mmsys.cpl",
     {{"gnome-control-center", "sound"},
      {"pavucontrol"},
      {"mate-volume-control"},
      {"kcmshell5", "kcm_pulseaudio"},
      {"pavucontrol-qt"}}},
};

}  // namespace

std::optional<std::vector<std::string>> DesktopAppletFor(const std::vector<std::string>& args,
                                                         const std::function<bool(const std::string&)>& installed) {
  if (args.empty()) return std::nullopt;
  std::string program = Lower(args[0]);
  program = program.substr(program.find_last_of("/\\") + 1);
  if (program != "rundll32.exe" && program != "rundll32") return std::nullopt;
  for (const Applet& applet : kApplets) {
    const bool named = std::any_of(args.begin() + 1, args.end(), [&](const std::string& a) {
      return Lower(a).find(applet.file) != std::string::npos;
    });
    if (!named) continue;
    for (const auto& candidate : applet.programs)
      if (installed(candidate[0])) return candidate;
    return std::vector<std::string>{};
  }
  return std::nullopt;
}

}  // namespace vx::kernel
