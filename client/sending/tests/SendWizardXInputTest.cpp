// The send wizard on an X server of the test's own, driven as a person drives it: the pointer and
// the keys go through the X server (XTest), never as messages to the windows. A page scanned from
// SANE's test scanner is sent to the real server; a contact made with "khard new" is picked from
// the phone book; files are picked in the file dialog; a cover page template is chosen from its
// drop-down list. Screenshots of each step are kept.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/sending/AttachDocumentsPropPage.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SelectRecipientsPropPage.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/tests/WizardOnSarvane.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/propsheet.h"
#include "platform/comdlg/file_dialog_window.h"
#include "platform/mfc/propsheet.h"
#include "platform/wab/address_book.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/person_at_the_screen.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
// After the client's headers: the X headers define names they use.
#include "client/core/tests/XInputDesk.h"

VX_TWO_COPIES_OF_THE_RECORD_CODE

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using vx::xtest::PumpUntil;

constexpr int kNameEdit = 1014, kFaxEdit = 1016, kLookUpLink = 1180, kRecipientList = 1020;
constexpr int kScanLink = 1189, kFileLink = 1188, kDocumentList = 1034;
constexpr int kCoverButton = 1027, kTemplateCombo = 1029;
constexpr int kPickerList = 1083, kPickerAdd = 1084, kPickerRecipients = 1020;

using vx::xtest::PersonAtTheScreen;
using vx::xtest::WhereOnScreen;

// The row of a report list showing `name`, double-clicked; false when the list has no such row.
bool DoubleClickRow(vx::xtest::XInput& x, HWND list, const std::string& name, bool twice = true) {
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = name.c_str();
  const int at = int(::SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), LPARAM(&find)));
  if (at < 0) return false;
  RECT row{};
  row.left = LVIR_LABEL;
  ::SendMessageA(list, LVM_GETITEMRECT, WPARAM(at), LPARAM(&row));
  const vx::xtest::XBox box = WhereOnScreen(x, list);
  const Window root = DefaultRootWindow(x.display());
  if (twice) x.DoubleClickAt(root, box.x + row.left + 20, box.y + (row.top + row.bottom) / 2);
  else x.ClickAt(root, box.x + row.left + 20, box.y + (row.top + row.bottom) / 2);
  return true;
}

class SendWizardOnX : public vx::xtest::OnTestDisplay<WizardOnSarvane> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InitCommonControls();
    input_ = std::make_unique<vx::xtest::XInput>();
    ASSERT_TRUE(input_->ok()) << "no XTest extension";
  }
  void TearDown() override {
    input_.reset();
    OnTestDisplay::TearDown();
  }

  vx::xtest::XBox ScreenBox(HWND window) { return WhereOnScreen(*input_, window); }
  void ClickOn(HWND window) {
    const vx::xtest::XBox box = ScreenBox(window);
    input_->ClickAt(box.x + box.width / 2, box.y + box.height / 2);
  }
  void ClickOn(HWND dialog, int id) { ClickOn(::GetDlgItem(dialog, id)); }
  // A click on the first row of a report list.
  void ClickFirstRow(HWND list) {
    RECT row{};
    row.left = LVIR_BOUNDS;
    ::SendMessageA(list, LVM_GETITEMRECT, 0, LPARAM(&row));
    const vx::xtest::XBox box = ScreenBox(list);
    input_->ClickAt(box.x + row.left + 12, box.y + (row.top + row.bottom) / 2);
  }
  void TypeInto(HWND dialog, int id, const std::string& text) {
    ClickOn(dialog, id);
    PumpUntil([&] { return ::GetFocus() == ::GetDlgItem(dialog, id); }, 5);
    input_->Type(text);
    PumpUntil([&] { return ItemText(dialog, id) == text; }, 10);
  }
  static std::string ItemText(HWND dialog, int id) {
    char text[256] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  static int Count(HWND dialog, int id, UINT message) { return int(::SendDlgItemMessageA(dialog, id, message, 0, 0)); }
  HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  // The sheet's Next (or Finish) clicked; true once the sheet shows another page (or has none).
  bool ClickNext(HWND sheet, int button = ID_WIZNEXT) {
    const HWND before = CurrentPage(sheet);
    ClickOn(sheet, button);
    return PumpUntil([&] { return !::IsWindow(sheet) || CurrentPage(sheet) != before; }, 60);
  }
  void Keep(HWND window, const std::string& name) {
    vx::user::PumpPendingMessages();
    input_->Keep(input_->Grab(ScreenBox(window)), "x11-input/send-wizard/" + name);
  }
  static void PumpMessages() { vx::user::PumpPendingMessages(); }

  // The recipients step filled in by keys and left by Next for the cover page step.
  void ToTheCoverStep(HWND sheet) {
    TypeInto(CurrentPage(sheet), kFaxEdit, "5550123");
    ASSERT_TRUE(ClickNext(sheet)) << "Next stayed on the recipients step";
  }

  // "A file..." clicked on the documents step: the file dialog shows on the screen and `acts`
  // answers it as a person would, on a thread of its own while this one runs the dialog's loop.
  // Returns once the dialog is gone; one the person left open is cancelled and is a failure.
  void AnswerFileDialog(HWND page, const std::function<void(vx::xtest::XInput&, HWND dialog)>& acts) {
    vx::user::SetModalTestHook(nullptr);  // nobody but the person answers it
    {
      PersonAtTheScreen person([&](vx::xtest::XInput& x) {
        if (!x.WaitForTopLevel("Open")) {
          ADD_FAILURE() << "the file dialog did not show";
          return;
        }
        HWND dialog = ::FindWindowA(nullptr, "Open");
        acts(x, dialog);
        const auto gone = [&] { return x.FindTopLevel("Open") == 0; };
        if (vx::xtest::PollUntil(gone, 10000)) return;
        ADD_FAILURE() << "the file dialog stayed open";
        const vx::xtest::XBox cancel = WhereOnScreen(x, ::GetDlgItem(dialog, IDCANCEL));
        x.ClickAt(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
        vx::xtest::PollUntil(gone, 10000);
      });
      ClickOn(page, kFileLink);
      PumpUntil([&] { return person.done(); }, 90);
    }
    AnswerModalWindows();
  }
  // The file dialog's picture once it has settled, kept as `name`.
  static void KeepDialog(vx::xtest::XInput& x, HWND dialog, const std::string& name) {
    x.Keep(x.Settled(WhereOnScreen(x, dialog)), "x11-input/send-wizard/" + name);
  }
  std::vector<std::string> ListedDocuments() {
    std::vector<std::string> paths;
    const AttachDocList listed = pages_.documents->GetDocuments();
    for (int i = 0; i < listed.GetCount(); ++i) paths.push_back(listed.GetAt(i).path.GetString());
    return paths;
  }

  // The send wizard's four pages in their sheet; `body` runs with the sheet on its first page.
  void RunWizard(const std::function<void(HWND sheet)>& body) {
    SelectRecipientsPropPage recipients;
    SelectCoverPagePropPage cover;
    AttachDocumentsPropPage documents;
    SendOptionsPropPage options;
    cover.SetCoverSettings(SCoverPageSettings());  // no cover page
    SendFaxPropertySheet sheet("Send Fax");
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&recipients, &cover, &documents, &options})
      sheet.AddPage(page);
    sheet.SetWizardMode();
    bool ran = false;
    pages_ = {&recipients, &cover, &documents, &options};
    onModal = [&](HWND dlg) {
      if (vx::comctl::CurrentModalSheet() == dlg && !ran) {
        ran = true;
        PumpUntil([&] { return input_->FindTopLevel("Send Fax") != 0; }, 20);
        body(dlg);
        return IDCANCEL;
      }
      return onInner ? onInner(dlg) : IDCANCEL;
    };
    sheet.DoModal();
    EXPECT_TRUE(ran);
    onModal = nullptr;
  }

  void KeysCloseOnlyTheCalendar(const std::vector<std::string>& chords, const std::string& shots);

  std::unique_ptr<vx::xtest::XInput> input_;
  std::function<int(HWND)> onInner;
  struct {
    SelectRecipientsPropPage* recipients = nullptr;
    SelectCoverPagePropPage* cover = nullptr;
    AttachDocumentsPropPage* documents = nullptr;
    SendOptionsPropPage* options = nullptr;
  } pages_;
};

// A page is scanned with the documents step's scan link and sent: Next makes its fax file from the
// scanned file (named with the data folders' backslashes), Finish queues the job with the server.
TEST_F(SendWizardOnX, APageScannedInTheWizardIsQueuedWithItsFaxFile) {
  setenv("SANE_CONFIG_DIR", vx::test::SourcePath("platform/twain/tests/sane").c_str(), 1);
  static void* keepBackend = dlopen(VX_SANE_TEST_BACKEND, RTLD_NOW);
  (void)keepBackend;
  std::ofstream(vx::test::Root() + "/machine/twain-sources.conf") << "test:0 = Vendrix K31-K32\n";
  app_.WriteProfileInt("Sending", "TwainNextTime", 1);
  app_.WriteProfileString("Sending", "TwainDevice", "Vendrix K31-K32");
  // The generation dialog runs by itself; the test waits for it to end.
  onInner = [](HWND dialog) {
    PumpUntil([&] { return !::IsWindowVisible(dialog); }, 120);
    return 0;
  };
  RunWizard([&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    TypeInto(page, kNameEdit, "Scan Test");
    TypeInto(page, kFaxEdit, "5550123");
    Keep(sheet, "1-recipient.png");
    ASSERT_TRUE(ClickNext(sheet));  // to the cover page step
    ASSERT_TRUE(ClickNext(sheet));  // to the documents step
    page = CurrentPage(sheet);
    ASSERT_EQ(page, pages_.documents->m_hWnd);
    // The scanners are listed for the application's main window, as the client has one.
    app_.m_pMainWnd = CWnd::FromHandlePermanent(sheet);
    ClickOn(page, kScanLink);
    const bool scanned = PumpUntil([&] { return Count(page, kDocumentList, LB_GETCOUNT) > 0; }, 60);
    PumpUntil([] { return false; }, 1);  // the rest of the scan's messages
    app_.m_pMainWnd = nullptr;
    ASSERT_TRUE(scanned) << "nothing was scanned";
    EXPECT_EQ(Count(page, kDocumentList, LB_GETCOUNT), 1) << "one click scans one page from the flatbed";
    Keep(sheet, "2-scanned.png");
    ASSERT_TRUE(ClickNext(sheet)) << "Next stayed on the documents step";
    Keep(sheet, "3-options.png");
    ClickNext(sheet, ID_WIZFINISH);
  });
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;

  bool ok = false;
  std::map<std::string, std::string> job;
  for (auto& row : LogRows(&ok))
    if (row["DESTNAME"] == "Scan Test") job = row;
  ASSERT_TRUE(ok);
  ASSERT_FALSE(job.empty()) << "no job was queued";
  EXPECT_EQ(job["DESTFAX"], "5550123");
  const std::string fax = HostFilePath(StoredText(std::stol(job["ID"]), FaxText::kFileList).c_str());
  TIFF* tif = TIFFOpen(fax.c_str(), "r");
  ASSERT_NE(tif, nullptr) << "libtiff reads the job's fax file " << fax;
  uint32_t width = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  EXPECT_EQ(width, 1728u);
  EXPECT_EQ(TIFFNumberOfDirectories(tif), 1);
  TIFFClose(tif);
}

// Keys typed as the wizard opens fill in the Name field; back on the first step, where Back is
// disabled under the pointer's click, Enter still goes on.
TEST_F(SendWizardOnX, KeysGoToTheNameFieldFromTheStartAndEnterGoesOnAfterBack) {
  RunWizard([&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    input_->Type("Ann Example");
    PumpUntil([&] { return ItemText(page, kNameEdit) == "Ann Example"; }, 10);
    EXPECT_EQ(ItemText(page, kNameEdit), "Ann Example") << "the keys went elsewhere";
    TypeInto(page, kFaxEdit, "5550123");
    Keep(sheet, "keys-1-typed-at-once.png");
    ASSERT_TRUE(ClickNext(sheet));
    ClickOn(sheet, ID_WIZBACK);
    ASSERT_TRUE(PumpUntil([&] { return CurrentPage(sheet) == page; }, 10)) << "Back did not lead back";
    Keep(sheet, "keys-2-back-on-the-first-step.png");
    input_->Press("Enter");
    EXPECT_TRUE(PumpUntil([&] { return CurrentPage(sheet) != page; }, 10)) << "Enter after Back did nothing";
    for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
  });
}

// Shift+Tab from the fax field over the wizard's buttons to Cancel, and Tab as many times back:
// Enter is still Next's, and Cancel, which draws itself, looks as it did.
TEST_F(SendWizardOnX, EnterAfterTabOverCancelGoesOnAndTheButtonsKeepTheirLook) {
  RunWizard([&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    TypeInto(page, kFaxEdit, "5550123");
    HWND cancel = ::GetDlgItem(sheet, IDCANCEL);
    const vx::xtest::Shot before = input_->Settled(ScreenBox(cancel), PumpMessages);
    int steps = 0;
    for (; steps < 12 && ::GetFocus() != cancel; ++steps) {
      input_->Press("Shift+Tab");
      PumpUntil([&] { return ::GetFocus() == cancel; }, 1);
    }
    ASSERT_EQ(::GetFocus(), cancel) << "Shift+Tab never reached Cancel";
    Keep(sheet, "tab-1-on-cancel.png");
    for (int i = 0; i < steps; ++i) input_->Press("Tab");
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == ::GetDlgItem(page, kFaxEdit); }, 10)) << "Tab did not come back";
    EXPECT_EQ(input_->Settled(ScreenBox(cancel), PumpMessages).pixels, before.pixels) << "Cancel lost its own look";
    Keep(sheet, "tab-2-back-on-the-field.png");
    input_->Press("Return");
    EXPECT_TRUE(PumpUntil([&] { return CurrentPage(sheet) != page; }, 10)) << "Enter did not go on";
  });
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

// A contact made with "khard new" and a plain fax number is picked from the phone book with the
// recipients step's look-up link, and comes with that number.
TEST_F(SendWizardOnX, AContactMadeWithKhardIsPickedWithItsFaxNumber) {
  std::string error;
  ASSERT_TRUE(vx::wab::ProvisionAddressBook(vx::test::BuildPath("modules/libvx_wab.so"),
                                            vx::test::ProgramPath("wab_browse_view"), &error))
      << error;
  const std::string folder = vx::wab::DefaultBookFolder();
  fs::create_directories(folder);
  const std::string config = vx::test::Root() + "/khard.conf", input = vx::test::Root() + "/fay.yaml";
  std::ofstream(config) << "[addressbooks]\n[[book]]\npath = " << folder
                        << "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
  std::ofstream(input) << "First name: Fay\nLast name: Plain\nPhone:\n    fax: 555 7788\n";
  int status = 0;
  const std::string made = vx::test::RunCommand("HOME=" + vx::test::Root() + " khard -c " + config +
                                                    " new -a book < " + input + " 2>&1", status);
  ASSERT_EQ(status, 0) << made;

  onInner = [&](HWND picker) {
    EXPECT_TRUE(PumpUntil([&] { return input_->FindTopLevel("Select Recipients") != 0; }, 60)) << "no picker on X";
    HWND list = ::GetDlgItem(picker, kPickerList);
    EXPECT_TRUE(PumpUntil([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 30));
    // On a loaded machine the first click may come before the list is where X shows it: a
    // person clicks again when nothing was selected.
    bool selected = false;
    for (int tries = 0; tries < 5 && !selected; ++tries) {
      ClickFirstRow(list);
      selected = PumpUntil([&] { return ::SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0; }, 5);
    }
    EXPECT_TRUE(selected) << "a click on the first row selected nothing";
    ClickOn(picker, kPickerAdd);
    EXPECT_TRUE(PumpUntil([&] { return Count(picker, kPickerRecipients, LVM_GETITEMCOUNT) > 0; }, 30));
    Keep(picker, "picker.png");
    return IDOK;
  };
  RunWizard([&](HWND sheet) {
    HWND page = CurrentPage(sheet);
    ClickOn(page, kLookUpLink);
    ASSERT_TRUE(PumpUntil([&] { return Count(page, kRecipientList, LVM_GETITEMCOUNT) > 0; }, 120)) << "nobody was picked";
    Keep(sheet, "picked.png");
    ASSERT_TRUE(ClickNext(sheet));  // the page builds its recipients as it is left
    ASSERT_EQ(pages_.recipients->GetRecipientCount(), 1);
    Contact picked;
    pages_.recipients->GetRecipient(picked, 0);
    EXPECT_EQ(std::string(picked.GetName()), "Fay Plain");
    EXPECT_EQ(std::string(picked.GetFaxNumber()), "555 7788");
  });
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

// The documents step's "A file..." opens the file dialog on the screen. A person goes from the
// home folder into a sub-folder and picks a PDF there by double-clicks, types another PDF's full
// path and presses Enter, and cancels with a file selected: the first two are listed in the step,
// the cancel adds nothing.
TEST_F(SendWizardOnX, FilesArePickedInTheFileDialogByMouseOrByTheirTypedPath) {
  const std::string home = vx::test::Root() + "/home", papers = home + "/Papers", other = home + "/Other";
  fs::create_directories(papers);
  fs::create_directories(other);
  std::ofstream(home + "/notes.txt") << "not a folder\n";
  int status = 0;
  for (const std::string& pdf : {papers + "/letter.pdf", other + "/memo.pdf"}) {
    const std::string made = vx::test::RunCommand("echo '72 720 moveto /Times-Roman 24 selectfont (Fax) show showpage' | ps2pdf - " + pdf + " 2>&1", status);
    ASSERT_EQ(status, 0) << made;
  }
  const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);  // the dialog starts in the user's home
  RunWizard([&](HWND sheet) {
    ToTheCoverStep(sheet);
    ASSERT_TRUE(ClickNext(sheet));  // to the documents step
    HWND page = CurrentPage(sheet);
    ASSERT_EQ(page, pages_.documents->m_hWnd);

    AnswerFileDialog(page, [&](vx::xtest::XInput& x, HWND dialog) {
      HWND list = ::GetDlgItem(dialog, vx::comdlg::kFileList);
      KeepDialog(x, dialog, "file-dialog-home.png");
      ASSERT_TRUE(DoubleClickRow(x, list, "Papers")) << "the home folder does not list its sub-folder";
      ASSERT_TRUE(vx::xtest::PollUntil([&] { return DoubleClickRow(x, list, "letter.pdf", false); }, 10000))
          << "a double-click on the folder did not open it";
      KeepDialog(x, dialog, "file-dialog-papers.png");
      DoubleClickRow(x, list, "letter.pdf");
    });
    EXPECT_EQ(ListedDocuments(), std::vector<std::string>{papers + "/letter.pdf"}) << "picked by double-clicks";
    Keep(sheet, "file-picked.png");

    AnswerFileDialog(page, [&](vx::xtest::XInput& x, HWND dialog) {
      const vx::xtest::XBox name = WhereOnScreen(x, ::GetDlgItem(dialog, vx::comdlg::kNameEdit));
      x.ClickAt(name.x + name.width / 2, name.y + name.height / 2);
      x.Type(other + "/memo.pdf");
      KeepDialog(x, dialog, "file-dialog-typed.png");
      x.Press("Return");
    });
    EXPECT_EQ(ListedDocuments(), (std::vector<std::string>{papers + "/letter.pdf", other + "/memo.pdf"}))
        << "picked by its typed path";

    AnswerFileDialog(page, [&](vx::xtest::XInput& x, HWND dialog) {
      HWND list = ::GetDlgItem(dialog, vx::comdlg::kFileList);
      ASSERT_TRUE(DoubleClickRow(x, list, "memo.pdf", false)) << "the dialog does not start where the last file was";
      EXPECT_TRUE(vx::xtest::PollUntil([&] { return ItemText(dialog, vx::comdlg::kNameEdit) == "memo.pdf"; }, 5000))
          << "a click on a file does not put its name in the name field";
      const vx::xtest::XBox cancel = WhereOnScreen(x, ::GetDlgItem(dialog, IDCANCEL));
      x.ClickAt(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
    });
    EXPECT_EQ(ListedDocuments().size(), 2u) << "a cancelled dialog added a file";
    EXPECT_EQ(Count(page, kDocumentList, LB_GETCOUNT), 2) << "the step's list shows another count of documents";
    EXPECT_EQ(Count(page, kDocumentList, LB_GETTOPINDEX), 0) << "the list scrolled the first file out of sight";
    Keep(sheet, "files-listed.png");
  });
  setenv("HOME", old_home.c_str(), 1);
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

// The cover page step's template list is opened by a click and an item is chosen by a click: the
// list closes, the field shows the item, and where the list was the step shows its own pixels.
TEST_F(SendWizardOnX, ACoverTemplateIsChosenFromItsDropDownByClicks) {
  RunWizard([&](HWND sheet) {
    ToTheCoverStep(sheet);
    HWND page = CurrentPage(sheet);
    ASSERT_EQ(page, pages_.cover->m_hWnd);
    ClickOn(page, kCoverButton);
    HWND combo = ::GetDlgItem(page, kTemplateCombo);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(combo) != FALSE; }, 10)) << "the cover page choice left the list disabled";
    const int count = int(::SendMessageA(combo, CB_GETCOUNT, 0, 0)), was = int(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    ASSERT_GE(count, 2);
    const int chosen = was + 1 < count ? was + 1 : 0;
    char item[256] = {};
    ::SendMessageA(combo, CB_GETLBTEXT, WPARAM(chosen), LPARAM(item));

    vx::xtest::XBox field = ScreenBox(combo);
    field.height = std::min(field.height, int(::SendMessageA(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0)) + 6);  // not the list
    input_->ClickAt(field.x + field.width - 8, field.y + field.height / 2);
    Window list = 0;
    ASSERT_TRUE(PumpUntil([&] { return !input_->Popups().empty() && (list = input_->Popups().back()); }, 10)) << "the list did not open";
    const vx::xtest::XBox dropped = input_->Box(list);
    input_->Settled(dropped, PumpMessages);  // a person clicks what the list shows
    const vx::xtest::Shot before = input_->Grab(field);  // focused, as it is once the list closes
    input_->Keep(input_->GrabScreen(), "x11-input/send-wizard/cover-list-dropped.png");
    const int row = int(::SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GE(dropped.height, count * row) << "the list does not show every template";
    input_->ClickAt(list, 20, 1 + chosen * row + row / 2);
    ASSERT_TRUE(PumpUntil([&] { return input_->Popups().empty(); }, 10)) << "the list stayed open";
    EXPECT_EQ(int(::SendMessageA(combo, CB_GETCURSEL, 0, 0)), chosen) << "the click chose another item";
    EXPECT_EQ(ItemText(page, kTemplateCombo), std::string(item));
    const vx::xtest::Shot after = input_->Settled(dropped, PumpMessages);
    input_->Keep(after, "x11-input/send-wizard/cover-where-the-list-was.png");
    EXPECT_EQ(after.pixels, input_->Repainted(dropped, PumpMessages).pixels) << "a picture of the list stayed on the step";
    EXPECT_NE(input_->Settled(field, PumpMessages).pixels, before.pixels) << "the field does not show the item";
    Keep(sheet, "cover-chosen.png");
  });
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

// The options step's "Send later" date opens its calendar; each key that would end the wizard
// closes only the calendar, and the wizard stays on its step with the recipient typed on the first
// (`chords` run in order, each on a calendar opened afresh).
void SendWizardOnX::KeysCloseOnlyTheCalendar(const std::vector<std::string>& chords, const std::string& shots) {
  RunWizard([&](HWND sheet) {
    ToTheCoverStep(sheet);
    // The documents step goes on only with something to send; the keys are tried on the options
    // step, so the test goes there at once.
    ::SendMessageA(sheet, PSM_SETCURSEL, 3, 0);
    HWND page = CurrentPage(sheet);
    ASSERT_EQ(page, pages_.options->m_hWnd);
    ClickOn(page, kSendLaterButton);
    HWND date = ::GetDlgItem(page, kLaterDateControl);
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(date) != FALSE; }, 10)) << "Send later left the date disabled";
    for (const std::string& chord : chords) {
      SCOPED_TRACE(chord);
      const vx::xtest::XBox box = ScreenBox(date);
      const std::vector<Window> before = input_->Popups();  // a window manager may keep some of its own
      input_->ClickAt(box.x + box.width - 8, box.y + box.height / 2);  // the drop-down button
      Window calendar = 0;
      ASSERT_TRUE(PumpUntil([&] {
        for (Window w : input_->Popups())
          if (std::find(before.begin(), before.end(), w) == before.end()) calendar = w;
        return calendar != 0;
      }, 10)) << "the calendar did not open";
      input_->Keep(input_->Settled(ScreenBox(sheet), PumpMessages), "x11-input/send-wizard/" + shots + "-open.png");
      input_->Press(chord);
      EXPECT_TRUE(PumpUntil([&] { return input_->Box(calendar).empty(); }, 10)) << "the calendar stayed open";
      PumpUntil([] { return false; }, 1);  // whatever else the key would do
      ASSERT_TRUE(::IsWindow(sheet) && ::IsWindowVisible(sheet)) << "the key closed the wizard";
      EXPECT_EQ(CurrentPage(sheet), page);
      EXPECT_EQ(pages_.recipients->GetRecipientCount(), 1) << "the wizard lost its recipient";
      input_->Keep(input_->Settled(ScreenBox(sheet), PumpMessages), "x11-input/send-wizard/" + shots + "-closed.png");
    }
  });
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

TEST_F(SendWizardOnX, EscapeEnterAndAltF4OnTheOpenCalendarCloseOnlyIt) {
  KeysCloseOnlyTheCalendar({"Escape", "Return", "Alt+F4"}, "calendar-keys");
}

// With a window manager, Alt+F4 is the manager's: it asks the wizard to close while the calendar
// is open, and the calendar closes instead.
TEST_F(SendWizardOnX, TheWindowManagersAltF4OnTheOpenCalendarClosesOnlyIt) {
  vx::xtest::WindowManager manager;
  std::string why;
  if (!manager.Start(&why)) GTEST_SKIP() << why;
  KeysCloseOnlyTheCalendar({"Alt+F4", "Escape"}, "calendar-openbox");
}

// The file dialog's "Look in" list shows the folders of the path and the usual places, each row
// drawn with its folder's picture and name; Escape with the list open closes only the list, and a
// folder chosen there is the one the dialog then lists.
TEST_F(SendWizardOnX, TheFileDialogsLookInListShowsItsFoldersAndGoesToOne) {
  const std::string home = vx::test::Root() + "/desk", papers = home + "/Papers";
  fs::create_directories(papers);
  std::ofstream(home + "/notes.txt") << "a file beside the folder\n";
  std::ofstream(papers + "/letter.txt") << "a file in the folder\n";
  const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  RunWizard([&](HWND sheet) {
    ToTheCoverStep(sheet);
    ASSERT_TRUE(ClickNext(sheet));  // to the documents step
    AnswerFileDialog(CurrentPage(sheet), [&](vx::xtest::XInput& x, HWND dialog) {
      HWND list = ::GetDlgItem(dialog, vx::comdlg::kFileList), look_in = ::GetDlgItem(dialog, vx::comdlg::kLookInList);
      ASSERT_TRUE(DoubleClickRow(x, list, "Papers")) << "the home folder does not list its sub-folder";
      ASSERT_TRUE(vx::xtest::PollUntil([&] { return ItemText(dialog, vx::comdlg::kLookInList) == "Papers"; }, 10000));
      const auto open_list = [&] {
        const vx::xtest::XBox field = WhereOnScreen(x, look_in);
        x.ClickAt(field.x + field.width - 8, field.y + 8);
        Window popup = 0;
        vx::xtest::PollUntil([&] { return !x.Popups().empty() && (popup = x.Popups().back()); }, 10000);
        return popup;
      };
      const Window dropped = open_list();
      ASSERT_TRUE(dropped) << "the list did not open";
      const vx::xtest::Shot shown = x.Settled(x.Box(dropped));
      x.Keep(x.GrabScreen(), "x11-input/send-wizard/look-in-dropped.png");
      // One row a place, each with ink (its name) and the folder picture's yellow. A deep
      // temporary folder may give more places than the list shows at once: it shows the one the
      // dialog is in.
      const int count = int(::SendMessageA(look_in, CB_GETCOUNT, 0, 0));
      const int row = int(::SendMessageA(look_in, CB_GETITEMHEIGHT, 0, 0));
      ASSERT_GE(count, 4) << "the path's folders and the home folder";
      const int rows = std::min(count, shown.height / row);
      ASSERT_GE(rows, 4) << "the list shows too few places";
      const int top = std::max(0, int(::SendMessageA(look_in, CB_GETCURSEL, 0, 0)) - rows + 1);
      for (int i = 0; i < rows; ++i) {
        const vx::xtest::Shot line = shown.Part(1, 1 + i * row, shown.width - 2, row);
        const uint32_t ground = line.at(line.width - 2, row / 2), fill = 0xF0C850, outline = 0xA07814;
        const auto name = std::count_if(line.pixels.begin(), line.pixels.end(),
                                        [&](uint32_t p) { return p != ground && p != fill && p != outline; });
        EXPECT_GT(name, 4) << "row " << i << " shows no name";
        EXPECT_GT(std::count(line.pixels.begin(), line.pixels.end(), fill), 20) << "row " << i << " shows no folder";
      }
      x.Press("Escape");
      EXPECT_TRUE(vx::xtest::PollUntil([&] { return x.Popups().empty(); }, 10000)) << "Escape left the list open";
      usleep(500000);  // whatever else Escape would do
      ASSERT_NE(x.FindTopLevel("Open"), Window(0)) << "Escape on the open list closed the file dialog";
      EXPECT_EQ(ItemText(dialog, vx::comdlg::kLookInList), "Papers");
      // The home folder is the path's place just above the folder shown.
      const int desk = int(::SendMessageA(look_in, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("desk")));
      ASSERT_GE(desk, 0);
      const Window again = open_list();
      ASSERT_TRUE(again) << "the list did not open again";
      x.Settled(x.Box(again));
      ASSERT_GE(desk, top) << "the folder above the one shown is out of sight";
      x.ClickAt(again, 30, 1 + (desk - top) * row + row / 2);
      EXPECT_TRUE(vx::xtest::PollUntil([&] { return ItemText(dialog, vx::comdlg::kLookInList) == "desk"; }, 10000))
          << "choosing the folder did not go there";
      EXPECT_TRUE(vx::xtest::PollUntil([&] { return DoubleClickRow(x, list, "notes.txt", false); }, 10000))
          << "the dialog does not list the chosen folder";
      KeepDialog(x, dialog, "look-in-went-there.png");
      const vx::xtest::XBox cancel = WhereOnScreen(x, ::GetDlgItem(dialog, IDCANCEL));
      x.ClickAt(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
    });
    EXPECT_TRUE(ListedDocuments().empty()) << "a cancelled dialog added a file";
  });
  setenv("HOME", old_home.c_str(), 1);
  for (const ShownBox& box : boxes_) ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace
}  // namespace vx::client::testing
