// The send wizard's documents step: when Next is offered, the links for the selected lines, the
// files the user adds through the file dialog, pages scanned from SANE's test backend (read back
// by libtiff), the files a removal deletes at once, at submission or never, and its picture.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <tiffio.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/tests/FrameSurface.h"
#include "client/core/tests/RecordFixture.h"
#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/tests/WizardPagesSupport.h"
#include "platform/comdlg/file_filter.h"
#include "platform/shell/file_type.h"
#include "platform/twain/twain_session.h"
#include "server/tests/TiffTestSupport.h"
#include "tools/testmain/vx_test.h"

// LeakSanitizer looks this hook up by its unmangled C name, so it needs extern "C" and must stay
// outside the namespaces. The pattern drops leak reports whose stack passes through SANE's test
// backend, which the Scanning fixture loads.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// These must equal the control ids of the page's dialog, as the tests find the list and press the
// links by them.
constexpr int kList = 1034;
constexpr int kViewLink = 1190, kRemoveLink = 1191, kUpLink = 1192, kDownLink = 1193, kScanLink = 1189,
              kAddLink = 1188;

// Gives the list's rows from top to bottom with a "*" after each selected one, so one comparison
// checks order, text and selection: rows a and b with b selected give {"a", "b*"}.
std::vector<std::string> Lines(HWND page) {
  std::vector<std::string> lines;
  HWND list = ::GetDlgItem(page, kList);
  const int n = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // LB_GETTEXT is told no buffer size, so a row's text has to stay below 512 characters.
    char text[512] = {};
    ::SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    // LB_GETSEL answers above 0 for a selected row; 0 and the error value -1 both leave the star
    // off.
    lines.push_back(std::string(text) + (::SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0 ? "*" : ""));
  }
  return lines;
}

// Clears the whole selection (index -1) and then selects the given rows; an empty list leaves
// nothing selected. A list box sends no LBN_SELCHANGE for LB_SETSEL, so the notification is sent
// by hand: without it the page would not learn of the change and its links would keep their old
// state.
void SelectLines(HWND page, std::initializer_list<int> lines) {
  HWND list = ::GetDlgItem(page, kList);
  ::SendMessageA(list, LB_SETSEL, FALSE, -1);
  for (int line : lines) ::SendMessageA(list, LB_SETSEL, TRUE, line);
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), LPARAM(list));
  PumpMessages();
}

// Waiting messages are handled first, so that a button change the page has posted to the sheet
// counts before Next is looked at.
bool NextOffered(HWND sheet) {
  PumpMessages();
  return ::IsWindowEnabled(::GetDlgItem(sheet, ID_WIZNEXT)) != FALSE;
}

// Shows the documents page in a real sheet over the record fixture. The pages belong to the test
// and the sheet to Run, so a test can still ask the page for its documents after the sheet has
// closed.
class DocumentsStep : public WizardPagesFixtureOn<RecordFixture> {
 protected:
  void SetUp() override {
    // The stand-in server library first, then the build's other modules: the shell folders'
    // module puts the data folders into the test's own root.
    const std::string modules = vx::test::BuildPath("client/core/fake-sarvlib") + ":" + vx::test::BuildPath("modules");
    // Set before the base SetUp, so that modules loaded from there on are already looked for along
    // this path.
    setenv("VX_MODULE_PATH", modules.c_str(), 1);
    WizardPagesFixtureOn<RecordFixture>::SetUp();
    // rfind with position 0 is a prefix test. A fatal failure in SetUp keeps gtest from running
    // the test body, so no test here creates or deletes files in data folders outside its own
    // root.
    ASSERT_EQ(HostFilePath(GetDataRootFolder()).rfind(vx::test::Root(), 0), 0u)
        << "the test's own data folders: " << GetDataRootFolder().GetString();
  }
  // The name is appended without a separator, so the folder must already end in one.
  std::string In(const CString& folder, const std::string& name) { return HostFilePath(folder) + name; }
  // Files the user might pick, outside the data folders.
  std::string UserFile(const std::string& name) {
    const std::string folder = vx::test::Root() + "/home/docs/";
    // An existing folder is no error here, so a test can call this for several files.
    fs::create_directories(folder);
    return Touch(folder + name, "hello");
  }
  // Answers the file dialog with these names in the folder of the first, as a multiple choice.
  void ChooseFiles(const std::vector<std::string>& files) {
    // The handler holds its own copy of the names, as it runs long after ChooseFiles has returned.
    // The list must not be empty, because the folder is taken from its first file.
    onFile = [files](OPENFILENAMEA* ofn) {
      EXPECT_EQ(ofn->Flags, 0x1A04u);
      EXPECT_EQ(ofn->nMaxFile, 2048u);
      // The answer is the folder, then each file name, each ended by a NUL, with one more NUL at
      // the end. Files /d/a.txt and /d/b.pdf give "/d", "a.txt", "b.pdf" and an empty string; a
      // single file is answered in the same form.
      std::string answer = fs::path(files.front()).parent_path().string();
      answer.push_back('\0');
      // The NUL is added as a character; as a string literal it would count as empty and add
      // nothing, and the names would run together.
      for (const std::string& f : files) answer += fs::path(f).filename().string() + '\0';
      answer.push_back('\0');
      // Copied by size, since a string copy would stop at the NUL after the folder. The whole
      // answer has to fit the caller's buffer of nMaxFile bytes.
      std::memcpy(ofn->lpstrFile, answer.data(), answer.size());
      return IDOK;
    };
  }
  // The documents page after the cover page step, `body` on the documents page.
  void Run(AttachDocumentsPropPage& page, SelectCoverPagePropPage& cover, const std::function<void(HWND, HWND)>& body) {
    CVendrixWizardPropertySheet sheet("Send Fax");
    // The last argument is the index of the step the sheet opens on: 0 is the cover page, 1 the
    // documents page.
    RunInSheet(sheet, {&cover, &page}, [&](HWND h) { body(h, page.m_hWnd); }, 1);
  }
  // A page left with its default settings counts as having a cover, so a test that wants none must
  // set index -1.
  static SCoverPageSettings NoCover() {
    SCoverPageSettings none;
    none.templateIndex = -1;
    return none;
  }
};

// The three stages are checked in this order in one run of the wizard: the empty list, after
// adding a file, after removing it again.
struct NextCase {
  const char* what;
  bool cover;
  bool empty, withFile, afterRemove;  // Next offered at each stage
};

// Without a cover page Next goes off, on and off again as the only document comes and goes; with
// one it stays offered throughout.
TEST_F(DocumentsStep, NextNeedsACoverPageOrADocument) {
  const NextCase cases[] = {
      {"no cover page", false, false, true, false},
      {"cover page", true, true, true, true},
  };
  const std::string file = UserFile("letter.txt");
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.what);
    AttachDocumentsPropPage page;
    SelectCoverPagePropPage cover;
    if (!c.cover) cover.SetCoverSettings(NoCover());
    ChooseFiles({file});
    Run(page, cover, [&](HWND sheet, HWND p) {
      EXPECT_EQ(NextOffered(sheet), c.empty);
      Press(p, kAddLink);
      EXPECT_EQ(NextOffered(sheet), c.withFile);
      // The added line comes selected, which is why Remove can be pressed next without selecting
      // anything.
      EXPECT_EQ(Lines(p), std::vector<std::string>{file + "*"});
      Press(p, kRemoveLink);
      EXPECT_EQ(NextOffered(sheet), c.afterRemove);
      EXPECT_TRUE(fs::exists(file)) << "the user's own file stays";
    });
  }
}

TEST_F(DocumentsStep, FilesChosenTogetherAreAddedInOrderAndTheirFolderIsOfferedNextTime) {
  const std::string a = UserFile("a.txt"), b = UserFile("b.pdf"), c = UserFile("c.png");
  // A folder remembered from an earlier run, which the dialog must offer first and the chosen
  // files' folder must then replace.
  app_.WriteProfileString("Directories", "Attach", "/somewhere");
  std::string offeredFolder;
  ChooseFiles({a, b, c});
  // Keeps the answer set by ChooseFiles before onFile is replaced; calling onFile from inside its
  // own replacement would never end.
  const auto choose = onFile;
  onFile = [&](OPENFILENAMEA* ofn) {
    // The folder may be null, and a std::string must not be assigned from a null pointer.
    offeredFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    return choose(ofn);
  };
  AttachDocumentsPropPage page;
  SelectCoverPagePropPage cover;
  Run(page, cover, [&](HWND, HWND p) {
    Press(p, kAddLink);
    EXPECT_EQ(Lines(p), (std::vector<std::string>{a, b, c + "*"}));
  });
  EXPECT_EQ(offeredFolder, "/somewhere");
  EXPECT_EQ(std::string(app_.GetProfileString("Directories", "Attach", "").GetString()), fs::path(a).parent_path().string());
  const AttachDocList docs = page.GetDocuments();
  ASSERT_EQ(docs.GetCount(), 3);
  // Paths are joined by "+" with none at the end, whereas the kind string below puts a "+" after
  // every entry, so three files of kind 1 read "1+1+1+".
  EXPECT_STREQ(docs.GetPathString(), (a + "+" + b + "+" + c).c_str());
  EXPECT_STREQ(docs.GetKindString(), "1+1+1+");
  EXPECT_EQ(page.GetAddedDocuments(), docs) << "added this run";
}

// The file dialog's "Documents" lists every kind of document the wizard prints to fax pages (the
// shell's own list of what it prints), in either case, and "Images" every kind it converts itself.
TEST_F(DocumentsStep, TheFileDialogOffersEveryKindOfDocumentTheWizardConverts) {
  std::vector<vx::comdlg::FileFilter> filters;
  // Only notes the filters the page passes in and then cancels, so no file is added.
  onFile = [&](OPENFILENAMEA* ofn) {
    filters = vx::comdlg::ParseFilters(ofn->lpstrFilter);
    return IDCANCEL;
  };
  AttachDocumentsPropPage page;
  SelectCoverPagePropPage cover;
  Run(page, cover, [&](HWND, HWND p) { Press(p, kAddLink); });
  // Looks a filter up by the start of its label, so more text may follow the word. A missing one
  // is reported and gives an empty list.
  auto patterns = [&](const std::string& label) {
    for (const vx::comdlg::FileFilter& f : filters)
      if (f.label.rfind(label, 0) == 0) return f.patterns;
    ADD_FAILURE() << "no filter " << label;
    return std::vector<std::string>{};
  };
  const std::vector<std::string> documents = patterns("Documents"), images = patterns("Images");
  using vx::shell::FileType;
  for (FileType type : {FileType::Pdf, FileType::PostScript, FileType::Text, FileType::Office})
    for (std::string ext : vx::shell::ExtensionsOf(type)) {
      EXPECT_TRUE(vx::comdlg::MatchesFilter(documents, "letter." + ext)) << ext;
      // The cast matters because toupper is undefined for negative values, which a plain char can
      // hold.
      for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(vx::comdlg::MatchesFilter(documents, "LETTER." + ext)) << ext;
    }
  for (const std::string& ext : vx::shell::ExtensionsOf(FileType::Image)) {
    EXPECT_FALSE(vx::comdlg::MatchesFilter(documents, "scan." + ext)) << ext << " is an image";
    // Only extensions ClassifyDocumentFile answers 2 for must be among the images; of the other
    // image kinds the test asks just that "Documents" leaves them out.
    if (ClassifyDocumentFile(("scan." + ext).c_str()) == 2)
      EXPECT_TRUE(vx::comdlg::MatchesFilter(images, "scan." + ext)) << ext;
  }
}

// A path longer than the list is wide keeps its file's name in view: the row ends with the glyphs
// of "..." and the name (drawn alone with the list's font), not with the path cut at the box's edge.
TEST_F(DocumentsStep, ALongPathShowsItsFileNameAfterAnEllipsis) {
  // The folder's own name is long enough that the path cannot fit the list, while the file's name
  // is short.
  const std::string folder = vx::test::Root() + "/home/" + std::string(3, 'f') + "/Quarterly reports of the regional office";
  fs::create_directories(folder);
  const std::string file = Touch(folder + "/letter.txt", "hello");
  ChooseFiles({file});
  AttachDocumentsPropPage page;
  SelectCoverPagePropPage cover;
  Run(page, cover, [&](HWND sheet, HWND p) {
    Press(p, kAddLink);
    SelectLines(p, {});  // black on white, as the name is drawn alone below
    HWND list = ::GetDlgItem(p, kList);
    ::RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    RECT row = {}, client = {};
    ::SendMessageA(list, LB_GETITEMRECT, 0, LPARAM(&row));
    ::GetClientRect(list, &client);
    // The row is taken up to the right edge of the client area, so that its last column is the
    // last one the user sees.
    row.right = client.right;
    const int w = row.right - row.left, h = row.bottom - row.top;
    const std::vector<uint32_t> shown = ChildPixels(sheet, list, row);
    // Fatal, because the search below indexes this buffer by width and height without further
    // checks.
    ASSERT_EQ(shown.size(), size_t(w) * size_t(h));
    SaveFrameArtefact(sheet, "documents_page_long_path.png");

    // The ellipsis and the name alone, drawn as the list draws its texts.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made to match the screen's DC, not the new memory DC: that one starts with a one-bit bitmap,
    // and a bitmap matched to it would lose the colours of smoothed glyphs.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    // The list's own font, since the comparison is pixel by pixel and another font would never
    // match.
    HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(::SendMessageA(list, WM_GETFONT, 0, 0)));
    RECT all = {0, 0, w, h};
    ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_WINDOW));
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    const char* name = ".../letter.txt";
    // With DT_CALCRECT the first call draws nothing and only fills in the text's size; the second
    // one draws.
    RECT measured = {0, 0, 0, 0};
    ::DrawTextA(dc, name, -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    ::DrawTextA(dc, name, -1, &all, DT_SINGLELINE | DT_NOPREFIX);
    std::vector<uint32_t> alone(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = ::GetPixel(dc, x, y);
        // A COLORREF holds blue in its high byte and red in its low one, so the channels are
        // swapped into 0xRRGGBB: pure red, 0x0000FF, becomes 0xFF0000.
        alone[size_t(y) * w + x] = uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
      }
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);

    // Limited to the row's height, so that at least the position at the top of the row is tried.
    const int nameWidth = measured.right, nameHeight = std::min<int>(measured.bottom, h);
    // The last check wants the match to start right of the middle, which only a text narrower than
    // half the row can do.
    ASSERT_LT(nameWidth, w / 2);
    // True when the name's rectangle matches exactly at this offset. It checks no bounds: the
    // loops below keep left + nameWidth within w and top + nameHeight within h.
    auto nameAt = [&](int left, int top) {
      for (int y = 0; y < nameHeight; ++y)
        for (int x = 0; x < nameWidth; ++x)
          if (shown[size_t(y + top) * w + x + left] != alone[size_t(y) * w + x]) return false;
      return true;
    };
    int found = -1;
    // Tries each height from the right edge leftwards, so the first match is the rightmost at that
    // height. In a row 300 wide with a name of 80 the offsets run from 220 down to 0, and the
    // match must lie beyond 150.
    for (int top = 0; top + nameHeight <= h && found < 0; ++top)
      for (int left = w - nameWidth; left >= 0 && found < 0; --left)
        if (nameAt(left, top)) found = left;
    ASSERT_GE(found, 0) << "the row does not end with an ellipsis and the file's name";
    EXPECT_GT(found, w / 2) << "they stand at the row's end";
  });
}

// Which rows are selected, by index from 0, and which of the four links must then be enabled.
struct LinkCase {
  std::initializer_list<int> selected;
  bool view, remove, up, down;
};

TEST_F(DocumentsStep, TheLinksFollowTheSelectionAndTheFirstLineCannotGoUpNorTheLastDown) {
  AttachDocList docs;
  docs.AddDocument("/docs/one.txt", kDocUserFile);
  // A converted document's line shows a fixed text and not its path, hence Text(57408) in the
  // lists expected below.
  docs.AddDocument(In(GetSendingFolder(), "printed.tif").c_str(), kDocConverted);
  docs.AddDocument("/docs/three.txt", kDocUserFile);
  AttachDocumentsPropPage page;
  page.SetDocuments(docs);
  SelectCoverPagePropPage cover;
  const LinkCase cases[] = {
      {{0}, true, true, false, true},   {{1}, false, true, true, true}, {{2}, true, true, true, false},
      {{0, 2}, false, true, false, false}, {{}, false, false, false, false},
  };
  Run(page, cover, [&](HWND, HWND p) {
    EXPECT_EQ(Lines(p), (std::vector<std::string>{"/docs/one.txt", Text(57408), "/docs/three.txt*"}))
        << "the last line selected";
    for (const LinkCase& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.selected)));
      SelectLines(p, c.selected);
      EXPECT_EQ(Enabled(p, kViewLink), c.view);
      EXPECT_EQ(Enabled(p, kRemoveLink), c.remove);
      EXPECT_EQ(Enabled(p, kUpLink), c.up);
      EXPECT_EQ(Enabled(p, kDownLink), c.down);
      std::vector<bool> offered;
      // Stands in for the user at the popup menu: it notes which commands are not greyed, in the
      // order view, remove, up, down, and returns 0, which chooses none.
      onMenu = [&](const vx::user::ModalRequest& m) {
        for (UINT command : {45229u, 45230u, 45231u, 45232u})
          offered.push_back(!(::GetMenuState(m.menu, command, MF_BYCOMMAND) & MF_GRAYED));
        return 0;
      };
      ::SendMessageA(p, WM_CONTEXTMENU, WPARAM(::GetDlgItem(p, kList)), MAKELPARAM(-1, -1));
      EXPECT_EQ(offered, (std::vector<bool>{c.view, c.remove, c.up, c.down})) << "the menu offers what the links do";
    }
    SelectLines(p, {0});
    Press(p, kDownLink);
    // The selection travels with the moved line, so the menu's move down below acts on the same
    // document and takes it from second place to last.
    EXPECT_EQ(Lines(p), (std::vector<std::string>{Text(57408), "/docs/one.txt*", "/docs/three.txt"}));
    onMenu = [](const vx::user::ModalRequest&) { return 45232; };  // the menu's move down
    ::SendMessageA(p, WM_CONTEXTMENU, WPARAM(::GetDlgItem(p, kList)), MAKELPARAM(-1, -1));
    PumpMessages();
    EXPECT_EQ(Lines(p), (std::vector<std::string>{Text(57408), "/docs/three.txt", "/docs/one.txt*"}));
  });
  // The kinds have moved with their paths: the converted document, kind 0, is now first.
  EXPECT_STREQ(page.GetDocuments().GetKindString(), "0+1+1+");
  EXPECT_STREQ(page.GetDocuments().GetAt(2).path, "/docs/one.txt");
}

// A document printed to the fax printer lies in the data folders, whose names the system writes
// with backslashes: its line reads as the host writes paths, as the lines of the user's files do,
// and the document keeps its stored path.
TEST_F(DocumentsStep, APrintedDocumentsLineShowsItsPathAsTheHostWritesIt) {
  const CString stored = GetPrinterFolder() + "41_7f3a.tif";
  // Without a backslash in the stored path the shown and stored forms would be alike, and the test
  // would prove nothing.
  ASSERT_NE(stored.Find('\\'), -1) << "no backslash in the data folders' names: " << stored.GetString();
  AttachDocList docs;
  docs.AddDocument(stored, kDocPrinted);
  AttachDocumentsPropPage page;
  page.SetDocuments(docs);
  SelectCoverPagePropPage cover;
  Run(page, cover, [&](HWND, HWND p) { EXPECT_EQ(Lines(p), std::vector<std::string>{HostFilePath(stored) + "*"}); });
  // Only the shown line is converted; the document still holds the path exactly as it was added.
  EXPECT_STREQ(page.GetDocuments().GetAt(0).path, stored);
}

// A scanned page of a stored job stays while the stored job may still need it.
struct RemovalCase {
  // The three flags follow one run in time: after the Remove link, after the sheet has closed
  // without submission, and after FinishSubmission.
  const char* what;
  bool editJob, sendAsNew;
  bool afterRemove, afterCancel, afterSubmission;  // the scan's file exists
};

// A new fax loses the file at once. For a changed job it outlives Remove and Cancel and goes in
// FinishSubmission, once the job no longer lists it. For a job sent again as new it stays to the
// end, because job 7 still lists it.
TEST_F(DocumentsStep, AScanRemovedFromAStoredJobGoesOnlyWhenNoJobNeedsItAnyMore) {
  const RemovalCase cases[] = {
      {"new fax", false, false, false, false, false},
      {"queued job changed", true, false, true, true, false},
      {"stored job sent again as new", false, true, true, true, true},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string scan = Touch(In(GetScannedFolder(), "scan7.tif"));
    // Job 7 lists the scan in all three cases, even for the new fax; there the page is given no
    // source job, and Remove deletes the file.
    fake_.Store(MakeJob({.id = 7, .log = 1, .fileList = scan}));
    AttachDocList docs;
    docs.AddDocument(scan.c_str(), kDocScanned);
    AttachDocumentsPropPage page;
    page.SetDocuments(docs);
    page.m_bEditJob = c.editJob;
    page.m_bSendAsNew = c.sendAsNew;
    page.m_bHasSourceRecord = c.editJob || c.sendAsNew;
    // The id goes with m_bHasSourceRecord: 7 with a stored job behind the wizard, 0 without one.
    page.m_nSourceJobId = page.m_bHasSourceRecord ? 7 : 0;
    SelectCoverPagePropPage cover;
    Run(page, cover, [&](HWND, HWND p) {
      // The scan's line is a text with a number in it; its two characters "%d" are replaced by 1
      // for the first scan.
      EXPECT_EQ(Lines(p), std::vector<std::string>{Text(57409).replace(Text(57409).find("%d"), 2, "1") + "*"});
      Press(p, kRemoveLink);
      EXPECT_EQ(Lines(p), std::vector<std::string>{});
      EXPECT_EQ(fs::exists(scan), c.afterRemove);
    });
    EXPECT_EQ(page.m_bChanged, 1) << "the sheet's Cancel knows the page ran";
    EXPECT_EQ(fs::exists(scan), c.afterCancel) << "the wizard was cancelled";
    // The stored job being changed is rewritten without the page before the clean-up runs.
    if (c.editJob) fake_.Store(MakeJob({.id = 7, .log = 1}));
    // Called directly on the page, as the sheet above was closed without sending anything.
    page.FinishSubmission();
    EXPECT_EQ(fs::exists(scan), c.afterSubmission);
  }
}

// Here the flag and the record are set on the sheet alone, and the page has to get them from
// there; the test above sets the page's own fields.
TEST_F(DocumentsStep, InTheSendWizardTheSheetSaysWhichStoredJobIsSentAgain) {
  const std::string scan = Touch(In(GetScannedFolder(), "scan8.tif"));
  fake_.Store(MakeJob({.id = 8, .log = 4, .fileList = scan}));
  // Declared before the sheet, so the record outlives the sheet that is handed its pointer.
  const HeldRecord stored(MakeJob({.id = 8, .log = 4, .fileList = scan}));
  AttachDocList docs;
  docs.AddDocument(scan.c_str(), kDocScanned);
  SelectRecipientsPropPage recipients;
  SelectCoverPagePropPage cover;
  AttachDocumentsPropPage page;
  SendOptionsPropPage options;
  page.SetDocuments(docs);
  SendFaxPropertySheet sheet("Send Fax");
  sheet.m_bSendAsNew = 1;
  sheet.SetSourceRecord(stored.get());
  RunInSheet(sheet, {&recipients, &cover, &page, &options}, [&](HWND) {
    Press(page.m_hWnd, kRemoveLink);
    EXPECT_TRUE(fs::exists(scan)) << "the stored job still sends it";
  }, 2);
  page.FinishSubmission();
  EXPECT_TRUE(fs::exists(scan)) << "and keeps it after the new job was queued";
}

// Cancel has to clean up from whichever step it is pressed on: step 0 visits the documents step
// and goes back before cancelling, step 2 cancels right there.
TEST_F(DocumentsStep, CancellingTheSendWizardOnTheFirstOrTheDocumentsStepRemovesThisRunsScan) {
  for (int step : {0, 2}) {
    SCOPED_TRACE(step);
    const std::string scan = Touch(In(GetScannedFolder(), "scan9.tif"));
    SelectRecipientsPropPage recipients;
    recipients.SetRecipients({Person("Ann", "", "+49 1")});
    SelectCoverPagePropPage cover;
    AttachDocumentsPropPage page;
    SendOptionsPropPage options;
    SendFaxPropertySheet sheet("Send Fax");
    RunInSheet(sheet, {&recipients, &cover, &page, &options}, [&](HWND h) {
      // The documents step ran in this wizard and scanned a page.
      if (step == 0) ::SendMessageA(h, PSM_SETCURSEL, 2, 0);
      // Shows that the documents step has really run, on which the clean-up at Cancel depends.
      ASSERT_EQ(page.m_bChanged, 1);
      page.AddDocumentEntry(scan.c_str(), kDocScanned, TRUE);
      if (step == 0) ::SendMessageA(h, PSM_SETCURSEL, 0, 0);
      PumpMessages();
      Press(h, IDCANCEL);  // the Cancel button
      PumpMessages();
      // The sheet may be destroyed or merely hidden by now; either counts as closed, and a dead
      // handle is not asked whether it is visible.
      EXPECT_FALSE(::IsWindow(h) && ::IsWindowVisible(h)) << "the wizard closed";
    }, step);
    EXPECT_FALSE(fs::exists(scan));
  }
}

TEST_F(DocumentsStep, ViewingOpensTheDocumentWithItsProgramAndMarksItForConversion) {
  // The blank in the name is deliberate: a path split at it would reach the opener as two
  // arguments.
  const std::string file = UserFile("view me.txt");
  const std::string got = vx::test::Root() + "/opened.txt";
  const std::string opener = vx::test::Root() + "/opener.sh";
  // The script writes each argument followed by "|". One whole path gives "<path>|", a split one
  // would give "view|me.txt|" at its end.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << got << "'\n";
  // The script has to be executable, or the first case would fail just as the one without an
  // opener does.
  fs::permissions(opener, fs::perms::owner_all);
  struct Case {
    const char* what;
    std::string opener;
    bool told;
  };
  for (const Case& c : {Case{"opener runs", opener, false}, Case{"no opener", "/nonexistent/opener", true}}) {
    SCOPED_TRACE(c.what);
    setenv("VX_SHELL_OPENER", c.opener.c_str(), 1);
    boxes_.clear();
    fs::remove(got);
    AttachDocList docs;
    docs.AddDocument(file.c_str(), kDocUserFile);
    // Starts from 0, so that the 1 found afterwards can only come from viewing.
    docs.SetNeedsConversion(0, 0);
    AttachDocumentsPropPage page;
    page.SetDocuments(docs);
    SelectCoverPagePropPage cover;
    Run(page, cover, [&](HWND, HWND p) {
      SelectLines(p, {0});
      ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK), LPARAM(::GetDlgItem(p, kList)));
      // The opener runs as a process of its own, so its file is awaited for up to 100 times 20 ms,
      // 2 seconds. The case without an opener expects none and does not wait.
      for (int i = 0; i < 100 && !c.told && !fs::exists(got); ++i) ::Sleep(20);
    });
    // Holds in both cases: the mark is set even when no program could be started.
    EXPECT_EQ(page.GetDocuments().GetAt(0).needsConversion, 1);
    if (c.told) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(32964)});
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
      std::ifstream in(got);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file + "|") << "the path as one argument";
    }
  }
}

// The flag's value before Next, and whether Next may leave the step.
struct ConversionCase {
  const char* what;
  const char* file;
  BYTE needsConversion;
  bool advances;
};

// A document with flag 0 lets Next pass. One with flag 1 whose file does not exist keeps the
// wizard on the step, and its flag stays 1 so that the next try converts it again.
TEST_F(DocumentsStep, NextConvertsTheDocumentsAndStaysWhenOneIsNotConverted) {
  const ConversionCase cases[] = {
      {"converted before", "letter.txt", 0, true},
      {"file gone since it was added", "gone.txt", 1, false},
  };
  // Only letter.txt is created; gone.txt never exists.
  UserFile("letter.txt");
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    AttachDocList docs;
    docs.AddDocument((vx::test::Root() + "/home/docs/" + c.file).c_str(), kDocUserFile);
    docs.SetNeedsConversion(0, c.needsConversion);
    AttachDocumentsPropPage page;
    page.SetDocuments(docs);
    SelectCoverPagePropPage cover;
    // A further step behind the documents page, so that Next has somewhere to go and does not meet
    // the end of the wizard.
    CVendrixWizardPropertyPage after(kSelectCoverPageTemplate);
    CVendrixWizardPropertySheet sheet("Send Fax");
    RunInSheet(sheet, {&cover, &page, &after}, [&](HWND h) {
      EXPECT_EQ(PressNext(h) != page.m_hWnd, c.advances);
    }, 1);
    const AttachDoc doc = page.GetDocuments().GetAt(0);
    EXPECT_EQ(doc.needsConversion, c.advances ? 0 : 1);
    // Documents handed in by SetDocuments do not count as added, unlike those chosen in the file
    // dialog.
    EXPECT_EQ(page.GetAddedDocuments().GetCount(), 0) << "nothing was added in this run";
  }
}

// A scanned page as libtiff reads it: its size, depth and whether any pixel has colour.
struct ScannedTiff {
  int width = 0, height = 0, bits = 0, samples = 0, pages = 0;
  bool colour = false;
  std::vector<uint32_t> pixels;
};

// A file libtiff cannot open gives zeros throughout, so a check for one page fails instead of
// crashing.
ScannedTiff ReadScan(const std::string& path) {
  ScannedTiff scan;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return scan;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, samples = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // The defaulted form fills in 1 when the tag is absent, as TIFF allows for black-and-white
  // files.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  scan.width = int(w), scan.height = int(h), scan.bits = bits, scan.samples = samples;
  scan.pixels.resize(size_t(w) * h);
  // libtiff turns any depth into 32-bit RGBA, here with the top row first. A pixel has colour when
  // its red, green and blue are not all equal; if the decoding fails, colour stays false.
  if (TIFFReadRGBAImageOriented(tif, w, h, scan.pixels.data(), ORIENTATION_TOPLEFT, 0))
    for (uint32_t p : scan.pixels) scan.colour |= TIFFGetR(p) != TIFFGetG(p) || TIFFGetG(p) != TIFFGetB(p);
  scan.pages = TIFFNumberOfDirectories(tif);
  TIFFClose(tif);
  return scan;
}

// Adds a scanner to the documents step: SANE's test backend with settings from the source tree,
// and a list of sources written into the test's root.
class Scanning : public DocumentsStep {
 protected:
  void SetUp() override {
    DocumentsStep::SetUp();
    setenv("SANE_CONFIG_DIR", vx::test::SourcePath("platform/twain/tests/sane").c_str(), 1);
    // Loaded once per process and never closed, so the library is still mapped when the leak check
    // at exit matches its name against the suppression above.
    static void* keepBackend = dlopen(VX_SANE_TEST_BACKEND, RTLD_NOW);
    (void)keepBackend;
    Sources("");
    // The source the scanner settings stored, used without asking.
    app_.WriteProfileInt("Sending", "TwainNextTime", 1);
    // Must be the very name Sources gives to test:0, or the stored choice would match no source.
    app_.WriteProfileString("Sending", "TwainDevice", "Vendrix K31-K32");
  }
  // The machine's sources, with the chosen scanner's own settings.
  void Sources(const std::string& settings) {
    // Rewrites the file each time, so a second call replaces the first one's settings. They go in
    // between the two sources and must end with their own line break.
    std::ofstream(vx::test::Root() + "/machine/twain-sources.conf")
        << "test:0 = Vendrix K31-K32\n" << settings << "test:1 = Other\n";
  }
  // The scan link pressed once in the send wizard, whose sheet receives the pages while the scan
  // runs; `body` sees the documents page after it.
  void ScanOnce(const std::function<void(HWND sheet, AttachDocumentsPropPage& page)>& body) {
    SelectRecipientsPropPage recipients;
    SelectCoverPagePropPage cover;
    AttachDocumentsPropPage page;
    SendOptionsPropPage options;
    // Without a cover page Next depends on the documents alone, so it is off before the scan and a
    // scanned page turns it on.
    cover.SetCoverSettings(NoCover());
    SendFaxPropertySheet wizard("Send Fax");
    RunInSheet(wizard, {&recipients, &cover, &page, &options}, [&](HWND sheet) {
      EXPECT_FALSE(NextOffered(sheet));
      // The sources are listed on the main window, as the client has one.
      app_.m_pMainWnd = CWnd::FromHandlePermanent(sheet);
      Press(page.m_hWnd, kScanLink);
      // Cleared while the sheet still exists, as its window would otherwise be left behind as the
      // main window after it closes.
      app_.m_pMainWnd = nullptr;
      body(sheet, page);
    }, 2);
  }
};

TEST_F(Scanning, WithTheFeederInTheScannersSettingsEveryPageBecomesAScannedTiffDocumentOfItsOwn) {
  Sources("test:0 source = feeder\n");
  // Kept outside the callback, because the files are looked at once more after the wizard has
  // closed.
  std::set<std::string> paths;
  ScanOnce([&](HWND sheet, AttachDocumentsPropPage& page) {
    HWND p = page.m_hWnd;
    EXPECT_TRUE(NextOffered(sheet));
    const std::vector<std::string> lines = Lines(p);
    ASSERT_GE(lines.size(), 3u) << "the test backend's feeder holds several pages";
    for (size_t i = 0; i < lines.size(); ++i) {
      CString expected;
      expected.Format(LoadResourceString(57409), int(i + 1));
      EXPECT_EQ(lines[i], std::string(expected.GetString()) + (i + 1 == lines.size() ? "*" : ""));
    }
    SaveWindowArtefact(sheet, "documents_page_137.png");

    const AttachDocList docs = page.GetDocuments();
    EXPECT_EQ(size_t(docs.GetCount()), lines.size());
    EXPECT_EQ(docs.GetScannedCount(), docs.GetCount());
    for (int i = 0; i < docs.GetCount(); ++i) {
      const AttachDoc doc = docs.GetAt(i);
      SCOPED_TRACE(doc.path.GetString());
      EXPECT_EQ(doc.kind, kDocScanned);
      const std::string path = HostFilePath(doc.path);
      paths.insert(path);
      EXPECT_EQ(path.rfind(HostFilePath(GetScannedFolder()), 0), 0u) << "in the scanned folder";
      EXPECT_EQ(fs::path(path).extension(), ".tif");
      const ScannedTiff tiff = ReadScan(path);
      EXPECT_EQ(tiff.pages, 1) << "libtiff reads it";
      EXPECT_GT(tiff.width, 100);
    }
    // A set drops duplicates, so equal counts mean that no two pages share a file.
    EXPECT_EQ(paths.size(), size_t(docs.GetCount())) << "a file each";
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << "the cancelled wizard removed " << path;
}

// The test device has a feeder full of pages, but a scanner whose settings do not ask for it
// scans the page on its glass.
TEST_F(Scanning, OneScanIsOnePageFromTheFlatbed) {
  // No source setting is written here, unlike in the feeder test, and one press of the link must
  // give exactly one page.
  ScanOnce([&](HWND, AttachDocumentsPropPage& page) { EXPECT_EQ(page.GetDocuments().GetCount(), 1); });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// A colour scan is kept as scanned, whatever the graphics settings; the fax file generation makes
// fax pages of it once, and keeps it in colour for a colour fax.
TEST_F(Scanning, AColourScanIsKeptInColourAndMadeIntoFaxPagesOnce) {
  // The same page is scanned under two brightness settings and the pixels are compared; the second
  // round also runs the conversion on it.
  std::vector<ScannedTiff> scans;
  AttachDoc scanned;
  for (int brightness : {50, 90}) {
    app_.WriteProfileInt("Graphics", "Brightness", brightness);
    ScanOnce([&](HWND, AttachDocumentsPropPage& page) {
      ASSERT_EQ(page.GetDocuments().GetCount(), 1);
      scanned = page.GetDocuments().GetAt(0);
      scans.push_back(ReadScan(HostFilePath(scanned.path)));
      // The first round only collects its scan; the conversion is tried once, on the second.
      if (brightness != 90) return;
      // Next's conversion of the scanned page, while the wizard still holds it.
      onModal = [](HWND dialog) {
        // Runs the conversion dialog by pumping messages until it hides itself, giving up after
        // 6000 rounds of 10 ms, about a minute.
        for (int i = 0; i < 6000 && ::IsWindowVisible(dialog); ++i) {
          PumpMessages();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
      };
      GenerateFaxFiles generator;
      generator.SetDocument(scanned);
      EXPECT_EQ(generator.DoModal(), IDOK);
      onModal = nullptr;
      // Taken back before the generated files are deleted; the checks after the loop use only the
      // values in this copy, not the files.
      scanned = generator.GetDocument();
      const ScannedTiff fax = ReadScan(HostFilePath(scanned.workPath));
      EXPECT_EQ(fax.bits, 1) << "the fax file is black and white";
      EXPECT_EQ(fax.width, 1728);
      generator.DeleteGeneratedFiles();
    });
  }
  ASSERT_EQ(scans.size(), 2u);
  EXPECT_EQ(scans[0].samples, 3) << "kept in the depth scanned";
  EXPECT_EQ(scans[0].bits, 8);
  EXPECT_TRUE(scans[0].colour);
  EXPECT_TRUE(scans[0].pixels == scans[1].pixels) << "the graphics settings changed the scan itself";
  EXPECT_EQ(scanned.isColour, 1) << "the colour page pass saw its colour";
  EXPECT_EQ(scanned.colourPageCount, 1);
  EXPECT_EQ(scanned.pageFiles.size(), 1u);
  // The fax pages went into a file of their own, so the scan in path was not overwritten.
  EXPECT_NE(scanned.workPath, scanned.path);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Scanning, WithoutAScannerTheUserIsToldAndNothingIsAdded) {
  char windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
  // GetWindowsDirectoryA returned the length without the NUL, which bounds the folder's name here.
  // The source settings of the fixture stay in place, so it is this missing file alone that makes
  // the page report no scanner.
  fs::remove(std::string(windows, n) + "/TWAIN_32.DLL");
  AttachDocumentsPropPage page;
  SelectCoverPagePropPage cover;
  Run(page, cover, [&](HWND, HWND p) {
    Press(p, kScanLink);
    EXPECT_EQ(Lines(p), std::vector<std::string>{});
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(32879)});
}

}  // namespace
}  // namespace vx::client::testing
