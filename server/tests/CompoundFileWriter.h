// Writes small compound files for the tests: named streams in the root storage.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vx::server::testing {

using StreamList = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// False when libgsf cannot write the file.
bool WriteCompoundFile(const std::string& path, const StreamList& streams);

}  // namespace vx::server::testing
