// The registry probe a client makes before it offers the contacts store, and the start that
// follows it, with and without the contacts service installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/outlook/outlook.h"
#include "platform/outlook/provision.h"
#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"

namespace vx::outlook {
namespace {

constexpr const char* kClientName = "Desktop Contacts";

// Whether a contacts client of that name is registered: the subkeys of HKLM
// "SOFTWARE\Clients\Contacts", compared ignoring case.
bool ContactsClientRegistered(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kContactsClientsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD i = 0;; ++i) {
    char sub[128] = {};
    DWORD size = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (strcasecmp(sub, name) == 0) found = true;
  }
  RegCloseKey(key);
  return found;
}

TEST(ContactsProbe, WithTheServiceTheClientAndItsServerAreRegistered) {
  ASSERT_FALSE(ContactsServiceProgram().empty()) << "evolution-data-server is not installed";
  std::string error;
  ASSERT_TRUE(ProvisionContacts(kClientName, &error)) << error;
  EXPECT_TRUE(ContactsClientRegistered("desktop contacts"));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Outlook.Application", &clsid), S_OK);
  EXPECT_TRUE(IsEqualIID(clsid, CLSID_OutlookApplication));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{0006F03A-0000-0000-C000-000000000046}\\LocalServer32", 0,
                          KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  char value[256] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(value)) << value;
}

TEST(ContactsProbe, WithoutTheServiceNothingIsOfferedAndNothingStarts) {
  std::string error;
  ASSERT_TRUE(ProvisionContacts(kClientName, &error)) << error;
  // The service goes away (as when it is uninstalled): setup runs again.
  std::string empty = vx::test::Root() + "/share";
  std::filesystem::create_directories(empty);
  setenv("XDG_DATA_DIRS", empty.c_str(), 1);
  ASSERT_TRUE(ProvisionContacts(kClientName, &error)) << error;
  EXPECT_FALSE(ContactsClientRegistered(kClientName));
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Outlook.Application", &clsid), CO_E_CLASSSTRING);
  IUnknown* created = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_OutlookApplication, nullptr, 7, IID_IUnknown, reinterpret_cast<void**>(&created)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(created, nullptr);
}

}  // namespace
}  // namespace vx::outlook
