// The resource compiler's preprocessor and its refusals. The full layouts are checked by the
// resource functions' tests, which read a compiled script back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/rc/rc_compiler.h"
#include "tools/rc/rc_lexer.h"
#include "tools/testmain/vx_test.h"

namespace vx::rc {
namespace {

// The stream is a temporary, so it is flushed and closed at the end of that statement, before the
// compiler opens the path. Binary mode keeps zero bytes and line ends exactly as given. A file of
// the same name is overwritten.
std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = vx::test::Root() + "/tmp/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Goes through the serialized bytes instead of using the compiler's own object, so a bundle that
// cannot be read back fails here. The check does not stop the test: a caller must test for null
// before using the result.
std::unique_ptr<vx::kernel::ResourceBundle> Compile(const std::string& text, CompileOptions options = {}) {
  CompileResult r = CompileScript(WriteScript("script.rc", text), options);
  std::string error;
  auto b = vx::kernel::ResourceBundle::FromBytes(r.bundle.Bytes(), &error);
  EXPECT_NE(b, nullptr) << error;
  return b;
}

// The text of string `id` as the compiler stored it (blocks of 16 counted UTF-16 strings).
std::u16string StringOf(const vx::kernel::ResourceBundle& b, uint16_t id) {
  // Type 6 is the string table. Id 101 lies in block 101 / 16 + 1 = 7, at slot 101 % 16 = 5.
  const auto* e = b.Find(vx::kernel::ResourceId(6), vx::kernel::ResourceId(uint16_t(id / 16 + 1)));
  // A marker text, so that a missing block differs from an empty slot, which reads as "".
  if (!e) return u"<no block>";
  auto d = b.Data(*e);
  size_t at = 0;
  // Slots have no index, so the earlier ones are walked: each takes two bytes of count plus two
  // per unit, and an empty one just the two.
  for (int i = 0; i < id % 16; ++i) at += 2 + 2 * size_t(d[at] | (d[at + 1] << 8));
  const size_t n = d[at] | (d[at + 1] << 8);
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += char16_t(d[at + 2 + 2 * i] | (d[at + 3 + 2 * i] << 8));
  return s;
}

TEST(RcCompiler, PreprocessorConditionsMacrosAndIncludes) {
  // A header shared with code: its declarations are not resources.
  WriteScript("inc/ids.h",
              "#pragma once\n#define BASE 100\n#define NEXT (BASE + 1)\n#define F(x) x\n"
              "namespace ids { constexpr int kBase = BASE; }\n");
  CompileOptions options;
  // The script is written to tmp itself, so ids.h in tmp/inc is found only through this search
  // directory.
  options.search_dirs.push_back(vx::test::Root() + "/tmp/inc");
  options.defines["FROM_COMMAND_LINE"] = "7";
  auto b = Compile(
      "#include <windows.h>\n"  // known names are built in
      "#include \"ids.h\"\n"
      "#if defined(BASE) && BASE > 50\n"
      "STRINGTABLE BEGIN NEXT \"next\" END\n"
      "#elif 1\n"
      "STRINGTABLE BEGIN 1 \"wrong\" END\n"
      "#else\n"
      "#error never\n"
      "#endif\n"
      "#ifndef MISSING\n"
      "  #ifdef FROM_COMMAND_LINE\n"
      "STRINGTABLE BEGIN FROM_COMMAND_LINE, \"seven\" /* comment */ END\n"
      "  #endif\n"
      "#endif\n"
      "#define MULTI 200 \\\n"
      "  + 3\n"
      "STRINGTABLE\n"
      "BEGIN\n"
      "  MULTI \"line \"\"joined\"\"\\n\" // trailing comment\n"
      "  0x10 | 2, \"or\"\n"
      "END\n"
      "VS_VERSION_INFO VERSIONINFO FILEVERSION 1,0,0,0 BEGIN END\n",
      options);
  ASSERT_NE(b, nullptr);
  // NEXT expands to (BASE + 1) and then to (100 + 1). The string is there only if the #if branch
  // was taken.
  EXPECT_EQ(StringOf(*b, 101), u"next");
  EXPECT_EQ(StringOf(*b, 7), u"seven");
  // 200 + 3 from a macro continued over two lines; the doubled quotes have become single ones and
  // \n a line break.
  EXPECT_EQ(StringOf(*b, 203), u"line \"joined\"\n");
  EXPECT_EQ(StringOf(*b, 18), u"or");
  // Id 1 belongs to the #elif branch, which must stay off. Its block exists because id 7 shares
  // it, so the expected answer is an empty slot and not the marker for a missing block.
  EXPECT_EQ(StringOf(*b, 1), u"");
  EXPECT_NE(b->Find(vx::kernel::ResourceId(16), vx::kernel::ResourceId(1)), nullptr);  // VS_VERSION_INFO is 1
}

TEST(RcCompiler, FilesReadAreReportedForBuildDependencies) {
  WriteScript("dep/ids.h", "#define ONE 1\n");
  WriteScript("dep/data.bin", "abc");
  // The data file is named without quotes, and its resource id comes from the header, so both
  // other files are needed to compile this script.
  const std::string script = WriteScript("dep/main.rc", "#include \"ids.h\"\nONE RCDATA data.bin\n");
  CompileResult r = CompileScript(script, {});
  std::set<std::string> names;
  // Only the file names are compared, because the directory depends on where the test runs; the
  // loop below checks that the paths are absolute.
  for (const std::string& f : r.files_read) names.insert(std::filesystem::path(f).filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"main.rc", "ids.h", "data.bin"}));
  for (const std::string& f : r.files_read) EXPECT_TRUE(std::filesystem::path(f).is_absolute()) << f;
}

TEST(RcCompiler, FaultsAreRefusedWithFileAndLine) {
  WriteScript("not.bmp", "BM");
  // The length is passed because the text starts with a zero byte and would otherwise be taken as
  // empty.
  WriteScript("bad.ico", std::string("\0\0\1\0\1\0", 6));
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"STRINGTABLE BEGIN 1 \"a\"\n", "END expected at end of input"},
      {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND\n", ":3: duplicate string id 1"},
      {"1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n", ":2: duplicate resource"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  FANCYTEXT \"x\", 1, 0, 0, 1, 1\nEND\n", ":3: unknown control statement"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", 1, 0, 0, 1, 1, WS_NONSENSE\nEND\n", ":3: unknown name 'WS_NONSENSE'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\", 70000, 0, 0, 1, 1\nEND\n", ":3: control id does not fit"},
      {"1 DIALOG 0, 0, 40000, 10\nBEGIN\nEND\n", ":1: coordinate out of range"},
      {"1 BITMAP \"missing.bmp\"\n", ":1: cannot find file 'missing.bmp'"},
      {"1 BITMAP \"not.bmp\"\n", "not a BMP file"},
      {"1 ICON \"bad.ico\"\n", "icon directory is cut short"},
      {"STRINGTABLE BEGIN 1 \"\xff\" END\n", ":1: text is not valid UTF-8"},
      {"1 ACCELERATORS BEGIN \"^A\", 1, VIRTKEY END\n", ":1: '^' keys are ASCII"},
      {"1 ACCELERATORS BEGIN \"a\", 1, SHIFT END\n", "SHIFT and CONTROL need VIRTKEY"},
      {"1 ACCELERATORS BEGIN \"ab\", 1 END\n", "one character"},
      {"1 MENU BEGIN POPUP \"p\" BEGIN END END\n", "popup menu has no items"},
      {"#if 1\n1 RCDATA BEGIN 1 END\n", "#if without #endif"},
      {"#include \"nowhere.h\"\n", ":1: cannot find included file"},
      {"#bogus\n", ":1: unknown directive"},
      {"STRINGTABLE BEGIN 99999999999 \"a\" END\n", "number too large"},
      {"1 RCDATA BEGIN 70000 END\n", "does not fit in 16 bits"},
      {"1 RCDATA BEGIN 1 / 0 END\n", "division by zero"},
      {"STRINGTABLE BEGIN 1 \"open\nEND\n", ":1: unterminated"},
      {"/* never closed\n", "unterminated comment"},
  };
  for (const Case& c : cases) {
    // Only Error is caught; any other exception leaves the loop and fails the test as a whole. The
    // checks in here do not stop at a failure, so one run reports every case that went wrong.
    try {
      CompileScript(WriteScript("bad.rc", c.script), {});
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.script << " -> " << what;
      // The file must be named even where no line is given, as with a missing #endif, which is
      // reported for the file as a whole.
      EXPECT_NE(what.find("bad.rc"), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace vx::rc
