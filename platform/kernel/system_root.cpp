#include "platform/kernel/system_root.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/kernel/install_layout.h"

namespace vx::kernel {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::string(value) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

std::string FallbackDir(RootArea area) {
  switch (area) {
    case RootArea::Machine: {
      // A machine-wide folder when one was installed for us and we may write there (the
      // installation's own is made by the first administrator's program to need it), else one
      // beside the user's data.
      const std::string installed = InstalledStateFolder();
      if (!installed.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(installed, ec);
        if (access(installed.c_str(), W_OK) == 0) return installed;
      }
      const std::string machine = "/var/lib/vendrix";
      if (access(machine.c_str(), W_OK) == 0) return machine;
      return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/vendrix/machine";
    }
    case RootArea::User:
      return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/vendrix";
    case RootArea::Run: {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      if (runtime && *runtime) return std::string(runtime) + "/vendrix";
      return "/tmp/vendrix-run-" + std::to_string(getuid());
    }
    case RootArea::Tmp:
      return EnvOr("TMPDIR", "/tmp") + "/vendrix-tmp-" + std::to_string(getuid());
  }
  return "/tmp";
}

const char* AreaName(RootArea area) {
  switch (area) {
    case RootArea::Machine: return "machine";
    case RootArea::User: return "user";
    case RootArea::Run: return "run";
    case RootArea::Tmp: return "tmp";
  }
  return "tmp";
}

}  // namespace

std::string RootDir(RootArea area) {
  // Read the environment each time: a test may point VENDRIX_ROOT elsewhere before it starts.
  const char* root = std::getenv("VENDRIX_ROOT");
  std::string dir = (root && *root) ? std::string(root) + "/" + AreaName(area) : FallbackDir(area);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string RootPath(RootArea area, const std::string& relative, bool create_dir) {
  std::string path = RootDir(area) + "/" + relative;
  if (create_dir) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
  }
  return path;
}

}  // namespace vx::kernel
