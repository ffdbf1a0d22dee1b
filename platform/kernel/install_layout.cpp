/*
 * Works out an installation's folders from the path of the running program. InstallLayoutOf strips
 * a known program folder off the path to get the prefix, then appends the folders set at build
 * time. A program in a build tree gets an empty layout, and DefaultModuleFolder handles that case
 * itself. Empty strings mean that nothing was found.
 */
#include "platform/kernel/install_layout.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/kernel/this_program.h"

// The build passes the installation's folders relative to the prefix (GNU directory names).
#ifndef VX_INSTALL_BINDIR
#define VX_INSTALL_BINDIR "bin"
#endif
#ifndef VX_INSTALL_MODULEDIR
#define VX_INSTALL_MODULEDIR "lib/vendrix"
#endif
#ifndef VX_INSTALL_CUPSDIR
#define VX_INSTALL_CUPSDIR "lib/cups"
#endif
#ifndef VX_INSTALL_DATADIR
#define VX_INSTALL_DATADIR "share/vendrix"
#endif
#ifndef VX_INSTALL_LOCALSTATEDIR
#define VX_INSTALL_LOCALSTATEDIR "var"
#endif

namespace vx::kernel {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "<prefix>/<relative>" -> "<prefix>", or "" when `folder` does not end so.
std::string PrefixBefore(const std::string& folder, const std::string& relative) {
  // The leading slash makes whole folder names match: "/usr/sbin" does not end in "/bin".
  const std::string tail = "/" + relative;
  if (folder.size() <= tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
    return std::string();
  std::string prefix = folder.substr(0, folder.size() - tail.size());
  return prefix.empty() ? "/" : prefix;
}

bool IsBuildTree(const std::string& program_folder) {
  struct stat st;
  // For <build>/bin this is <build>. Both the CMake cache and a modules folder must be there.
  const std::string build = std::filesystem::path(program_folder).parent_path().string();
  return stat((build + "/CMakeCache.txt").c_str(), &st) == 0 && IsDirectory(build + "/modules");
}

}  // namespace

InstallLayout InstallLayoutOf(const std::string& program_path) {
  InstallLayout layout;
  const std::string folder = std::filesystem::path(program_path).parent_path().string();
  // Must come first, since a build's bin folder would otherwise pass for the bin folder of an
  // installation.
  if (IsBuildTree(folder)) return layout;
  const std::string cups = VX_INSTALL_CUPSDIR;
  // The first match wins; with the default folders, /usr/lib/cups/backend gives the prefix /usr.
  for (const std::string& relative : {std::string(VX_INSTALL_BINDIR), cups + "/backend", cups + "/filter"}) {
    layout.prefix = PrefixBefore(folder, relative);
    if (!layout.prefix.empty()) break;
  }
  if (layout.prefix.empty()) return layout;
  const std::string base = layout.prefix == "/" ? "" : layout.prefix;
  layout.module_dir = base + "/" + VX_INSTALL_MODULEDIR;
  layout.data_dir = base + "/" + VX_INSTALL_DATADIR;
  // As the GNU conventions have it: /usr keeps its state in /var, /opt/<name> in /var/opt/<name>.
  const std::string state = std::string(VX_INSTALL_LOCALSTATEDIR) + "/lib/vendrix";
  // With the defaults, /usr gives /var/lib/vendrix, /opt/fax gives /var/opt/fax/lib/vendrix, and
  // /usr/local gives /usr/local/var/lib/vendrix.
  if (layout.prefix == "/usr" || layout.prefix == "/")
    layout.state_dir = "/" + state;
  else if (layout.prefix.rfind("/opt/", 0) == 0)
    layout.state_dir = "/var" + layout.prefix + "/lib/vendrix";
  else
    layout.state_dir = base + "/" + state;
  return layout;
}

std::string DefaultModuleFolder() {
  const std::string program = ThisProgramPath();
  if (program.empty()) return std::string();
  const std::string folder = std::filesystem::path(program).parent_path().string();
  if (IsBuildTree(folder)) return std::filesystem::path(folder).parent_path().string() + "/modules";
  const InstallLayout layout = InstallLayoutOf(program);
  // Outside an installation module_dir is empty, stat fails on it, and the result is empty too. An
  // installed module folder is returned only if it exists.
  return IsDirectory(layout.module_dir) ? layout.module_dir : std::string();
}

// The path is not checked on disk, so the folder may not exist yet.
std::string InstalledStateFolder() {
  const std::string program = ThisProgramPath();
  return program.empty() ? std::string() : InstallLayoutOf(program).state_dir;
}

std::string InstalledDataFolder() {
  const std::string program = ThisProgramPath();
  return program.empty() ? std::string() : InstallLayoutOf(program).data_dir;
}

}  // namespace vx::kernel
