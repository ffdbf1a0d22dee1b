// The address-book program, started when the book has no contents yet and closed again, the
// way the client's phone book does it on its first start.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/user/user.h"
#include "platform/wab/provision.h"
#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

// The registered program's path: the DefaultIcon value without its ",N" icon index.
std::string ProgramPath() {
  std::string path = MachineDefaultValue(kProgramIconKey);
  return path.size() >= 2 ? path.substr(0, path.size() - 2) : std::string();
}

TEST(BrowseView, StartedThroughItsRegistryPathMakesTheBookAndEndsOnClose) {
  std::string error;
  ASSERT_TRUE(ProvisionAddressBook(VX_WAB_LIBRARY, VX_WAB_PROGRAM, &error)) << error;
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  ASSERT_EQ(OpenLikeTheClient("", &book, &buffers), S_OK);
  OpenedBook b(book, buffers);
  IABContainer* root = b.Root(2);
  IMAPITable* table = nullptr;
  EXPECT_EQ(root->GetContentsTable(0, &table), MAPI_E_NOT_FOUND);

  std::string path = ProgramPath();
  ASSERT_EQ(path, VX_WAB_PROGRAM);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, path.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  bool seen = false;
  for (int round = 0; round < 20; ++round) {
    HWND window = FindWindowA("WABBrowseView", nullptr);
    if (window) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      seen = true;
    } else if (seen) {
      break;
    }
    Sleep(500);
  }
  EXPECT_TRUE(seen);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(FindWindowA("WABBrowseView", nullptr), nullptr);

  // The program made the default book: it has a table now.
  ASSERT_EQ(root->GetContentsTable(0, &table), S_OK);
  ULONG count = 1;
  EXPECT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);
  table->Release();
  root->Release();
}

}  // namespace
}  // namespace vx::wab::test
