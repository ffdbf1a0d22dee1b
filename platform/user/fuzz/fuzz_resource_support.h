// Resource bundles made from fuzz input are files in one private folder, loaded as modules are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace vx::user::fuzz {

// Writes the bundle bytes and loads them as a module (nullptr when the bundle is refused).
inline HMODULE LoadBundle(const std::vector<uint8_t>& bytes) {
  const std::string path = vx::fuzz::WriteScratchFile("fuzzres.vxres", bytes.data(), bytes.size());
  return LoadLibraryA(path.c_str());
}

}  // namespace vx::user::fuzz
