// The notes a user's programs leave each other: read only when they are the user's own, whole and
// small; and the notes of documents printed to fax that no fax program took.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/kernel/held_prints.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/user_notes.h"
#include "tools/testmain/vx_test.h"

namespace vx::kernel {
namespace {

TEST(UserNotes, OnlyTheUsersOwnWholeNoteIsRead) {
  const std::string note = vx::test::Root() + "/tmp/note";
  ASSERT_TRUE(WriteNote(note, "a note", {{"DISPLAY", ":5"}, {"TITLE", "two\nlines"}, {"bad=name", "x"}}));
  struct stat st;
  ASSERT_EQ(stat(note.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A value that would break the note's lines, and a name that would change its meaning, are not written.
  EXPECT_EQ(ReadNote(note, getuid()), (NoteValues{{"DISPLAY", ":5"}}));
  EXPECT_TRUE(ReadNote(note, getuid() + 1).empty()) << "another user's";

  const struct {
    const char* what;
    std::function<void()> make;
  } refused[] = {
      {"writable by the group", [&] { chmod(note.c_str(), 0620); }},
      {"a link to a note", [&] {
         std::filesystem::rename(note, note + ".real");
         std::filesystem::create_symlink(note + ".real", note);
       }},
      {"larger than a note", [&] { std::ofstream(note, std::ios::app) << std::string(9000, '#'); }},
      {"a folder", [&] {
         std::filesystem::remove(note);
         std::filesystem::create_directory(note);
       }},
  };
  for (const auto& c : refused) {
    std::filesystem::remove_all(note);
    std::filesystem::remove(note + ".real");
    ASSERT_TRUE(WriteNote(note, "a note", {{"DISPLAY", ":5"}}));
    c.make();
    EXPECT_TRUE(ReadNote(note, getuid()).empty()) << c.what;
  }
  EXPECT_EQ(ParseNote("# comment\n=x\nA=1\nA=2\nB=a=b\nC\nD=\x1b\n"), (NoteValues{{"A", "1"}, {"B", "a=b"}}));
}

TEST(HeldPrints, ANoteOfEachHeldDocumentIsKeptUntilForgotten) {
  EXPECT_TRUE(HeldPrints().empty());
  ASSERT_TRUE(RecordHeldPrint({"VendrixFax", 12, "Price\nlist", "no desktop session of yours was found", ""}));
  ASSERT_TRUE(RecordHeldPrint({"Other Fax", 3, "Memo", "the fax program did not answer", ""}));
  // A note that is still being written is no note yet.
  std::ofstream(RootPath(RootArea::User, "held-prints/VendrixFax-13.new77")) << "printer=VendrixFax\njob=13\n";
  const std::vector<HeldPrint> held = HeldPrints();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].printer, "Other Fax");
  EXPECT_EQ(held[0].job, 3);
  EXPECT_EQ(held[1].job, 12);
  EXPECT_EQ(held[1].title, "Price list") << "one line, whatever the title held";
  EXPECT_EQ(held[1].reason, "no desktop session of yours was found");
  ForgetHeldPrint(held[0]);
  ASSERT_EQ(HeldPrints().size(), 1u);
  EXPECT_EQ(HeldPrints()[0].job, 12);
}

}  // namespace
}  // namespace vx::kernel
