#include "platform/provision/provision.h"

#include <filesystem>
#include <system_error>

#include "platform/kernel/modules.h"
#include "platform/kernel/system_root.h"

namespace vx::provision {

namespace fs = std::filesystem;

bool ProvisionRoot(std::string* error) {
  // Programs check that the file exists in the Windows folder before they load it from there.
  const fs::path twain = fs::path(kernel::RootDir(kernel::RootArea::Machine)) / "TWAIN_32.DLL";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(twain, ec))) return true;
  const std::string module = kernel::FindModuleFile("TWAIN_32");
  if (module.empty()) return true;  // no scanner support installed: programs find no manager
  fs::create_symlink(fs::absolute(module, ec), twain, ec);
  if (ec && error) *error = "cannot link " + twain.string() + ": " + ec.message();
  return !ec;
}

}  // namespace vx::provision
