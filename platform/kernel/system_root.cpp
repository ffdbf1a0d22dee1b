#include "platform/kernel/system_root.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/install_layout.h"

namespace vx::kernel {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::string(value) : fallback;
}

std::string Home() { return EnvOr("HOME", "/tmp"); }

// A folder in a place every user may write to (/tmp) is this user's only when it is a real folder
// (not a link), owned by this user and closed to others; it is made so when missing. Anything else
// there may be another user's trap, or the place may be closed to us (a /tmp without the sticky
// world-writable mode): then the caller's folder in the user's own home is taken instead, closed
// to others as well.
std::string PrivateFolderOr(const std::string& shared_place, const std::string& own_place) {
  mkdir(shared_place.c_str(), 0700);
  struct stat st;
  if (lstat(shared_place.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(shared_place.c_str(), W_OK | X_OK) == 0)
    return shared_place;
  std::error_code ec;
  std::filesystem::create_directories(own_place, ec);
  chmod(own_place.c_str(), 0700);
  return own_place;
}

std::string CacheHome() { return EnvOr("XDG_CACHE_HOME", Home() + "/.cache"); }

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
      return PrivateFolderOr("/tmp/vendrix-run-" + std::to_string(getuid()), CacheHome() + "/vendrix/run");
    }
    case RootArea::Tmp:
      return PrivateFolderOr(EnvOr("TMPDIR", "/tmp") + "/vendrix-tmp-" + std::to_string(getuid()),
                             CacheHome() + "/vendrix/tmp");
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
