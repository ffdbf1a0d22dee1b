// The client's data folders under the test's own root. Beside the stand-in server library the
// module path holds no shell folder library, so the client keeps its data in the program's folder:
// the build's, which every test running side by side would share (one test's deletions took
// another's files).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/core/DataFolders.h"
#include "client/sending/HostFilePath.h"
#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

// The machine's folders, but a program folder under the test's root.
class RootProgramFolder : public DataFolderSystem {
 public:
  bool LoadShellFolders() override { return system_.LoadShellFolders(); }
  bool GetFolderPath(int csidl, CString& path) override { return system_.GetFolderPath(csidl, path); }
  void FreeShellFolders() override { system_.FreeShellFolders(); }
  CString GetLoggedOnUserName() override { return system_.GetLoggedOnUserName(); }
  CString GetWindowsFolder() override { return system_.GetWindowsFolder(); }
  CString GetProgramFolder() override { return (vx::test::Root() + "/program/").c_str(); }
  DWORD GetAttributes(const CString& path) override { return system_.GetAttributes(path); }
  CString GetShellAppDataFolder() override { return system_.GetShellAppDataFolder(); }

 private:
  DataFolderSystem& system_ = SystemDataFolders();
};

// Whether the client's data root lies under the test's root, where no other test sees it.
inline ::testing::AssertionResult DataRootUnderTestRoot() {
  const std::string root = HostFilePath(GetDataRootFolder());
  if (root.rfind(vx::test::Root() + "/", 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the data root " << root << " lies outside the test's root "
                                       << vx::test::Root();
}

// The data folders as the client's start makes them, root and all, under the test's root.
inline ::testing::AssertionResult PrepareRootDataFolders() {
  RootProgramFolder folders;
  if (!InitDataFolders(folders)) return ::testing::AssertionFailure() << "no data root found";
  CreateDirectoryA(GetDataRootFolder(), nullptr);
  CreateDataFolders();
  return DataRootUnderTestRoot();
}

}  // namespace vx::client::testing
