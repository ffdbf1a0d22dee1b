// The hive text form: what it accepts, what it refuses, and that writing then reading keeps every
// name and byte.
#include <gtest/gtest.h>

#include "platform/registry/hive.h"

namespace vx::registry {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> out;
  for (int x : b) out.push_back(uint8_t(x));
  return out;
}

// Compares two hives key by key and value by value.
void ExpectSame(const Key& a, const Key& b, const std::string& where = "") {
  EXPECT_EQ(a.name(), b.name()) << where;
  ASSERT_EQ(a.values().size(), b.values().size()) << where;
  for (size_t i = 0; i < a.values().size(); ++i) {
    EXPECT_EQ(a.values()[i].name, b.values()[i].name) << where;
    EXPECT_EQ(a.values()[i].type, b.values()[i].type) << where << " " << a.values()[i].name;
    EXPECT_EQ(a.values()[i].data, b.values()[i].data) << where << " " << a.values()[i].name;
  }
  ASSERT_EQ(a.subkeys().size(), b.subkeys().size()) << where;
  for (size_t i = 0; i < a.subkeys().size(); ++i)
    ExpectSame(*a.subkeys()[i], *b.subkeys()[i], where + "\\" + a.subkeys()[i]->name());
}

TEST(HiveText, ReadsTheDocumentedForm) {
  std::string error;
  std::vector<std::string> faults;
  auto root = ParseHive(
      "; comment\n"
      "VXREG 1\n"
      "\n"
      "[Software\\Vendrix]\n"
      "@=sz:\"d\\u\"\n",
      &error, &faults);
  ASSERT_NE(root, nullptr) << error;
  EXPECT_EQ(root->Find("Software")->Find("Vendrix")->FindValue(""), nullptr);  // \u is not an escape of ours
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("line 5"), std::string::npos) << faults[0];

  root = ParseHive(
      "VXREG 1\r\n"
      "[Software\\Vendrix]\r\n"
      "@=sz:\"d\"\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "\"List\"=multi_sz:\"a\",\"b\"\r\n"
      "\"Empty\"=multi_sz:\r\n"
      "\"Blob\"=hex:01,ff\r\n"
      "\"Q\"=hex(11):01,00,00,00,00,00,00,00\r\n"
      "[Software\\Vendrix\\Sub]\r\n",
      &error);
  ASSERT_NE(root, nullptr) << error;
  const Key* k = root->Find("SOFTWARE");
  ASSERT_NE(k, nullptr);
  k = k->Find("vendrix");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->FindValue("")->data, Bytes({'d', 0, 0, 0}));
  EXPECT_EQ(k->FindValue("count")->type, 4u);
  EXPECT_EQ(k->FindValue("count")->data, Bytes({0x2a, 0, 0, 0}));
  EXPECT_EQ(k->FindValue("List")->data, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
  EXPECT_EQ(k->FindValue("Empty")->data, Bytes({0, 0}));
  EXPECT_EQ(k->FindValue("Blob")->type, 3u);
  EXPECT_EQ(k->FindValue("Q")->type, 11u);
  EXPECT_NE(k->Find("sub"), nullptr);
}

TEST(HiveText, RefusesATextThatIsNoHive) {
  for (const char* text : {"", "VXREG 2\n", "garbage\n[A]\n"}) {
    std::string error;
    EXPECT_EQ(ParseHive(text, &error), nullptr) << text;
    EXPECT_NE(error.find("not a registry hive"), std::string::npos) << text << " -> " << error;
  }
}

// Each damaged line costs only itself: the values around it are read, the fault names its line,
// and the line is written back where it stood, so writing the hive again changes nothing.
TEST(HiveText, SkipsEachDamagedLineAndWritesItBack) {
  struct Case {
    const char* damaged;
    const char* where;
  };
  const Case cases[] = {
      {"this line is garbage", "\"this line is garbage\": unexpected text"},
      {"[A", "key line without closing ']'"},
      {"[A\\\\B]", "bad key name"},  // empty key name
      {"[A%zz]", "bad key name"},
      {"\"x\"=dword:1", "dword needs 8"},
      {"\"x\"=hex:0g", "line 4"},
      {"\"x\"=hex:01,", "line 4"},
      {"\"x\"=hex(99999999999):00", "line 4"},
      {"\"x\"=sz:\"open", "line 4"},
      {"\"x\"=sz:\"a\" tail", "line 4"},
      {"\"x\"=sz:\"\\xff\"", "line 4"},  // not UTF-8
      {"\"x\"=multi_sz:\"a\",\"\"", "line 4"},  // empty member
      {"\"x\"=text:\"a\"", "line 4"},
      {"x=sz:\"a\"", "line 4"},
      {"\"\"=sz:\"a\"", "line 4"},  // the default value is @
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged);
    const std::string text = std::string("VXREG 1\n[Keep]\n\"before\"=dword:00000001\n") + c.damaged +
                             "\n\"after\"=dword:00000002\n[Keep\\Sub]\n\"below\"=dword:00000003\n";
    std::string error;
    std::vector<std::string> faults;
    auto root = ParseHive(text, &error, &faults);
    ASSERT_NE(root, nullptr) << error;
    ASSERT_FALSE(faults.empty());
    // Its number first, then the line as a person would find it in the file, then why.
    EXPECT_EQ(faults[0].rfind("line 4 \"", 0), 0u) << faults[0];
    EXPECT_NE(faults[0].find(c.where), std::string::npos) << faults[0];
    const Key* keep = root->Find("Keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_NE(keep->FindValue("before"), nullptr);
    EXPECT_EQ(keep->FindValue("x"), nullptr);
    ASSERT_NE(keep->Find("Sub"), nullptr);
    EXPECT_NE(keep->Find("Sub")->FindValue("below"), nullptr);
    EXPECT_EQ(root->Find("A"), nullptr) << "a damaged key line makes no key";

    const std::string written = WriteHive(*root);
    EXPECT_NE(written.find(std::string("\n") + c.damaged + "\n"), std::string::npos) << written;
    auto again = ParseHive(written, &error);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WriteHive(*again), written);
  }
}

// A line before any key line is written back before the root's own values: after them it
// would read as one of them.
TEST(HiveText, ALineBeforeAnyKeyStaysBeforeTheRootsValues) {
  std::vector<std::string> faults;
  std::string error;
  auto root = ParseHive("VXREG 1\n\"early\"=dword:0000002A\n[]\n@=sz:\"r\"\n", &error, &faults);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(faults.size(), 1u);
  EXPECT_EQ(root->FindValue("early"), nullptr);
  const std::string written = WriteHive(*root);
  EXPECT_EQ(written, "VXREG 1\n\"early\"=dword:0000002A\n[]\n@=sz:\"r\"\n");
  auto again = ParseHive(written, &error);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(WriteHive(*again), written);
}

// A damaged line is written back with the carriage returns it came with, so that writing and
// reading again changes nothing, however many it ends in.
TEST(HiveText, ADamagedLineKeepsItsCarriageReturns) {
  std::string error;
  auto root = ParseHive("VXREG 1\r\n\r\r\r\n[]\r\n@=sz:\"x\r\n", &error);
  ASSERT_NE(root, nullptr) << error;
  const std::string written = WriteHive(*root);
  EXPECT_NE(written.find("\r\r\r\n"), std::string::npos) << written;
  for (int round = 0; round < 2; ++round) {
    auto again = ParseHive(written, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(WriteHive(*again), written);
  }
}

// Values under a key line that cannot be read belong to no known key: none is read into
// another key, and all are kept.
TEST(HiveText, ValuesUnderADamagedKeyLineAreKeptNotMisfiled) {
  std::vector<std::string> faults;
  std::string error;
  auto root = ParseHive("VXREG 1\n[Good]\n\"g\"=dword:00000001\n[Bad%zz]\n\"v\"=dword:00000002\n[Next]\n"
                        "\"n\"=dword:00000003\n",
                        &error, &faults);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(faults.size(), 2u);
  EXPECT_EQ(root->Find("Good")->FindValue("v"), nullptr);
  EXPECT_NE(root->Find("Next")->FindValue("n"), nullptr);
  EXPECT_EQ(WriteHive(*root),
            "VXREG 1\n[Good]\n\"g\"=dword:00000001\n[Bad%zz]\n\"v\"=dword:00000002\n[Next]\n\"n\"=dword:00000003\n");
}

TEST(HiveText, WriteThenReadKeepsEveryNameAndByte) {
  Key root;
  bool created;
  Key* k = root.FindOrAdd("Software", &created)->FindOrAdd("Odd [name] 100% \"q\"\x01 \xC3\xA9", &created);
  root.FindOrAdd("Software", &created)->FindOrAdd("bad\xff", &created);  // not UTF-8
  root.FindOrAdd("empty", &created);
  root.SetValue("", 1, Bytes({'r', 0, 0, 0}));
  k->SetValue("", 1, Bytes({'x', 0, 0, 0}));
  k->SetValue("line\nbreak\\ \"quoted\"\t\x7f", 1, Bytes({0xe9, 0, 0, 0}));
  k->SetValue("unterminated", 1, Bytes({'a', 0}));
  k->SetValue("embedded nul", 2, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}));
  k->SetValue("lone surrogate", 1, Bytes({0x00, 0xd8, 0, 0}));
  k->SetValue("odd length", 1, Bytes({'a', 0, 0}));
  k->SetValue("multi", 7, Bytes({'a', 0, 0, 0, 0, 0}));
  k->SetValue("multi single nul", 7, Bytes({0, 0, 0, 0}));
  k->SetValue("dword long", 4, Bytes({1, 2, 3, 4, 5}));
  k->SetValue("none", 0, {});
  k->SetValue("big type", 0xFFFFFFFFu, Bytes({9}));
  k->SetValue("\xfe name", 3, Bytes({0, 255}));

  const std::string text = WriteHive(root);
  std::string error;
  auto back = ParseHive(text, &error);
  ASSERT_NE(back, nullptr) << error << "\n" << text;
  ExpectSame(root, *back);
  EXPECT_EQ(WriteHive(*back), text);
  // Clean texts stay readable in the file.
  EXPECT_NE(text.find("@=sz:\"x\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"multi\"=multi_sz:\"a\""), std::string::npos) << text;
}

TEST(HiveText, SubKeysKeepNameOrderAndCase) {
  Key root;
  bool created;
  for (const char* n : {"beta", "Alpha", "gamma", "ALPHA2"}) root.FindOrAdd(n, &created);
  EXPECT_FALSE((root.FindOrAdd("BETA", &created), created));
  std::vector<std::string> names;
  for (const auto& k : root.subkeys()) names.push_back(k->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
}

}  // namespace
}  // namespace vx::registry
