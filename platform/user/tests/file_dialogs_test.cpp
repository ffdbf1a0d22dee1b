// File dialogs through the modal hook: the hook's choice, the flags' checks, the outputs.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/dialogs.h"
#include "platform/user/file_dialogs.h"

namespace vx::user::test {
namespace {

// Runs the open and save file dialogs with a modal test hook in place of a person. Script gives
// the hook a list of names; each dialog shown takes the next one and writes it into the buffer the
// dialog was given, while the texts of dialogs and message boxes are recorded. The dialog
// functions then apply the flags and the default extension. A test scripts the answers and sets
// the flags before the call, then compares buffers, error codes and the number of prompts.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    dir_ = std::string(tmp) + "filedlg";
    CreateDirectoryA(dir_.c_str(), nullptr);
    existing_ = dir_ + "/old.log";
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before a test asks whether it exists.
    std::ofstream(existing_) << "x";
    ofn_.lStructSize = sizeof ofn_;
    // Description and pattern alternate, each ended by a null; the literal's own terminator
    // supplies the second null that ends the list.
    ofn_.lpstrFilter = "Fax Log Files (*.log)\0*.log\0All files\0*.*\0";
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrTitle = "Save the log";
    ofn_.lpstrDefExt = "LOG";
  }
  // The hook captures the fixture's `this`, so it must not outlive the test.
  void TearDown() override { SetModalTestHook(nullptr); }
  // Answers file dialogs with `choices` in turn ("" cancels) and message boxes with `box_answer`.
  void Script(std::vector<std::string> choices, int box_answer = IDOK) {
    choices_ = std::move(choices);
    seen_.clear();
    SetModalTestHook([this, box_answer](const ModalRequest& r) -> std::optional<int> {
      if (r.kind == ModalRequest::Kind::MessageBox) {
        boxes_.push_back(r.text);
        return box_answer;
      }
      if (r.kind != ModalRequest::Kind::FileDialog) return std::nullopt;
      seen_.push_back(r.text);
      // at() throws if more dialogs appear than were scripted, instead of reading past the list.
      std::string pick = choices_.at(seen_.size() - 1);
      if (pick.empty()) return IDCANCEL;
      snprintf(CurrentFileDialog()->lpstrFile, CurrentFileDialog()->nMaxFile, "%s", pick.c_str());
      return IDOK;
    });
  }

  std::string dir_, existing_;
  OPENFILENAMEA ofn_ = {};
  char file_[MAX_PATH] = "faxlog";
  char title_[64] = {};
  std::vector<std::string> choices_, seen_, boxes_;
};

TEST_F(FileDialogTest, SaveAsTakesTheHooksChoiceWithTheDefaultExtension) {
  Script({dir_ + "/today"});
  ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(std::string(file_), dir_ + "/today.LOG");
  EXPECT_STREQ(title_, "today.LOG");
  EXPECT_EQ(std::string(file_ + ofn_.nFileOffset), "today.LOG");
  EXPECT_EQ(std::string(file_ + ofn_.nFileExtension), "LOG");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], "save as \"Save the log\"\n  filter: Fax Log Files (*.log) (*.log) All files (*.*)\n  file: faxlog\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileDialogTest, OverwriteIsAskedAndARefusalAsksForAnotherName) {
  // The first pick exists and the box is answered IDNO, so a second dialog takes new.log: two
  // dialogs, one box.
  Script({existing_, dir_ + "/new.log"}, IDNO);
  ofn_.Flags = OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(std::string(file_), dir_ + "/new.log");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("already exists"), std::string::npos);
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_NE(seen_[1].find("file: faxlog"), std::string::npos);  // offered again as at first
}

TEST_F(FileDialogTest, OpenChecksThatTheFileAndFolderExist) {
  struct Case {
    DWORD flags;
    std::string first;
    // Also tells which name wins: with a box the first choice was refused and existing_ is taken
    // next.
    size_t boxes;
  } const kCases[] = {
      {OFN_FILEMUSTEXIST, dir_ + "/missing.log", 1},
      {OFN_PATHMUSTEXIST, dir_ + "/nofolder/x.log", 1},
      {OFN_PATHMUSTEXIST, dir_ + "/missing-but-folder-exists.log", 0},
  };
  for (const auto& c : kCases) {
    boxes_.clear();
    seen_.clear();
    // The case before left its chosen path here.
    snprintf(file_, sizeof file_, "faxlog");
    Script({c.first, existing_});
    ofn_.Flags = c.flags;
    ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << c.first;
    EXPECT_EQ(boxes_.size(), c.boxes) << c.first;
    EXPECT_EQ(std::string(file_), c.boxes ? existing_ : c.first);
  }
}

TEST_F(FileDialogTest, CancelAndErrors) {
  Script({""});
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "faxlog");
  // A buffer that holds the chosen name but not with the default extension added: FALSE, the
  // reason, and the size needed.
  Script({"/tmp/abcdefghij"});
  // "/tmp/abcdefghij" is 15 characters, 16 bytes with its null, so it just fits; ".LOG" raises the
  // need to 20.
  ofn_.nMaxFile = 16;
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  WORD need;
  memcpy(&need, file_, sizeof need);
  EXPECT_EQ(need, sizeof("/tmp/abcdefghij.LOG"));
  // Without a hook: cancelled, and said so.
  SetModalTestHook(nullptr);
  ofn_.nMaxFile = sizeof file_;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("open \"Save the log\""), std::string::npos);
}

}  // namespace
}  // namespace vx::user::test
