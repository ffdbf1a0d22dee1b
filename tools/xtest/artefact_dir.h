// The build's folder of pictures kept for a person to look at: test-artefacts/ under the build.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vx::xtest {

inline std::string ArtefactDir() {
  const char* build = getenv("VX_BUILD_DIR");
  std::string dir = std::string(build ? build : ".") + "/test-artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace vx::xtest
