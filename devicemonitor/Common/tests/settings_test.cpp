// Registry keys and the settings store over the registry layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "devicemonitor/Common/Exception.h"
#include "devicemonitor/Common/RegistryKey.h"
#include "devicemonitor/Common/SettingsStore.h"
#include "tools/testmain/vx_test.h"

namespace {

const char* kBase = "SOFTWARE\\Vendrix\\K31";

// Passing true creates the key when it is missing. The temporary object is gone at the end of the
// statement, but the key stays in the registry, which is what the stores below rely on.
void MakeBase() { RegistryKey key(kBase, true); }

// Opens for reading only, so the probe cannot create the key it asks about. Any failure to open
// counts as absent, not just a missing key.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

TEST(SettingsStore, AnAbsentValueReadWithADefaultIsWrittenAndFoundAgain) {
  MakeBase();
  SettingsStore store(kBase, "");
  DWORD value = 0;
  ASSERT_TRUE(store.getDwordWithDefault("logger", "startLog", value, 0, 0));
  EXPECT_EQ(value, 0u);
  // A second, different default tells a stored 0 from a repeated fallback: had the first call not
  // written its 0, this one would give 7.
  ASSERT_TRUE(store.getDwordWithDefault("logger", "startLog", value, 7, 0));
  EXPECT_EQ(value, 0u) << "the first default was stored";

  std::string text;
  ASSERT_TRUE(store.getStringWithDefault("names", "Owner", text, "kestrune", 0));
  // The plain getter takes no default, so its success proves that the call before it really wrote
  // the value.
  EXPECT_TRUE(store.getString("names", "Owner", text, 0));
  EXPECT_EQ(text, "kestrune");
  std::vector<BYTE> bytes, fallback{1, 2, 3};
  ASSERT_TRUE(store.getBinaryWithDefault("blobs", "B", bytes, fallback, 0));
  EXPECT_TRUE(store.getBinary("blobs", "B", bytes, 0));
  EXPECT_EQ(bytes, fallback);
  std::vector<std::string> names;
  EXPECT_TRUE(store.listValueNames("logger", names, 0));
  EXPECT_EQ(names, std::vector<std::string>{"startLog"});
  EXPECT_FALSE(store.listValueNames("", names, 0));
}

TEST(SettingsStore, ScopesUseTheUserAndSharedBranches) {
  SettingsStore local(kBase, "anna");
  EXPECT_EQ(local.pathFor(0), std::string(kBase) + "\\Local\\anna\\");
  EXPECT_EQ(local.pathFor(1), std::string(kBase) + "\\Shared\\");
  // The base already ends in a backslash here, and the result must still end in exactly one. With
  // no user name both scopes fall back to the base itself.
  SettingsStore plain(std::string(kBase) + "\\", "");
  EXPECT_EQ(plain.pathFor(0), std::string(kBase) + "\\");
  EXPECT_EQ(plain.pathFor(1), std::string(kBase) + "\\");
}

TEST(SettingsStore, FailedReadsLeaveTheDefaultAndTheCodeAsLastError) {
  SettingsStore missing("SOFTWARE\\Nowhere\\Here", "");
  // The starting 1234 differs from the default 77, so the check below sees whether a failed call
  // still assigns its output.
  DWORD value = 1234;
  EXPECT_FALSE(missing.getDwordWithDefault("logger", "All", value, 77, 0));
  EXPECT_EQ(value, 77u) << "never left unset when the base key is missing";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  MakeBase();
  SettingsStore store(kBase, "");
  ASSERT_TRUE(store.setString("logger", "All", "not a number", 0));
  value = 5;
  EXPECT_FALSE(store.getDwordWithDefault("logger", "All", value, 9, 0));
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(GetLastError(), 0u) << "a type mismatch the read did not report leaves 0";
  // Still false after the defaulted read: the text was left in place. Had the default 9 been
  // stored over it, this read would succeed.
  EXPECT_FALSE(store.getDword("logger", "All", value, 0));
  EXPECT_FALSE(store.getDword("absent", "All", value, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SettingsStore, DeleteAllRefusesShallowBasePathsAndKeepsSoftware) {
  // Each of these bases has at most one key name once the separators are set aside, so deleting it
  // would reach a whole top-level branch.
  for (const char* base : {"", "A", "\\SOFTWARE\\"}) {
    SettingsStore store(base, "");
    EXPECT_FALSE(store.deleteAll()) << base;
  }
  MakeBase();
  SettingsStore store(kBase, "");
  ASSERT_TRUE(store.setDword("a\\b", "x", 1, 0));
  ASSERT_TRUE(store.deleteAll());
  EXPECT_FALSE(KeyExists(kBase));
  EXPECT_TRUE(KeyExists("SOFTWARE\\Vendrix"));

  // With a user: that user's branch goes; the base goes with the last user.
  SettingsStore anna(kBase, "anna"), ben(kBase, "ben");
  // There is no MakeBase before this: the base went with the deleteAll above, so the write has to
  // create the path down to Local\anna again.
  ASSERT_TRUE(anna.setDword("s", "x", 1, 0));
  ASSERT_TRUE(ben.setDword("s", "x", 1, 0));
  ASSERT_TRUE(anna.deleteAll());
  EXPECT_FALSE(KeyExists(std::string(kBase) + "\\Local\\anna"));
  EXPECT_TRUE(KeyExists(std::string(kBase) + "\\Local\\ben"));
  ASSERT_TRUE(ben.deleteAll());
  EXPECT_FALSE(KeyExists(kBase));
}

TEST(RegistryKey, RecursiveDeleteOfSoftwareEmptiesButKeepsIt) {
  { RegistryKey make("SOFTWARE\\One\\SOFTWARE\\Two", true); }
  { RegistryKey make("SOFTWARE\\Three", true); }
  // The walk starts at SOFTWARE itself, so keys left there by an earlier test are in its range as
  // well.
  RegistryKey::recurseDeleteKey("SOFTWARE", HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(KeyExists("SOFTWARE"));
  EXPECT_FALSE(KeyExists("SOFTWARE\\Three"));
  // A nested key named SOFTWARE is kept too, and so is the path to it; the walk still ends.
  EXPECT_TRUE(KeyExists("SOFTWARE\\One\\SOFTWARE"));
  EXPECT_FALSE(KeyExists("SOFTWARE\\One\\SOFTWARE\\Two"));
}

TEST(RegistryKey, WrongTypesAndMissingKeysThrowWithTheirMessages) {
  RegistryKey key("SOFTWARE\\Typed", true);
  key.setValue("n", DWORD{5});
  std::string text;
  try {
    key.getValue("n", text);
    // Reached only when getValue did not throw.
    FAIL();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.getMessage(), "RegistryKey::getValue(string) n : incorrect value type");
  }
  DWORD absent = 3;
  // An absent value is an ordinary false with the output untouched, unlike the wrong type above,
  // which throws.
  EXPECT_FALSE(key.getValue("none", absent));
  EXPECT_EQ(absent, 3u);
  EXPECT_THROW(RegistryKey("SOFTWARE\\Missing", false), Win32Exception);
}

TEST(RegistryKey, KeysAreNeverWritableByOthers) {
  const mode_t old = umask(0);  // even a permissive umask gives no write to others
  { RegistryKey make("SOFTWARE\\Modes\\Inner", true); }
  // The umask belongs to the whole process, so it is put back before the assertions, which may
  // leave the test early.
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((vx::test::Root() + "/machine/registry.txt").c_str(), &st), 0);
  // Octal 022 covers write for group and for others: mode 0644 passes, while 0664 leaves 020 and
  // fails.
  EXPECT_EQ(st.st_mode & 022, 0u);
}
