// The block list's dialogs: what the manager loads, adds, edits, deletes and saves, the entry
// dialog's checks, the test mode's menu, and pictures of both dialogs headless and on X.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/records/BlockDialogs.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// Each row comes back followed by "|", with "*" after a selected one, so one string checks order,
// contents and selection together.
std::string Rows(HWND dlg) { return ListRows(dlg, kBlockListControl); }
void Select(HWND dlg, std::initializer_list<int> rows) { SelectRows(dlg, kBlockListControl, rows); }

// Every case drives its dialog through the onModal hook, which is called for each modal window,
// including the message boxes a press brings up. A hook therefore looks at the window title first
// and answers with the value that window should end with. Messages shown on the way collect in
// shown_.
class BlockDialogs : public ClientFixture {
 protected:
  void SetUp() override {
    // Registers the common control window classes, which must exist before a dialog can create
    // such controls from its template.
    InitCommonControls();
    folder_ = vx::test::Root() + "/blocklist";
    fs::create_directories(folder_);
    // Only the folder is made here. A case that never calls Put starts with no list file.
    path_ = folder_ + "/" + kBlockListFileName;
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before a
  // dialog reads them.
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  // A file that cannot be opened also gives "", so an empty result alone does not prove that the
  // file exists.
  std::string Bytes() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_, path_;
};

TEST_F(BlockDialogs, ManagerListsDeletesAndSavesOnOk) {
  Put("one,first\r\ntwo,second\r\nthree,third\r\nfour,fourth\r\nfive,fifth\r\n");
  ManageBlockDialog dialog(path_.c_str());
  std::string loaded, afterDelete;
  bool editWithTwo = true, deleteWithTwo = false;
  // Pressing Delete asks its question from inside this hook, which is then entered a second time
  // with the other title. Captures by reference let the outer call go on collecting afterwards.
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) != "Block List") return 1003;  // "Yes" of the delete question
    loaded = Rows(dlg);
    SaveWindowArtefact(dlg, "dialog_155.png");
    EXPECT_GT(DarkPixelsIn(dlg, kBlockListControl), 200) << "the entries are drawn";
    // Rows count from zero: this selects "two" and "four".
    Select(dlg, {1, 3});
    editWithTwo = Enabled(dlg, kBlockEditButton);
    deleteWithTwo = Enabled(dlg, kBlockDeleteButton);
    Press(dlg, kBlockDeleteButton);
    afterDelete = Rows(dlg);
    Press(dlg, IDOK);
    return IDOK;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(loaded, "one*|two|three|four|five|");
  EXPECT_FALSE(editWithTwo);
  EXPECT_TRUE(deleteWithTwo);
  // Deleting rows 1 and 3 of five leaves indices 0 to 2, so the last selected index 3 becomes 2,
  // which is "five".
  EXPECT_EQ(afterDelete, "one|three|five*|");  // the row at the last selected index, clamped
  EXPECT_EQ(Bytes(), "one,first\r\nthree,third\r\nfive,fifth\r\n");
}

TEST_F(BlockDialogs, CancelLeavesTheFileAndOkWithNothingLeavesItEmpty) {
  Put("keep,me\r\n");
  // Cancel has to come first: it leaves the entry in the file, and the OK round needs that entry
  // as its row 0 to delete.
  for (int answer : {IDCANCEL, IDOK}) {
    ManageBlockDialog dialog(path_.c_str());
    onModal = [&](HWND dlg) -> int {
      if (WindowText(dlg) != "Block List") return 1003;  // "Yes"
      Select(dlg, {0});
      Press(dlg, kBlockDeleteButton);
      Press(dlg, answer);
      return answer;
    };
    dialog.DoModal();
    EXPECT_EQ(Bytes(), answer == IDCANCEL ? "keep,me\r\n" : "") << answer;
  }
}

TEST_F(BlockDialogs, EntryDialogRequiresAnIdAndAddsOrEditsTheEntry) {
  Put("old,entry\r\n");
  ManageBlockDialog dialog(path_.c_str());
  std::string rows, refused;
  // One hook serves four windows: the list, the two entry dialogs it opens, and the message box of
  // the refused ID. The entry dialogs run to their end inside the Press calls of the "Block List"
  // branch.
  onModal = [&](HWND dlg) -> int {
    const std::string title = WindowText(dlg);
    if (title == "Add Sender ID") {
      EXPECT_EQ(SendMessageA(GetDlgItem(dlg, kBlockIdEdit), EM_GETLIMITTEXT, 0, 0), 32);
      EXPECT_EQ(SendMessageA(GetDlgItem(dlg, kBlockDescriptionEdit), EM_GETLIMITTEXT, 0, 0), 128);
      SaveWindowArtefact(dlg, "dialog_156.png");
      // The message box passes through this hook and is answered before Press returns, so the next
      // line sees the state after the refusal.
      Press(dlg, IDOK);  // no ID: refused, the dialog stays
      EXPECT_TRUE(IsWindow(dlg));
      SetDlgItemTextA(dlg, kBlockIdEdit, "ACME, Inc");
      SetDlgItemTextA(dlg, kBlockDescriptionEdit, "Spam");
      Press(dlg, IDOK);
      return IDOK;
    }
    if (title == "Edit Sender ID") {
      char id[64] = {};
      GetDlgItemTextA(dlg, kBlockIdEdit, id, sizeof id);
      EXPECT_STREQ(id, "old");
      SetDlgItemTextA(dlg, kBlockDescriptionEdit, "changed");
      SaveWindowArtefact(dlg, "dialog_1156.png");
      Press(dlg, IDOK);
      return IDOK;
    }
    if (title == "Block List") {
      Select(dlg, {0});
      // Edit comes before Add because it works on the row just selected, and adding moves the
      // selection to the new row.
      Press(dlg, kBlockEditButton);
      Press(dlg, kBlockAddButton);
      rows = Rows(dlg);
      Press(dlg, IDOK);
      return IDOK;
    }
    refused += "[" + title + "]";  // the message box of the empty ID
    return IDOK;
  };
  dialog.DoModal();
  EXPECT_EQ(rows, "old|ACME, Inc*|");
  ASSERT_FALSE(shown_.empty());
  bool askedForId = false;
  for (const ShownMessage& m : shown_) askedForId |= m.text == "Please enter at least 1 character(s).";
  EXPECT_TRUE(askedForId);
  // The comma forces quotes around the new ID, while its description stays bare.
  EXPECT_EQ(Bytes(), "old,changed\r\n\"ACME, Inc\",Spam\r\n");
}

TEST_F(BlockDialogs, AFailedSaveIsReportedAndTheDialogStaysOpen) {
  ManageBlockDialog dialog(path_.c_str());
  // The dialog already holds the path when its folder is swapped for a regular file. No file can
  // be created below that, whichever user runs the test, which permission bits would not
  // guarantee.
  fs::remove_all(folder_);
  std::ofstream(folder_) << "a file where the folder was";
  int oks = 0;
  onModal = [&](HWND dlg) -> int {
    if (WindowText(dlg) != "Block List") return IDOK;
    Press(dlg, IDOK);
    // Counts visits to the list dialog itself; the message box returned earlier. One visit means
    // the failed save did not close and reopen it.
    ++oks;
    EXPECT_TRUE(IsWindow(dlg)) << "still open with the user's entries";
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(oks, 1);
  bool reported = false;
  for (const ShownMessage& m : shown_) reported |= m.text.find("could not be saved") != std::string::npos;
  EXPECT_TRUE(reported);
  // The failed save must not clear away what stands in its path either.
  EXPECT_TRUE(fs::is_regular_file(folder_));
}

TEST_F(BlockDialogs, TestModeOpensTheContextMenuAfterThreeSeconds) {
  Put("one,first\r\n");
  ManageBlockDialog dialog(path_.c_str());
  dialog.SetTestMode(true);
  OpenedMenu menu;
  // Timed from before the dialog starts its timer: showing and painting the dialog before the
  // modal hook is asked takes a while on a loaded machine, and counting from the hook would
  // take that time off the delay.
  const DWORD opening = GetTickCount();
  onModal = [&](HWND dlg) -> int {
    menu = WaitForMenu(10000, opening);
    // The file does hold an entry, so an empty list shows that test mode skipped the loading.
    EXPECT_EQ(Rows(dlg), "") << "nothing is loaded in test mode";
    return IDCANCEL;
  };
  dialog.DoModal();
  // Allows 100 ms of slack below the three seconds. A slow machine can only lengthen the wait, so
  // there is no tighter upper check here.
  EXPECT_GE(menu.after, 2900u);
  // With no rows there is no selection, which grays the two commands that need one.
  EXPECT_EQ(menu.items, "&Add... = 45233\n&Edit... = 45234 (grayed)\n&Delete = 45235 (grayed)\n");
}

// The same dialogs on an X server: X shows what the headless surface holds.
class BlockDialogsOnX : public ClientOnX<int> {
 protected:
  void SetUp() override {
    ClientOnX<int>::SetUp();
    InitCommonControls();
  }
};

TEST_P(BlockDialogsOnX, BothDialogsShowAsTheyRenderHeadless) {
  const std::string path = vx::test::Root() + "/" + kBlockListFileName;
  std::ofstream(path, std::ios::binary) << "Spammer,junk faxes\r\n+49 30 1234,ads\r\n";
  ManageBlockDialog dialog(path.c_str());
  std::vector<std::string> compared;
  onModal = [&](HWND dlg) -> int {
    const std::string title = WindowText(dlg);
    // Recorded on entry, so the outer dialog comes first although its hook returns last.
    compared.push_back(title);
    if (title == "Block List") {
      // Compared before Edit is pressed, while the second dialog is not yet open over this one.
      vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_155_x11.png");
      Select(dlg, {1});
      Press(dlg, kBlockEditButton);
      return IDCANCEL;
    }
    vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dialog_1156_x11.png");
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(compared, (std::vector<std::string>{"Block List", "Edit Sender ID"}));
}

// A TEST_P case runs only for the values its suite is given; a single value makes one run.
INSTANTIATE_TEST_SUITE_P(Once, BlockDialogsOnX, ::testing::Values(0));

}  // namespace
}  // namespace vx::client::testing
