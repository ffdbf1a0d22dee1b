// The address book reached as the client reaches it: through the registry, the library and
// WABOpen.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/wab/provision.h"
#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

// ASSERT_TRUE leaves only this helper, so a test carries on after a failed provisioning, with the
// failure recorded.
void Provision() {
  std::string error;
  ASSERT_TRUE(ProvisionAddressBook(vx::test::BuildPath("modules/libvx_wab.so"),
                                   vx::test::ProgramPath("wab_browse_view"), &error))
      << error;
}

void SetBookFolder(const std::string& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kBookKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size of a REG_SZ value counts the terminating zero, hence the + 1.
  RegSetValueExA(key, kBookFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
}

TEST(WabCalls, TheRegistryNamesTheLibraryAndTheDefaultBook) {
  Provision();
  std::string folder = vx::test::Root() + "/user/my contacts";
  std::filesystem::create_directories(folder);
  SetBookFolder(folder);
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  // OpenLikeTheClient turns the empty name into a null one, so the book's folder comes from the
  // registry value just set.
  ASSERT_EQ(OpenLikeTheClient("", &book, &buffers), S_OK);
  // OpenedBook takes over both references and releases them at the end of the test.
  OpenedBook b(book, buffers);
  std::string id = b.CreateContact("Ada", "Engines", "+44 1");
  EXPECT_EQ(b.RootRows().size(), 1u);
  // One file in this very folder shows that the contact was written where the registry pointed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

  // A given name is a folder of its own.
  std::string other = vx::test::Root() + "/user/other";
  std::filesystem::create_directories(other);
  IAddrBook* book2 = nullptr;
  IWABObject* buffers2 = nullptr;
  ASSERT_EQ(OpenLikeTheClient(other.c_str(), &book2, &buffers2), S_OK);
  OpenedBook b2(book2, buffers2);
  EXPECT_TRUE(b2.RootRows().empty());
}

TEST(WabCalls, WithoutTheRegistryValueTheSystemFolderServes) {
  Provision();
  // Without this key OpenLikeTheClient falls back to wab32.dll in the system directory.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kDllPathKey), ERROR_SUCCESS);
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  ASSERT_EQ(OpenLikeTheClient("", &book, &buffers), S_OK);
  OpenedBook b(book, buffers);
  // No folder yet (the address-book program makes it): no table, and nothing can be made.
  IABContainer* root = b.Root(2);
  IMAPITable* table = nullptr;
  EXPECT_EQ(root->GetContentsTable(0, &table), MAPI_E_NOT_FOUND);
  EXPECT_EQ(table, nullptr);
  IMAPIProp* entry = nullptr;
  std::string templ("\0\0\0\1", 4);
  EXPECT_EQ(root->CreateEntry(4, (LPENTRYID)templ.data(), 0, &entry), MAPI_E_NOT_FOUND);
  root->Release();
  std::filesystem::create_directories(vx::test::Root() + "/user/contacts");
  // The book opened before the folder existed finds it now, without being opened again.
  b.CreateContact("Bo", "", "1");
  EXPECT_EQ(b.RootRows().size(), 1u);
}

TEST(WabCalls, AParameterRecordOfAnotherSizeIsRefused) {
  Provision();
  IAddrBook* book = nullptr;
  IWABObject* buffers = nullptr;
  // The 12 goes into the size field of the parameter record; the refusal must leave the book
  // pointer null.
  EXPECT_EQ(OpenLikeTheClient("", &book, &buffers, 12), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(book, nullptr);
}

}  // namespace
}  // namespace vx::wab::test
