// Files replaced whole: the new content is built in a file beside the target and renamed over it,
// so readers and a crash at any instant see either the old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx::imaging {

// Creates a fresh, empty file beside `path` (its name in `temp`, readable as a file created the
// ordinary way) and returns its descriptor, or -1 with `error` saying why.
int CreateFileBeside(const std::string& path, std::string* temp, std::string* error);

// Creates a fresh file beside `path` holding `initial` (the old content to build on, or nothing),
// calls `build` with its name, and renames it over `path` when `build` succeeds. On any failure
// the temporary file is removed, `path` is untouched and `error` says why.
bool BuildFileBeside(const std::string& path, const std::vector<uint8_t>& initial,
                     const std::function<bool(const std::string& temp, std::string* error)>& build,
                     std::string* error);

}  // namespace vx::imaging
