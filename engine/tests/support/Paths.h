// Where the tests find the sources and the build's outputs: the folders the test runner names in
// the environment (the working folder when it names none).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vx::engine::testing {

inline std::string SourceDir() {
  const char* v = getenv("VX_SOURCE_DIR");
  return v && *v ? v : ".";
}

inline std::string BuildDir() {
  const char* v = getenv("VX_BUILD_DIR");
  return v && *v ? v : ".";
}

// The class script the build assembled, by its resource id (1, 2, 10, 20; others give class 1).
inline std::vector<uint8_t> BuiltScript(int id) {
  const char* name = id == 10 ? "class10" : id == 2 ? "class2" : id == 20 ? "class20" : "class1";
  std::ifstream in(BuildDir() + "/faxscripts/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vx::engine::testing
