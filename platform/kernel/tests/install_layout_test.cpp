// Where a program finds its modules and its machine-wide folder without any environment variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/install_layout.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/system_root.h"

namespace {

namespace fs = std::filesystem;
using vx::kernel::InstallLayoutOf;

TEST(InstallLayout, AnInstalledProgramFindsItsFoldersFromItsOwnPath) {
  // Both come from the build configuration and are relative to the prefix, so the expected paths
  // follow whatever folders were configured.
  const std::string modules = VX_INSTALL_MODULEDIR, data = VX_INSTALL_DATADIR;
  struct Case {
    const char* program;
    // The state folder does not simply follow the prefix: /usr uses /var/lib and /opt/vx uses
    // /var/opt/vx/lib, while /usr/local and /tmp/p keep theirs below the prefix. All four are
    // empty when the program's path does not have the shape of an installation, as for
    // /home/u/tools/sarvane.
    std::string prefix, module_dir, state_dir, data_dir;
  } cases[] = {
      {"/usr/bin/sarvane", "/usr", "/usr/" + modules, "/var/lib/vendrix", "/usr/" + data},
      {"/usr/local/bin/sarvane", "/usr/local", "/usr/local/" + modules, "/usr/local/var/lib/vendrix",
       "/usr/local/" + data},
      {"/opt/vx/bin/sarvane", "/opt/vx", "/opt/vx/" + modules, "/var/opt/vx/lib/vendrix", "/opt/vx/" + data},
      // The spooler's backend and filter live below the prefix too.
      {"/tmp/p/lib/cups/backend/peltrane", "/tmp/p", "/tmp/p/" + modules, "/tmp/p/var/lib/vendrix", "/tmp/p/" + data},
      {"/tmp/p/lib/cups/filter/peltrane-filter", "/tmp/p", "/tmp/p/" + modules, "/tmp/p/var/lib/vendrix",
       "/tmp/p/" + data},
      {"/home/u/tools/sarvane", "", "", "", ""},
      {"/sarvane", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const auto layout = InstallLayoutOf(c.program);
    EXPECT_EQ(layout.prefix, c.prefix) << c.program;
    EXPECT_EQ(layout.module_dir, c.module_dir) << c.program;
    EXPECT_EQ(layout.state_dir, c.state_dir) << c.program;
    EXPECT_EQ(layout.data_dir, c.data_dir) << c.program;
  }
}

TEST(InstallLayout, AProgramOfABuildUsesTheBuildsModulesFolderUnlessThePathIsSet) {
  const std::string build = std::getenv("VX_BUILD_DIR");
  EXPECT_EQ(InstallLayoutOf(build + "/bin/sarvane").prefix, "") << "a build is not an installation";
  EXPECT_EQ(vx::kernel::DefaultModuleFolder(), build + "/modules");

  // A build of our own making: its bin/ program finds <build>/modules.
  const std::string fake = std::string(std::getenv("VENDRIX_ROOT")) + "/build";
  fs::create_directories(fake + "/modules");
  fs::create_directories(fake + "/bin");
  // The path of this program looks just like /opt/vx/bin/sarvane, which counts as installed. Only
  // what the folder holds, such as this cache file, can tell that it is a build.
  std::ofstream(fake + "/CMakeCache.txt") << "\n";
  EXPECT_EQ(InstallLayoutOf(fake + "/bin/sarvane").prefix, "");

  // The default folder is searched only while the variable is unset. Setting it to an empty string
  // is a different case, checked last.
  unsetenv("VX_MODULE_PATH");
  const std::string found = vx::kernel::FindModuleFile("px32fax");
  EXPECT_EQ(found, build + "/modules/px32fax.so");
  setenv("VX_MODULE_PATH", "", 1);
  EXPECT_EQ(vx::kernel::FindModuleFile("px32fax"), "") << "a module path, even empty, replaces the folder";
}

}  // namespace
