// The developer dialog: each number opens the window it names, in test mode with its variant, one
// message, or nothing; the frames it shows close it when they go. Each window's first look is kept
// as a picture under its number.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/core/DialogTest.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/ProgressDialog.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/tests/RecordFixture.h"
#include "client/core/tests/RecordingFaxWindows.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/propsheet.h"
#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

// Gives the class of the live object, not of the pointer's type, because typeid is applied to the
// dereferenced window. The demangled name would carry a namespace, so the bare names in the tables
// below match only classes at global scope.
std::string ClassName(const CWnd* wnd) {
  if (!wnd) return "(none)";
  int status = 0;
  // The demangler returns a buffer from malloc, so it is released with free rather than delete.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(*wnd).name(), nullptr, nullptr, &status),
                                                  &std::free);
  // On failure there is no buffer to read, so the raw type name is returned. Either way the text
  // is copied into the result before the buffer goes.
  return status == 0 ? name.get() : typeid(*wnd).name();
}

// Captions longer than 255 characters are cut; a window without a title gives an empty string.
std::string Caption(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

std::string Resource(UINT id) { return std::string(LPCSTR(LoadResourceString(id))); }

void SaveArtefact(HWND top, const std::string& name) { vx::xtest::SaveArtefact(top, "dialog-test/" + name); }

// Dark pixels of a top-level window's surface.
int Ink(HWND top) {
  HBITMAP bm = vx::gdi::GetWindowSurfaceBitmap(uint32_t(reinterpret_cast<uintptr_t>(top)));
  // A window without a surface counts as no ink, so a caller that expects more than a minimum
  // fails its check instead of crashing.
  if (!bm) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  int ink = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      // The three channels add up to at most 765, and a sum below 200 counts as dark: grey 60
      // gives 180 and adds one, grey 80 gives 240 and adds nothing.
      ink += GetRValue(p) + GetGValue(p) + GetBValue(p) < 200;
    }
  // The window's bitmap is taken out of the temporary DC before that DC is deleted; the bitmap
  // itself is not deleted here.
  SelectObject(dc, old);
  DeleteDC(dc);
  return ink;
}

// A modal window as the developer dialog showed it.
struct Opened {
  std::string cls;      // the C++ class of the window (a sheet: of its active page)
  std::string caption;
  std::string text;     // a message's text
  bool testMode = false;
  // Stays -1, with testMode false, for a window that does not derive from VendrixDialogTest.
  int testCase = -1;
  int pages = 0;        // a sheet's page count
};

// Runs the developer dialog with every modal window answered by a hook, so no test waits for a
// user. The hook records what it sees in opened, lets whileOpen look at the live window, and
// returns the button that answers it. Tests set whileOpen before the run and check opened after
// it.
class DialogTestCases : public RecordFixture {
 protected:
  DialogTestCases() {
    onModal = [this](HWND dlg) {
      // Messages already waiting are handled first, so the window is described and pictured in the
      // state they leave it in.
      vx::user::PumpPendingMessages();
      // A dialog that refused the answer is asked again: it counts once.
      if (std::find(seen.begin(), seen.end(), dlg) != seen.end()) return IDOK;
      seen.push_back(dlg);
      Opened o;
      // A handle with no lasting C++ object gives null here; the casts below then fail quietly and
      // the class is recorded as "(none)".
      CWnd* wnd = CWnd::FromHandlePermanent(dlg);
      if (auto* sheet = dynamic_cast<CPropertySheet*>(wnd)) {
        o.pages = sheet->GetPageCount();
        // From here on the page stands in for the sheet: class and test mode are the page's, while
        // the caption is still read from the sheet's own handle.
        wnd = sheet->GetActivePage();
      }
      o.cls = ClassName(wnd);
      o.caption = Caption(dlg);
      char text[512] = {};
      // A window without this control leaves the text empty, which is how other dialogs differ
      // from message boxes in the record.
      GetDlgItemTextA(dlg, kMessageBoxText, text, sizeof text);
      o.text = text;
      if (auto* test = dynamic_cast<VendrixDialogTest*>(wnd)) {
        o.testMode = test->IsTestMode();
        o.testCase = test->GetTestCase();
      }
      opened.push_back(o);
      // The size is tested after the push, so only the first window since opened was last cleared
      // is pictured.
      if (opened.size() == 1) SaveArtefact(dlg, std::to_string(number));
      // Without a whileOpen the window is cancelled, so a test that needs OK must say so.
      return whileOpen ? whileOpen(dlg) : IDCANCEL;
    };
  }

  // Clears the records, runs the dialog for one number and returns its result. The dialog is a
  // local, so current is valid only while DoModal runs; tests that question the dialog afterwards
  // build their own instead.
  INT_PTR Run(int n) {
    number = n;
    opened.clear();
    // Windows are recognised by handle alone, so a handle value left from an earlier run would
    // make a new window look already answered.
    seen.clear();
    DialogTest dialog;
    dialog.Number = n;
    current = &dialog;
    const INT_PTR result = dialog.DoModal();
    current = nullptr;
    return result;
  }

  int number = 0;
  DialogTest* current = nullptr;
  std::vector<Opened> opened;
  std::vector<HWND> seen;
  // Kept from one Run to the next within a test; a callback that captures loop variables by
  // reference has to be replaced in each round, as the loops below do.
  std::function<int(HWND)> whileOpen;
  RecordingFaxWindows windows;
};

// Each modal case opens its window alone, in test mode with its variant where it has one.
TEST_F(DialogTestCases, ModalCasesOpenTheirWindowInTestMode) {
  // The case a window receives is usually the number itself, but the modem selection differs: 1130
  // arrives as 230 and 2130 as 330. Rows with -1 are checked for their class only.
  struct Row {
    int n;
    const char* cls;
    bool testMode;
    int testCase;  // -1: the window has no test mode
  };
  const Row rows[] = {
      {100, "CAboutDlg", false, -1},
      {129, "DisplaySettingsWarning", false, -1},
      {130, "SelectModemDialog", true, 130},
      {1130, "SelectModemDialog", true, 230},
      {2130, "SelectModemDialog", true, 330},
      {131, "UserInformationDialog", false, -1},
      {132, "PhoneBookManagerDialog", true, 132},
      {232, "PhoneBookManagerDialog", true, 232},
      {139, "CContactDialog", true, 139},
      {1139, "CContactDialog", true, 1139},
      {141, "NewGroupDialog", true, 141},
      {241, "NewGroupDialog", true, 241},
      {1141, "GroupDialog", true, 1141},
      {1241, "GroupDialog", true, 1241},
      {149, "SelectFromPhoneBookDialog", true, 149},
      {249, "SelectFromPhoneBookDialog", true, 249},
      {349, "SelectFromPhoneBookDialog", true, 349},
      {154, "CConfigureLogoDialog", false, -1},
      {155, "ManageBlockDialog", true, 155},
      {156, "BlockSourceDialog", false, -1},
      {1156, "BlockSourceDialog", false, -1},
      {157, "GraphicConversion", false, -1},
      {197, "GenerateFaxFiles", true, 197},
      {297, "GenerateFaxFiles", true, 297},
      {227, "SelectTwainSource", true, 227},
      {5000, "CVendrixFaxDlg", true, 5000},
      {5500, "CVendrixFaxDlg", true, 5500},
      {6000, "CVendrixFaxDlg", true, 6000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    Run(row.n);
    // Guards the indexing below. More than one window is allowed, since only the first is
    // compared.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0].cls, row.cls);
    if (row.testCase >= 0) {
      EXPECT_EQ(opened[0].testMode, row.testMode);
      EXPECT_EQ(opened[0].testCase, row.testCase);
    }
  }
}

TEST_F(DialogTestCases, TitlesComeFromTheirStrings) {
  // The title separates numbers that open the same class: 156 and 1156 both show BlockSourceDialog
  // without a test mode, but with strings 57404 and 57419.
  const std::pair<int, UINT> rows[] = {{139, 57350}, {1139, 57349}, {1141, 57351}, {156, 57404}, {1156, 57419}};
  for (const auto& [n, title] : rows) {
    Run(n);
    ASSERT_FALSE(opened.empty()) << n;
    EXPECT_EQ(opened[0].caption, Resource(title)) << n;
  }
}

// Without the test flag (4147) the dialog shows the user's own template, here the default.
TEST_F(DialogTestCases, CoverPageCasesPickTheTemplateShownFirst) {
  const std::pair<int, int> rows[] = {{147, 0}, {1147, 1}, {2147, 2}, {3147, 3}, {4147, 2}};
  for (const auto& [n, variant] : rows) {
    SCOPED_TRACE(n);
    number = n;
    opened.clear();
    seen.clear();
    // Run is not used because its dialog is gone when it returns, and the cover page window is
    // fetched from this one after DoModal.
    DialogTest dialog;
    dialog.Number = n;
    dialog.DoModal();
    // This root has no stock templates to put a logo into, which the dialog may say first.
    ASSERT_FALSE(opened.empty());
    // The last window is the one compared, because a message may have been recorded before it.
    EXPECT_EQ(opened.back().cls, "ConfigureCoverPageDialog");
    auto* cover = dynamic_cast<ConfigureCoverPageDialog*>(dialog.GetModalWindow());
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetTemplateIndex(), variant);
  }
}

// A settings page shows alone on the settings sheet, in test mode with the number as its case
// (the receiving page keeps its own).
TEST_F(DialogTestCases, SettingsPagesShowAloneOnTheSheet) {
  const std::pair<int, const char*> rows[] = {
      {150, "ModemDialingPropPage"}, {250, "ModemDialingPropPage"}, {350, "ModemDialingPropPage"},
      {151, "SendingFaxPropPage"},   {251, "SendingFaxPropPage"},   {351, "SendingFaxPropPage"},
      {152, "ReceivePropPage"},      {153, "PreferencePropPage"},   {253, "PreferencePropPage"},
      {353, "PreferencePropPage"}};
  for (const auto& [n, page] : rows) {
    SCOPED_TRACE(n);
    Run(n);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].cls, page);
    // A count of 0 would mean that no sheet was found, and more than 1 that the page was not
    // alone.
    EXPECT_EQ(opened[0].pages, 1);
    EXPECT_EQ(opened[0].caption, Resource(32909));
    EXPECT_TRUE(opened[0].testMode);
    EXPECT_EQ(opened[0].testCase, n);
  }
}

TEST_F(DialogTestCases, ModemPageCase250DropsTheLocationListDown) {
  bool dropped = false;
  whileOpen = [&](HWND sheet) {
    auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
    HWND page = s->GetActivePage()->m_hWnd;
    // The combo box belongs to the page, not the sheet, and its state has to be read while the
    // sheet is still open. If the callback never ran, dropped would stay false and the test would
    // fail.
    dropped = SendDlgItemMessageA(page, kModemLocationCombo, CB_GETDROPPEDSTATE, 0, 0) != 0;
    return IDCANCEL;
  };
  Run(250);
  EXPECT_TRUE(dropped);
}

// OK on the sheet closes it without storing the sample contents as the user's settings.
TEST_F(DialogTestCases, OkOnASamplePageStoresNothing) {
  HKEY key = nullptr;
  // Lists the value names under the key. A missing key gives an empty list, so a run that created
  // it and stored values there would show up as a difference.
  auto settingsValues = [&] {
    std::vector<std::string> values;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VendrixFax\\Brindle\\Sending", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return values;
    char name[256];
    for (DWORD i = 0;; ++i) {
      // The call overwrites size with the length of the name it found, so it is reset each time;
      // otherwise a longer name after a short one would not fit and would end the loop early.
      DWORD size = sizeof name;
      if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      values.push_back(name);
    }
    RegCloseKey(key);
    return values;
  };
  const auto before = settingsValues();
  // The default answer is Cancel, which would not exercise the sheet's OK path at all.
  whileOpen = [](HWND) { return IDOK; };
  EXPECT_EQ(Run(251), IDOK);
  EXPECT_EQ(settingsValues(), before);
}

// Windows that other parts build are reached through their seams, with the test settings.
TEST_F(DialogTestCases, SeamWindowsGetTheirTestSettings) {
  const std::pair<int, const char*> rows[] = {
      {133, "test wizard 133 page 0 mode 1"},   {1133, "test wizard 1133 page 0 mode 2"},
      {136, "test wizard 136 page 3 mode 0"},   {1136, "test wizard 1136 page 3 mode 0"},
      {137, "test wizard 137 page 1 mode 0"},   {140, "test wizard 140 page 2 mode 0"},
      {138, "edit recipient 57387"},            {145, "modify fax information"},
      {148, "history test sent 148"},           {9148, "history test sent 9148"},
      {3148, "history test received 3148"},     {4148, "history test received 4148"}};
  for (const auto& [n, call] : rows) {
    // The recorder gathers calls across runs, so it is emptied to compare each number with exactly
    // one call.
    windows.calls.clear();
    EXPECT_EQ(Run(n), IDOK) << n;
    EXPECT_EQ(windows.calls, std::vector<std::string>{call}) << n;
    // Nothing reached the modal hook: the recorder answered in place of a real window and the
    // developer dialog itself did not appear.
    EXPECT_TRUE(opened.empty()) << n;
  }
}

TEST_F(DialogTestCases, TheWizardGetsAScannedAndAPrintedSampleDocument) {
  DialogTest dialog;
  dialog.Number = 137;
  dialog.DoModal();
  ASSERT_NE(windows.wizardDocuments, nullptr);
  ASSERT_EQ(windows.wizardDocuments->GetCount(), 2);
  // The order matters: the scanned sample is at index 0 and the printed one at index 1.
  const AttachDoc scanned = windows.wizardDocuments->GetAt(0), printed = windows.wizardDocuments->GetAt(1);
  EXPECT_EQ(scanned.kind, kDocScanned);
  const std::string path(LPCSTR(scanned.path));
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // path begins with the scanned folder.
  EXPECT_EQ(path.rfind(std::string(LPCSTR(GetScannedFolder())), 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".tif");
  EXPECT_EQ(printed.kind, kDocPrinted);
  // For the printed sample the path field holds a text from the resources, not a file location.
  EXPECT_EQ(std::string(LPCSTR(printed.path)), Resource(57408));
}

// Without the window's part the developer is told it is not available.
TEST_F(DialogTestCases, AWindowNotInThisBuildIsRefusedWithAMessage) {
  // Removes the recorder's seams, so the same numbers that returned IDOK above now have nothing to
  // open and must return IDCANCEL. The four numbers cover the wizard, the recipient, the fax
  // information and the history.
  SetFaxWindowSeams({});
  for (int n : {133, 138, 145, 148}) {
    shown_.clear();
    EXPECT_EQ(Run(n), IDCANCEL) << n;
    ASSERT_EQ(shown_.size(), 1u) << n;
    EXPECT_EQ(shown_[0].text, Resource(kWindowNotAvailable)) << n;
  }
}

// Every number of the message range shows one message, except the four that show nothing.
TEST_F(DialogTestCases, MessageCasesShowOneMessageEach) {
  for (int n = 10000; n <= 10046; ++n) {
    Run(n);
    // Of the 47 numbers in the range, these four must open nothing and the other 43 exactly one
    // message box.
    const bool silent = n == 10022 || n == 10023 || n == 10031 || n == 10032;
    EXPECT_EQ(opened.size(), silent ? 0u : 1u) << n;
    if (!opened.empty()) {
      EXPECT_EQ(opened[0].cls, "CVendrixMessageBox") << n;
      EXPECT_FALSE(opened[0].caption.empty()) << n;
      EXPECT_FALSE(opened[0].text.empty()) << n;
    }
  }
}

TEST_F(DialogTestCases, MessagesShowTheirCaptionTextAndButtons) {
  // Two of the messages are format strings, so their expected texts are built from the same
  // resources with the sample arguments: 0 for 10017 and a single blank for 10030.
  CString formatted;
  formatted.Format(LoadResourceString(32805), 0);
  CString withBlank;
  withBlank.Format(LoadResourceString(32940), " ");
  struct Row {
    int n;
    UINT caption;
    std::string text;
    bool yesNo;
  };
  const Row rows[] = {
      {10000, 32925, Resource(32926), false},        {10012, 32911, Resource(32910), true},
      {10017, 57388, std::string(LPCSTR(formatted)), false},
      {10030, 32941, std::string(LPCSTR(withBlank)), false},
      {10042, 57422, Resource(57423), false},         {10046, 57425, Resource(57426), false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    std::string yes;
    whileOpen = [&](HWND box) {
      char text[64] = {};
      // The buttons are looked through for the label in string 32917. Finding it fills yes, which
      // starts empty for every row, so a non-empty value marks a yes/no box such as 10012.
      for (int id : kMessageBoxButtons) {
        GetDlgItemTextA(box, id, text, sizeof text);
        if (std::string(text) == Resource(32917)) yes = text;
      }
      return IDCANCEL;
    };
    Run(row.n);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].caption, Resource(row.caption));
    EXPECT_EQ(opened[0].text, row.text);
    EXPECT_EQ(!yes.empty(), row.yesNo);
  }
}

// The progress dialog shows in test mode while the developer dialog hides on its first paint;
// its Cancel ends the developer run.
TEST_F(DialogTestCases, ProgressCaseHidesTheDeveloperDialog) {
  bool hidden = false, progressShown = false;
  int progressInk = 0;
  whileOpen = [&](HWND dlg) {
    // The dialog hides on its first paint, so the paint is forced and the messages it leaves are
    // handled before visibility is read.
    UpdateWindow(dlg);
    vx::user::PumpPendingMessages();
    hidden = !IsWindowVisible(dlg);
    ProgressDialog* progress = current->GetProgressDialog();
    // Leaves progressShown false, so a missing progress dialog fails the checks below rather than
    // crashing here.
    if (!progress) return IDCANCEL;
    progressShown = IsWindowVisible(progress->m_hWnd) && progress->IsTestMode();
    progressInk = Ink(progress->m_hWnd);
    SaveArtefact(progress->m_hWnd, "144-progress");
    return IDCANCEL;
  };
  Run(144);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].cls, "DialogTest");
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(progressShown);
  // Tells a painted dialog from a blank surface; the ink was measured while the window was still
  // open.
  EXPECT_GT(progressInk, 50);
}

// The viewer frames show with their titles in test mode; closing one ends the developer run and
// leaves no pointer to it behind.
TEST_F(DialogTestCases, ViewerFramesCloseTheDeveloperDialogWhenTheyGo) {
  const std::pair<int, UINT> rows[] = {{20000, 32882}, {20001, 32881}, {20002, 32880}, {20003, 32881}, {20004, 32881}};
  for (const auto& [n, title] : rows) {
    SCOPED_TRACE(n);
    std::string caption;
    bool hidden = false, testMode = false;
    int testCase = 0;
    whileOpen = [&](HWND dlg) {
      UpdateWindow(dlg);
      vx::user::PumpPendingMessages();
      hidden = !IsWindowVisible(dlg);
      ViewFaxFrame* frame = current->GetViewerFrame();
      if (!frame) return IDCANCEL;
      caption = Caption(frame->m_hWnd);
      // One flag covers two conditions: the frame is in test mode and is visible.
      testMode = frame->IsTestMode() && IsWindowVisible(frame->m_hWnd);
      testCase = frame->GetTestCase();
      if (n == 20000) SaveArtefact(frame->m_hWnd, "20000-viewer");
      // Caption, mode and case are read before this, since the frame cannot be asked once it is
      // destroyed.
      frame->DestroyWindow();
      return IDCANCEL;
    };
    DialogTest dialog;
    dialog.Number = n;
    current = &dialog;
    // The callback answers IDCANCEL, so IDOK here shows that it was the closing frame that ended
    // the run.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetViewerFrame(), nullptr);
    EXPECT_EQ(caption, Resource(title));
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(testMode);
    EXPECT_EQ(testCase, n);
  }
}

TEST_F(DialogTestCases, ReportFramesShowMaximisedWithTheirKind) {
  for (int n = 21000; n <= 21005; ++n) {
    SCOPED_TRACE(n);
    windows.calls.clear();
    bool maximised = false, hidden = false;
    whileOpen = [&](HWND dlg) {
      UpdateWindow(dlg);
      vx::user::PumpPendingMessages();
      hidden = !IsWindowVisible(dlg);
      ReportFrameWindow* frame = current->GetReportFrame();
      if (!frame) return IDCANCEL;
      // Read before the window is destroyed on the next line, after which the handle no longer
      // tells anything.
      maximised = IsZoomed(frame->Window()->m_hWnd);
      frame->Window()->DestroyWindow();
      return IDCANCEL;
    };
    DialogTest dialog;
    dialog.Number = n;
    current = &dialog;
    dialog.DoModal();
    EXPECT_EQ(dialog.GetReportFrame(), nullptr);
    // Only 21002 and 21003 are received reports. For 21002 the calls must be "report test received
    // 21002" and then "report create 247", in that order.
    const bool received = n == 21002 || n == 21003;
    EXPECT_EQ(windows.calls, (std::vector<std::string>{std::string("report test ") + (received ? "received " : "sent ") +
                                                           std::to_string(n),
                                                       "report create 247"}));
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(hidden);
    // The developer dialog is still in scope here, so the frame object must have gone with its
    // window and not with the dialog's destructor.
    EXPECT_EQ(RecordingFaxWindows::reportFramesAlive, 0);
  }
}

// A number that names nothing shows the developer dialog itself, empty and visible.
TEST_F(DialogTestCases, OtherNumbersShowTheEmptyDeveloperDialog) {
  // Most of these sit just outside a used range: 4999 and 6001 around the main window cases, 10047
  // after the messages, 19999 and 20005 around the viewers, 21006 after the reports.
  for (int n : {0, 7, 4999, 6001, 10047, 19999, 20005, 21006}) {
    SCOPED_TRACE(n);
    bool visible = false;
    int ink = 0;
    whileOpen = [&](HWND dlg) {
      UpdateWindow(dlg);
      vx::user::PumpPendingMessages();
      // The opposite of the progress, viewer and report cases: the same forced paint must not hide
      // the dialog when there is no other window to show.
      visible = IsWindowVisible(dlg);
      ink = Ink(dlg);
      return IDCANCEL;
    };
    Run(n);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].cls, "DialogTest");
    EXPECT_EQ(opened[0].caption, "Dialog Test");
    EXPECT_TRUE(visible);
    EXPECT_GT(ink, 20);  // its buttons' labels and frames
  }
}

}  // namespace
}  // namespace vx::client::testing
