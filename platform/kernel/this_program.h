// This program's own file: programs find what ships with them from it.
#pragma once

#include <string>

namespace vx::kernel {

// The path of the program file this process runs (links followed), "" when the system does not
// say.
std::string ThisProgramPath();

// The folder of that file, "" when the system does not say.
std::string ThisProgramFolder();

}  // namespace vx::kernel
