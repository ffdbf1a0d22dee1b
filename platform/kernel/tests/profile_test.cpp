// INI profile functions: reading, writing, deleting, and writers in two processes at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

namespace {

// Runs the INI profile functions against a real file, user/test.ini under the folder that
// VENDRIX_ROOT names, so that variable must be set. The fixture writes the file afresh before a
// test body runs. Tests then read values through the functions and check raw bytes by direct file
// access, which separates what was stored from what a read reports. The last two tests also start
// a child process that writes its own keys to the same file, and wait for its exit before checking
// the result.
std::string Root() { return std::getenv("VENDRIX_ROOT"); }

// Binary mode keeps "\r\n" as stored, so a test can compare line endings too. A file that cannot
// be opened gives "".
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is closed at the end of the statement, so the new text is on file before
// the next profile call.
void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = Root() + "/user/test.ini";
    Spit(path_,
         "; settings\r\n"
         "[FaxGeneral]\r\n"
         "AutoReceive = 1\r\n"
         "ReceiveID=  \"  quoted id \"  \r\n"
         "BannerFont=Arial\r\n"
         "Empty=\r\n"
         "Unicode=Grüße\r\n"
         "# comment=not a key\r\n"
         "\r\n"
         "[Port1]\r\n"
         "Send=1\r\n"
         "Class1=0\r\n"
         "\r\n"
         "[Port2]\r\n"
         "Send=0\r\n");
  }
  // Filling the buffer with a non-zero byte means a terminator found by strlen was written by the
  // call. Size 0 still allocates one byte, but the call is told 0 and must return 0. This suits
  // single values only: a list has NULs inside, so strlen would stop at its first name.
  std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256) {
    std::vector<char> buf(size ? size : 1, '\x7f');
    DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, path_.c_str());
    EXPECT_EQ(n, size ? std::strlen(buf.data()) : 0u);
    return std::string(buf.data(), n);
  }
  std::string path_;
};

TEST_F(Profile, ReadsValuesWithoutCaseDefaultsAndTrimming) {
  // Outer blanks go first, then the quotes, so the blanks inside "  quoted id " stay. A key that
  // is present but empty gives "", not the default. Defaults lose trailing blanks, and a null
  // default counts as "".
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"FaxGeneral", "AutoReceive", "x", "1"},
      {"FAXGENERAL", "autoreceive", "x", "1"},
      {"FaxGeneral", "ReceiveID", "x", "  quoted id "},
      {"FaxGeneral", "Empty", "x", ""},
      {"FaxGeneral", "Unicode", "x", "Grüße"},
      {"FaxGeneral", "# comment", "x", "x"},
      {"FaxGeneral", "Missing", "fallback  ", "fallback"},
      {"FaxGeneral", "Missing", nullptr, ""},
      {"NoSection", "Send", "d", "d"},
      {"port1", "SEND", "d", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
  // Bare names live in the user area.
  char buf[16];
  EXPECT_EQ(GetPrivateProfileStringA("Port2", "Send", "", buf, sizeof buf, "test.ini"), 1u);
  EXPECT_STREQ(buf, "0");
  EXPECT_EQ(GetPrivateProfileStringA("Port2", "Send", "none", buf, sizeof buf, "missing.ini"), 4u);
}

TEST_F(Profile, CopiesAtMostSizeMinusOneWithoutCuttingACharacter) {
  // The size includes the terminator: 4 leaves room for "Ari", 1 for the terminator alone.
  EXPECT_EQ(Get("FaxGeneral", "BannerFont", "", 4), "Ari");
  EXPECT_EQ(Get("FaxGeneral", "BannerFont", "", 1), "");
  EXPECT_EQ(Get("FaxGeneral", "BannerFont", "", 0), "");
  // "Grüße": 'ü' is two bytes; a cut inside it drops it whole.
  EXPECT_EQ(Get("FaxGeneral", "Unicode", "", 4), "Gr");
}

TEST_F(Profile, IntegersAndTheirDefaults) {
  Spit(path_, "[N]\na=42\nb=-1\nc=12abc\nd=abc\ne=\nf= 7\n");
  struct Case {
    const char* key;
    // Parsing stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0. The default 99
    // is for a missing or empty value, and -1 comes back as its unsigned 32-bit pattern.
    UINT want;
  } cases[] = {{"a", 42}, {"b", 0xFFFFFFFFu}, {"c", 12}, {"d", 0}, {"e", 99}, {"f", 7}, {"missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, path_.c_str()), c.want) << c.key;
}

TEST_F(Profile, ListsSectionsAndKeysAsDoubleNulTerminatedText) {
  char buf[256];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, sizeof buf, path_.c_str());
  // The count leaves out the closing NUL: three names with their own NULs make 11 + 6 + 6 = 23,
  // and n + 1 takes in the 24th byte.
  EXPECT_EQ(std::string(buf, n + 1), std::string("FaxGeneral\0Port1\0Port2\0", 24));
  n = GetPrivateProfileStringA("port1", nullptr, nullptr, buf, sizeof buf, path_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Send\0Class1\0", 13));
  // Too small: cut, still double-terminated, and size - 2 returned.
  n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 8, path_.c_str());
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(buf, 8), std::string("FaxGen\0\0", 8));
}

TEST_F(Profile, WritesChangeOnlyWhatWasAskedAndAreReadBackAtOnce) {
  // A match without case keeps the file's spelling of section and key; the rewritten line loses
  // the blanks around "=".
  ASSERT_TRUE(WritePrivateProfileStringA("faxgeneral", "AUTORECEIVE", "0", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("FaxGeneral", "AutoShutDown", "15", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Port3", "Queue", "1", path_.c_str()));
  // A null value deletes the key, a null key deletes the whole section, and deleting what is not
  // there succeeds without creating the section.
  ASSERT_TRUE(WritePrivateProfileStringA("Port1", "Class1", nullptr, path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Port2", nullptr, nullptr, path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Nothing", "Here", nullptr, path_.c_str()));
  // Rewriting turns "\r\n" into "\n". The new key goes after the section's last key, ahead of the
  // trailing comment line.
  EXPECT_EQ(Slurp(path_),
            "; settings\n"
            "[FaxGeneral]\n"
            "AutoReceive=0\n"
            "ReceiveID=  \"  quoted id \"  \n"
            "BannerFont=Arial\n"
            "Empty=\n"
            "Unicode=Grüße\n"
            "AutoShutDown=15\n"
            "# comment=not a key\n"
            "\n"
            "[Port1]\n"
            "Send=1\n"
            "\n"
            "[Port3]\n"
            "Queue=1\n");
  // Another writer changes the file behind our back: the next read sees it.
  Spit(path_, "[FaxGeneral]\nAutoReceive=7\n");
  EXPECT_EQ(Get("FaxGeneral", "AutoReceive"), "7");
}

TEST_F(Profile, RefusesWritesThatWouldChangeTheFilesStructure) {
  std::string before = Slurp(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "two\nlines"}, {"S", "k=v", "x"}, {"S]", "k", "x"},
      {"S", "", "x"},           {"", "k", "x"},    {"S", "[k]", "x"},
      {nullptr, "k", "x"},
  };
  for (const Case& c : cases) {
    // Cleared on each pass, so an error code left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, path_.c_str())) << c.key;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Slurp(path_), before);
  // A folder that does not exist is a failure, not a silent success.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (Root() + "/no/such/dir/x.ini").c_str()));
  // With all three names null there is nothing to write and the call succeeds, while a null
  // section with a key is refused above.
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str()));
}

TEST_F(Profile, WideFormsRoundTrip) {
  // Widens byte by byte, which is right only while the path is ASCII.
  std::u16string file(path_.begin(), path_.end());
  ASSERT_TRUE(WritePrivateProfileStringW(u"Wide", u"Name", u"Grüße ☎", file.c_str()));
  char16_t buf[32];
  DWORD n = GetPrivateProfileStringW(u"WIDE", u"name", u"", buf, 32, file.c_str());
  EXPECT_EQ(std::u16string(buf, n), u"Grüße ☎");
  // Sizes count UTF-16 units here, so "ü" takes one place and three characters fit in a buffer of
  // 4.
  n = GetPrivateProfileStringW(u"Wide", u"Name", u"", buf, 4, file.c_str());
  EXPECT_EQ(std::u16string(buf, n), u"Grü");
  EXPECT_EQ(GetPrivateProfileIntW(u"Port1", u"Send", 5, file.c_str()), 1u);
  n = GetPrivateProfileStringW(u"Port1", nullptr, u"", buf, 32, file.c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Send\0Class1\0", 13));
  EXPECT_EQ(Get("Wide", "Name"), "Grüße ☎");
}

// Shared by the child's default, the parent's loop and the expected totals; the "child999" lookup
// below also relies on it being 1000.
constexpr int kWrites = 1000;

// Child: writes its own keys while the parent writes others to the same file (how many: the
// second argument, when given).
VX_CHILD(write_many_keys) {
  std::string path = args.at(0);
  const int writes = args.size() > 1 ? std::atoi(args[1].c_str()) : kWrites;
  for (int i = 0; i < writes; ++i) {
    std::string key = "child" + std::to_string(i);
    // Exit code 1 carries a failed write to the parent, which expects 0 from WaitChild.
    if (!WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(i).c_str(), path.c_str()))
      return 1;
  }
  return 0;
}

TEST_F(Profile, TwoProcessesWritingAtOnceLoseNothing) {
  pid_t child = vx::test::SpawnChild("write_many_keys", {path_});
  for (int i = 0; i < kWrites; ++i) {
    std::string key = "parent" + std::to_string(i);
    // The lower-case section name is deliberate: both writers must end up in one section whichever
    // of them creates it.
    ASSERT_TRUE(WritePrivateProfileStringA("shared", key.c_str(), std::to_string(i).c_str(), path_.c_str()));
  }
  ASSERT_EQ(vx::test::WaitChild(child, 120000), 0);
  // Every key of both writers is there with its value: read the file's lines directly.
  std::istringstream lines(Slurp(path_));
  std::map<std::string, std::string> shared;
  bool in_shared = false;
  for (std::string line; std::getline(lines, line);) {
    // The flag changes only at a header line and holds for the lines that follow it.
    if (!line.empty() && line[0] == '[') in_shared = line == "[Shared]" || line == "[shared]";  // the first writer spells it
    size_t eq = line.find('=');
    if (in_shared && eq != std::string::npos) shared[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Checked before the lookups below, because operator[] would add an empty entry for a missing
  // key and hide the loss.
  EXPECT_EQ(shared.size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(shared["parent" + std::to_string(i)], std::to_string(i));
    EXPECT_EQ(shared["child" + std::to_string(i)], std::to_string(i));
  }
  EXPECT_EQ(GetPrivateProfileIntA("SHARED", "child999", -1, path_.c_str()), 999u);
  // The other sections survived every rewrite, and one [Shared] section holds all.
  EXPECT_EQ(Get("Port1", "Send"), "1");
  std::string text = Slurp(path_);
  // "hared]" fits both spellings; the first and last match being the same place means there is a
  // single header.
  EXPECT_EQ(text.find("hared]"), text.rfind("hared]"));
}

// One file named two ways (here through a linked folder) is still one file to take turns on.
TEST_F(Profile, WritersNamingOneFileDifferentlyLoseNothing) {
  constexpr int kEach = 300;
  const std::string alias = Root() + "/user/alias";
  ASSERT_EQ(symlink((Root() + "/user").c_str(), alias.c_str()), 0);
  // The child gets the path through the link and the parent the direct one, so a lock keyed on the
  // path text would not make them take turns.
  pid_t child = vx::test::SpawnChild("write_many_keys", {alias + "/test.ini", std::to_string(kEach)});
  for (int i = 0; i < kEach; ++i) {
    std::string key = "parent" + std::to_string(i);
    ASSERT_TRUE(WritePrivateProfileStringA("Shared", key.c_str(), "p", path_.c_str()));
  }
  ASSERT_EQ(vx::test::WaitChild(child, 120000), 0);
  int missing = 0;
  for (int i = 0; i < kEach; ++i) {
    // Adds 1 for each lost or wrong key, giving one total instead of up to 600 failures.
    missing += Get("Shared", ("parent" + std::to_string(i)).c_str()) != "p";
    missing += Get("Shared", ("child" + std::to_string(i)).c_str()) != std::to_string(i);
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace
