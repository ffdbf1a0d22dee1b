/*
 * Finds the running program's path through the /proc/self/exe link, and its folder as the parent
 * of that path.
 */
#include "platform/kernel/this_program.h"

#include <filesystem>
#include <system_error>

namespace vx::kernel {

std::string ThisProgramPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ThisProgramFolder() { return std::filesystem::path(ThisProgramPath()).parent_path().string(); }

}  // namespace vx::kernel
