// The fax client as a user of an installation gets it: the build installed with cmake --install
// into a scratch prefix, and the installed faxdesk started with nothing of the build's (no module
// path) in a root whose system folders hold none of what the client looks for. Its first start
// must find the installation's stock cover pages in the user's cover page folder and the
// installation's address book, scanner manager and event sounds in the system's folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/registry/registry.h"
#include "platform/wab/provision.h"
#include "shared/MonitorMessages.h"
#include "tools/testmain/vx_test.h"
#include "tools/uidrive/UiDriveClient.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Canonical(const fs::path& path) {
  std::error_code ec;
  const fs::path found = fs::canonical(path, ec);
  return ec ? std::string() : found.string();
}

std::string MachineDefault(const char* key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  DWORD type = 0;
  const LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(value) : std::string();
}

class InstalledClient : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxclient.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    prefix_ = scratch_ + "/prefix";
    int status = 0;
    const std::string out = vx::test::RunCommand(std::string(CMAKE_COMMAND) + " --install " +
                                                     vx::test::BuildPath(".") + " --prefix " + prefix_ + " 2>&1",
                                                 status);
    ASSERT_EQ(status, 0) << out;
    // The test's root was made ready for the build's programs; a user's root has none of it.
    machine_ = vx::kernel::RootDir(vx::kernel::RootArea::Machine);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kProgramIconKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey);
    std::error_code ec;
    fs::remove(machine_ + "/TWAIN_32.DLL", ec);
    fs::remove_all(machine_ + "/media", ec);
    fs::remove_all(machine_ + "/" + vx::shared::monitor::kClientDataRootName, ec);
    ASSERT_EQ(MachineDefault(vx::wab::kDllPathKey), "");
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  // The installed faxdesk with the test's root and the uidrive agent, but not the build's modules.
  void StartInstalledFaxdesk() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "VX_MODULE_PATH=", 15) != 0 && std::strncmp(*e, "VX_UIDRIVE=", 11) != 0)
        env.push_back(*e);
    env.push_back("VX_UIDRIVE=1");
    std::string program = prefix_ + "/bin/faxdesk";
    std::vector<char*> argv{program.data(), nullptr}, envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  }

  std::string Module(const std::string& file) const { return prefix_ + "/" + VX_INSTALL_MODULEDIR + "/" + file; }

  std::string scratch_, prefix_, machine_;
  pid_t pid_ = -1;
};

TEST_F(InstalledClient, TheFirstStartFindsTheStockCoverPagesAndThePhoneBook) {
  StartInstalledFaxdesk();
  // The first start asks for the sender's details once it has copied the all-users data.
  const vx::uidrive::TopWindow first = vx::uidrive::WaitForWindow(
      [&](const vx::uidrive::TopWindow& w) { return w.pid == DWORD(pid_) && w.visible; }, 60000);
  ASSERT_TRUE(first.hwnd) << "the installed faxdesk showed no window";

  // Every stock page the installation ships is in the user's cover page folder, as shipped.
  const fs::path shipped = prefix_ + "/share/vendrix/coverpgs";
  const fs::path user = fs::path(vx::kernel::RootDir(vx::kernel::RootArea::User)) / "Application Data" /
                        vx::shared::monitor::kClientDataRootName / "coverpgs";
  for (const char* page : {"Cnfdentl.pg", "Simple.pg", "Standard.pg", "Urgent.pg"}) {
    ASSERT_TRUE(fs::exists(shipped / page)) << page << " is not installed";
    ASSERT_TRUE(fs::exists(user / page)) << page << " is not in " << user;
    EXPECT_TRUE(Slurp(user / page) == Slurp(shipped / page)) << page << " differs from the shipped page";
  }

  // The phone book: the address book the client looks up is the installation's, and it opens.
  const std::string book = MachineDefault(vx::wab::kDllPathKey);
  ASSERT_FALSE(book.empty()) << "no address book registered";
  EXPECT_EQ(Canonical(book), Canonical(Module("libvx_wab.so")));
  HMODULE library = LoadLibraryA(book.c_str());
  ASSERT_TRUE(library) << book;
  EXPECT_TRUE(GetProcAddress(library, "WABOpen"));
  FreeLibrary(library);
  EXPECT_EQ(MachineDefault(vx::wab::kProgramIconKey), prefix_ + "/bin/wab_browse_view,0");

  // The scanner source manager and the event sounds of the client's scheme.
  EXPECT_EQ(Canonical(machine_ + "/TWAIN_32.DLL"), Canonical(Module("TWAIN_32.so")));
  EXPECT_EQ(Slurp(machine_ + "/media/Ring.wav").substr(0, 4), "RIFF");
}

}  // namespace
