// File dialogs: the filter, folder and answer logic as tables; the modal hook's road; and the
// dialog window on the headless desktop, driven by injected clicks and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/comctl/listview.h"
#include "platform/comdlg/file_answer.h"
#include "platform/comdlg/file_dialog_window.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/comdlg/file_filter.h"
#include "platform/comdlg/folder_contents.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "tools/testmain/vx_test.h"

namespace vx::comdlg::test {
namespace {

namespace fs = std::filesystem;
using vx::user::ModalRequest;
using vx::user::SetModalTestHook;

// Missing parent folders are made first, since ofstream does not create them. The file holds
// exactly one byte, which the size check in the listing test relies on, and an existing file is
// emptied and rewritten.
std::string Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
  return path;
}

// ---- Filters, names and folders ------------------------------------------------------------

TEST(FileFilters, LabelsStayAsGivenAndPatternsAreSplit) {
  struct Case {
    const char* what;
    std::string pairs;  // with '|' for the 0 bytes
    std::vector<std::string> labels;
    std::vector<std::vector<std::string>> patterns;
  } const cases[] = {
      {"the logo dialog's list, its label as it stands", "TIFF (*.tif;*.tif)|*.tif;*.tiff|All  (*.*)|*.*||",
       {"TIFF (*.tif;*.tif)", "All  (*.*)"}, {{"*.tif", "*.tiff"}, {"*.*"}}},
      {"blanks around patterns", "Images| *.png ; *.jpg |||", {"Images"}, {{"*.png", "*.jpg"}}},
      {"a label without patterns is dropped", "Logs|*.log|Broken||", {"Logs"}, {{"*.log"}}},
      {"nothing", "||", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is const, so the marks are replaced in a copy. The copy keeps its length with 0
    // bytes inside, and c_str() puts one more 0 after them.
    std::string pairs = c.pairs;
    for (char& ch : pairs)
      if (ch == '|') ch = '\0';
    const auto filters = ParseFilters(pairs.c_str());
    // Must stop the test on a mismatch, because the loop below indexes the expected labels and
    // patterns by the parsed count.
    ASSERT_EQ(filters.size(), c.labels.size());
    for (size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].label, c.labels[i]);
      EXPECT_EQ(filters[i].patterns, c.patterns[i]);
    }
  }
  EXPECT_TRUE(ParseFilters(nullptr).empty());
}

TEST(FileFilters, NamesMatchPatternsInEitherCase) {
  // The rows cover the ends of a match as well as its middle: "letter.pdf.txt" fails because
  // "*.pdf" has to reach the end of the name, "report17.log" because '?' takes one character and
  // not two. An empty pattern list matches nothing.
  struct Case {
    std::vector<std::string> patterns;
    const char* name;
    bool matches;
  } const cases[] = {
      {{"*.pdf"}, "letter.pdf", true},     {{"*.pdf"}, "SCAN.PDF", true},
      {{"*.pdf"}, "letter.pdf.txt", false}, {{"*.tif", "*.tiff"}, "page.tiff", true},
      {{"*.*"}, "README", true},            {{"report?.log"}, "report7.log", true},
      {{"report?.log"}, "report17.log", false}, {{"a*b*c"}, "axxbyyc", true},
      {{"a*b*c"}, "axxbyy", false},          {{}, "anything", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFilter(c.patterns, c.name), c.matches) << c.name;
  EXPECT_TRUE(IsPattern("*.pdf"));
  EXPECT_FALSE(IsPattern("letter.pdf"));
}

TEST(FileNames, TypedNamesAndFullPaths) {
  // Without quotes the whole text is one name, inner blanks kept and outer ones cut. With quotes
  // each quoted run is a name, and a missing closing quote lets the name run to the end of the
  // text.
  struct Typed {
    const char* text;
    std::vector<std::string> names;
  } const typed[] = {
      {"letter.pdf", {"letter.pdf"}},
      {"  my letter.pdf ", {"my letter.pdf"}},
      {"\"a.pdf\" \"b c.pdf\"", {"a.pdf", "b c.pdf"}},
      {"\"only.pdf\"", {"only.pdf"}},
      {"\"open end.pdf", {"open end.pdf"}},
      {"   ", {}},
  };
  for (const Typed& t : typed) EXPECT_EQ(TypedNames(t.text), t.names) << t.text;
  // Fixes what "~" stands for. None of these folders has to exist, because FullPath works on text
  // alone.
  setenv("HOME", "/home/person", 1);
  struct Path {
    const char* folder;
    const char* text;
    const char* full;
  } const paths[] = {
      {"/a/b", "c.pdf", "/a/b/c.pdf"},    {"/a/b", "/x/y.pdf", "/x/y.pdf"}, {"/a/b", "../c", "/a/c"},
      {"/a/b", "./c//d", "/a/b/c/d"},     {"/a", "../../..", "/"},          {"/a", "~/docs", "/home/person/docs"},
      {"/", "~", "/home/person"},
  };
  for (const Path& p : paths) EXPECT_EQ(FullPath(p.folder, p.text), p.full) << p.folder << " + " << p.text;
  EXPECT_EQ(ParentFolder("/a/b"), "/a");
  EXPECT_EQ(ParentFolder("/a"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");
}

TEST(FolderContents, FoldersFirstThenTheFilesOfTheFilterByName) {
  const std::string dir = vx::test::Root() + "/home/list";
  // The names cover each reason to be left out: "notes.txt" misses the filter, and ".hidden.pdf"
  // and ".git" start with a dot. "zeta" and "Alpha" exist because of the file inside them, and
  // show that folders are listed whatever the filter says.
  for (const char* f : {"b.pdf", "A.PDF", "notes.txt", ".hidden.pdf", "zeta/x", "Alpha/x", ".git/x"}) Touch(dir + "/" + f);
  // The link's name matches "*.pdf" but its target does not exist, so stat fails and the entry
  // must not show up.
  fs::create_symlink(dir + "/nowhere", dir + "/broken.pdf");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir, {"*.pdf"}, &entries));
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name + (e.is_folder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha/", "zeta/", "A.PDF", "b.pdf"}));
  // Index 2 is "A.PDF", the first file after the two folders, with the single byte Touch wrote.
  EXPECT_EQ(entries[2].size, 1u);
  EXPECT_FALSE(ListFolder(dir + "/missing", {"*"}, &entries));
}

TEST(FolderContents, LookInListsTheParentsThenHomeDesktopAndDocuments) {
  const std::string home = vx::test::Root() + "/home/person";
  fs::create_directories(home + "/Desktop");
  fs::create_directories(home + "/Papers/2026");
  // Both variables point into the test's own root, so the folders and settings of whoever runs the
  // test have no effect on the list.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  // Touch creates the .config folder and a placeholder file; opening the file again empties it
  // before the one setting is written. Desktop gets no line, so that place has to come from the
  // fallback name under the home folder.
  std::ofstream(Touch(home + "/.config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  std::vector<std::string> lines;
  for (const Place& p : LookInPlaces(home + "/Papers/2026")) lines.push_back(std::to_string(p.depth) + " " + p.label + " " + p.path);
  std::vector<std::string> expected{"0 / /"};
  std::string path;
  int depth = 0;
  // The expected parents are built from the path itself, since their number depends on how deep
  // the test root lies.
  for (const auto& part : fs::path(home + "/Papers/2026").relative_path()) {
    path += "/" + part.string();
    expected.push_back(std::to_string(++depth) + " " + part.string() + " " + path);
  }
  expected.push_back("0 Home " + home);
  expected.push_back("0 Desktop " + home + "/Desktop");
  expected.push_back("0 Documents " + home + "/Papers");
  EXPECT_EQ(lines, expected);
  // Lets later tests fall back to .config under the HOME they set themselves.
  unsetenv("XDG_CONFIG_HOME");
}

// ---- Answers ------------------------------------------------------------------------------

TEST(FileAnswers, BufferLayoutOffsetsAndTooSmallBuffers) {
  // Offsets count from the start of the buffer. In "/docs/letter.pdf" the name starts at 6 and
  // "pdf" at 13; "README" has no extension, so that offset lands on the closing 0 at 12. "/d/a.b"
  // takes 6 characters and a 0, so 7 bytes fit it and 6 do not. The several-files row in 16 bytes
  // would need 6 + 6 + 6 + 1 = 19.
  struct Case {
    const char* what;
    Choice choice;
    DWORD max;
    std::string buffer;  // up to the layout's end ('|' for the 0 bytes)
    WORD offset, extension;
    DWORD error;
  } const cases[] = {
      {"one file", {"/docs", {"letter.pdf"}}, 64, "/docs/letter.pdf|", 6, 13, 0},
      {"a name without extension points at its end", {"/docs", {"README"}}, 64, "/docs/README|", 6, 12, 0},
      {"a dot in the folder is no extension", {"/my.docs", {"README"}}, 64, "/my.docs/README|", 9, 15, 0},
      {"in the root", {"/", {"a.txt"}}, 64, "/a.txt|", 1, 3, 0},
      {"several: folder, names, empty text", {"/docs", {"a.pdf", "b c.txt"}}, 64, "/docs|a.pdf|b c.txt||", 6, 0, 0},
      {"exactly fits", {"/d", {"a.b"}}, 7, "/d/a.b|", 3, 5, 0},
      {"one byte short", {"/d", {"a.b"}}, 6, "", 0, 0, FNERR_BUFFERTOOSMALL},
      {"several, too small", {"/docs", {"a.pdf", "b.pdf"}}, 16, "", 0, 0, FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with '#' so that a 0 byte the layout leaves out shows up as a wrong character instead
    // of passing by luck.
    std::vector<char> buffer(c.max, '#');
    // Deliberately short: "letter.pdf" has to come back as "letter.", seven characters and the
    // closing 0.
    char title[8];
    OPENFILENAMEA ofn = {};
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = c.max;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ASSERT_EQ(WriteAnswer(&ofn, c.choice), c.error);
    if (c.error) {
      // On a too small buffer the first two bytes carry the size needed. They are copied out with
      // memcpy because a char buffer need not be aligned for a WORD.
      WORD need;
      std::memcpy(&need, buffer.data(), sizeof need);
      // The appended 0 byte counts towards the size, so for "/d/a.b" the expected need is 7. For
      // several names the test asks merely that the need exceeds the buffer.
      std::string layout_size = c.choice.names.size() == 1 ? c.choice.Paths()[0] + '\0' : std::string();
      if (c.choice.names.size() == 1) EXPECT_EQ(need, layout_size.size());
      else EXPECT_GT(need, c.max);
      continue;
    }
    // Takes a fixed number of bytes, since reading it as a C string would stop at the first 0 and
    // miss the names behind the folder.
    std::string got(buffer.data(), c.buffer.size());
    for (char& ch : got)
      if (ch == '\0') ch = '|';
    EXPECT_EQ(got, c.buffer);
    EXPECT_EQ(ofn.nFileOffset, c.offset);
    EXPECT_EQ(ofn.nFileExtension, c.extension);
    if (c.choice.names.size() == 1)
      EXPECT_EQ(std::string(title), c.choice.names[0].substr(0, sizeof title - 1)) << "the title, cut to its buffer";
  }
}

// ---- Through the modal hook ------------------------------------------------------------------

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vx::test::Root() + "/home/filedlg";
    existing_ = Touch(dir_ + "/old.log");
    ofn_.lStructSize = sizeof ofn_;
    // The literal's own closing 0 follows the written one after "*.*", and together they form the
    // empty text that ends the list.
    ofn_.lpstrFilter = "Fax Log Files (*.log)\0*.log\0All files\0*.*\0";
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrTitle = "Save the log";
    ofn_.lpstrDefExt = "LOG";
  }
  // The hook holds a pointer to this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { SetModalTestHook(nullptr); }
  // Answers file dialogs with `choices` in turn ("" cancels) and message boxes with `box_answer`.
  void Script(std::vector<std::string> choices, int box_answer = IDOK) {
    // Starts the script from its first choice. Recorded boxes stay, so a test that runs several
    // scripts clears them itself.
    choices_ = std::move(choices);
    seen_.clear();
    SetModalTestHook([this, box_answer](const ModalRequest& r) -> std::optional<int> {
      if (r.kind == ModalRequest::Kind::MessageBox) {
        boxes_.push_back(r.text);
        return box_answer;
      }
      if (r.kind != ModalRequest::Kind::FileDialog) return std::nullopt;
      seen_.push_back(r.text);
      // The request was just added to seen_, so its size less one is the index of this round. One
      // round more than scripted makes at() throw instead of reading past the list.
      const std::string& pick = choices_.at(seen_.size() - 1);
      if (pick.empty()) return IDCANCEL;
      // Copied by size because a pick of several names has 0 bytes inside. The 0 added next closes
      // a single path, or forms the final empty text after the last name's own 0. A pick and that
      // byte have to fit into file_.
      std::memcpy(vx::user::CurrentFileDialog()->lpstrFile, pick.data(), pick.size());
      vx::user::CurrentFileDialog()->lpstrFile[pick.size()] = '\0';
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
  // The name has no extension, so the default one is added, in the capitals lpstrDefExt gives it.
  Script({dir_ + "/today"});
  ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(std::string(file_), dir_ + "/today.LOG");
  EXPECT_STREQ(title_, "today.LOG");
  EXPECT_EQ(std::string(file_ + ofn_.nFileOffset), "today.LOG");
  EXPECT_EQ(std::string(file_ + ofn_.nFileExtension), "LOG");
  ASSERT_EQ(seen_.size(), 1u);
  // The filter's labels as the caller wrote them, each once.
  EXPECT_EQ(seen_[0], "save as \"Save the log\"\n  filter: Fax Log Files (*.log) | All files\n  file: faxlog\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileDialogTest, OverwriteIsAskedAndARefusalAsksForAnotherName) {
  // The first pick exists and the box is answered No, so the hook is asked again. The second pick
  // is a new name and raises no box, which is why one box and two requests are expected.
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
    size_t boxes;
  } const kCases[] = {
      {OFN_FILEMUSTEXIST, dir_ + "/missing.log", 1},
      {OFN_PATHMUSTEXIST, dir_ + "/nofolder/x.log", 1},
      {OFN_PATHMUSTEXIST, dir_ + "/missing-but-folder-exists.log", 0},
      {OFN_FILEMUSTEXIST, dir_, 1},  // a folder is no file
  };
  for (const auto& c : kCases) {
    boxes_.clear();
    seen_.clear();
    // Puts the offered name back, since the answer of the previous case is still in the buffer.
    snprintf(file_, sizeof file_, "faxlog");
    // The second pick is reached just when the first is refused, so the path that comes back tells
    // whether the flag let the first one through.
    Script({c.first, existing_});
    ofn_.Flags = c.flags;
    ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << c.first;
    EXPECT_EQ(boxes_.size(), c.boxes) << c.first;
    EXPECT_EQ(std::string(file_), c.boxes ? existing_ : c.first);
  }
}

TEST_F(FileDialogTest, SeveralFilesComeBackInTheExplorerLayoutAndEachMustExist) {
  const std::string a = Touch(dir_ + "/a.pdf"), b = Touch(dir_ + "/b.txt");
  // The bits are OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST, OFN_ALLOWMULTISELECT and OFN_HIDEREADONLY:
  // 0x1000 + 0x800 + 0x200 + 0x4.
  ofn_.Flags = 0x1A04;  // what the wizard's documents step asks
  ofn_.lpstrDefExt = nullptr;
  // The 0 bytes are added as characters, because appending a "\0" literal would add nothing. Each
  // pick ends with its last name's 0, and the hook adds the one for the empty text. One missing
  // file refuses the whole first pick.
  Script({dir_ + std::string(1, '\0') + "a.pdf" + '\0' + "gone.pdf" + '\0', dir_ + std::string(1, '\0') + "a.pdf" + '\0' + "b.txt" + '\0'});
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(boxes_.size(), 1u) << "gone.pdf is refused";
  // The folder with its 0 and two names of 5 + 1 bytes make the folder's length plus 13; the byte
  // behind them, checked next, is the closing empty text.
  EXPECT_EQ(std::string(file_, dir_.size() + 13), dir_ + '\0' + "a.pdf" + '\0' + "b.txt" + '\0');
  EXPECT_EQ(file_[dir_.size() + 13], '\0');
  EXPECT_EQ(ofn_.nFileOffset, dir_.size() + 1);
}

TEST_F(FileDialogTest, CancelAndErrors) {
  Script({""});
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // The hook cancelled without writing, and the call must not touch the offered name either.
  EXPECT_STREQ(file_, "faxlog");
  // A buffer that holds the chosen name but not with the default extension added: FALSE, the
  // reason, and the size needed.
  Script({"/tmp/abcdefghij"});
  // "/tmp/abcdefghij" and its 0 take exactly 16 bytes, so the hook's pick fits. With ".LOG" added
  // the answer takes 20, the size expected in the buffer below.
  ofn_.nMaxFile = 16;
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  WORD need;
  memcpy(&need, file_, sizeof need);
  EXPECT_EQ(need, sizeof("/tmp/abcdefghij.LOG"));
  // A structure of the wrong size.
  ofn_.lStructSize = 12;
  // Refused before the hook is asked: the script has no choice left, and another request would
  // throw.
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  ofn_.lStructSize = sizeof ofn_;
  // Without a hook and without a display: cancelled, and said so.
  SetModalTestHook(nullptr);
  // Restores the full size, so that the FALSE below comes from the missing hook and not from the
  // buffer.
  ofn_.nMaxFile = sizeof file_;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  // The request's text, with the kind of dialog and its title, has to reach stderr, so that a run
  // without a display shows what was cancelled.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("open \"Save the log\""), std::string::npos);
}

// ---- The dialog window on the headless desktop -------------------------------------------------

// The dialog runs modally; each time its loop asks the hook, the next step acts on it as a person
// would (clicks and keys) and the loop delivers them. Message boxes are recorded and answered.
class FileDialogWindow : public FileDialogTest {
 protected:
  void SetUp() override {
    // The base fills the structure first; the lines below replace the filter, title, default
    // extension and name, and the hook set here takes the place of any earlier one. The base's
    // TearDown removes it again.
    FileDialogTest::SetUp();
    home_ = vx::test::Root() + "/home/person";
    setenv("HOME", home_.c_str(), 1);
    for (const char* f : {"Papers/letter.pdf", "Papers/scan.tif", "Papers/notes.txt", "Papers/Old/x.pdf", "top.pdf"})
      Touch(home_ + "/" + f);
    ofn_.lpstrFilter = "Documents (*.pdf;*.txt)\0*.pdf;*.txt\0All files (*.*)\0*.*\0";
    ofn_.lpstrTitle = nullptr;
    ofn_.lpstrDefExt = nullptr;
    // With neither a name nor an initial folder given, the dialog opens in the home folder, which
    // the first steps of these tests count on.
    file_[0] = '\0';
    SetModalTestHook([this](const ModalRequest& r) -> std::optional<int> {
      if (r.kind == ModalRequest::Kind::MessageBox) {
        boxes_.push_back(r.text);
        // Read from the member when the box appears, so a step can change the answer for a later
        // box in the same run.
        return box_answer_;
      }
      if (r.kind != ModalRequest::Kind::Dialog || !r.window) return std::nullopt;
      dlg_ = r.window;
      // A dialog still open after the last step is cancelled, so a test whose steps did not close
      // it ends with FALSE instead of looping on.
      if (step_ >= steps_.size()) return IDCANCEL;
      // The counter moves on before the step runs, so after the dialog step_ is the number of
      // steps that were started.
      steps_[step_++](r.window);
      return 0;  // no button: what the step did is delivered by the dialog's loop
    });
  }
  BOOL Run(bool save, std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    step_ = 0;
    DWORD error = 0;
    // Calls the window directly, past GetOpenFileNameA and its choice between screen and hook. The
    // error therefore comes back through the argument and is kept in error_, while
    // CommDlgExtendedError() is not set.
    BOOL chosen = RunFileDialogWindow(&ofn_, save, &error);
    error_ = error;
    return chosen;
  }
  static HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
  static POINT Center(HWND w, RECT r) {
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Item and client rectangles are relative to the control, while the injected clicks are placed
    // on the screen.
    ClientToScreen(w, &p);
    return p;
  }
  // The list's row of `name`, or -1.
  static int Row(HWND dlg, const std::string& name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    // A start of -1 makes the search begin with the first row. LVFI_STRING asks for the whole
    // text, so "Old" does not find a longer name that begins with it.
    return int(SendMessageA(Item(dlg, kFileList), LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  }
  static std::vector<std::string> Rows(HWND dlg) {
    std::vector<std::string> rows;
    HWND list = Item(dlg, kFileList);
    int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[256] = {};
      LVITEMA item = {};
      item.pszText = text;
      item.cchTextMax = sizeof text;
      // The zeroed item asks for sub-item 0, the name column.
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      rows.push_back(text);
    }
    return rows;
  }
  static void DoubleClick(HWND dlg, const std::string& name) {
    HWND list = Item(dlg, kFileList);
    int row = Row(dlg, name);
    // A failed assertion leaves this helper alone; the calling step carries on, with no click
    // sent.
    ASSERT_GE(row, 0) << name;
    RECT r = {};
    // LVM_GETITEMRECT reads the wanted part of the row from `left` before it fills the rectangle,
    // so this has to be set before the message is sent.
    r.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    POINT p = Center(list, r);
    // Two clicks at the same point, one right after the other, reach the list as a double click.
    vx::user::InjectMouseClick(p.x, p.y);
    vx::user::InjectMouseClick(p.x, p.y);
  }
  static void Click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    POINT p = Center(control, r);
    vx::user::InjectMouseClick(p.x, p.y);
  }
  static void TypeName(HWND dlg, const std::string& text) {
    // Injected keys go to the control with the focus. Selecting the whole field first makes the
    // typed text replace the offered name instead of being added to it.
    SetFocus(Item(dlg, kNameEdit));
    SendMessageA(Item(dlg, kNameEdit), EM_SETSEL, 0, -1);
    vx::user::InjectText(text);
    vx::user::InjectKeyPress(VK_RETURN);
  }
  static std::string Text(HWND w) {
    char text[512];
    GetWindowTextA(w, text, sizeof text);
    return text;
  }

  std::string home_;
  std::vector<std::function<void(HWND)>> steps_;
  size_t step_ = 0;
  int box_answer_ = IDOK;
  HWND dlg_ = nullptr;
  DWORD error_ = 0;
};

TEST_F(FileDialogWindow, DoubleClicksGoIntoAFolderAndPickAFile) {
  ofn_.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  std::vector<std::string> at_home, in_papers;
  const BOOL chosen = Run(false, {
      [&](HWND dlg) {
        // Rows are copied before the double click, as the list holds another folder by the next
        // step. They are compared after the dialog has closed.
        at_home = Rows(dlg);
        EXPECT_EQ(Text(dlg), "Open");
        EXPECT_NE(Text(Item(dlg, kLookInList)).find("person"), std::string::npos);
        DoubleClick(dlg, "Papers");
      },
      [&](HWND dlg) {
        in_papers = Rows(dlg);
        std::string dir = vx::test::BuildPath("test-artefacts");
        fs::create_directories(dir);
        // The picture is kept for a person to look at; the test checks that it could be saved, not
        // what it shows.
        EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(dlg), (dir + "/comdlg_open_papers.png").c_str()));
        DoubleClick(dlg, "letter.pdf");
      },
  });
  EXPECT_EQ(at_home, (std::vector<std::string>{"Papers", "top.pdf"}));
  EXPECT_EQ(in_papers, (std::vector<std::string>{"Old", "letter.pdf", "notes.txt"})) << "folders first, *.tif filtered out";
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), home_ + "/Papers/letter.pdf");
  // The index went in as 0 and comes back as 1, the first filter counted from 1.
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
}

TEST_F(FileDialogWindow, TheNameFieldTakesPathsFoldersAndPatterns) {
  // The full path names a .tif although the current filter lists .pdf and .txt, so a filter limits
  // what is listed and not what may be typed. A folder or a pattern takes a round of its own: it
  // changes the list, and the next text is then taken in the folder reached.
  struct Case {
    const char* what;
    std::vector<std::string> typed;  // one per round
    BOOL chosen;
    std::string answer;
    size_t boxes;
  } const cases[] = {
      {"a full path", {home_ + "/Papers/scan.tif"}, TRUE, home_ + "/Papers/scan.tif", 0},
      {"a folder, then a name in it", {"Papers", "notes.txt"}, TRUE, home_ + "/Papers/notes.txt", 0},
      {"a missing file is refused and the dialog stays", {"nothere.pdf", "top.pdf"}, TRUE, home_ + "/top.pdf", 1},
      {"a pattern lists by it", {"Papers/*.tif", "scan.tif"}, TRUE, home_ + "/Papers/scan.tif", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // Cleared so that the last case's answer is not offered, which would also change the folder
    // the dialog starts in.
    file_[0] = '\0';
    ofn_.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    std::vector<std::function<void(HWND)>> steps;
    for (const std::string& t : c.typed) steps.push_back([t](HWND dlg) { TypeName(dlg, t); });
    EXPECT_EQ(Run(false, steps), c.chosen);
    EXPECT_EQ(std::string(file_), c.answer);
    EXPECT_EQ(boxes_.size(), c.boxes);
    // Fewer rounds would mean that a folder, a pattern or a refused name had closed the dialog; an
    // extra round would not be counted here, but it would cancel the dialog and fail the check on
    // the result.
    EXPECT_EQ(step_, c.typed.size()) << "one round a typed text";
  }
}

TEST_F(FileDialogWindow, KeysUpOneLevelAndCancel) {
  ofn_.Flags = OFN_HIDEREADONLY;
  ofn_.lpstrInitialDir = nullptr;
  // A full path in the buffer makes the dialog start in its folder, Old, and offer just the last
  // part as the name.
  snprintf(file_, sizeof file_, "%s", (home_ + "/Papers/Old/x.pdf").c_str());
  std::string name_offered, after_up;
  std::vector<std::string> after_backspace;
  const BOOL chosen = Run(false, {
      [&](HWND dlg) {
        name_offered = Text(Item(dlg, kNameEdit));
        Click(Item(dlg, kUpButton));
      },
      [&](HWND dlg) {
        // The effect of the click is looked at one step later, because the dialog's loop delivers
        // injected input after the step has returned.
        after_up = Text(Item(dlg, kLookInList));
        SetFocus(Item(dlg, kFileList));
        // Backspace in the list goes up a level too, here from Papers to the home folder.
        vx::user::InjectKeyPress(VK_BACK);
      },
      [&](HWND dlg) {
        after_backspace = Rows(dlg);
        // Down to the first entry (the folder Papers) and Enter goes into it.
        SetFocus(Item(dlg, kFileList));
        // Home makes the first row current before Enter is sent; that row is Papers, since folders
        // sort ahead of files.
        vx::user::InjectKeyPress(VK_HOME);
        vx::user::InjectKeyPress(VK_RETURN);
      },
      [&](HWND dlg) {
        EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Old", "letter.pdf", "notes.txt"}));
        vx::user::InjectKeyPress(VK_ESCAPE);
      },
  });
  EXPECT_EQ(name_offered, "x.pdf");
  EXPECT_NE(after_up.find("Papers"), std::string::npos);
  EXPECT_EQ(after_backspace, (std::vector<std::string>{"Papers", "top.pdf"}));
  EXPECT_FALSE(chosen);
  EXPECT_EQ(error_, 0u);
  // The buffer still has the full path given at the start, though the dialog showed the bare name
  // and moved through several folders.
  EXPECT_EQ(std::string(file_), home_ + "/Papers/Old/x.pdf") << "a cancel leaves the caller's buffer";
}

// Pixels of `colour` in a client rectangle of `w`, on its top-level window's headless surface.
int PixelsOf(HWND w, RECT r, COLORREF colour) {
  HWND top = GetAncestor(w, GA_ROOT);
  // The rectangle is converted as two points to screen coordinates; taking off the window's corner
  // then gives positions on its surface, which includes the frame.
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT frame;
  GetWindowRect(top, &frame);
  OffsetRect(&r, -frame.left, -frame.top);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, vx::gdi::GetWindowSurfaceBitmap(VxHandleToUlong(top)));
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(mem, x, y) == colour;
  // The surface bitmap has to leave the context before the context is deleted. The bitmap is not
  // deleted here, because it belongs to the window.
  SelectObject(mem, old);
  DeleteDC(mem);
  return n;
}

// "Look in" worked by keys: F4 opens it with each place drawn (its folder picture); the arrows in
// the open list go nowhere yet, Escape closes it where the dialog was, and Enter goes to the place
// chosen.
TEST_F(FileDialogWindow, TheLookInListGoesToThePlaceChosenAsItCloses) {
  ofn_.Flags = OFN_HIDEREADONLY;
  snprintf(file_, sizeof file_, "%s", (home_ + "/Papers/Old/x.pdf").c_str());
  std::vector<std::string> while_open, after_escape, after_enter;
  std::string shown_after_escape, shown_after_enter;
  // The place above the current folder is its parent, so from Old a single Up selects Papers. The
  // selection moves in the open list, and the dialog must not follow it yet.
  const auto open_and_go_up = [](HWND dlg) {
    SetFocus(Item(dlg, kLookInList));
    vx::user::InjectKeyPress(VK_F4);
    vx::user::InjectKeyPress(VK_UP);
  };
  Run(false, {
      open_and_go_up,
      [&](HWND dlg) {
        HWND look_in = Item(dlg, kLookInList), list = GetDlgItem(look_in, VX_COMBO_LIST_ID);
        EXPECT_TRUE(SendMessageA(look_in, CB_GETDROPPEDSTATE, 0, 0));
        // Still the contents of Old, although the selection already stands on Papers.
        while_open = Rows(dlg);
        // The open list has to be painted before its pixels are counted, so waiting paint work is
        // carried out here.
        UpdateWindow(dlg);
        vx::user::PumpPendingMessages();
        EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(dlg),
                                                  (vx::test::BuildPath("test-artefacts") + "/comdlg_look_in.png").c_str()));
        const int places = int(SendMessageA(look_in, CB_GETCOUNT, 0, 0));
        // "/", Papers, Old and Home are there wherever the test root lies; its own parent folders
        // add more.
        EXPECT_GE(places, 4);
        for (int i = 0; i < places; ++i) {
          RECT row;
          if (SendMessageA(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&row)) == LB_ERR) continue;
          RECT shown;
          GetClientRect(list, &shown);
          // Rows under the visible part are not drawn, so there is no picture to find from here
          // on.
          if (row.bottom > shown.bottom) break;  // below what the list shows
          // Counts pixels in the folder picture's colour; asking for more than 20 keeps a few
          // stray ones from passing as a picture.
          EXPECT_GT(PixelsOf(list, row, RGB(240, 200, 80)), 20) << "place " << i << " shows no folder";
        }
        // Escape must close the open list alone. Were it to close the dialog as well, the next
        // steps would not run and the count at the end would fall short.
        vx::user::InjectKeyPress(VK_ESCAPE);
      },
      [&](HWND dlg) {
        EXPECT_FALSE(SendMessageA(Item(dlg, kLookInList), CB_GETDROPPEDSTATE, 0, 0));
        after_escape = Rows(dlg);
        shown_after_escape = Text(Item(dlg, kLookInList));
        open_and_go_up(dlg);
        // Enter in the open list takes the place selected there, and it is now that the dialog
        // changes folder.
        vx::user::InjectKeyPress(VK_RETURN);
      },
      [&](HWND dlg) {
        after_enter = Rows(dlg);
        shown_after_enter = Text(Item(dlg, kLookInList));
      },
  });
  EXPECT_EQ(while_open, std::vector<std::string>{"x.pdf"}) << "an arrow in the open list went to another folder";
  EXPECT_EQ(after_escape, std::vector<std::string>{"x.pdf"});
  // The field shows the current folder again, not the place the arrow had reached before Escape.
  EXPECT_EQ(shown_after_escape, "Old");
  EXPECT_EQ(after_enter, (std::vector<std::string>{"Old", "letter.pdf", "notes.txt"}));
  EXPECT_EQ(shown_after_enter, "Papers");
  // The fourth step closes nothing, so the hook cancels the dialog on the round after it; the
  // answer is therefore not looked at.
  EXPECT_EQ(step_, 4u);
}

TEST_F(FileDialogWindow, SeveralFilesAndTheOverwritePrompt) {
  ofn_.Flags = 0x1A04;
  ofn_.lpstrInitialDir = "~/Papers";
  ASSERT_TRUE(Run(false, {[&](HWND dlg) { TypeName(dlg, "\"letter.pdf\" \"notes.txt\""); }}));
  // "/Papers" and its 0 take 8 bytes, "letter.pdf" 11 and "notes.txt" 10, which makes 29 after the
  // home path. The first name starts at 8.
  EXPECT_EQ(std::string(file_, home_.size() + 29), home_ + "/Papers" + '\0' + "letter.pdf" + '\0' + "notes.txt" + '\0');
  EXPECT_EQ(ofn_.nFileOffset, home_.size() + 8);
  // Save as over an existing file: No keeps the dialog, Yes takes it.
  ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // "letter" becomes "letter.pdf", which exists, so the overwrite question appears for a name
  // typed without its extension.
  ofn_.lpstrDefExt = "pdf";
  file_[0] = '\0';
  // The first box gets No and the dialog stays open; the second step switches the answer to Yes
  // before it types the same name, which gives two boxes in all.
  box_answer_ = IDNO;
  std::vector<std::function<void(HWND)>> steps{
      [&](HWND dlg) { TypeName(dlg, "letter"); },
      [&](HWND dlg) {
        box_answer_ = IDYES;
        TypeName(dlg, "letter");
      },
  };
  ASSERT_TRUE(Run(true, steps));
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(std::string(file_), home_ + "/Papers/letter.pdf");
  // A buffer too small for the answer: FALSE and the reason.
  ofn_.nMaxFile = 8;
  // "new.pdf" does not exist, so no question comes up, and its full path is far longer than 8
  // bytes.
  EXPECT_FALSE(Run(true, {[&](HWND dlg) { TypeName(dlg, "new"); }}));
  EXPECT_EQ(error_, DWORD(FNERR_BUFFERTOOSMALL));
}

}  // namespace
}  // namespace vx::comdlg::test
