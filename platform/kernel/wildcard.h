// File name patterns as FindFirstFile and the file dialogs take them.
#pragma once

#include <string_view>

namespace vx::kernel {

// '*' matches any run, '?' one character; without regard to ASCII case. "*.*" also matches names
// without a dot, as callers that list "every file" expect, and "name.*" matches "name".
bool WildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace vx::kernel
