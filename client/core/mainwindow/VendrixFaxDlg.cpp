/*
 * Runs the main window: the lists of sent and received faxes, their buttons, links and menus, and
 * the hand-over of printed documents to the send wizard. OnInitDialog binds the controls, restores
 * the columns, fills the lists and subscribes to events; from then on WindowProc is the entry
 * point and passes messages to the handlers. Button states follow the list selection, so they are
 * worked out again after many of the actions that refill a list. WizardOpen, HandingOver,
 * GeneratingFaxFiles and CloseBlocked are shared flags that decide what becomes of a printed job
 * and whether the window may close. WM_DESTROY ends the subscriptions and takes down the dependent
 * windows.
 */
#include "client/core/mainwindow/VendrixFaxDlg.h"

#include <vector>

#include "client/core/AboutDialog.h"
#include "client/core/ClientUtilities.h"
#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/LinkMessages.h"
#include "client/core/PrintJobFailure.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/mainwindow/MainWindowColumns.h"
#include "client/core/settings/ModemDialingPropPage.h"
#include "client/core/settings/PreferencePropPage.h"
#include "client/core/settings/ReceivePropPage.h"
#include "client/core/settings/SendingFaxPropPage.h"
#include "client/core/settings/SetupSettingsPropertySheet.h"
#include "client/records/FaxSampleRecords.h"
#include "client/sending/PrintFaxes.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/comctl/comctl.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/winapp.h"
#include "platform/user/icons.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/WabPhoneBook.h"

// Pairs each link control with the name of its registered message. Entry i belongs to Links[i] in
// BindControls and SetUpLinks, and HandleLinkMessage picks the action by the control id, so a new
// link needs an entry here, an element in Links and a case there.
const std::array<MainWindowLink, 10> kMainWindowLinks = {{{1193, "ViewCoverPageLink"},
                                                          {1192, "ViewPhoneBookLink"},
                                                          {1191, "SendFaxLink"},
                                                          {1197, "SentHistoryLink"},
                                                          {1198, "SendingSettingsLink"},
                                                          {1196, "SentReportLink"},
                                                          {1199, "ReceivedHistoryLink"},
                                                          {1201, "SReceivedSettingsLink"},
                                                          {1200, "ReceivedReportLink"},
                                                          {1222, "HelpLink"}}};

// Registering the same string again returns the same number for the whole session, so the value
// need not be stored. Registered messages lie from 0xC000 upwards, which is what WindowProc tests
// first.
UINT MainWindowLinkMessage(const char* name) { return RegisterWindowMessageA(name); }

namespace {

// A named mutex can be seen by other processes. NewFax goes by whether it exists, not by who owns
// it.
constexpr char kWizardMutex[] = "SFW_Open_3in1";
constexpr COLORREF kLinkColour = RGB(92, 136, 101);

// The bitmap ids of one button, a field for each state it can be drawn in.
struct ButtonFaces {
  int id;
  UINT normal, pressed, focus, disabled, hover;
};
// Entry i describes Buttons[i]: BindControls takes the control id from it and SetUpButtons the
// pictures, so the table needs as many entries as Buttons has elements.
constexpr ButtonFaces kButtonFaces[14] = {
    {kAnswerNowButton, 257, 256, 0, 255, 0},    {kCancelFaxButton, 257, 256, 0, 255, 0},
    {kSentModifyButton, 186, 184, 0, 204, 185}, {kReceivedPrintButton, 183, 181, 0, 206, 182},
    {kReceivedEditButton, 186, 184, 0, 204, 185}, {kSentRetryButton, 180, 178, 0, 207, 179},
    {kPhoneBookButton, 171, 169, 0, 0, 170},    {kNewFaxButton, 174, 172, 0, 0, 173},
    {kReceivedDeleteButton, 177, 175, 0, 203, 176}, {kReceivedViewButton, 189, 187, 0, 205, 188},
    {kSentDeleteButton, 177, 175, 0, 203, 176}, {kSentPrintButton, 183, 181, 0, 206, 182},
    {kSentViewButton, 189, 187, 0, 205, 188},   {kCoverPagesButton, 167, 166, 0, 0, 168}};
// The positions count. SetUpFonts treats entries 0 and 1, 2 and 3, and 4 to 7 as separate groups,
// and OnInitDialog hands entries 4 and 5 to EventImpl as the status lines.
constexpr int kStaticIds[8] = {1209, 1210, 1207, 1208, kStatusLine1, kStatusLine2, 303, 304};
constexpr int kChoiceIds[3] = {kAnswerAutoRadio, kAnswerManualRadio, kPrintReceivedBox};
constexpr int kLabelIds[4] = {1248, 1249, 1236, 1237};

// Controls may already be gone while the window is torn down and the lists still notify.
void EnableItemOf(HWND dialog, int id, BOOL enable) {
  if (HWND item = ::GetDlgItem(dialog, id)) ::EnableWindow(item, enable);
}

// Gives null when the running application is of another class, so callers test the result before
// using it.
CVendrixFaxApp* VendrixApp() { return dynamic_cast<CVendrixFaxApp*>(AfxGetApp()); }

// The rows of a list that are selected, from the top.
std::vector<int> SelectedRows(CFaxListCtrl& list) {
  std::vector<int> rows;
  // Starting from -1 includes row 0, and a result of -1 after the last selected row ends the loop.
  for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
    rows.push_back(row);
  return rows;
}

// The developer's main-window cases 5000 to 5010: each shows one state of the line as a server
// notification leaves it, with a sample record of 3 pages.
void DriveEventDisplay(MainDialogEventImpl& events, int testCase) {
  LPVOID r = MakeSampleFaxRecord(1, kLogSending);
  RecordSet(r, fsr::kCurrentPage, int16_t(2));
  RecordSet(r, fsr::kTotalPages, int16_t(3));
  RecordSet(r, fsr::kRetryCount, int16_t(1));
  // Changes the one sample record and returns it, so that a case can set the two values and pass
  // the record in a single call.
  const auto with = [r](int fs, int fe) {
    RecordSet(r, fsr::kFs, int16_t(fs));
    RecordSet(r, fsr::kFe, int16_t(fe));
    return r;
  };
  switch (testCase) {
    case 5000: events.OnSendStatus2(r); break;               // dialling out
    case 5001: events.OnSendStatus14(r); break;              // page 2 of 3 going out
    case 5002: events.OnPendingAdded(with(0, 10)); break;    // the line was busy: retried
    case 5003: events.OnPendingAdded(with(0, 11)); break;    // no answer: retried
    case 5004: events.OnFailedAdded(with(0, 14)); break;     // failed for good
    case 5005: events.OnSendingRemoved(with(0, 18)); break;  // the session ended with an error
    case 5006: events.OnSendingAdded(with(26, 0)); break;    // a retry starts
    case 5007: events.OnReceiveStatus25(r); break;           // the line rings
    case 5008: events.OnReceiveStatus21(r); break;           // a call answered
    case 5009: events.OnReceiveStatus23(r); break;           // a page coming in
    case 5010: events.OnCompletedAdded(with(0, 0)); break;   // sent: the line at rest again
    default: break;
  }
  // Every case works on the same record, so this one call frees it, also for a number that matches
  // no case.
  FreeFaxRecord(r);
}

}  // namespace

CVendrixFaxDlg::CVendrixFaxDlg(CWnd* parent) : CDialog(kMainDialogTemplate, parent), VendrixDialogTest(kMainDialogTemplate) {
  // The fax lists are list views: their class must exist before the template is made.
  ::InitCommonControls();
  // Received faxes printed as they arrive go to the default printer without asking.
  SetReceivedFaxPrinter([](LPCVOID record) -> BOOL {
    PrintFaxRecord(record, TRUE);
    return TRUE;
  });
}

CVendrixFaxDlg::~CVendrixFaxDlg() {
  Unsubscribe();
  if (BigIcon) DestroyIcon(BigIcon);
  if (SmallIcon) DestroyIcon(SmallIcon);
}

void CVendrixFaxDlg::Subscribe() {
  if (!Subscribed) SubscribeToEvents(this);
  Subscribed = TRUE;
}

// Runs on WM_DESTROY and again from the destructor. Subscribed guards only this window's own
// subscription; the fillers and EventImpl are called both times, so their Unsubscribe has to bear
// repetition.
void CVendrixFaxDlg::Unsubscribe() {
  if (Subscribed) UnsubscribeFromEvents(this);
  Subscribed = FALSE;
  ReceivedListFiller.Unsubscribe();
  SentListFiller.Unsubscribe();
  EventImpl.Unsubscribe();
}

// Attaches the members to the controls of the template. It needs the control windows to exist, and
// must run before anything uses a member's window, such as restoring the columns or filling a
// list.
void CVendrixFaxDlg::BindControls() {
  for (size_t i = 0; i < Buttons.size(); ++i) Buttons[i].SubclassDlgItem(kButtonFaces[i].id, this);
  for (size_t i = 0; i < Statics.size(); ++i) Statics[i].SubclassDlgItem(kStaticIds[i], this);
  for (size_t i = 0; i < Links.size(); ++i) Links[i].SubclassDlgItem(kMainWindowLinks[i].control, this);
  ReceivedList.SubclassDlgItem(kReceivedList, this);
  SentList.SubclassDlgItem(kSentList, this);
  for (size_t i = 0; i < Choices.size(); ++i) Choices[i].SubclassDlgItem(kChoiceIds[i], this);
  for (size_t i = 0; i < Labels.size(); ++i) Labels[i].SubclassDlgItem(kLabelIds[i], this);
}

// The order of the steps matters: controls are bound before they are set up, columns exist before
// rows are inserted, and each filler has its list and owner before its first Fill.
BOOL CVendrixFaxDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  BindControls();
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    const CString about = LoadResourceString(101);
    // An empty caption adds neither the separator nor the About item.
    if (!about.IsEmpty()) {
      ::AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuA(system, MF_STRING, kAboutCommand, about);
    }
    ::EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    ::EnableMenuItem(system, SC_SIZE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  }
  // The application's flag can only turn this on; a value already set on the window is kept.
  if (CVendrixFaxApp* app = VendrixApp(); app && app->InvokedFromPrinterMonitor) StartedByMonitor = TRUE;
  if (StartedByMonitor) {
    EnableClose(FALSE);
    // The monitor gives up after its own wait; so does this window, or it could never close.
    SetTimer(kMonitorWaitTimer, MonitorWaitMs, nullptr);
  }
  BigIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kMainIcon));
  SmallIcon = HICON(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kMainIcon), IMAGE_ICON, kSmallIconSize,
                               kSmallIconSize, LR_DEFAULTCOLOR));
  // The value 1 selects the large icon and 0 the small one.
  SendMessage(WM_SETICON, 1, LPARAM(BigIcon));
  SendMessage(WM_SETICON, 0, LPARAM(SmallIcon));
  Background.LoadBitmap(kBackgroundBitmap);
  // Read from right to left, the picture's gradient runs the other way too.
  if (CVendrixFaxApp* app = VendrixApp(); app && app->RightToLeft && Background.m_hObject)
    MirrorBitmap(HBITMAP(Background));
  SendingPicture.LoadBitmap(306);
  ReceivingPicture.LoadBitmap(305);

  RestoreFaxListColumns(SentList, true);
  RestoreFaxListColumns(ReceivedList, false);
  Subscribe();
  // The progress window belongs to this one and lives as long as it.
  Progress = std::make_unique<ProgressDialog>(this);
  Progress->Subscribe();
  EventImpl.Subscribe();
  EventImpl.SetStatusLine1(&Statics[4]);
  EventImpl.SetStatusLine2(&Statics[5]);
  EventImpl.SetOwner(this);
  if (!IsTestMode()) {
    UpdateSentFaxButtons();
    UpdateReceivedFaxButtons();
  }
  ApplyAnswerMode();
  SentListFiller.SetListControl(&SentList);
  ReceivedListFiller.SetListControl(&ReceivedList);
  SentListFiller.SetOwner(this);
  ReceivedListFiller.SetOwner(this);
  // Test mode shows made-up rows instead of the log. Otherwise the sent list gets the first
  // selection, and the received list only when the sent one is empty, so this step selects a row
  // in one list at most.
  if (!IsTestMode()) {
    FillLists(false);
    SentList.SortByColumnCaption(32821);
    ReceivedList.SortByColumnCaption(32821);
    if (SentList.GetItemCount() > 0)
      SentList.SelectItemClamped(0);
    else if (ReceivedList.GetItemCount() > 0)
      ReceivedList.SelectItemClamped(0);
  } else {
    AddTestRecords();
  }
  // The fillers start listening only now, when they have a list and an owner and the first fill is
  // done.
  SentListFiller.Subscribe();
  ReceivedListFiller.Subscribe();
  SetUpLinks();
  SetUpFonts();
  ::SetDlgItemTextA(m_hWnd, kStatusLine1, LoadResourceString(kLine1Resting));
  SetUpButtons();
  // A missing value counts as 0, so printing on arrival stays off until the user ticks the box.
  const BOOL print = AfxGetApp()->GetProfileInt("Preference", "Print", 0) != 0;
  ReceivedListFiller.SetPrintReceived(print);
  ::CheckDlgButton(m_hWnd, kPrintReceivedBox, print ? BST_CHECKED : BST_UNCHECKED);
  EnableToolTips(TRUE);
  EnableItemOf(m_hWnd, kAnswerNowButton, FALSE);
  // A fax may already be going out when the window opens, and it must be possible to cancel it at
  // once. Either sign is enough: the log query answers 1 in its low 16 bits, or the event handler
  // reports itself busy.
  const bool sending = (CallFaxLogQuery("Log = 2") & 0xFFFF) == 1;
  EventHandler* events = GetEventHandler();
  const BOOL cancel = sending || (events && events->IsBusy());
  EnableItemOf(m_hWnd, kCancelFaxButton, cancel);
  SetCancelEnabled(cancel);
  if (IsTestMode()) {
    // The sample event comes after the normal setup, because the setup writes the resting status
    // text and greys the answer button, which would wipe out the state the test wants to show.
    EventImpl.SetTestMode(true);
    DriveEventDisplay(EventImpl, GetTestCase());
    EnableItemOf(m_hWnd, kAnswerNowButton, TRUE);
    // Gives the window two seconds before WM_TIMER calls ShowTestContent, once.
    SetTimer(kTestCaseTimer, 2000, nullptr);
  }
  // Window handles carry only 32 significant bits even in a 64-bit process, so the narrowing loses
  // nothing.
  AfxGetApp()->WriteProfileInt("Wizard", "Window", int(uint32_t(reinterpret_cast<uintptr_t>(m_hWnd))));
  // The focus is placed by hand, which is why the function returns FALSE: TRUE would let the
  // dialog manager move it to its own default control.
  GotoDlgCtrl(GetDlgItem(kNewFaxButton));
  return FALSE;
}

void CVendrixFaxDlg::SetUpButtons() {
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const ButtonFaces& f = kButtonFaces[i];
    CVendrixHoverButton& b = Buttons[i];
    b.NormalBitmap = f.normal;
    b.PressedBitmap = f.pressed;
    b.FocusBitmap = f.focus;
    b.DisabledBitmap = f.disabled;
    b.HoverBitmap = f.hover;
    b.DrawCaption = TRUE;
    // Only the answer and cancel buttons get a white background and pure green as the transparent
    // colour; the other twelve keep what their class gives them.
    if (f.id == kAnswerNowButton || f.id == kCancelFaxButton) {
      b.BackgroundColor = RGB(255, 255, 255);
      b.TransparentColor = RGB(0, 255, 0);
    }
    b.Invalidate();
  }
}

// Gives each link this window and its registered message as its action, so that a click ends up in
// HandleLinkMessage. Visited and unvisited links share one colour, so a link looks the same after
// use.
void CVendrixFaxDlg::SetUpLinks() {
  for (size_t i = 0; i < Links.size(); ++i) {
    CWKStaticHyperLink& link = Links[i];
    link.SetAction(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL,
                   MainWindowLinkMessage(kMainWindowLinks[i].message), m_hWnd);
    link.SetBkColor(RGB(255, 255, 255), FALSE);
    link.SetVisitedColor(kLinkColour, FALSE);
    link.SetUnvisitedColor(kLinkColour, TRUE);
  }
}

void CVendrixFaxDlg::SetUpFonts() {
  for (int i = 4; i < 8; ++i) Statics[i].SetBkColor(COLORREF(-1), FALSE);
  LOGFONTA lf{};
  HFONT dialogFont = HFONT(SendMessage(WM_GETFONT));
  // Without a dialog font to start from, entries 0 to 3 keep their own font and background;
  // entries 4 to 7 have been dealt with already.
  if (!dialogFont || !GetObjectA(dialogFont, sizeof lf, &lf)) return;
  lf.lfWeight = FW_BOLD;
  LOGFONTA heading = lf;
  // A positive height asks for a cell height of 20, where a negative one would mean the height of
  // the characters. Entries 2 and 3 use it; entries 0 and 1 are bold at the dialog's own size.
  heading.lfHeight = 20;
  for (int i = 0; i < 4; ++i) {
    Statics[i].SetTextLogFont(i < 2 ? &lf : &heading, FALSE);
    Statics[i].SetBkColor(COLORREF(-1), TRUE);
  }
}

// Pass true to carry the user's selection over the refill, and false where the caller picks a row
// itself afterwards, as deleting and retrying do.
void CVendrixFaxDlg::FillLists(bool keepSelection) {
  ReceivedListFiller.Fill(keepSelection);
  SentListFiller.Fill(keepSelection);
}

void CVendrixFaxDlg::AddTestRecords() {
  AfxGetApp()->WriteProfileInt("Preference", "DisplayDel", 1);
  struct Sample {
    int32_t id;
    int log, fs, fe;
  };
  const Sample sent[] = {{1, kLogPending, 0, 0}, {2, kLogCompleted, 0, 0}, {3, kLogFailed, 0, 0},
                         {4, kLogSending, 4, 0}, {5, kLogSending, 14, 0}, {6, kLogFailed, 0, 14}};
  for (const Sample& s : sent) {
    LPVOID r = MakeSampleFaxRecord(s.id, s.log, s.fs, s.fe);
    SentList.InsertRecord(r);
    // Each sample is freed as soon as it is inserted, so a list may not hold on to the pointer.
    FreeFaxRecord(r);
  }
  LPVOID deleted = MakeSampleFaxRecord(9, kLogPending);
  SetRecordText(deleted, FaxText::kOptionText, kDeletedSampleUserData);
  // The same record goes into both lists, so that the look of a deleted fax can be checked in
  // each.
  SentList.InsertRecord(deleted);
  ReceivedList.InsertRecord(deleted);
  FreeFaxRecord(deleted);
  LPVOID retried = MakeSampleFaxRecord(10, kLogPending);
  RecordSet(retried, fsr::kRetries, int16_t(3));
  RecordSet(retried, fsr::kRetryCount, int16_t(1));
  SentList.InsertRecord(retried);
  FreeFaxRecord(retried);
  for (const Sample& s : {Sample{7, kLogReceived, 0, 0}, Sample{8, kLogReceived, 0, 14}}) {
    LPVOID r = MakeSampleFaxRecord(s.id, s.log, s.fs, s.fe);
    ReceivedList.InsertRecord(r);
    FreeFaxRecord(r);
  }
}

// Called by the test timer. Both lists are told the case number, but only four cases switch a list
// to its test mode: 5100 and 5102 the received list, 5101 and 5103 the sent one.
void CVendrixFaxDlg::ShowTestContent() {
  SentList.SetTestCase(GetTestCase());
  ReceivedList.SetTestCase(GetTestCase());
  const int c = GetTestCase();
  if (c == 5100 || c == 5102) ReceivedList.SetTestMode(true);
  if (c == 5101 || c == 5103) SentList.SetTestMode(true);
}

// Works out the sent list's buttons by asking the gate functions about its current selection.
// IsCommandEnabled and ShowContextMenu use these gates too, so a changed gate shows in the buttons
// and in the menus.
void CVendrixFaxDlg::UpdateSentFaxButtons() {
  // A late call can come when the list has no window any more, and then there is no selection to
  // judge.
  if (!SentList.m_hWnd) return;
  HWND list = SentList.m_hWnd;
  EnableItemOf(m_hWnd, kSentViewButton, IsSelectedFaxViewable(list));
  EnableItemOf(m_hWnd, kSentPrintButton, CanPrintSelectedFaxes(list));
  EnableItemOf(m_hWnd, kSentModifyButton, CanModifySelectedSentFax(list));
  EnableItemOf(m_hWnd, kSentDeleteButton, CanDeleteSelectedFaxes(list));
  EnableItemOf(m_hWnd, kSentRetryButton, CanRetrySelectedFax(list));
}

void CVendrixFaxDlg::UpdateReceivedFaxButtons() {
  if (!ReceivedList.m_hWnd) return;
  HWND list = ReceivedList.m_hWnd;
  EnableItemOf(m_hWnd, kReceivedViewButton, IsSelectedFaxViewable(list));
  EnableItemOf(m_hWnd, kReceivedPrintButton, CanPrintSelectedFaxes(list));
  EnableItemOf(m_hWnd, kReceivedEditButton, CanModifySelectedReceivedFax(list));
  EnableItemOf(m_hWnd, kReceivedDeleteButton, CanDeleteSelectedFaxes(list));
}

// Brings the server and both radio buttons into line with the stored answer setting. Only the
// value 1 means manual; any other, or none at all, means automatic. Automatic also greys the
// answer button, while manual does not enable it here, since that depends on whether there is a
// call to answer.
void CVendrixFaxDlg::ApplyAnswerMode() {
  CWaitCursor wait;
  const int answer = AfxGetApp()->GetProfileInt("Receiving", "Answer", 0);
  if (answer != 1) {
    EnableItemOf(m_hWnd, kAnswerNowButton, FALSE);
    CallFaxSetConfig(kCfgAnswerMode, "AUTO");
    ::CheckDlgButton(m_hWnd, kAnswerManualRadio, BST_UNCHECKED);
  } else {
    CallFaxSetConfig(kCfgAnswerMode, "MANUAL");
    ::CheckDlgButton(m_hWnd, kAnswerManualRadio, BST_CHECKED);
  }
  ::CheckDlgButton(m_hWnd, kAnswerAutoRadio, answer != 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CVendrixFaxDlg::NewFax() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kWizardMutex);
  // The error code has to be read right after CreateMutexA, before another call replaces it.
  // ERROR_ALREADY_EXISTS means that a handle to this name is open somewhere, perhaps in another
  // process, and then no second wizard starts.
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    // While this is TRUE, HandOffPrintJob refuses a printed job instead of opening a second
    // wizard.
    WizardOpen = TRUE;
    if (RunNewFaxWizard(this)) SentListFiller.Fill(true);
    WizardOpen = FALSE;
  }
  // Closed on both paths: a handle left open would keep the name in existence and block every
  // later attempt.
  if (mutex) CloseHandle(mutex);
}

// The fax whose progress came last; before any has come (the window opened while a fax was
// already going out), the one the log has as being sent.
void CVendrixFaxDlg::ShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CVendrixFaxDlg::CancelCurrentFax() {
  EventHandler* events = GetEventHandler();
  LONG job = events ? events->GetCurrentJobId() : 0;
  if (!job && (CallFaxLogQuery("Log = 2") & 0xFFFF) == 1) {
    // The walk goes on after an id has been found, because every record handed out has to be
    // freed. The first non-zero id is the one kept. Any result other than 103, or a null record,
    // ends the loop.
    for (LPVOID record = nullptr; CallFaxLogNext(&record) == 103 && record; record = nullptr) {
      if (!job) job = RecordGet(record, fsr::kID);
      FreeFaxServerRecord(record);
    }
  }
  if (job) CallFaxCancel(job);
}

// Shows the selected fax in a viewer frame that is created once and then reused. ViewerFrame stays
// set until the frame reports its end through WM_VIEWFAXFRAME_DESTROYED, after which the next call
// makes a new one.
void CVendrixFaxDlg::ViewSelected(CFaxListCtrl& list) {
  if (!IsSelectedFaxViewable(list.m_hWnd)) return;
  ServerRecord record(list.GetSelectedRecord());
  if (!record) return;
  if (!ViewerFrame) {
    auto* frame = new ViewFaxFrame;
    frame->SetOwnerWindow(this);
    if (!frame->CreateFrame(134, WS_OVERLAPPEDWINDOW, this, nullptr)) {
      // A frame without a window never reaches its own clean-up; this window stays usable.
      if (frame->m_hWnd)
        frame->DestroyWindow();
      else
        delete frame;
      EnableWindow(TRUE);
      return;
    }
    ViewerFrame = frame;
  }
  // From here the main window takes no input and the viewer behaves like a modal window. This
  // comes after the frame exists, so that a failed creation cannot leave the user with a dead
  // window.
  EnableWindow(FALSE);
  const int log = RecordGet(record.get(), fsr::kLog);
  // Completed and received faxes share one title; a fax in any other log gets the second one.
  ViewerFrame->SetTitleText(LoadResourceString(log == kLogCompleted || log == kLogReceived ? 32882 : 32881));
  ViewerFrame->RestoreAndShow();
  ViewerFrame->LoadFax(record.get());
  if (&list == &ReceivedList) ReceivedListFiller.Fill(true);
}

// Collects the records of all selected rows first, so that they reach PrintFaxes as one batch, and
// frees them when it returns. The item data of a row is the job id by which the log finds the
// record.
void CVendrixFaxDlg::PrintSelected(CFaxListCtrl& list) {
  std::vector<LPVOID> found;
  for (int row : SelectedRows(list)) {
    LPVOID record = nullptr;
    CallFaxLogFind(&record, LONG(list.GetItemData(row)));
    // A row can be out of date: a job the log no longer finds is skipped, and one already marked
    // as deleted is freed at once, since it never reaches the loop at the end.
    if (!record) continue;
    if (IsFaxRecordDeleted(record))
      FreeFaxServerRecord(record);
    else
      found.push_back(record);
  }
  if (!found.empty()) PrintFaxes(std::vector<LPCVOID>(found.begin(), found.end()), FALSE);
  for (LPVOID r : found) FreeFaxServerRecord(r);
  if (&list == &ReceivedList) ReceivedListFiller.Fill(true);
}

// Marks the selected faxes as deleted after asking the user. buttonId is the button that was
// pressed and decides where the focus goes; menu commands pass 0, which leaves the focus alone.
void CVendrixFaxDlg::DeleteSelected(CFaxListCtrl& list, int buttonId) {
  const int answer = ShowMessageBox(32911, 32910, MB_YESNO, 0);
  CWaitCursor wait;
  if (answer == IDYES) {
    int firstMarked = -1;
    // The refill waits until this loop is over, so that the row numbers gathered by SelectedRows
    // still match the list.
    for (int row : SelectedRows(list)) {
      ServerRecord record;
      CallFaxLogFind(record.out(), LONG(list.GetItemData(row)));
      // The test of firstMarked has to stay last: placed earlier, it would stop the marking after
      // the first success. With rows 4, 6 and 7 selected and row 4 failing, rows 6 and 7 are both
      // marked and firstMarked is 6.
      if (record && !IsFaxRecordDeleted(record.get()) && MarkFaxRecordDeleted(record.get()) && firstMarked < 0)
        firstMarked = row;
    }
    FillLists(false);
    // The list may be shorter now and firstMarked past its end, hence the clamped selection.
    if (firstMarked >= 0) list.SelectItemClamped(firstMarked);
  }
  UpdateSentFaxButtons();
  UpdateReceivedFaxButtons();
  if (buttonId) {
    // The update above may have greyed the pressed button. A disabled control cannot take keyboard
    // input, so the focus then moves on to the next control.
    CWnd* button = GetDlgItem(buttonId);
    if (button && button->IsWindowEnabled())
      GotoDlgCtrl(button);
    else
      SendMessage(WM_NEXTDLGCTL);
  }
}

void CVendrixFaxDlg::RetrySelected() {
  ServerRecord record(SentList.GetSelectedRecord());
  if (!record) return;
  // The id outlasts the refill while the row number may not, so it is used to find the fax again
  // afterwards.
  const LONG id = RecordGet(record.get(), fsr::kID);
  if (!RetryFaxJob(record.get())) return;
  FillLists(false);
  const int row = SentListFiller.FindRowByJobId(DWORD(id));
  if (row >= 0) SentList.SelectItemClamped(row);
  UpdateSentFaxButtons();
}

// Opens the wizard on a job that exists already. The callers pass in a record they have fetched
// and do not free it: it is held here. They may also pass null when nothing suitable is selected,
// which brings up a message.
void CVendrixFaxDlg::RunExistingJobWizard(LPVOID record, bool asNew) {
  ServerRecord held(record);
  if (!held) {
    ShowMessageBox(57354, 57353, MB_ICONEXCLAMATION, 0);
    return;
  }
  WizardOpen = TRUE;
  if (RunExistingFaxWizard(held.get(), asNew, this)) {
    SentListFiller.Fill(true);
    UpdateSentFaxButtons();
    UpdateReceivedFaxButtons();
  }
  WizardOpen = FALSE;
}

void CVendrixFaxDlg::ModifySelectedSent() {
  RunExistingJobWizard(SentList.GetSelectedRecord(), false);
  GotoDlgCtrl(GetDlgItem(kSentModifyButton));
}

void CVendrixFaxDlg::SendSelectedAsNew() {
  // The received list is asked first and the sent list second. If neither has a suitable
  // selection, null goes on and RunExistingJobWizard tells the user.
  CFaxListCtrl* list = CanViewSelectedFax(ReceivedList.m_hWnd) ? &ReceivedList
                       : CanViewSelectedFax(SentList.m_hWnd)   ? &SentList
                                                               : nullptr;
  RunExistingJobWizard(list ? list->GetSelectedRecord() : nullptr, true);
}

// Kind 0 is the report for sent faxes and 1 the one for received faxes. As with the viewer, one
// frame is reused until WM_REPORTFRAME_DESTROYED clears the pointer, and this window is disabled
// only once the frame exists.
void CVendrixFaxDlg::ShowReport(int kind) {
  if (!ReportFrameWnd) {
    ReportFrameWindow* frame = NewReportFrame();
    if (!frame) return;
    frame->SetOwnerWindow(this);
    if (!frame->CreateFrame(247, WS_OVERLAPPEDWINDOW, this)) {
      delete frame;
      return;
    }
    ReportFrameWnd = frame;
  }
  EnableWindow(FALSE);
  ReportFrameWnd->ShowReport(kind);
  ReportFrameWnd->RestoreAndShow();
}

void CVendrixFaxDlg::ShowPhoneBook() {
  // Either source of contacts is enough. With neither, the button and the link are greyed once the
  // user has been told why.
  if (!IsWabPhoneBookAvailable() && IsOutlookRegistered() != 1) {
    ShowMessageBox(57398, 57399, MB_ICONEXCLAMATION, 0);
    EnableItemOf(m_hWnd, kPhoneBookButton, FALSE);
    EnableItemOf(m_hWnd, kPhoneBookLink, FALSE);
    return;
  }
  const PhoneBookResult result = RunPhoneBookManagerDialog();
  // Closing the phone book without asking to send ends here; otherwise the chosen contacts go
  // straight to the send wizard.
  if (!result.sendRequested) return;
  WizardOpen = TRUE;
  if (RunSendWizardToRecipients(result.chosenContacts, this)) SentListFiller.Fill(true);
  WizardOpen = FALSE;
}

void CVendrixFaxDlg::ShowHistory(BOOL received) {
  RunFaxHistoryDialog(received);
  FillLists(true);
  UpdateSentFaxButtons();
  UpdateReceivedFaxButtons();
}

// The page number is the position in the order of the AddPage calls: 0 modem, 1 sending, 2
// receiving, 3 preferences. The menu and the links pass these numbers, so a page inserted between
// the others would shift them.
void CVendrixFaxDlg::ShowSettings(UINT page) {
  ModemDialingPropPage modem;
  SendingFaxPropPage sending;
  ReceivePropPage receiving;
  PreferencePropPage preferences;
  SetupSettingsPropertySheet sheet(LoadResourceString(kSettingsSheetCaption), this, 0);
  // The sheet saves in this order, the modem page first.
  sheet.AddPage(&modem);
  sheet.AddPage(&sending);
  sheet.AddPage(&receiving);
  sheet.AddPage(&preferences);
  sheet.SetActivePage(static_cast<int>(page));
  // ApplyAnswerMode reads the profile again, so it has to run after the sheet has saved. The null
  // record keeps the bar's range; the progress window opens only if it knows a job and has not
  // been shown for it yet.
  if (sheet.DoModal() == IDOK) {
    ApplyAnswerMode();
    if (Progress) Progress->ShowProgress(nullptr);
  }
  FillLists(true);
  UpdateSentFaxButtons();
  UpdateReceivedFaxButtons();
}

void CVendrixFaxDlg::ShowHelp() {
  // The window's own topic: the help context of its dialog template.
  constexpr DWORD_PTR kResourceHelpBase = 0x20000;
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kResourceHelpBase + kMainDialogTemplate, HELP_CONTEXT);
}

// The help window opened from here closes with the program.
void CVendrixFaxDlg::QuitHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_QUIT);
}

// Minimised, the window shows its icon in the middle of what is left of it.
void CVendrixFaxDlg::PaintMinimised() {
  // BeginPaint and EndPaint run even when there is no icon: they mark the area as painted, and
  // without them Windows would go on sending WM_PAINT.
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  // The added 1 rounds the halves up: an area 37 wide and an icon 32 wide give (37 - 32 + 1) / 2 =
  // 3.
  if (BigIcon) DrawIcon(dc, (client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, BigIcon);
  ::EndPaint(m_hWnd, &ps);
}

// Keeps the flag, the system menu's Close and the Exit item in step. The flag is what really holds
// the window, as CloseWindow tests it. Calls are not counted: a single TRUE undoes any number of
// FALSE, so nested work has to see to it that only the outermost step enables closing again.
void CVendrixFaxDlg::EnableClose(BOOL enable) {
  CloseBlocked = !enable;
  const UINT state = MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(system, SC_CLOSE, state);
  if (HMENU menu = ::GetMenu(m_hWnd)) ::EnableMenuItem(menu, kExitCommand, state);
}

// The Exit command, WM_CLOSE and the end of the session all come through here, so the columns are
// saved whichever way the window closes. They are read from the lists, which must therefore still
// have their windows.
void CVendrixFaxDlg::CloseWindow() {
  if (CloseBlocked) return;
  SaveFaxListColumns(SentList, true);
  SaveFaxListColumns(ReceivedList, false);
  // This only informs the user; closing goes on after the message.
  if ((CallFaxLogGetCount(1) & 0xFFFF) != 0 && !IsTestMode()) ShowMessageBox(57355, 57370, MB_ICONEXCLAMATION, 0);
  {
    CWaitCursor wait;
    CallFaxSetConfig(kCfgAutoReceive, AfxGetApp()->GetProfileInt("Modem", "Exclusive", 0) ? "on" : "off");
  }
  EndDialog(IDOK);
}

void CVendrixFaxDlg::SetGeneratingFaxFiles(bool generating) {
  GeneratingFaxFiles = generating ? 1 : 0;
  // The awaited name is forgotten too, so that a later job of the same name is not taken for the
  // generator's.
  if (!generating) AwaitedGeneratorFile.Empty();
}

// Decides whom a finished print job belongs to. During a generation it is the generator's, a
// failed job or a stray document of the user's; at other times it is a failure to report or a
// document to hand to the wizard.
void CVendrixFaxDlg::OnPrintJobDone(LPVOID jobDone) {
  if (!jobDone) return;
  PrintJobBlock job;
  memcpy(&job, jobDone, sizeof job);
  // The last byte is forced to zero in the copy, since a name that fills the whole field would
  // otherwise be read past its end.
  job.fileName[sizeof job.fileName - 1] = 0;
  if (GeneratingFaxFiles) {
    // The generator's own job is for the generator. A job with another file came from the user
    // meanwhile (its name was handed out before the generation began, or while the generator's
    // was outstanding): say so and take its files away rather than leave them behind unseen.
    if (!AwaitedGeneratorFile.IsEmpty() && AwaitedGeneratorFile.CompareNoCase(job.fileName) == 0) {
      // The generator's next document asks for a name of its own.
      AwaitedGeneratorFile.Empty();
      return;
    }
    if (IsFailedPrintJob(job.kind)) {
      ShowPrintJobFailure(job.pageCount);  // it left no file
      return;
    }
    ShowMessageBox(57355, 32877, MB_ICONEXCLAMATION, 0);
    DiscardPrintJob(job, job.fileName);
    return;
  }
  if (IsFailedPrintJob(job.kind)) {
    // A document printed from another program never came: the user hears why, and a window the
    // monitor started for it may close again.
    ShowPrintJobFailure(job.pageCount);
    KillTimer(kMonitorWaitTimer);
    EnableClose(TRUE);
    return;
  }
  PrintJob.pageCount = job.pageCount;
  PrintJob.kind = job.kind;
  memcpy(PrintJob.fileName, job.fileName, sizeof PrintJob.fileName);
  PrintJobFile = job.fileName;
  // Posted rather than called, so that whoever delivered the job gets control back before the
  // wizard opens and waits for the user.
  PostMessage(WM_PRINTJOB_HANDOFF);
}

void CVendrixFaxDlg::OnPrintFileName(const CString* name) {
  if (!name) return;
  if (GeneratingFaxFiles) {
    // Only the first name is kept until OnPrintJobDone has matched it and emptied the member. A
    // second name coming meanwhile belongs to another document and would spoil the comparison
    // there.
    if (AwaitedGeneratorFile.IsEmpty()) AwaitedGeneratorFile = *name;
    return;
  }
  PrintJobFile = *name;
}

// A job of kind 4 has a file for each page, so the names are first built from the base name and
// the page count. Any other kind is a single file.
void CVendrixFaxDlg::DiscardPrintJob(const PrintJobBlock& job, const CString& file) {
  if (job.kind == 4) {
    std::vector<CString> pages;
    AppendPageFileNames(file, job.pageCount, pages);
    DeleteUnusedJobFiles(pages, 0);
  } else {
    DeleteIfInDataFolder(file);
  }
}

void CVendrixFaxDlg::HandOffPrintJob() {
  // Closing is held before anything else happens, because the message box or the wizard below
  // would otherwise let the user close the window underneath it.
  EnableClose(FALSE);
  if (WizardOpen) {
    ShowMessageBox(57355, 32877, MB_ICONEXCLAMATION, 0);
    DiscardPrintJob(PrintJob, PrintJobFile);
    // Refused while this window's own hand-over runs its wizard: that hand-over still holds close.
    if (HandingOver) return;
  } else {
    // Held for as long as the wizard runs, so that NewFax in another process finds the name taken
    // and opens no second wizard.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kWizardMutex);
    WizardOpen = TRUE;
    HandingOver = TRUE;
    // Copies: a job refused while the wizard runs lands in the members.
    const PrintJobBlock job = PrintJob;
    const CString file = PrintJobFile;
    if (RunSendWizardForPrintJob(job, file)) SentListFiller.Fill(true);
    HandingOver = FALSE;
    WizardOpen = FALSE;
    if (mutex) CloseHandle(mutex);
  }
  PrintJob.kind = 3;
  PrintJob.pageCount = 0;
  // The timer was waiting for this very job. Left running, it could allow closing in the middle of
  // a later hand-over.
  KillTimer(kMonitorWaitTimer);
  EnableClose(TRUE);
}

// Answers whether a command may run now. OnCommand asks before acting and WM_INITMENUPOPUP when it
// greys items, so both follow the same rule. Commands that serve both lists are allowed if either
// list qualifies, and an id without a rule counts as enabled.
BOOL CVendrixFaxDlg::IsCommandEnabled(UINT id) {
  HWND sent = SentList.m_hWnd, received = ReceivedList.m_hWnd;
  switch (id) {
    case kAnswerNowButton:
    case 45237: return AnswerNowEnabled != 0;
    case kCancelFaxButton:
    case 45238: return CancelEnabled != 0;
    case 45198: return CanRetrySelectedFax(sent);
    case 45215: return CanViewSelectedFax(received) || CanViewSelectedFax(sent);
    case 45196:
      // Printing goes by the state of the two buttons rather than by the gates, so it is as
      // current as the last button update.
      return ::IsWindowEnabled(::GetDlgItem(m_hWnd, kSentPrintButton)) || ::IsWindowEnabled(::GetDlgItem(m_hWnd, kReceivedPrintButton));
    case 45199: return IsSelectedFaxViewable(received) || IsSelectedFaxViewable(sent);
    case 45201: return CanModifySelectedSentFax(sent) || CanModifySelectedReceivedFax(received);
    case 45202: return CanDeleteSelectedFaxes(received) || CanDeleteSelectedFaxes(sent);
    case SC_MINIMIZE: return !IsIconic();
    default: return TRUE;
  }
}

// The base version is not called, since it would end the dialog whenever Enter is pressed.
void CVendrixFaxDlg::OnOK() {
  // Enter views the selection of the list that has the focus.
  HWND focus = ::GetFocus();
  if (focus == ReceivedList.m_hWnd)
    ViewSelected(ReceivedList);
  else if (focus == SentList.m_hWnd)
    ViewSelected(SentList);
}

// Escape ends here without effect. Closing goes through CloseWindow, which saves the columns and
// respects CloseBlocked.
void CVendrixFaxDlg::OnCancel() {}

BOOL CVendrixFaxDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Code 0 is a click or a menu choice and 1 an accelerator. Higher codes from a control, such as
  // a change of focus, are no commands and go to the base class.
  if (HIWORD(wParam) > 1 && lParam) return CDialog::OnCommand(wParam, lParam);
  // An accelerator can arrive while its menu item is grey. It is reported as handled, so that
  // nothing else acts on it.
  if (!IsCommandEnabled(id)) return TRUE;
  switch (id) {
    case kAnswerNowButton:
    case 45237: CallFaxSetConfig(kCfgAnswerNow, ""); return TRUE;
    case kCancelFaxButton:
    case 45238:
      CancelCurrentFax();
      return TRUE;
    case kAnswerAutoRadio:
    case kAnswerManualRadio:
      if (::IsDlgButtonChecked(m_hWnd, int(id)) == BST_CHECKED) {
        // The setting is stored first, because ApplyAnswerMode reads it back from the profile.
        AfxGetApp()->WriteProfileInt("Receiving", "Answer", id == kAnswerManualRadio ? 1 : 0);
        ApplyAnswerMode();
      }
      return TRUE;
    case kPrintReceivedBox: {
      const bool on = ::IsDlgButtonChecked(m_hWnd, kPrintReceivedBox) == BST_CHECKED;
      AfxGetApp()->WriteProfileInt("Preference", "Print", on ? 1 : 0);
      ReceivedListFiller.SetPrintReceived(on);
      return TRUE;
    }
    case kNewFaxButton:
    case 45214: NewFax(); return TRUE;
    case kPhoneBookButton:
    case 45203: ShowPhoneBook(); return TRUE;
    case kCoverPagesButton:
    case 45204: RunConfigureCoverPageDialog(0, 0); return TRUE;
    case kSentRetryButton:
    case 45178:
    case 45198: RetrySelected(); return TRUE;
    case kSentModifyButton:
    case 45181: ModifySelectedSent(); return TRUE;
    case kSentViewButton:
    case 45179: ViewSelected(SentList); return TRUE;
    case kSentPrintButton:
    case 45180: PrintSelected(SentList); return TRUE;
    case kSentDeleteButton: DeleteSelected(SentList, kSentDeleteButton); return TRUE;
    case 45182: DeleteSelected(SentList, 0); return TRUE;
    case kReceivedViewButton:
    case 45169: ViewSelected(ReceivedList); return TRUE;
    case kReceivedPrintButton:
    case 45170: PrintSelected(ReceivedList); return TRUE;
    case kReceivedEditButton:
    case 45171: {
      ServerRecord record(ReceivedList.GetSelectedRecord());
      if (record && RunFaxRecordAction(record.get(), this)) ReceivedListFiller.Fill(true);
      return TRUE;
    }
    case kReceivedDeleteButton: DeleteSelected(ReceivedList, kReceivedDeleteButton); return TRUE;
    case 45172: DeleteSelected(ReceivedList, 0); return TRUE;
    case 45217:
    case 45236:
    case 45215: SendSelectedAsNew(); return TRUE;
    case 45196:
      if (ReceivedList.GetSelectedCount() > 0)
        PrintSelected(ReceivedList);
      else if (SentList.GetSelectedCount() > 0)
        PrintSelected(SentList);
      return TRUE;
    case 45199:
      ViewSelected(IsSelectedFaxViewable(ReceivedList.m_hWnd) ? ReceivedList : SentList);
      return TRUE;
    case 45201:
      if (ReceivedList.GetSelectedCount() == 1)
        OnCommand(kReceivedEditButton, 0);
      else if (SentList.GetSelectedCount() == 1)
        ModifySelectedSent();
      return TRUE;
    case 45202: {
      // Both lists are judged before either runs: the first delete refills both lists and would
      // otherwise drop the other list's selection.
      const bool received = CanDeleteSelectedFaxes(ReceivedList.m_hWnd);
      const bool sent = CanDeleteSelectedFaxes(SentList.m_hWnd);
      std::vector<DWORD> sentJobs;
      // Job ids are saved rather than rows, since the refill after the first delete can renumber
      // the rows. With faxes selected in both lists the user is asked twice, once for each list.
      SentListFiller.SaveSelectedJobIds(sentJobs);
      if (received) DeleteSelected(ReceivedList, 0);
      if (sent) {
        SentListFiller.RestoreSelectedJobIds(sentJobs);
        DeleteSelected(SentList, 0);
      }
      return TRUE;
    }
    // Exactly one selected received fax opens the received history; any other selection, or none,
    // opens the sent one.
    case 45205: ShowHistory(ReceivedList.GetSelectedCount() == 1); return TRUE;
    case 45239: ShowReport(ReceivedList.GetSelectedCount() > 0 ? 1 : 0); return TRUE;
    case 45206: ShowSettings(0); return TRUE;
    case 45207: ShowHelp(); return TRUE;
    case kAboutMenuCommand: ShowAbout(); return TRUE;
    case kExitCommand: CloseWindow(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}

// Handles tool tip requests and the notifications of the two fax lists; whatever comes from
// another control goes to the base class.
BOOL CVendrixFaxDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return CDialog::OnNotify(wParam, lParam, result);
  if (header->code == TTN_NEEDTEXTA && ButtonToolTip(reinterpret_cast<NMTTDISPINFOA*>(lParam))) {
    *result = 0;
    return TRUE;
  }
  CFaxListCtrl* list = header->idFrom == UINT_PTR(kSentList)       ? &SentList
                       : header->idFrom == UINT_PTR(kReceivedList) ? &ReceivedList
                                                                   : nullptr;
  if (!list) return CDialog::OnNotify(wParam, lParam, result);
  CFaxListCtrl& other = list == &SentList ? ReceivedList : SentList;
  switch (header->code) {
    case NM_CLICK:
    case NM_RCLICK:
      // One list holds the selection at a time: a click in one list, on a row or not, takes it
      // from the other.
      other.DeselectAll();
      UpdateSentFaxButtons();
      UpdateReceivedFaxButtons();
      break;
    case LVN_ITEMCHANGED: {
      // Only a change of the selection moves the buttons: a row's text or picture changing as
      // the server reports progress leaves them be.
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // The exclusive or leaves the bits that differ. A row going from 0 to selected (2) gives 2
      // and counts; a selected row that only gains the focus goes from 2 to 3, gives 1 and is
      // skipped.
      if (!((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) break;
      if (list == &SentList)
        UpdateSentFaxButtons();
      else
        UpdateReceivedFaxButtons();
      break;
    }
    case NM_DBLCLK:
    case NM_RETURN: ViewSelected(*list); break;
    case kListContextMenuNotification: {
      *result = 1;
      const auto* notify = reinterpret_cast<const WKGRIDCONTEXTMENU*>(lParam);
      if (notify->info) ShowContextMenu(*list, &notify->info->point);
      return TRUE;
    }
    default: break;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

// The list buttons' tips are their captions: the buttons are narrow and their pictures alone
// say little. Other controls get no tip from this window.
BOOL CVendrixFaxDlg::ButtonToolTip(NMTTDISPINFOA* info) {
  // Without this flag idFrom holds a control id and not a window handle, and the cast below would
  // be wrong.
  if (!(info->uFlags & TTF_IDISHWND)) return FALSE;
  HWND tool = reinterpret_cast<HWND>(info->hdr.idFrom);
  if (::GetParent(tool) != m_hWnd) return FALSE;
  const int id = ::GetDlgCtrlID(tool);
  // Goes by a range of ids, so the list buttons must keep theirs between these two; any other
  // child control given an id in the range would get a tip as well.
  if (id < kSentViewButton || id > kSentRetryButton) return FALSE;
  char text[80] = "";
  ::GetWindowTextA(tool, text, sizeof text);
  if (!text[0]) return FALSE;
  // The text field of the structure holds 80 characters, and lstrcpynA ends the text with a zero
  // even when it has to cut it.
  lstrcpynA(info->szText, text, int(sizeof info->szText));
  info->lpszText = info->szText;
  return TRUE;
}

// Opens the menu of one list after greying its items by that list's own gates. The chosen command
// then arrives in OnCommand like one from the main menu.
void CVendrixFaxDlg::ShowContextMenu(CFaxListCtrl& list, const POINT* at) {
  const bool received = &list == &ReceivedList;
  HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(received ? kReceivedContextMenu : kSentContextMenu));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  HWND h = list.m_hWnd;
  // Ties a menu command to the function that decides whether the current selection allows it.
  struct Rule {
    UINT id;
    BOOL (*gate)(HWND);
  };
  const Rule receivedRules[] = {{45169, IsSelectedFaxViewable}, {45170, CanPrintSelectedFaxes},
                                {45171, CanModifySelectedReceivedFax}, {45172, CanDeleteSelectedFaxes},
                                {45236, CanViewSelectedFax}};
  const Rule sentRules[] = {{45178, CanRetrySelectedFax},    {45179, IsSelectedFaxViewable},
                            {45180, CanPrintSelectedFaxes},  {45181, CanModifySelectedSentFax},
                            {45182, CanDeleteSelectedFaxes}, {45217, CanViewSelectedFax}};
  for (const Rule& r : received ? std::vector<Rule>(std::begin(receivedRules), std::end(receivedRules))
                                : std::vector<Rule>(std::begin(sentRules), std::end(sentRules)))
    EnableMenuItem(popup, r.id, MF_BYCOMMAND | (r.gate(h) ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
  POINT p = *at;
  // A point of -1, -1 is how a menu opened from the keyboard arrives. It then opens at the centre
  // of the list: one reaching from 100 to 500 across gives x = 300.
  if (p.x == -1 && p.y == -1) {
    RECT r;
    ::GetWindowRect(h, &r);
    p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  CVendrixFaxApp* app = VendrixApp();
  // WM_INITMENUPOPUP arrives while TrackPopupMenu runs and leaves the menu noted here alone.
  // Otherwise the items would be judged by IsCommandEnabled, which has no rule for ids such as
  // 45169 and would enable them again.
  OpenContextMenu = popup;
  TrackPopupMenu(popup, (app && app->RightToLeft) ? TPM_RIGHTALIGN : TPM_LEFTALIGN, p.x, p.y, 0, m_hWnd, nullptr);
  OpenContextMenu = nullptr;
  // Destroying the loaded menu destroys the popup too, which is part of it.
  DestroyMenu(menu);
}

BOOL CVendrixFaxDlg::PaintBackground(HDC dc) {
  CRect window;
  GetWindowRect(&window);
  // After a move or a change of size the whole window is redrawn. The new rectangle is stored
  // before RedrawWindow, because that call erases at once and so enters this function again; with
  // the old value still there it would never stop.
  if (window != LastWindowRect) {
    LastWindowRect = window;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_ERASENOW);
    return TRUE;
  }
  CRect client;
  GetClientRect(&client);
  HDC memory = CreateCompatibleDC(dc);
  if (Background.m_hObject) {
    BITMAP bm{};
    GetObjectA(HBITMAP(Background), sizeof bm, &bm);
    HGDIOBJ old = SelectObject(memory, HBITMAP(Background));
    // A client area smaller than the picture shows its top-left part at its own scale.
    StretchBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, std::min<int>(bm.bmWidth, client.Width()),
               std::min<int>(bm.bmHeight, client.Height()), SRCCOPY);
    // The old bitmap goes back in before the context is deleted, so that the picture is not left
    // selected and can be used again next time.
    SelectObject(memory, old);
  }
  // The two static controls serve as placeholders: their position and size decide where each
  // picture goes and how much of it is seen.
  const std::pair<int, CBitmap*> pictures[] = {{303, &SendingPicture}, {304, &ReceivingPicture}};
  for (const auto& [item, bitmap] : pictures) {
    CWnd* area = GetDlgItem(item);
    if (!area || !bitmap->m_hObject) continue;
    CRect r;
    // This rectangle is in screen coordinates. The call below turns it into client coordinates,
    // taking the RECT as two points.
    area->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    HGDIOBJ old = SelectObject(memory, HBITMAP(*bitmap));
    BitBlt(dc, r.left, r.top, r.Width(), r.Height(), memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  // TRUE tells Windows that the background is done, so it does not paint its own over it.
  return TRUE;
}

// Returns TRUE for any message that carries a link's number, even when it is not meant for this
// window, so that it goes no further. The result tells the two apart: 0 for a message that was
// left alone, 1 for one that was acted on.
BOOL CVendrixFaxDlg::HandleLinkMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  for (const MainWindowLink& link : kMainWindowLinks) {
    if (message != MainWindowLinkMessage(link.message)) continue;
    *result = 0;
    if (!IsLinkMessageForWindow(m_hWnd, wParam, lParam)) return TRUE;
    *result = 1;
    switch (link.control) {
      case 1193: RunConfigureCoverPageDialog(0, 0); break;
      case 1192: ShowPhoneBook(); break;
      case 1191: NewFax(); break;
      case 1197: ShowHistory(FALSE); break;
      case 1199: ShowHistory(TRUE); break;
      case 1196: ShowReport(0); break;
      case 1200: ShowReport(1); break;
      case 1198: ShowSettings(1); break;
      case 1201: ShowSettings(2); break;
      case 1222: ShowHelp(); break;
      default: break;
    }
    return TRUE;
  }
  return FALSE;
}

LRESULT CVendrixFaxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT linkResult = 0;
  // The range test spares ordinary messages the search through the link table, which registers a
  // name at each step.
  if (message >= 0xC000 && HandleLinkMessage(message, wParam, lParam, &linkResult)) return linkResult;
  switch (message) {
    case WM_ERASEBKGND: return PaintBackground(HDC(wParam));
    case WM_PRINTJOB_HANDOFF: HandOffPrintJob(); return 0;
    case WM_VIEWFAXFRAME_DESTROYED:
      // The address is compared, so that a late notice from an earlier frame cannot clear the
      // pointer to a newer one.
      if (reinterpret_cast<ViewFaxFrame*>(lParam) == ViewerFrame) ViewerFrame = nullptr;
      return 0;
    case WM_REPORTFRAME_DESTROYED:
      if (reinterpret_cast<ReportFrameWindow*>(lParam) == ReportFrameWnd) ReportFrameWnd = nullptr;
      return 0;
    case WM_INITMENUPOPUP: {
      // A list's menu was set up by its gates when it opened; the main menu's items follow the
      // update rules of their commands. Of the system menu only Minimize has a rule here: its
      // other items keep what the window system and this window set (Size and Maximize greyed for
      // good, Close while a printed job is awaited), which a rule of "enabled" would undo.
      HMENU popup = HMENU(wParam);
      if (popup == OpenContextMenu) return 0;
      const bool systemMenu = HIWORD(lParam) != 0;
      for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        const UINT id = ::GetMenuItemID(popup, i);
        // Separators give 0 and items that open a submenu give -1; neither is a command to enable.
        if (id == 0 || id == UINT(-1) || (systemMenu && id != SC_MINIMIZE)) continue;
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | (IsCommandEnabled(id) && !(id == kExitCommand && CloseBlocked)
                                                        ? MF_ENABLED
                                                        : MF_GRAYED | MF_DISABLED));
      }
      return 0;
    }
    case WM_CLOSE: CloseWindow(); return 0;
    case WM_QUERYENDSESSION:
      CloseWindow();
      QuitHelp();
      // Agrees to the end of the session whatever CloseWindow did.
      return TRUE;
    case WM_PAINT:
      if (IsIconic()) {
        PaintMinimised();
        return 0;
      }
      break;
    case WM_QUERYDRAGICON: return LRESULT(BigIcon);
    case WM_TIMER:
      if (wParam == kTestCaseTimer) {
        // Windows timers repeat until they are stopped, so both timers here are killed at their
        // first tick and act once.
        KillTimer(kTestCaseTimer);
        ShowTestContent();
        return 0;
      }
      if (wParam == kMonitorWaitTimer) {
        KillTimer(kMonitorWaitTimer);
        EnableClose(TRUE);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off before
      // comparing. For the same reason kAboutCommand must have these bits at zero, or it would
      // never match.
      if ((wParam & 0xFFF0) == SC_CLOSE && CloseBlocked) return 0;
      if ((wParam & 0xFFF0) == kAboutCommand) {
        ShowAbout();
        return 0;
      }
      break;
    case WM_DESTROY:
      QuitHelp();
      // The subscriptions end first, so that no event reaches the lists or status lines while the
      // windows go. The progress window follows while its owner still exists.
      Unsubscribe();
      Progress.reset();
      if (ViewerFrame && ViewerFrame->m_hWnd) ViewerFrame->DestroyWindow();
      if (ReportFrameWnd && ReportFrameWnd->Window()->m_hWnd) ReportFrameWnd->Window()->DestroyWindow();
      // Destroying a frame may already have cleared its pointer through the notice above; setting
      // both to null here covers a frame that had no window.
      ViewerFrame = nullptr;
      ReportFrameWnd = nullptr;
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
