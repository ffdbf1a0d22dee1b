#include "platform/provision/provision.h"

#include <filesystem>
#include <system_error>

#include "platform/kernel/kernel.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/system_root.h"
#include "platform/wab/provision.h"

namespace vx::provision {

namespace fs = std::filesystem;

namespace {

// The scanner source manager: programs check that the file exists in the Windows folder before
// they load it from there.
bool ProvisionScanning(std::string* error) {
  const fs::path twain = fs::path(kernel::RootDir(kernel::RootArea::Machine)) / "TWAIN_32.DLL";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(twain, ec))) return true;
  const std::string module = kernel::FindModuleFile("TWAIN_32");
  if (module.empty()) return true;  // no scanner support installed: programs find no manager
  fs::create_symlink(fs::absolute(module, ec), twain, ec);
  if (ec && error) *error = "cannot link " + twain.string() + ": " + ec.message();
  return !ec;
}

// The address book: its library where the client looks for it, and its window program, which
// lies beside the programs.
bool ProvisionAddressBookOfRoot(std::string* error) {
  const std::string module = kernel::FindModuleFile("libvx_wab");
  if (module.empty()) return true;  // no address book installed
  char self[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  const fs::path program = fs::path(std::string(self, length)).parent_path() / "wab_browse_view";
  std::error_code ec;
  return wab::ProvisionAddressBook(fs::absolute(module, ec).string(),
                                   fs::exists(program, ec) ? program.string() : std::string(), error);
}

}  // namespace

bool ProvisionRoot(std::string* error) {
  return ProvisionScanning(error) && ProvisionAddressBookOfRoot(error);
}

}  // namespace vx::provision
