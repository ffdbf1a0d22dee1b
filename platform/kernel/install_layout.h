// Where a program finds what ships with it, with no environment variable: run from a build, the
// build's modules folder; run from an installation, the installation's module folder, its
// machine-wide state folder and its read-only data folder. The build names the installation's
// folders relative to its prefix; a program finds its prefix from its own path, so an
// installation may be moved whole.
#pragma once

#include <string>

namespace vx::kernel {

struct InstallLayout {
  std::string prefix;        // "" when the program does not run from an installation
  std::string module_dir;    // shared libraries and resource bundles loaded by name
  std::string state_dir;     // the machine-wide folder (the machine area of the system root)
  std::string data_dir;      // what ships read-only with the suite (the stock cover pages, ...)
};

// The layout for a program at `program_path` (an absolute path): a program in
// <prefix>/<bindir>, or in the spooler's backend or filter folder below <prefix>, is installed.
InstallLayout InstallLayoutOf(const std::string& program_path);

// The folder where this program looks for modules after its own folder when VX_MODULE_PATH is
// not set: <build>/modules beside the build's bin/, else the installation's module folder.
// "" when there is none.
std::string DefaultModuleFolder();

// The machine-wide folder of this program's installation, "" when it is not installed.
std::string InstalledStateFolder();

// The read-only data folder of this program's installation, "" when it is not installed.
std::string InstalledDataFolder();

}  // namespace vx::kernel
