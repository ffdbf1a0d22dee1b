// The registry functions through their public interface, on a fresh system root per test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/hive_check.h"
#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string MachineHive() { return vx::test::Root() + "/machine/registry.txt"; }
std::string UserHive() { return vx::test::Root() + "/user/registry.txt"; }

HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition), ERROR_SUCCESS)
      << path;
  return k;
}

TEST(Registry, CreateReportsDispositionAndOpenFindsKeysWithoutCase) {
  DWORD disposition = 0;
  HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\TolvexPorts\\Fax1\\Application", &disposition);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(k);
  k = Create(HKEY_LOCAL_MACHINE, "software\\tolvexports\\FAX1\\application", &disposition);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(k);

  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\TOLVEXPORTS", 0, KEY_READ, &opened), ERROR_SUCCESS);
  // The stored case is kept: enumeration shows it as created.
  char name[64];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(opened, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Fax1");
  EXPECT_EQ(size, 4u);
  // A relative open from an open key, and the W form of the same.
  HKEY app = nullptr;
  EXPECT_EQ(RegOpenKeyExW(opened, u"fax1\\Application", 0, KEY_READ, &app), ERROR_SUCCESS);
  RegCloseKey(app);
  RegCloseKey(opened);

  struct Bad {
    const char* path;
    LONG result;
  };
  for (const Bad& b : {Bad{"Software\\Missing", ERROR_FILE_NOT_FOUND}, Bad{"\\Software", ERROR_BAD_PATHNAME},
                       Bad{"Software\\\\TolvexPorts", ERROR_BAD_PATHNAME}}) {
    HKEY none = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, b.path, 0, KEY_READ, &none), b.result) << b.path;
    EXPECT_EQ(none, nullptr);
  }
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, std::string(256, 'k').c_str(), 0, KEY_READ, &opened),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345)), ERROR_INVALID_HANDLE);
}

// Each value type set through one form and read through both, with size probing.
TEST(Registry, ValuesRoundTripWithSizeProbingInBothForms) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\VendrixFax\\Brindle\\Settings");
  struct Case {
    const char* name;
    DWORD type;
    std::vector<uint8_t> set_a;       // bytes given to the A form
    std::vector<uint8_t> expect_a;    // bytes the A form reads back
    std::vector<uint8_t> expect_w;    // bytes the W form reads back
  };
  auto u16 = [](std::u16string s) {
    std::vector<uint8_t> b;
    for (char16_t c : s) {
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(c >> 8));
    }
    return b;
  };
  auto u8 = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const Case cases[] = {
      {"Text", REG_SZ, u8(std::string("Fa\xC3\xA7" "ade", 7) + '\0'), u8(std::string("Fa\xC3\xA7" "ade", 7) + '\0'),
       u16(std::u16string(u"Fa\u00E7ade") + u'\0')},
      {"Unterminated", REG_SZ, u8("abc"), u8(std::string("abc", 4)), u16(std::u16string(u"abc", 4))},
      {"Expand", REG_EXPAND_SZ, u8(std::string("%HOME%\\x", 9)), u8(std::string("%HOME%\\x", 9)),
       u16(std::u16string(u"%HOME%\\x", 9))},
      {"Multi", REG_MULTI_SZ, u8(std::string("a\0bc\0\0", 6)), u8(std::string("a\0bc\0\0", 6)),
       u16(std::u16string(u"a\0bc\0\0", 6))},
      {"Count", REG_DWORD, {0x2a, 0, 0, 0}, {0x2a, 0, 0, 0}, {0x2a, 0, 0, 0}},
      {"Blob", REG_BINARY, {0, 1, 2, 0xff}, {0, 1, 2, 0xff}, {0, 1, 2, 0xff}},
      {"EmptyBlob", REG_BINARY, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, c.set_a.data(), DWORD(c.set_a.size())), ERROR_SUCCESS);
    for (bool wide : {false, true}) {
      const std::vector<uint8_t>& expected = wide ? c.expect_w : c.expect_a;
      const std::u16string wname(c.name, c.name + std::strlen(c.name));
      auto query = [&](LPDWORD type, LPBYTE data, LPDWORD size) {
        return wide ? RegQueryValueExW(k, wname.c_str(), nullptr, type, data, size)
                    : RegQueryValueExA(k, c.name, nullptr, type, data, size);
      };
      DWORD type = 0, size = 0;
      EXPECT_EQ(query(&type, nullptr, &size), ERROR_SUCCESS);  // size probe
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(size, expected.size());
      std::vector<uint8_t> buf(expected.size() + 8, 0xcc);
      if (!expected.empty()) {
        DWORD small = DWORD(expected.size() - 1);
        type = 0;
        EXPECT_EQ(query(&type, buf.data(), &small), ERROR_MORE_DATA);
        EXPECT_EQ(small, expected.size());
        EXPECT_EQ(type, c.type);
      }
      size = DWORD(buf.size());
      EXPECT_EQ(query(&type, buf.data(), &size), ERROR_SUCCESS);
      EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), expected);
    }
  }
  // Names compare without case; a missing value and a NULL size with data are errors.
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(k, "COUNT", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x2au);
  EXPECT_EQ(RegQueryValueExA(k, "Nope", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(k, "Count", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), nullptr),
            ERROR_INVALID_PARAMETER);

  // The W form sets UTF-16 with its byte count; the port-monitor style default value.
  const std::u16string app = u"/usr/bin/faxdesk";
  EXPECT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(app.c_str()),
                           DWORD((app.size() + 1) * 2)), ERROR_SUCCESS);
  char text[64];
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(k, "", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "/usr/bin/faxdesk");
  EXPECT_EQ(size, app.size() + 1);
  RegCloseKey(k);

  // It is all in a readable text file.
  const std::string file = ReadFile(UserHive());
  EXPECT_NE(file.find("[Software\\VendrixFax\\Brindle\\Settings]"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Count\"=dword:0000002a"), std::string::npos) << file;
  EXPECT_NE(file.find("@=sz:\"/usr/bin/faxdesk\""), std::string::npos) << file;
}

TEST(Registry, EnumerationOrderBuffersAndKeyInfo) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Enum");
  for (const char* sub : {"zeta", "Alpha", "mid"}) RegCloseKey(Create(k, sub));
  const DWORD one = 1;
  for (const char* v : {"second", "first", "A longer value name"})
    RegSetValueExA(k, v, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExA(k, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("\xC3\xA9t\xC3\xA9"), 6);

  std::vector<std::string> keys;
  char name[32];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    const LONG r = RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "mid", "zeta"}));
  DWORD size = 4;  // "zeta" needs 5 with its terminator
  EXPECT_EQ(RegEnumKeyExA(k, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  char16_t wname[8];
  EXPECT_EQ(RegEnumKeyW(k, 0, wname, 8), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(wname), u"Alpha");

  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof name, type = 0;
    const LONG r = RegEnumValueA(k, i, name, &name_size, nullptr, &type, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(name_size, std::strlen(name));
    values.push_back(name);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"second", "first", "A longer value name", "text"}));
  DWORD name_size = sizeof name, type = 0, data_size = 2;
  BYTE data[8];
  EXPECT_EQ(RegEnumValueA(k, 0, name, &name_size, nullptr, &type, data, &data_size), ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 4u);

  // A non-ASCII name counts UTF-8 bytes in the A form and UTF-16 units in the W form.
  RegSetValueExW(k, u"Gr\u00F6\u00DFe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  DWORD name_units = 8;
  char16_t wvalue[8];
  EXPECT_EQ(RegEnumValueW(k, 4, wvalue, &name_units, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name_units, 5u);
  EXPECT_EQ(std::u16string(wvalue), u"Gr\u00F6\u00DFe");
  name_size = sizeof name;
  EXPECT_EQ(RegEnumValueA(k, 4, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name_size, 7u);
  EXPECT_EQ(RegDeleteValueA(k, "GR\xC3\xB6\xC3\x9F" "E"), ERROR_SUCCESS);  // ASCII letters fold, others match as they are

  DWORD sub_keys = 0, max_sub = 0, count = 0, max_name = 0, max_data = 0;
  EXPECT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &sub_keys, &max_sub, nullptr, &count, &max_name,
                             &max_data, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 3u);
  EXPECT_EQ(max_sub, 5u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(max_name, 19u);
  EXPECT_EQ(max_data, 6u);  // "été" in UTF-8 with its terminator
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &max_data, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(max_data, 8u);  // the same text in UTF-16
  RegCloseKey(k);
}

TEST(Registry, DeletingValuesAndKeys) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Del\\Child\\Grandchild");
  RegCloseKey(k);
  HKEY del = Create(HKEY_LOCAL_MACHINE, "Software\\Del");
  const DWORD v = 5;
  RegSetValueExA(del, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  EXPECT_EQ(RegDeleteValueA(del, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(del, "v"), ERROR_FILE_NOT_FOUND);

  HKEY child = nullptr;
  ASSERT_EQ(RegOpenKeyExA(del, "Child", 0, KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(del, "Child"), ERROR_ACCESS_DENIED);  // it still has a sub-key
  EXPECT_EQ(RegDeleteKeyA(del, "child\\GRANDCHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(del, "Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(del, "Child"), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key says so.
  EXPECT_EQ(RegSetValueExA(child, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(del);
}

TEST(Registry, AccessRightsOfAHandleAreEnforced) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rights"));
  HKEY read_only = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &read_only), ERROR_SUCCESS);
  const DWORD v = 1;
  EXPECT_EQ(RegSetValueExA(read_only, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(read_only, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(read_only);
  HKEY query_only = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_QUERY_VALUE, &query_only), ERROR_SUCCESS);
  char name[8];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(query_only, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(query_only);
}

// Opening a key that is there only reads the hive, by either call: where the writers' lock cannot
// be taken (a read-only folder; a folder in the lock file's place stops a user the mode does not)
// it still opens and reads, while a change is refused rather than made without the lock.
TEST(Registry, AnExistingKeyOpensWhereTheWritersLockCannotBeTaken) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Kept");
  const DWORD seven = 7;
  ASSERT_EQ(RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  const std::string hive = ReadFile(UserHive());
  const std::filesystem::path folder = vx::test::Root() + "/user";
  std::filesystem::remove(UserHive() + ".lock");
  ASSERT_TRUE(std::filesystem::create_directory(UserHive() + ".lock"));
  using std::filesystem::perms;
  std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec, std::filesystem::perm_options::replace);

  DWORD disposition = 0;
  k = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\KEPT", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  HKEY opened = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &opened), ERROR_SUCCESS);
  for (HKEY handle : {k, opened}) {
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(handle, "v", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
  }
  // Writers still lock: a new value or a new key is refused, and the hive is as it was.
  EXPECT_EQ(RegSetValueExA(k, "w", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_CANTWRITE);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyExA(k, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr), ERROR_CANTWRITE);
  EXPECT_EQ(made, nullptr);
  RegCloseKey(opened);
  RegCloseKey(k);
  std::filesystem::permissions(folder, perms::owner_all, std::filesystem::perm_options::replace);
  EXPECT_EQ(ReadFile(UserHive()), hive);
}

TEST(Registry, AliasesRemoteMachinesAndKeysThatAreNotKept) {
  HKEY k = Create(HKEY_CLASSES_ROOT, "CLSID\\{1234}\\LocalServer32");
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("faxdesk.exe"), 12);
  RegCloseKey(k);
  HKEY via_machine = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{1234}\\LocalServer32", 0, KEY_READ,
                          &via_machine), ERROR_SUCCESS);
  RegCloseKey(via_machine);
  RegCloseKey(Create(HKEY_CURRENT_CONFIG, "Display"));
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Hardware Profiles\\Current\\Display",
                          0, KEY_READ, &via_machine), ERROR_SUCCESS);
  RegCloseKey(via_machine);
  RegCloseKey(Create(HKEY_USERS, ".DEFAULT\\Software"));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ".DEFAULT", 0, KEY_READ, &via_machine), ERROR_FILE_NOT_FOUND);

  for (HKEY gone : {HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA}) {
    HKEY r = nullptr;
    EXPECT_EQ(RegOpenKeyExA(gone, "Anything", 0, KEY_READ, &r), ERROR_CALL_NOT_IMPLEMENTED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(gone, "Global", nullptr, nullptr, nullptr, &size), ERROR_CALL_NOT_IMPLEMENTED);
  }

  HKEY remote = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegConnectRegistryA("\\\\faxserver", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
  EXPECT_EQ(remote, nullptr);
  EXPECT_EQ(RegConnectRegistryW(u"\\\\faxserver", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
  EXPECT_EQ(RegConnectRegistryA(nullptr, HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
  EXPECT_EQ(remote, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegConnectRegistryA("\\\\localhost", HKEY_CURRENT_USER, &remote), ERROR_SUCCESS);
  EXPECT_EQ(remote, HKEY_CURRENT_USER);
  EXPECT_EQ(RegCloseKey(remote), ERROR_SUCCESS);
}

TEST(Registry, OldFormsOnDefaultValues) {
  EXPECT_EQ(RegSetValueA(HKEY_LOCAL_MACHINE, "Software\\Old\\Sub", REG_SZ, "default text", 0), ERROR_SUCCESS);
  char buf[32];
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "Software\\Old\\Sub", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "default text");
  EXPECT_EQ(size, 13);
  // A key whose default value was never set reads as an empty text.
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_LOCAL_MACHINE, "Software\\Old", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(RegSetValueA(HKEY_LOCAL_MACHINE, "Software\\Old", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Old\\Made", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "software\\old\\made", &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST(Registry, UserShellFoldersPointIntoTheUserArea) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS);
  char path[512];
  DWORD size = sizeof path;
  ASSERT_EQ(RegQueryValueExA(k, "Local AppData", nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(path), vx::test::Root() + "/user\\Local Settings\\Application Data");
  RegCloseKey(k);
}

TEST(Registry, AFileThatIsNoHiveGivesAClearErrorAndIsNeverOverwritten) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Good"));
  const std::string damaged = "VXRGE 1\n[Software\\Good]\n\"v\"=dword:00000012\n";
  WriteFile(MachineHive(), damaged);

  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Good", 0, KEY_READ, &k), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_REGISTRY_CORRUPT);
  const DWORD v = 1;
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
            ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(ReadFile(MachineHive()), damaged);

  // The other hive goes on working, and mending the file brings the machine hive back.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Still"));
  WriteFile(MachineHive(), "VXREG 1\n[Software\\Good]\n\"v\"=dword:00000012\n");
  DWORD value = 0, size = 4;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Good", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x12u);
  RegCloseKey(k);
}

// The start's check of a hive file. A file that is no hive is put aside byte for byte under a new
// name, never over an earlier copy, and a fresh hive takes its place and keeps what is stored
// next; a readable file with lines it cannot read is left as it is and the lines are named.
TEST(Registry, TheStartsCheckPutsAsideAFileThatIsNoHiveAndNamesSkippedLines) {
  const std::string utf16("\xff\xfeV\0X\0R\0E\0G\0 \0001\0\n\0", 18);
  struct Case {
    const char* name;
    std::string content;
    bool setAside;
    const char* said;  // in the damage or the first skipped line
  } cases[] = {
      {"empty", "", true, "empty file"},
      {"cut before its first line ends", "VXR", true, "not a registry hive"},
      {"UTF-16", utf16, true, "not a registry hive"},
      {"a garbage line", "VXREG 1\n[Software\\Kept]\n\"v\"=dword:00000007\ngarbage \x01 here\n", false,
       "line 4 \"garbage \\x01 here\": unexpected text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(UserHive());
    std::filesystem::remove(vx::test::Root() + "/user/registry.damaged.txt");
    std::filesystem::remove(vx::test::Root() + "/user/registry.damaged-2.txt");
    WriteFile(UserHive(), c.content);
    // A copy from an earlier damage is there already: it is not overwritten.
    WriteFile(vx::test::Root() + "/user/registry.damaged.txt", "an earlier copy");

    vx::registry::HiveCheck check;
    ASSERT_EQ(vx::registry::CheckHiveFile(HKEY_CURRENT_USER, &check), ERROR_SUCCESS);
    EXPECT_EQ(check.path, UserHive());
    EXPECT_EQ(ReadFile(vx::test::Root() + "/user/registry.damaged.txt"), "an earlier copy");
    if (c.setAside) {
      EXPECT_EQ(check.kept_copy, vx::test::Root() + "/user/registry.damaged-2.txt");
      EXPECT_EQ(ReadFile(check.kept_copy), c.content);
      EXPECT_NE(check.damage.find(c.said), std::string::npos) << check.damage;
      EXPECT_TRUE(check.skipped_lines.empty());
      // The fresh hive is read and written like any other, and kept.
      HKEY k = Create(HKEY_CURRENT_USER, "Software\\New");
      const DWORD one = 1;
      EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
      RegCloseKey(k);
      EXPECT_NE(ReadFile(UserHive()).find("[Software\\New]\n\"v\"=dword:00000001\n"), std::string::npos);
      EXPECT_NE(ReadFile(UserHive()).find("Shell Folders"), std::string::npos) << "the hive's initial contents";
    } else {
      EXPECT_EQ(check.kept_copy, "");
      ASSERT_EQ(check.skipped_lines.size(), 1u);
      EXPECT_EQ(check.skipped_lines[0], c.said);
      EXPECT_EQ(ReadFile(UserHive()), c.content) << "left as it is";
      EXPECT_FALSE(std::filesystem::exists(vx::test::Root() + "/user/registry.damaged-2.txt"));
    }
    // Checked again: nothing more to say, nothing more set aside.
    const std::string now = ReadFile(UserHive());
    vx::registry::HiveCheck again;
    ASSERT_EQ(vx::registry::CheckHiveFile(HKEY_CURRENT_USER, &again), ERROR_SUCCESS);
    EXPECT_EQ(again.kept_copy, "");
    EXPECT_EQ(again.skipped_lines.size(), c.setAside ? 0u : 1u);
    EXPECT_EQ(ReadFile(UserHive()), now);
  }
  // No hive file at all is nothing to mend.
  std::filesystem::remove(MachineHive());
  vx::registry::HiveCheck none;
  EXPECT_EQ(vx::registry::CheckHiveFile(HKEY_LOCAL_MACHINE, &none), ERROR_SUCCESS);
  EXPECT_EQ(none.kept_copy, "");
  EXPECT_FALSE(std::filesystem::exists(MachineHive()));
  EXPECT_EQ(vx::registry::CheckHiveFile(HKEY_CLASSES_ROOT, &none), ERROR_INVALID_HANDLE);
}

// A line damaged by hand costs that line alone: every other value of the hive is read, the
// damage is reported once however often the hive is read or written, and a write keeps the
// damaged text in its key's section so that nothing a person could still mend is lost.
TEST(Registry, ADamagedLineIsSkippedReportedOnceAndKeptWhenTheHiveIsWritten) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Halvyn\\Settings");
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(k, "FirstTime", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("Ann"), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  std::string text = ReadFile(UserHive());
  const size_t at = text.find("\"Name\"");
  ASSERT_NE(at, std::string::npos) << text;
  text.insert(at, "this line is garbage\n");
  WriteFile(UserHive(), text);

  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 3; ++pass) {
    k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvyn\\Settings", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    char name[16] = {};
    DWORD size = sizeof name;
    EXPECT_EQ(RegQueryValueExA(k, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(name), &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Ann");
    const DWORD value = DWORD(pass);
    EXPECT_EQ(RegSetValueExA(k, "Pass", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(": unexpected text"), std::string::npos) << said;
  EXPECT_EQ(said.find("registry:"), said.rfind("registry:")) << "reported once:\n" << said;

  const std::string written = ReadFile(UserHive());
  // In its key's section, after the values.
  EXPECT_NE(written.find("\"Pass\"=dword:00000002\nthis line is garbage\n"), std::string::npos) << written;
}

}  // namespace
