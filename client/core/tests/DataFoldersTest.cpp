/*
 * Checks how the client finds its data folders, reads the shell's application data path and
 * reports why a file cannot be opened. The discovery cases give InitDataFolders a FakeSystem
 * filled from a table, then read the result through the folder getters, which share state that the
 * call sets. The other tests use the platform's own folders, registry and files. The shell path is
 * kept after its first read, so its tests reset it before they write a new value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/ShellFolders.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "platform/shell/shellapi.h"
#include "tools/testmain/vx_test.h"

namespace {

// A system whose answers the case fixes.
struct FakeSystem : DataFolderSystem {
  bool shellFolders = true;
  std::map<int, std::string> folders;  // CSIDL -> answer; absent = the query fails
  // The name that discovery puts in place of a service or default profile, as in kBob.
  std::string user = "bob";
  // Full path to attributes. The lookup is exact, so a path must be spelled as discovery builds
  // it, without a trailing backslash.
  std::map<std::string, DWORD> existing;
  std::string shellAppData;
  // Expected in every case, including the one where LoadShellFolders answers false.
  bool freed = false;

  bool LoadShellFolders() override { return shellFolders; }
  bool GetFolderPath(int csidl, CString& path) override {
    auto it = folders.find(csidl);
    // A failed query leaves the caller's path untouched.
    if (it == folders.end()) return false;
    path = it->second.c_str();
    return true;
  }
  void FreeShellFolders() override { freed = true; }
  CString GetLoggedOnUserName() override { return user.c_str(); }
  CString GetWindowsFolder() override { return "C:\\WINDOWS"; }
  // Ends in a backslash, unlike the Windows folder: without shell folders this path is the data
  // root as it stands, with no Halvyn folder added.
  CString GetProgramFolder() override { return "C:\\Program Files\\Vendrix\\"; }
  DWORD GetAttributes(const CString& path) override {
    auto it = existing.find(path.GetString());
    // The same answer GetFileAttributes gives for a path that does not exist.
    return it == existing.end() ? INVALID_FILE_ATTRIBUTES : it->second;
  }
  CString GetShellAppDataFolder() override { return shellAppData.c_str(); }
};

struct DiscoveryCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  bool shellFolders;
  std::map<int, std::string> folders;
  std::map<std::string, DWORD> existing;
  std::string shellAppData;
  // Ends in a backslash, because the subfolder names are appended to it directly.
  std::string root;
};

class DataFolderDiscovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DataFolderDiscovery, FindsTheDataRoot) {
  const DiscoveryCase& c = GetParam();
  FakeSystem system;
  system.shellFolders = c.shellFolders;
  system.folders = c.folders;
  system.existing = c.existing;
  system.shellAppData = c.shellAppData;
  ASSERT_TRUE(InitDataFolders(system));
  // The getters take no system argument; they return what the InitDataFolders call above worked
  // out.
  EXPECT_STREQ(GetDataRootFolder(), c.root.c_str());
  EXPECT_STREQ(GetReceivedFolder(), (c.root + "received\\").c_str());
  EXPECT_STREQ(GetImagingWorkFolder(), (c.root + "pixolane\\").c_str());
  EXPECT_TRUE(system.freed);
}

// When the query answers with the service's or the default user's profile, the logged-on user's is
// wanted instead. With kDefault as the answer, kBob is taken if it exists, even though the shell
// names a folder on D:; if kBob is missing, the shell's folder is used.
const std::string kService = "C:\\Documents and Settings\\LocalService\\Application Data";
const std::string kDefault = "C:\\Documents and Settings\\Default User\\Application Data";
const std::string kBob = "C:\\Documents and Settings\\bob\\Application Data";

// With no folder answered at all, the Windows folder is the base: Profiles\bob\Application Data
// below it if that exists, otherwise All Users\Application Data.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderDiscovery,
    ::testing::Values(
        DiscoveryCase{"Normal", true, {{CSIDL_APPDATA, "C:\\Users\\ann\\AppData"}}, {}, "",
                      "C:\\Users\\ann\\AppData\\Halvyn\\"},
        DiscoveryCase{"LocalService", true, {{CSIDL_APPDATA, kService}}, {{kBob, FILE_ATTRIBUTE_DIRECTORY}}, "",
                      kBob + "\\Halvyn\\"},
        DiscoveryCase{"DefaultUserFolderExists", true, {{CSIDL_APPDATA, kDefault}},
                      {{kBob, FILE_ATTRIBUTE_DIRECTORY}}, "D:\\elsewhere\\Application Data", kBob + "\\Halvyn\\"},
        DiscoveryCase{"DefaultUserFolderMissing", true, {{CSIDL_APPDATA, kDefault}}, {},
                      "D:\\Profiles\\bob\\Application Data", "D:\\Profiles\\bob\\Application Data\\Halvyn\\"},
        DiscoveryCase{"CommonWhenUserFails", true, {{CSIDL_APPDATA, ""}, {CSIDL_COMMON_APPDATA, "C:\\All"}}, {}, "",
                      "C:\\All\\Halvyn\\"},
        DiscoveryCase{"WindowsProfiles", true, {}, {{"C:\\WINDOWS\\Profiles\\bob\\Application Data", FILE_ATTRIBUTE_DIRECTORY}},
                      "", "C:\\WINDOWS\\Profiles\\bob\\Application Data\\Halvyn\\"},
        DiscoveryCase{"NoProfilesFolder", true, {}, {}, "", "C:\\WINDOWS\\All Users\\Application Data\\Halvyn\\"},
        DiscoveryCase{"NoShellFolders", false, {{CSIDL_APPDATA, "C:\\Users\\ann"}}, {}, "",
                      "C:\\Program Files\\Vendrix\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFolders, SubfoldersAreMadeUnderTheUsersApplicationData) {
  ASSERT_TRUE(PrepareDataFolders());
  char appData[MAX_PATH] = {};
  // Asked of the shell separately, so the expected root does not come from the code under test.
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
  EXPECT_STREQ(GetDataRootFolder(), (std::string(appData) + "\\Halvyn\\").c_str());
  EXPECT_EQ(GetFileAttributesA(GetCoverPagesFolder()), DWORD(INVALID_FILE_ATTRIBUTES))
      << "the root itself is not made, so its subfolders cannot be";
  // CreateDirectory makes only the last part of a path, so the root has to exist before
  // CreateDataFolders can add to it.
  CreateDirectoryA(GetDataRootFolder(), nullptr);
  CreateDataFolders();
  for (const CString& f : {GetReceivedFolder(), GetSendingFolder(), GetImagingWorkFolder(), GetScannedFolder(),
                           GetPrinterFolder(), GetCoverPagesFolder(), GetColorFolder()})
    EXPECT_EQ(GetFileAttributesA(f) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY)) << f.GetString();
}

// Writes the value under the current user's key, creating the key if needed. A failed assertion
// here leaves only this helper, not the test that called it.
void SetLocalAppData(const std::string& value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value includes its terminating zero, hence the one added.
  RegSetValueExA(key, "Local AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

TEST(ShellAppDataFolder, DropsLocalSettingsAndIsReadOnce) {
  // An earlier test in the same process may already have caused the one read.
  ResetShellAppDataFolderForTesting();
  SetLocalAppData("C:\\Documents and Settings\\user1\\Local Settings\\Application Data");
  // Only the "Local Settings" part is dropped; what stands before and after it stays.
  EXPECT_STREQ(GetShellAppDataFolder(), "C:\\Documents and Settings\\user1\\Application Data");
  // A second read would pick this up, so the unchanged answer below shows that the first one was
  // kept.
  SetLocalAppData("C:\\Other\\x\\y");
  EXPECT_STREQ(GetShellAppDataFolder(), "C:\\Documents and Settings\\user1\\Application Data");
}

TEST(ShellAppDataFolder, ALongValueThatWouldNotFitGivesNothing) {
  ResetShellAppDataFolderForTesting();
  const std::string value = "C:\\" + std::string(240, 'a') + "\\b\\c";
  // Guards the arithmetic: 3 characters for the drive, 240 for the long name and 4 for the two
  // short ones.
  ASSERT_EQ(value.size(), 247u);
  SetLocalAppData(value + std::string(3, 'c'));  // 250 characters
  EXPECT_STREQ(GetShellAppDataFolder(), "");
  ResetShellAppDataFolderForTesting();
  EXPECT_STREQ(GetShellAppDataFolder(), "") << "missing key or value";
}

TEST(FileOpenError, ExistingMissingAndHeld) {
  const std::string path = vx::test::Root() + "/tmp/held.tif";
  EXPECT_EQ(GetFileOpenError(path.c_str()), DWORD(ERROR_FILE_NOT_FOUND));
  // CREATE_NEW also makes sure that the file was missing until now. The writer shares both reading
  // and writing, so the violation below shows that GetFileOpenError opens the file more strictly
  // than a plain shared read.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileOpenError(path.c_str()), DWORD(ERROR_SHARING_VIOLATION));
  CloseHandle(writer);
  // Zero means the file can be opened, which is so once the writer's handle is closed.
  EXPECT_EQ(GetFileOpenError(path.c_str()), 0u);
}

}  // namespace
