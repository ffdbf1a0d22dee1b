// Script files: the four class scripts assemble, load, and survive a disassembly round trip;
// damaged files are refused before anything runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "engine/FaxEngine.h"
#include "engine/ScriptImage.h"
#include "engine/ScriptOpcodes.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "tools/fasm/Assembler.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

// A file that cannot be opened yields an empty string, not an error, so callers that need the
// content check for empty themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parameter is a script's base name. It selects both the .fasm source in engine/scripts and
// the built .dat file.
class ClassScriptTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassScriptTest, AssemblesLoadsAndRoundTrips) {
  const std::string dir = testing::SourceDir() + "/engine/scripts";
  std::string source = ReadFile(dir + "/" + GetParam() + ".fasm");
  ASSERT_FALSE(source.empty());
  // Only this first assembly gets a folder reader, so the source may use .include. The
  // disassembled text below is assembled without one and has to stand on its own.
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(fasm::Assemble(source, &bytes, &error, fasm::FolderReader(dir))) << error;

  // The build's copy is the same bytes.
  std::string built = ReadFile(testing::BuildDir() + "/faxscripts/" + GetParam() + ".dat");
  EXPECT_EQ(built, std::string(bytes.begin(), bytes.end()));

  ScriptImage image;
  ASSERT_EQ(ParseScript(bytes.data(), bytes.size(), &image), ScriptError::kOk);
  // Both entries exist and every block is closed.
  bool send = false, receive = false;
  // Offsets and lengths are in bytes. An instruction is a length word, an opcode word and its
  // operands, and a zero length ends the code. For example 6, kOpEntry, 0 fills bytes 0 to 5, with
  // the opcode at 2, the operand at 4 and the next instruction at 6. The bound of at + 3 keeps
  // both the length and the opcode word inside the code.
  for (size_t at = 0; at + 3 < image.code_size && image.Word(at); at += image.Word(at)) {
    // Entry 0 counts as the send side and an entry with another number as the receive side.
    if (image.Word(at + 2) == kOpEntry) (image.Word(at + 4) == 0 ? send : receive) = true;
  }
  EXPECT_TRUE(send);
  EXPECT_TRUE(receive);

  // The round trip compares bytes, not text, so the disassembler is free to lay out its listing
  // differently from the source.
  std::string text;
  ASSERT_TRUE(fasm::Disassemble(bytes.data(), bytes.size(), &text, &error)) << error;
  std::vector<uint8_t> again;
  ASSERT_TRUE(fasm::Assemble(text, &again, &error)) << error;
  EXPECT_EQ(again, bytes);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClassScriptTest,
                         ::testing::Values("class1", "class10", "class2", "class20"));

// Builds a script file by hand: header, strings, then code words.
std::vector<uint8_t> Build(uint16_t count, int16_t block_size, const std::string& block,
                           const std::vector<uint16_t>& code) {
  // Header bytes other than the two counts stay zero, which the loader accepts, as the "fine" case
  // shows.
  std::vector<uint8_t> b(kScriptHeaderSize, 0);
  b[54] = uint8_t(count);
  b[55] = uint8_t(count >> 8);
  // The size goes through uint16_t so that a negative value keeps its bit pattern: -2 becomes
  // 0xFFFE, stored as FE FF.
  b[56] = uint8_t(uint16_t(block_size));
  b[57] = uint8_t(uint16_t(block_size) >> 8);
  // The block goes in at its real length whatever block_size declares. That is how a case can
  // claim 400 bytes and hold 6.
  b.insert(b.end(), block.begin(), block.end());
  for (uint16_t w : code) {
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
  }
  return b;
}

TEST(ScriptLoaderTest, RejectionTable) {
  // The explicit length keeps the embedded NULs; without it the string would end after "OK".
  const std::string two("OK\0AT\0", 6);
  // Indexes count from 0, so with two strings index 2 is already out of range. Lengths include the
  // length and opcode words, hence the minimum of 4. In the block count case, 8 bytes leave room
  // for the count and one candidate, yet the count says 5.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ScriptError error;
  } cases[] = {
      {"fine", Build(2, 6, two, {6, kOpEntry, 0, 6, kOpExit, 1, 0}), ScriptError::kOk},
      {"empty string block", Build(0, 0, "", {6, kOpExit, 1, 0}), ScriptError::kOk},
      {"truncated header", std::vector<uint8_t>(30, 0), ScriptError::kTruncatedHeader},
      {"negative block size", Build(0, -2, "", {6, kOpExit, 1, 0}), ScriptError::kBadStringBlock},
      {"block past the end", Build(1, 400, two, {}), ScriptError::kBadStringBlock},
      {"last string without NUL", Build(1, 2, "OK", {6, kOpExit, 1, 0}), ScriptError::kBadStringBlock},
      {"more strings counted than held", Build(3, 6, two, {6, kOpExit, 1, 0}), ScriptError::kBadStringCount},
      {"no code", Build(2, 6, two, {0}), ScriptError::kNoCode},
      {"length below 4", Build(0, 0, "", {2, kOpExit, 0}), ScriptError::kBadLength},
      {"odd length", Build(0, 0, "", {5, kOpExit, 1, 0}), ScriptError::kBadLength},
      {"instruction past the end", Build(0, 0, "", {6, kOpEntry, 0, 40, kOpExit}), ScriptError::kPastEnd},
      {"missing operand", Build(0, 0, "", {4, kOpExit, 0}), ScriptError::kBadOperands},
      {"text index out of range", Build(2, 6, two, {10, kOpSend, 0, kVarConst, 2, 0}), ScriptError::kBadStringIndex},
      {"block count beyond the instruction", Build(2, 6, two, {8, kOpRxBlock, 5, 0, 0}), ScriptError::kBadOperands},
      {"block candidate out of range", Build(2, 6, two, {8, kOpRxBlock, 1, 9, 0}), ScriptError::kBadStringIndex},
      {"jump outside the code", Build(0, 0, "", {6, kOpGoto, 7, 0}), ScriptError::kBadJump},
      {"gosub to a missing label", Build(0, 0, "", {6, kOpLabel, 1, 6, kOpGosub, 2, 0}), ScriptError::kBadJump},
      {"scan source index out of range",
       Build(2, 6, two, {16, kOpScan, 0, 1, 0, kVarConst, 7, kVarN1, 0}), ScriptError::kBadStringIndex},
  };
  for (const auto& c : cases) {
    ScriptImage image;
    std::string detail;
    EXPECT_EQ(ParseScript(c.bytes.data(), c.bytes.size(), &image, &detail), c.error)
        << c.what << ": " << detail;
    // The engine gets the same bytes as the parser and must agree with it: it counts as loaded
    // only when parsing returned kOk.
    testing::FakeSession s;
    FaxEngine e(c.bytes.data(), c.bytes.size(), &s, &s.log);
    EXPECT_EQ(e.IsLoaded(), c.error == ScriptError::kOk) << c.what;
  }
}

TEST(ScriptLoaderTest, AFileInTheCurrentFolderTakesPrecedenceOverTheResource) {
  // The exit codes tell the two scripts apart: 11 means the resource ran, 12 the file in the
  // folder.
  std::vector<uint8_t> from_resource = testing::AssembleOrDie("ENTRY 0\nEXIT 11\nENDSCRIPT\n");
  // Records each resource id requested, so the test can also prove that no lookup took place.
  std::vector<int> asked;
  SetScriptResourceLookup([&](int id) {
    asked.push_back(id);
    return from_resource;
  });
  testing::FakeSession s;
  {
    FaxEngine e("mystery.dat", &s, &s.log);  // unknown names use resource 1
    ASSERT_TRUE(e.IsLoaded());
    e.Start(0);
    EXPECT_EQ(e.Run(), 11);
  }
  EXPECT_EQ(asked, std::vector<int>{1});

  std::string cwd = vx::test::Root() + "/tmp";
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::vector<uint8_t> local = testing::AssembleOrDie("ENTRY 0\nEXIT 12\nENDSCRIPT\n");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the engine opens it.
  std::ofstream(cwd + "/class2.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(local.data()), std::streamsize(local.size()));
  FaxEngine e("class2.dat", &s, &s.log);
  ASSERT_TRUE(e.IsLoaded());
  e.Start(0);
  EXPECT_EQ(e.Run(), 12);
  EXPECT_EQ(asked, std::vector<int>{1});  // the resource was not asked again
  // The lookup holds references to from_resource and asked, so it must be removed before they go
  // out of scope.
  SetScriptResourceLookup(nullptr);
  std::remove((cwd + "/class2.dat").c_str());  // later cases look for the built-in scripts here
}

TEST(ScriptLoaderTest, TheBuiltInScriptsComeFromTheServerResources) {
  // Points the resource search at the modules of this build, so the bytes can be compared with the
  // scripts built alongside them.
  setenv("VX_MODULE_PATH", (testing::BuildDir() + "/modules").c_str(), 1);
  std::string cwd = vx::test::Root() + "/tmp";  // no script files here
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  for (const char* name : {"class1", "class10", "class2", "class20"}) {
    std::vector<uint8_t> bytes = FindScriptBytes(std::string(name) + ".dat", nullptr);
    std::string built = ReadFile(testing::BuildDir() + "/faxscripts/" + name + ".dat");
    // Without this check a missing built file and a failed lookup would both be empty and compare
    // as equal.
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), built) << name;
  }
  // Any other name takes the class 1 script.
  EXPECT_EQ(FindScriptBytes("class7.dat", nullptr), FindScriptBytes("class1.dat", nullptr));
}

TEST(AssemblerTest, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    // Matched as a substring of the error. The first case also fixes the position: the unknown
    // label is used on the second line, hence "source:2".
    const char* fragment;
  } cases[] = {
      {"ENTRY 0\nGOTO nowhere\n", "source:2: unknown label"},
      {"ENTRY 0\nFROB 1\n", "unknown instruction"},
      {"ENTRY 0\nSEND \"open\n", "unterminated quote"},
      {"x:\nx:\n", "defined twice"},
      {"SET N1\n", "missing operand"},
      {"SET N9, 1\n", "bad variable"},
      {".include \"missing.fasm\"\n", "cannot include"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    // No folder reader is passed, so the .include case cannot be resolved and has to fail.
    EXPECT_FALSE(fasm::Assemble(c.source, &out, &error)) << c.source;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vx::engine
