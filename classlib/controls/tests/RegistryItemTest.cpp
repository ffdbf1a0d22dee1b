// Registry items: path splitting and normalisation, hives, machines, typed reads and writes
// checked through the registry's own calls, expansion, subkey counts and the archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "classlib/controls/WKRegistryItem.h"
#include "platform/mfc/file.h"

namespace {

// Follows a registry item from its path text to the stored data. A path is split into machine,
// hive, key and value name and must join up again to the normalised full path; the same item then
// opens its key, writes and reads. RawValue looks into the registry without the item, so an error
// made alike in writing and reading still shows. Two tables drive the parameterised tests, one for
// splitting and one for roots that open or are refused, and failures are compared as HRESULT
// values from GetLastResult.
struct SplitCase {
  const char* name;
  const char* path;
  const char* machine;
  const char* hive;
  const char* key;
  const char* value;
  const char* full;
};
// The test framework finds this function by the type of its argument and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class RegistryItemSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RegistryItemSplit, SplitsAndRebuildsThePath) {
  const SplitCase& c = GetParam();
  CWKRegistryItem item(c.path);
  EXPECT_EQ(std::string(item.GetMachine()), c.machine);
  EXPECT_EQ(std::string(item.GetHive()), c.hive);
  EXPECT_EQ(std::string(item.GetKey()), c.key);
  EXPECT_EQ(std::string(item.GetValueName()), c.value);
  // The key keeps a backslash at both ends, so the four parts joined in order give the full path
  // with nothing added between them.
  EXPECT_EQ(std::string(item.GetFullPath()), c.full);
}

// The text after the last backslash is the value name, except that a single part after the hive
// counts as a key: "\CurrentUser\Software" has no value name. A missing hive becomes \CurrentUser
// only when a key follows, so a machine alone or an empty path stays without one. Hive names match
// without regard to case but keep the spelling given.
INSTANTIATE_TEST_SUITE_P(
    Paths, RegistryItemSplit,
    ::testing::Values(
        SplitCase{"machine", "\\\\srv\\LocalMachine\\Software\\A\\B", "\\\\srv", "\\LocalMachine",
                  "\\Software\\A\\", "B", "\\\\srv\\LocalMachine\\Software\\A\\B"},
        SplitCase{"no_hive_means_current_user", "\\Software\\A\\B", "", "\\CurrentUser",
                  "\\Software\\A\\", "B", "\\CurrentUser\\Software\\A\\B"},
        SplitCase{"key_without_value", "\\CurrentUser\\Software", "", "\\CurrentUser",
                  "\\Software\\", "", "\\CurrentUser\\Software\\"},
        SplitCase{"leading_backslash_added", "LocalMachine\\X\\Y", "", "\\LocalMachine", "\\X\\",
                  "Y", "\\LocalMachine\\X\\Y"},
        SplitCase{"hive_without_case", "\\classesroot\\.tif\\Content Type", "", "\\classesroot",
                  "\\.tif\\", "Content Type", "\\classesroot\\.tif\\Content Type"},
        SplitCase{"hive_name_must_end_at_backslash", "\\CurrentUserX\\A\\B", "", "\\CurrentUser",
                  "\\CurrentUserX\\A\\", "B", "\\CurrentUser\\CurrentUserX\\A\\B"},
        SplitCase{"hive_alone", "\\DynData", "", "\\DynData", "", "", "\\DynData"},
        SplitCase{"hive_and_backslash", "\\Users\\", "", "\\Users", "", "", "\\Users"},
        SplitCase{"machine_alone", "\\\\srv", "\\\\srv", "", "", "", "\\\\srv"},
        SplitCase{"only_backslashes", "\\\\\\", "", "", "", "", ""},
        SplitCase{"empty", "", "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryItemParts, PartsAreNormalised) {
  CWKRegistryItem item;
  // Backslashes may be missing or misplaced in the parts: "srv" gains two in front, the hive's
  // trailing one moves to its front, and the key is enclosed on both sides.
  item.SetParts("srv", "LocalMachine\\", "Software\\A", "B");
  EXPECT_EQ(std::string(item.GetFullPath()), "\\\\srv\\LocalMachine\\Software\\A\\B");
  item.SetParts("", "", "\\Software\\", "");
  EXPECT_EQ(std::string(item.GetFullPath()), "\\CurrentUser\\Software\\");
  // Parts made only of backslashes count as empty. Without a key no default hive is put in either,
  // so only the value name remains.
  item.SetParts("\\\\", "\\", "\\\\", "V");
  EXPECT_EQ(std::string(item.GetFullPath()), "V");
}

// What the registry itself holds for a value of HKEY_CURRENT_USER, read without the item.
std::string RawValue(const char* key, const char* name, DWORD* type) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &k) != 0) return "<no key>";
  char data[256] = {};
  DWORD size = sizeof data;
  LONG r = RegQueryValueExA(k, name, nullptr, type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  // The string is built from the size reported, not up to the first zero, so a stored terminator
  // is part of the result. The 8 characters of "ring.wav" therefore come back as 9 bytes.
  return r == 0 ? std::string(data, size) : "<no value>";
}

TEST(RegistryItemValues, StringsAndDwordsReachTheRegistry) {
  CWKRegistryItem item("\\CurrentUser\\Software\\Vendrix\\Sounds\\Ring");
  ASSERT_TRUE(item.WriteString("ring.wav"));
  EXPECT_EQ(item.GetLastResult(), 0);
  DWORD type = 0;
  EXPECT_EQ(RawValue("Software\\Vendrix\\Sounds", "Ring", &type), std::string("ring.wav\0", 9));
  EXPECT_EQ(type, DWORD(REG_SZ));
  // A name passed to a call replaces the value name from the path for that call; the key stays the
  // same.
  ASSERT_TRUE(item.WriteDword(0x12345678, "Volume"));
  // "NoName" stands for the key's unnamed default value, which the raw read finds under an empty
  // name. The read further down uses "noname", so case does not matter.
  ASSERT_TRUE(item.WriteString("default text", "NoName"));
  EXPECT_EQ(RawValue("Software\\Vendrix\\Sounds", "", &type), std::string("default text\0", 13));

  // A second item reads them back, opening the key itself.
  CWKRegistryItem reader("\\CurrentUser\\Software\\Vendrix\\Sounds\\Ring");
  CString text;
  EXPECT_TRUE(reader.ReadString(text));
  EXPECT_EQ(std::string(text), "ring.wav");
  DWORD volume = 0;
  EXPECT_TRUE(reader.ReadDword(volume, "Volume"));
  EXPECT_EQ(volume, 0x12345678u);
  EXPECT_TRUE(reader.ReadString(text, "noname"));
  EXPECT_EQ(std::string(text), "default text");
  CByteArray bytes;
  DWORD size = 0;
  // A wanted type of 0 accepts whatever type is stored, and the type found comes back to the
  // caller.
  EXPECT_TRUE(reader.ReadValue("Volume", 0, &bytes, &type, &size));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(bytes.GetSize(), 4);
  // The number is stored with its lowest byte first, so 0x12345678 begins with 0x78.
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(reader.GetSubKeyCount(), 0);
}

TEST(RegistryItemValues, TypeMismatchesAndMissingValuesGiveTheirResults) {
  CWKRegistryItem item("\\CurrentUser\\Software\\T\\Value");
  ASSERT_TRUE(item.WriteDword(7));
  CString text = "untouched";
  EXPECT_FALSE(item.ReadString(text));  // a number read as a string
  // The low word holds the Win32 error: 0x0D is 13, invalid data, for a type that does not fit,
  // and 2 further down is "file not found", for a missing value or key.
  EXPECT_EQ(item.GetLastResult(), HRESULT(0x8007000D));
  EXPECT_FALSE(item.ReadString(text, nullptr, FALSE, FALSE, "fallback"));
  EXPECT_EQ(item.GetLastResult(), HRESULT(0x8007000D));
  // A default is copied to the output although the call returns FALSE, so the result must be
  // judged by the return value and not by the text.
  EXPECT_EQ(std::string(text), "fallback");
  DWORD type = 0;
  EXPECT_FALSE(item.ReadValue(nullptr, REG_BINARY, nullptr, &type, nullptr));
  EXPECT_EQ(type, DWORD(REG_DWORD));  // the type found is still reported

  EXPECT_FALSE(item.ReadString(text, "Missing", TRUE, TRUE, "def"));
  EXPECT_EQ(item.GetLastResult(), HRESULT(0x80070002));
  EXPECT_EQ(std::string(text), "def");
  CWKRegistryItem absent("\\CurrentUser\\Software\\Nowhere\\V");
  DWORD value = 0;
  EXPECT_FALSE(absent.ReadDword(value));
  EXPECT_EQ(absent.GetLastResult(), HRESULT(0x80070002));
  // -1 means that the key cannot be opened, unlike 0 for a key without subkeys. It also shows that
  // the failed read above did not create the key.
  EXPECT_EQ(absent.GetSubKeyCount(), -1);
}

TEST(RegistryItemValues, ExpandableStringsAreExpandedOnlyWhenAsked) {
  setenv("VX_ITEM_DIR", "/opt/sounds", 1);
  CWKRegistryItem item("\\CurrentUser\\Software\\T\\Path");
  // The last argument stores the text as REG_EXPAND_SZ with the variable left in it; expansion
  // takes place on reading.
  ASSERT_TRUE(item.WriteString("%VX_ITEM_DIR%/ring.wav", nullptr, TRUE));
  DWORD type = 0;
  RawValue("Software\\T", "Path", &type);
  EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
  CString text;
  // The first flag accepts an expandable value and the second expands it, so the same stored text
  // gives the folder here and the raw text two lines below.
  EXPECT_TRUE(item.ReadString(text, nullptr, TRUE, TRUE));
  EXPECT_EQ(std::string(text), "/opt/sounds/ring.wav");
  EXPECT_TRUE(item.ReadString(text, nullptr, TRUE, FALSE));
  EXPECT_EQ(std::string(text), "%VX_ITEM_DIR%/ring.wav");
  // Not accepted: the value is refused and the default stands in (expandable, but not expanded).
  EXPECT_FALSE(item.ReadString(text, nullptr, FALSE, TRUE, "%VX_ITEM_DIR%"));
  EXPECT_EQ(std::string(text), "%VX_ITEM_DIR%");
  // A missing value's default is expanded when both flags are set.
  EXPECT_FALSE(item.ReadString(text, "Missing", TRUE, TRUE, "%VX_ITEM_DIR%/x"));
  EXPECT_EQ(std::string(text), "/opt/sounds/x");
}

struct MachineCase {
  const char* name;
  const char* path;
  bool ok;
  HRESULT result;
};
void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

class RegistryItemRoots : public ::testing::TestWithParam<MachineCase> {};

// Writing opens the key on demand. Where the root is refused, the item must stay closed and the
// read that follows must fail too.
TEST_P(RegistryItemRoots, OpensLocalRootsAndRefusesOthersCleanly) {
  const MachineCase& c = GetParam();
  CWKRegistryItem item(c.path);
  EXPECT_EQ(item.WriteString("x") != FALSE, c.ok);
  EXPECT_EQ(item.GetLastResult(), c.result);
  EXPECT_EQ(item.IsOpen(), c.ok);
  CString text;
  EXPECT_EQ(item.ReadString(text) != FALSE, c.ok);
  if (c.ok) {
    EXPECT_EQ(std::string(text), "x");
  }
}

// A machine name is accepted when it means this computer, as localhost does. The low word 0x35 is
// 53, network path not found, and 0x78 is 120, call not implemented, for the two hives that cannot
// be opened.
INSTANTIATE_TEST_SUITE_P(
    Machines, RegistryItemRoots,
    ::testing::Values(
        MachineCase{"local_machine_hive", "\\LocalMachine\\Software\\T\\V", true, 0},
        MachineCase{"this_machine_by_name", "\\\\localhost\\LocalMachine\\Software\\T\\V", true, 0},
        MachineCase{"users_hive", "\\Users\\Default\\T\\V", true, 0},
        MachineCase{"other_machine", "\\\\faxhost\\LocalMachine\\Software\\T\\V", false,
                    HRESULT(0x80070035)},  // the network path is not found
        MachineCase{"performance_data", "\\PerformanceData\\T\\V", false, HRESULT(0x80070078)},
        MachineCase{"dyn_data", "\\DynData\\T\\V", false, HRESULT(0x80070078)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryItemKeys, CountsSubkeysAndOpensExplicitly) {
  // The second path creates "b" on the way to "c". Tree then has the direct subkeys "a" and "b",
  // and "c" one level deeper is not counted.
  for (const char* path : {"\\CurrentUser\\Software\\Tree\\a\\V", "\\CurrentUser\\Software\\Tree\\b\\c\\V"})
    ASSERT_TRUE(CWKRegistryItem(path).WriteString("v"));
  // The closing backslash makes Tree the key; without it Tree would be taken as a value name under
  // Software.
  CWKRegistryItem tree("\\CurrentUser\\Software\\Tree\\");
  EXPECT_EQ(tree.GetSubKeyCount(), 2);
  CWKRegistryItem fresh("\\CurrentUser\\Software\\Fresh\\V");
  DWORD disposition = 0;
  // TRUE allows the key to be created, and the disposition tells a new key from one that was
  // already there.
  ASSERT_TRUE(fresh.Open(TRUE, KEY_ALL_ACCESS, nullptr, 0, nullptr, &disposition));
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  // Setting a new path closes the key.
  fresh.SetFullPath("\\CurrentUser\\Software\\Fresh\\W");
  EXPECT_FALSE(fresh.IsOpen());
  // Opening without permission to create works because W is only another value name in the key
  // Fresh, which the first Open created.
  EXPECT_TRUE(fresh.Open(FALSE, KEY_READ));
}

TEST(RegistryItemArchive, StoresTheFullPathAsOneText) {
  CMemFile file;
  {
    CWKRegistryItem item("Software\\A\\B");
    CArchive ar(&file, CArchive::store);
    item.Serialize(ar);
    // Closing the archive writes its buffer to the file, so this must come before the length is
    // checked.
    ar.Close();
  }
  const std::string path = "\\CurrentUser\\Software\\A\\B";
  // A short string is archived as one length byte and its characters without a terminator. The
  // path has 25 characters, so the file holds 26 bytes.
  ASSERT_EQ(file.GetLength(), 1 + path.size());
  file.SeekToBegin();
  BYTE bytes[64] = {};
  file.Read(bytes, sizeof bytes);
  EXPECT_EQ(bytes[0], path.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1), path.size()), path);
  // The raw read moved the file position, so the file is rewound before it is loaded.
  file.SeekToBegin();
  CWKRegistryItem loaded;
  CArchive ar(&file, CArchive::load);
  loaded.Serialize(ar);
  EXPECT_EQ(std::string(loaded.GetKey()), "\\Software\\A\\");
  EXPECT_EQ(std::string(loaded.GetValueName()), "B");
}

}  // namespace
