/*
 * Shows one window or message of the client, picked by Number, with test contents. DoModal offers
 * the number in turn to the settings pages, the modal dialogs, the send wizard and the message
 * table, and the first that knows it runs it to the end. Other numbers open this dialog itself,
 * which serves as host for a progress window, viewer frame or report frame: it creates the window
 * in OnInitDialog, hides at its first paint and ends when the frame reports its destruction.
 * Number therefore has to be set before DoModal. The windows and sample data are kept in members
 * so that they outlive the modal calls using them.
 */
#include "client/core/DialogTest.h"

#include "client/core/AboutDialog.h"
#include "client/core/DataFolders.h"
#include "client/core/DisplaySettingsWarning.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/SelectModemDialog.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/ProgressDialog.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/PreferencePropPage.h"
#include "client/core/settings/ReceivePropPage.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/core/settings/TwainSourceSelection.h"
#include "client/records/BlockDialogs.h"
#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/PhoneBookManagerDialog.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/ConfigureLogoDialog.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/GraphicConversion.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/winapp.h"

namespace {

// The settings sheet holding one page with sample contents: OK closes it without storing them.
class SamplePageSheet : public SetupSettingsPropertySheet {
 public:
  using SetupSettingsPropertySheet::SetupSettingsPropertySheet;

 protected:
  // A click on OK goes straight to CPropertySheet, past the handling of the settings sheet; every
  // other message takes the normal way.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
      return CPropertySheet::WindowProc(message, wParam, lParam);
    return SetupSettingsPropertySheet::WindowProc(message, wParam, lParam);
  }
};

// One message of the developer's list. A text built from a format string has `format` set and
// takes `textArgument` (or the number `numberArgument` when the text is null).
struct MessageCase {
  int number;
  UINT caption;
  // Each row sets either this or `format` and leaves the other 0; ShowMessageCase picks the branch
  // by `format`.
  UINT text;
  UINT format;
  const char* textArgument;
  int numberArgument;
  // Message box flags: 0x10 is the error icon, 0x30 the warning icon, 0x40 the information icon
  // and 4 the Yes and No buttons.
  UINT style;
  // The value -1 is resolved only for rows with a fixed text, so a row with a format has to give
  // its help id outright.
  int help;  // -1: the text id plus 0x30000
};

// The table is searched from start to end, so the order of rows is free, but the numbers must be
// unique, since the search does not stop at a match. The argument of a row has to fit its format
// string: a text for a string placeholder, a null text for a number.
constexpr MessageCase kMessageCases[] = {
    {10000, 32925, 32926, 0, nullptr, 0, 0, -1},
    {10001, 57355, 57371, 0, nullptr, 0, 0x30, 0},
    {10002, 57355, 57376, 0, nullptr, 0, 0x30, 0},
    {10003, 32922, 32921, 0, nullptr, 0, 0, 32884},
    {10004, 57356, 0, 32940, " ", 0, 0x10, 0},
    {10005, 32924, 0, 32955, "", 0, 0x10, 32883},
    {10006, 32908, 32954, 0, nullptr, 0, 0x30, 229486},
    {10007, 57355, 32774, 0, nullptr, 0, 0x10, 0},
    {10008, 57355, 57363, 0, nullptr, 0, 0x10, 0},
    {10009, 32908, 32878, 0, nullptr, 0, 0x30, -1},
    {10010, 57398, 57399, 0, nullptr, 0, 0x30, 0},
    {10011, 57354, 57353, 0, nullptr, 0, 0x30, 0},
    {10012, 32911, 32910, 0, nullptr, 0, 4, 0},
    {10013, 57355, 32877, 0, nullptr, 0, 0x30, 0},
    {10014, 57355, 57370, 0, nullptr, 0, 0x30, 0},
    {10015, 57365, 57364, 0, nullptr, 0, 0x30, 0},
    {10016, 32936, 32879, 0, nullptr, 0, 0x30, -1},
    {10017, 57388, 0, 32805, nullptr, 0, 0x10, 0},
    {10018, 57366, 57367, 0, nullptr, 0, 0x30, 0},
    {10019, 57355, 57374, 0, nullptr, 0, 0x30, 0},
    {10020, 57355, 57418, 0, nullptr, 0, 0x30, 0},
    {10021, 57355, 57417, 0, nullptr, 0, 0x30, 0},
    {10024, 57377, 57378, 0, nullptr, 0, 4, 0},
    {10025, 57383, 57384, 0, nullptr, 0, 0x30, 0},
    {10026, 57383, 57385, 0, nullptr, 0, 0x30, 0},
    {10027, 57383, 57386, 0, nullptr, 0, 0x30, 0},
    {10028, 57390, 57389, 0, nullptr, 0, 0x30, 0},
    {10029, 32931, 32930, 0, nullptr, 0, 4, 0},
    {10030, 32941, 0, 32940, " ", 0, 0x30, 0},
    {10033, 57360, 57361, 0, nullptr, 0, 0x10, 32886},
    {10034, 57360, 57362, 0, nullptr, 0, 0x30, -1},
    {10035, 57379, 57380, 0, nullptr, 0, 4, 0},
    {10036, 57381, 57382, 0, nullptr, 0, 0x10, 0},
    {10037, 57368, 0, 57411, " ", 0, 0x30, 0},
    {10038, 57379, 57414, 0, nullptr, 0, 4, 0},
    {10039, 57415, 57416, 0, nullptr, 0, 0x30, 0},
    {10040, 32924, 0, 32957, "", 0, 0x10, 229491},
    {10041, 57420, 57421, 0, nullptr, 0, 0x30, 0},
    {10042, 57422, 57423, 0, nullptr, 0, 0x40, 0},
    {10043, 32924, 0, 32961, "", 0, 0x10, 0},
    {10044, 57420, 57424, 0, nullptr, 0, 0x30, 0},
    {10045, 32920, 32964, 0, nullptr, 0, 0x30, 0},
    {10046, 57425, 57426, 0, nullptr, 0, 0x10, 0},
};

// ShowMessageCase refuses numbers outside these bounds before it searches, so a row added beyond
// them needs the bound moved as well.
constexpr int kFirstMessageCase = 10000;
constexpr int kLastMessageCase = 10046;

// The titles of the viewer frames: the received-fax viewer, the cover preview, a sent fax.
UINT ViewerTitleFor(int number) { return number == 20000 ? 32882 : number == 20002 ? 32880 : 32881; }

// Null when there is no application object or no main window yet; the settings sheet then gets no
// parent.
CWnd* ApplicationMainWindow() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

}  // namespace

DialogTest::DialogTest(CWnd* parent) : CDialog(kDialogTestTemplate, parent) {}

// The modal window goes first: a sheet still refers to its page.
DialogTest::~DialogTest() {
  // The destructor body runs before any member is destroyed, so the sheet is gone before SheetPage
  // whatever order the class declares them in.
  ModalWindow.reset();
  Progress.reset();
}

// Hands ownership to ModalWindow and returns the pointer in its concrete type, so that the caller
// can still reach that type's own setters. The pointer is good until the next Keep or the
// destructor, as a new window replaces the one held before.
template <typename Window>
Window* DialogTest::Keep(std::unique_ptr<Window> window) {
  Window* kept = window.get();
  ModalWindow = std::move(window);
  return kept;
}

INT_PTR DialogTest::DoModal() {
  // A developer run starts no main window, which would register the list and bar controls the
  // windows below use.
  ::InitCommonControls();
  INT_PTR result = IDCANCEL;
  // The chain stops at the first helper that returns true, and that helper has stored the result
  // by then. A helper that returns false has shown nothing and left the result alone.
  if (RunSettingsPage(&result) || RunModalCase(&result) || RunSendWizardCase(&result)) return result;
  // The button pressed in the message is not passed on; the caller gets IDOK in any case.
  if (ShowMessageCase()) return IDOK;
  // Reached by the numbers of CreateModelessCase and by unknown ones. For an unknown number no
  // window is created, so this dialog simply stays visible.
  return CDialog::DoModal();
}

bool DialogTest::RunSettingsPage(INT_PTR* result) {
  std::unique_ptr<SettingsPage> page;
  // The hundreds pick a variant of the same page: 150, 250 and 350 all build the modem page, and
  // SetTestCase below passes the full number on. The receive page has the single number 152 and
  // gets no test case.
  switch (Number) {
    case 150: case 250: case 350: page = std::make_unique<ModemDialingPropPage>(); break;
    case 151: case 251: case 351: page = std::make_unique<SendingFaxPropPage>(); break;
    case 152: page = std::make_unique<ReceivePropPage>(); break;
    case 153: case 253: case 353: page = std::make_unique<PreferencePropPage>(); break;
    default: return false;
  }
  page->SetTestMode(true);
  if (Number != 152) page->SetTestCase(Number);
  auto sheet = std::make_unique<SamplePageSheet>(LoadResourceString(kSettingsSheetCaption), ApplicationMainWindow());
  // The sheet is given a plain pointer and does not own the page here. Moving the unique_ptr into
  // SheetPage afterwards keeps that pointer valid and lets the page live as long as this object.
  sheet->AddPage(page.get());
  sheet->SetActivePage(page.get());
  SheetPage = std::move(page);
  *result = Keep(std::move(sheet))->DoModal();
  return true;
}

// Every branch sets up its dialog completely before DoModal, which returns only once the dialog
// has closed. Dialogs built here go through Keep and stay alive afterwards; the Run functions are
// called without it.
bool DialogTest::RunModalCase(INT_PTR* result) {
  const int n = Number;
  if (n == 100) {
    *result = Keep(std::make_unique<CAboutDlg>())->DoModal();
  } else if (n == 129) {
    *result = Keep(std::make_unique<DisplaySettingsWarning>())->DoModal();
  } else if (n == 130 || n == 1130 || n == 2130) {
    auto* modem = Keep(std::make_unique<SelectModemDialog>());
    modem->SetTestMode(true);
    // Number 130 runs in test mode without a test case; 1130 picks the list case and 2130 the
    // empty one.
    if (n != 130) modem->SetTestCase(n == 1130 ? kModemTestList : kModemTestEmpty);
    *result = modem->DoModal();
  } else if (n == 131) {
    *result = Keep(std::make_unique<UserInformationDialog>())->DoModal();
  } else if (n == 132 || n == 232) {
    auto* manager = Keep(std::make_unique<PhoneBookManagerDialog>());
    manager->SetTestMode(true);
    manager->SetTestCase(n);
    *result = manager->DoModal();
  } else if (n == 138) {
    *result = RunEditRecipientDialog(57387);
  } else if (n == 139 || n == 1139) {
    auto* contact = Keep(std::make_unique<CContactDialog>());
    contact->SetTitle(LoadResourceString(n == 139 ? 57350 : 57349));
    contact->SetTestMode(true);
    if (n == 1139) contact->SetTestCase(n);
    *result = contact->DoModal();
  } else if (n == 141 || n == 241) {
    auto* group = Keep(std::make_unique<NewGroupDialog>());
    group->SetTestMode(true);
    group->SetTestCase(n);
    *result = group->DoModal();
  } else if (n == 1141 || n == 1241) {
    auto* group = Keep(std::make_unique<GroupDialog>());
    group->SetTestMode(true);
    group->SetTitle(LoadResourceString(57351));
    group->SetTestCase(n);
    *result = group->DoModal();
  } else if (n == 145) {
    *result = RunModifyFaxInformationDialog();
  } else if (n == 147 || n == 1147 || n == 2147 || n == 3147 || n == 4147) {
    auto* cover = Keep(std::make_unique<ConfigureCoverPageDialog>());
    cover->SetTestFlag(n == 4147 ? 0 : 1);
    // The thousands digit is the template index: 147 gives 0, 1147 gives 1 and 3147 gives 3. 4147
    // would give 4 and is mapped to 3, so it shows the same template as 3147 but with the test
    // flag at 0.
    cover->SetTemplateIndex(n / 1000 == 4 ? 3 : n / 1000);
    *result = cover->DoModal();
  } else if (n == 148 || n == 1148 || n == 2148 || n == 6148 || n == 7148 || n == 8148 || n == 9148) {
    *result = RunTestFaxHistoryDialog(FALSE, n);
  } else if (n == 3148 || n == 4148) {
    *result = RunTestFaxHistoryDialog(TRUE, n);
  } else if (n == 149 || n == 249 || n == 349) {
    auto* picker = Keep(std::make_unique<SelectFromPhoneBookDialog>());
    picker->SetTestMode(true);
    picker->SetTestCase(n);
    *result = picker->DoModal();
  } else if (n == 154) {
    *result = Keep(std::make_unique<CConfigureLogoDialog>())->DoModal();
  } else if (n == 155) {
    auto* block = Keep(std::make_unique<ManageBlockDialog>());
    block->SetTestMode(true);
    *result = block->DoModal();
  } else if (n == 156 || n == 1156) {
    auto* source = Keep(std::make_unique<BlockSourceDialog>());
    source->SetTitle(LoadResourceString(n == 156 ? 57404 : 57419));
    *result = source->DoModal();
  } else if (n == 157) {
    *result = Keep(std::make_unique<GraphicConversion>())->DoModal();
  } else if (n == 197 || n == 297) {
    auto* generate = Keep(std::make_unique<GenerateFaxFiles>());
    generate->SetTestMode(true);
    generate->SetTestCase(n);
    *result = generate->DoModal();
  } else if (n == 227) {
    auto* twain = Keep(std::make_unique<SelectTwainSource>());
    twain->SetTestMode(true);
    *result = twain->DoModal();
  } else if (n >= 5000 && n <= 6000) {
    // The whole range from 5000 to 6000, both ends included, opens the main window, which receives
    // the number itself as its test case.
    auto* main = Keep(std::make_unique<CVendrixFaxDlg>());
    main->SetTestMode(true);
    main->SetTestCase(n);
    *result = main->DoModal();
  } else {
    // Returning false lets DoModal try the send wizard next.
    return false;
  }
  return true;
}

bool DialogTest::RunSendWizardCase(INT_PTR* result) {
  TestSendWizardCase test;
  test.number = Number;
  // Pages count from 0. 133 and 1133 open the same page and differ in the recipients mode, while
  // 136 and 1136 differ only in the number handed over.
  switch (Number) {
    case 133: test.activePage = 0; test.recipientsMode = 1; break;
    case 1133: test.activePage = 0; test.recipientsMode = 2; break;
    case 137: test.activePage = 1; break;
    case 140: test.activePage = 2; break;
    case 136: case 1136: test.activePage = 3; break;
    default: return false;
  }
  // The documents page shows a scanned page and a printed one, as a job gathered them.
  SampleDocuments = std::make_unique<AttachDocList>();
  // GetScannedFolder is empty until InitDataFolders has succeeded, so the data folders have to be
  // set up before this case is run.
  SampleDocuments->AddDocument(MakeUniqueFileName(GetScannedFolder(), "tif"), kDocScanned);
  SampleDocuments->AddDocument(LoadResourceString(57408), kDocPrinted);
  // Only a plain pointer is handed over; the list stays owned by SampleDocuments and so lasts
  // through the wizard's run.
  test.documents = SampleDocuments.get();
  *result = RunTestSendWizard(test);
  return true;
}

bool DialogTest::ShowMessageCase() {
  if (Number < kFirstMessageCase || Number > kLastMessageCase) return false;
  for (const MessageCase& m : kMessageCases) {
    if (m.number != Number) continue;
    if (m.format) {
      CString text;
      // A null text selects the number: row 10017 formats its text with 0, while row 10004 fills
      // in a single space.
      if (m.textArgument)
        text.Format(LoadResourceString(m.format), m.textArgument);
      else
        text.Format(LoadResourceString(m.format), m.numberArgument);
      ShowMessageBoxText(m.caption, text, m.style, UINT(m.help));
    } else {
      // Row 10000 gives 32926 + 196608 = 229534. Row 10006 spells out 229486 because that belongs
      // to text 32878, not to its own text 32954.
      const UINT help = m.help == -1 ? m.text + 0x30000 : UINT(m.help);
      ShowMessageBox(m.caption, m.text, m.style, help);
    }
  }
  // The numbers of the range without a message show nothing.
  return true;
}

BOOL DialogTest::OnInitDialog() {
  // The base call comes first, so the dialog is initialised before it is made the owner of another
  // window.
  CDialog::OnInitDialog();
  CreateModelessCase();
  return TRUE;
}

// Fills at most one of Progress, ViewerFrame and ReportFrame, and OnPaint looks there for the
// window to bring forward. When creation fails they stay null and this dialog remains on screen.
void DialogTest::CreateModelessCase() {
  const int n = Number;
  if (n == 144) {
    // The progress window is owned by its unique_ptr, unlike the two kinds of frame below, which
    // are held by plain pointers.
    Progress = std::make_unique<ProgressDialog>(nullptr);
    Progress->SetTestParent(this);
    Progress->SetTestMode(true);
    Progress->ShowWindow(SW_SHOW);
  } else if (n >= 20000 && n <= 20004) {
    auto* frame = new ViewFaxFrame;
    frame->SetOwnerWindow(this);
    frame->SetTitleText(LoadResourceString(ViewerTitleFor(n)));
    if (!frame->CreateFrame(134, WS_OVERLAPPEDWINDOW, this, nullptr)) {
      // A frame that got no window never runs its own clean-up.
      if (frame->m_hWnd)
        frame->DestroyWindow();
      else
        delete frame;
      return;
    }
    // Stored only after creation has succeeded. A frame destroyed during a failed creation thus
    // does not match ViewerFrame, and its message does not end the dialog.
    ViewerFrame = frame;
    frame->SetTestMode(true);
    frame->SetTestCase(n);
    frame->ShowWindow(SW_SHOWNORMAL);
  } else if (n >= 21000 && n <= 21005) {
    // Without a report frame in this build the user has been told so.
    ReportFrameWindow* frame = NewReportFrame();
    if (!frame) return;
    frame->SetOwnerWindow(this);
    // The report frame enters test mode before its window is created, whereas the viewer frame
    // above does so afterwards. The first argument is true for 21002 and 21003 only.
    frame->EnterTestMode(n == 21002 || n == 21003, n);
    if (!frame->CreateFrame(247, WS_OVERLAPPEDWINDOW, this)) {
      delete frame;
      return;
    }
    // As with the viewer, the pointer is kept only once the frame exists, for comparison when
    // WM_REPORTFRAME_DESTROYED arrives.
    ReportFrame = frame;
    if (CWnd* window = frame->Window()) window->ShowWindow(SW_SHOWMAXIMIZED);
  }
}

void DialogTest::OnPaint() {
  // The BeginPaint and EndPaint pair draws nothing but validates the window; without it Windows
  // would go on sending WM_PAINT.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
  CWnd* shown = nullptr;
  // The handle is tested as well, since the Progress object stays in place after its window has
  // been closed.
  if (Progress && Progress->m_hWnd)
    shown = Progress.get();
  else if (ViewerFrame)
    shown = ViewerFrame;
  else if (ReportFrame)
    shown = ReportFrame->Window();
  if (!shown) return;
  ::SetActiveWindow(shown->m_hWnd);
  // Hiding waits for the first paint because a modal dialog is made visible after OnInitDialog,
  // which would undo hiding it there. The other window is activated first, so Windows does not
  // have to choose a new active window when this one disappears.
  ShowWindow(SW_HIDE);
}

LRESULT DialogTest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // This dialog hides behind the frame it shows: when the developer closes the frame the
    // developer run is over, or the program would wait on a window no one can see.
    case WM_VIEWFAXFRAME_DESTROYED:
      // The pointer in lParam is only compared, not followed, so a message from some other frame
      // is ignored.
      if (reinterpret_cast<ViewFaxFrame*>(lParam) == ViewerFrame) {
        // Cleared before the dialog ends, so that a later paint cannot reach for a frame that is
        // gone.
        ViewerFrame = nullptr;
        // Ends the modal loop, so the DoModal call that opened this dialog returns IDOK.
        EndDialog(IDOK);
      }
      return 0;
    case WM_REPORTFRAME_DESTROYED:
      // Works like the viewer case: only the frame recorded in ReportFrame ends the run.
      if (reinterpret_cast<ReportFrameWindow*>(lParam) == ReportFrame) {
        ReportFrame = nullptr;
        EndDialog(IDOK);
      }
      return 0;
    default: return CDialog::WindowProc(message, wParam, lParam);
  }
}
