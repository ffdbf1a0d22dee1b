// Files the build made, for fuzz targets: a target lives in <build>/fuzz/, so the build folder is
// found from the program's own path at run time and no object holds the checkout's folder.
#pragma once

#include <filesystem>
#include <string>

namespace vx::fuzz {

inline std::string BuildPath(const std::string& relative) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / relative).string();
}

}  // namespace vx::fuzz
