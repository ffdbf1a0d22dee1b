// Where the tests find the sources and the build's outputs: the environment when the test runner
// sets it, else the folders the build was configured with.
#pragma once

#include <cstdlib>
#include <string>

namespace vx::engine::testing {

inline std::string SourceDir() {
  const char* v = getenv("VX_SOURCE_DIR");
  return v && *v ? v : VX_ENGINE_SOURCE_DIR;
}

inline std::string BuildDir() {
  const char* v = getenv("VX_BUILD_DIR");
  return v && *v ? v : VX_ENGINE_BUILD_DIR;
}

}  // namespace vx::engine::testing
