// The send wizard on an X server of the test's own, driven as a person drives it: the pointer and
// the keys go through the X server (XTest), never as messages to the windows. A page scanned from
// SANE's test scanner is sent to the real server; a contact made with "khard new" is picked from
// the phone book. Screenshots of each step are kept.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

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
#include "platform/mfc/propsheet.h"
#include "platform/wab/address_book.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"

VX_TWO_COPIES_OF_THE_RECORD_CODE

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using vx::xtest::PumpUntil;

constexpr int kNameEdit = 1014, kFaxEdit = 1016, kLookUpLink = 1180, kRecipientList = 1020;
constexpr int kScanLink = 1189, kDocumentList = 1034;
constexpr int kPickerList = 1083, kPickerAdd = 1084, kPickerRecipients = 1020;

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

  // Where a window is on the screen: its place inside its top-level window, from the top-level
  // window's X window (found by its title).
  vx::xtest::XBox ScreenBox(HWND window) {
    HWND top = ::GetAncestor(window, GA_ROOT);
    char title[256] = {};
    ::GetWindowTextA(top, title, sizeof title);
    const vx::xtest::XBox shown = input_->Box(input_->WaitForTopLevel(title));
    RECT outer{}, inner{};
    ::GetWindowRect(top, &outer);
    ::GetWindowRect(window, &inner);
    return {shown.x + inner.left - outer.left, shown.y + inner.top - outer.top, inner.right - inner.left,
            inner.bottom - inner.top};
  }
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
    input_->Keep(input_->Grab(ScreenBox(window)), "send-wizard-x/" + name);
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
    pages_ = {&recipients, &documents};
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

  std::unique_ptr<vx::xtest::XInput> input_;
  std::function<int(HWND)> onInner;
  struct {
    SelectRecipientsPropPage* recipients = nullptr;
    AttachDocumentsPropPage* documents = nullptr;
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

}  // namespace
}  // namespace vx::client::testing
