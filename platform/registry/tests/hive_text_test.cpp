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
  auto root = ParseHive(
      "; comment\n"
      "VXREG 1\n"
      "\n"
      "[Software\\Vendrix]\n"
      "@=sz:\"d\\u\"\n",
      &error);
  EXPECT_EQ(root, nullptr);  // \u is not an escape of ours
  EXPECT_NE(error.find("line 5"), std::string::npos) << error;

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

TEST(HiveText, RefusesDamagedFilesWithTheLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"", "empty"},
      {"VXREG 2\n", "line 1"},
      {"garbage\n", "line 1"},
      {"VXREG 1\n\"A\"=dword:00000001\n", "line 2"},          // value before any key
      {"VXREG 1\n[A\n", "line 2"},                              // unclosed key line
      {"VXREG 1\n[A\\\\B]\n", "line 2"},                         // empty key name
      {"VXREG 1\n[A%zz]\n", "line 2"},                           // bad escape
      {"VXREG 1\n[A]\n\"x\"=dword:1\n", "line 3"},              // short dword
      {"VXREG 1\n[A]\n\"x\"=hex:0g\n", "line 3"},
      {"VXREG 1\n[A]\n\"x\"=hex:01,\n", "line 3"},
      {"VXREG 1\n[A]\n\"x\"=hex(99999999999):00\n", "line 3"},
      {"VXREG 1\n[A]\n\"x\"=sz:\"open\n", "line 3"},
      {"VXREG 1\n[A]\n\"x\"=sz:\"a\" tail\n", "line 3"},
      {"VXREG 1\n[A]\n\"x\"=sz:\"\\xff\"\n", "line 3"},        // not UTF-8
      {"VXREG 1\n[A]\n\"x\"=multi_sz:\"a\",\"\"\n", "line 3"},  // empty member
      {"VXREG 1\n[A]\n\"x\"=text:\"a\"\n", "line 3"},
      {"VXREG 1\n[A]\nx=sz:\"a\"\n", "line 3"},
      {"VXREG 1\n[A]\n\"\"=sz:\"a\"\n", "line 3"},              // default value is @
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseHive(c.text, &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
  }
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
