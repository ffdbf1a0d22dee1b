// Fuzz inputs become files in one private folder, because the readers under test read files.
#pragma once

#include <string>

#include "tools/fuzzsupport/scratch_folder.h"

namespace vx::rqsdb::fuzz {

inline const std::string& Folder() { return vx::fuzz::ScratchFolder(); }

inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  return vx::fuzz::WriteScratchFile(name, data, size);
}

}  // namespace vx::rqsdb::fuzz
