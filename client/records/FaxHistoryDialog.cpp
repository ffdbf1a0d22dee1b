/*
 * Runs the fax history window, which lists either the sent or the received faxes of the server's
 * log and shows details and a page preview of a single selected one. receivedView chooses the side
 * and steers the log filter, columns, labels and button gates. A selection notice leads to
 * UpdateDetails, which fills Values, loads the pages into PreviewLoader and draws the current one
 * into PreviewBitmap for WM_PAINT to copy out. Actions that change the log empty the list, call
 * LoadRecords and restore a selection. Server events add or refresh single rows.
 */
#include "client/records/FaxHistoryDialog.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/EventHandler.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/FaxWindowSeams.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixFaxApp.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/WorkspaceStateFrame.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/records/FaxListColumnState.h"
#include "client/records/FaxListColumns.h"
#include "client/records/FaxSampleRecords.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/PrintFaxes.h"
#include "client/sending/ViewFaxFrame.h"
#include "faxservices/DateTexts.h"
#include "platform/comctl/listview.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/winapp.h"
#include "platform/user/icons.h"

namespace {

// Strings.
constexpr UINT kSortCaption = 32821;
constexpr UINT kPageText = 32847;
constexpr UINT kSentSide = 32906, kReceivedSide = 32907;
constexpr UINT kShowDetails = 32938, kHideDetails = 32939;
constexpr UINT kSentCaption = 32874, kQueuedCaption = 32875, kOtherCaption = 32876;
constexpr UINT kReceivedTitle = 32882, kSentTitle = 32881;
constexpr UINT kNoFaxCaption = 57354, kNoFaxText = 57353;
constexpr UINT kDeleteQuestionCaption = 32911, kDeleteQuestionText = 32910;
constexpr UINT kSampleValue = 57410;
// Pictures.
constexpr UINT kDetailsShownBitmap = 239, kDetailsHiddenBitmap = 240;
constexpr UINT kNextPageBitmap = 242, kPreviousPageBitmap = 245;
constexpr UINT kWindowIcon = 128;
constexpr UINT kHistoryViewerResource = 134;
constexpr DWORD kViewerStyle = 0xCF0000;
constexpr UINT kTestTimerMs = 2000;

// The labels and where each side's strings go.
constexpr std::array<int, 8> kLabelIds = {1211, 1212, 1213, 1214, 1215, 1216, 1217, 1218};
// Entry i here takes text i of the array for the side on show, so the three arrays must keep one
// order. String 32869 labels 1217 in the sent view but 1216 in the received one.
constexpr std::array<int, 5> kSideLabels = {1211, 1212, 1213, 1216, 1217};
constexpr std::array<UINT, 5> kSentLabelTexts = {32865, 32866, 32867, 32868, 32869};
constexpr std::array<UINT, 5> kReceivedLabelTexts = {32870, 32871, 32872, 32869, 32873};
// Shown only in the sent view, and only while the details are.
constexpr std::array<int, 6> kSentOnly = {1214, 1215, 1122, 1123, 1218, 1126};
constexpr std::array<int, 3> kSeparatorIds = {1221, 1219, 1220};
constexpr std::array<int, 7> kActionButtons = {1114, 1116, 1117, 1118, 1119, 1120, 1131};

// Value slots (the order of kHistoryValues).
enum Value { kCreated, kDuration, kDocuments, kPages, kParty, kRecordDate, kSize, kStatus, kPageValue, kCaption };

// Widths handed to RestoreFaxListColumnState, seven for the sent view and five for the received
// one.
const std::vector<int> kSentWidths = {75, 160, 100, 45, 75, 100, 140};
const std::vector<int> kReceivedWidths = {100, 160, 120, 60, 80};

LONG JobIdOf(LPCVOID record) { return RecordGet(record, fsr::kID); }

// The last session record the event window holds, when it is a fax being received: while a call
// comes in, a send on another port reports its progress too and may be the last one held.
LPCVOID FaxBeingReceived() {
  // Null stands for no event handler, no held record or a record of another log, so callers need
  // one test only. They do not free the pointer.
  EventHandler* events = GetEventHandler();
  LPCVOID last = events ? events->GetLastReceiveRecord() : nullptr;
  return last && RecordGet(last, fsr::kLog) == kLogReceived ? last : nullptr;
}

// While the history runs the send wizard, the main window knows it is open, so a document
// printed to the fax printer meanwhile does not start a second one.
class SendWizardOpen {
 public:
  // When applies is false, or the main window is of another class, main_ stays null and neither
  // end does anything. Otherwise the flag is cleared when the scope ends, also on an early return.
  explicit SendWizardOpen(bool applies) {
    CWinApp* app = AfxGetApp();
    main_ = applies && app ? dynamic_cast<CVendrixFaxDlg*>(app->m_pMainWnd) : nullptr;
    if (main_) main_->SetWizardOpen(TRUE);
  }
  ~SendWizardOpen() {
    if (main_) main_->SetWizardOpen(FALSE);
  }
  // A copy would clear the flag when it goes, while the first object still stands for an open
  // wizard.
  SendWizardOpen(const SendWizardOpen&) = delete;
  SendWizardOpen& operator=(const SendWizardOpen&) = delete;

 private:
  CVendrixFaxDlg* main_;
};

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

// A missing control is passed over silently, so whole id lists can be walked without checks.
void ShowItem(HWND dlg, int id, bool show) {
  if (HWND item = ::GetDlgItem(dlg, id)) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// Answers in the dialog's client coordinates, in which the layout offsets are measured;
// GetWindowRect alone gives screen coordinates. Both corners are converted in one call, as two
// points.
CRect ChildRect(CWnd* dlg, int id) {
  CRect r;
  if (HWND item = ::GetDlgItem(dlg->m_hWnd, id)) {
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, dlg->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

}  // namespace

FaxHistoryDialog::FaxHistoryDialog(CWnd* parent)
    : CDialog(kFaxHistoryTemplate, parent), VendrixDialogTest(int(kFaxHistoryTemplate)) {
  // Events may arrive from here on, before DoModal has created a window; RefreshRecord,
  // AddAndSelect and OnReceivedRemoved therefore test the list's handle.
  Subscribe();
}

FaxHistoryDialog::~FaxHistoryDialog() {
  Unsubscribe();  // before the list the events would reach goes
  if (BigIcon) DestroyIcon(BigIcon);
  if (SmallIcon) DestroyIcon(SmallIcon);
  // A frame that has already gone is not touched, since WM_VIEWFAXFRAME_DESTROYED sets the pointer
  // to null. A living one is ended through its window and not deleted here.
  if (ViewerFrame && ViewerFrame->m_hWnd) ViewerFrame->DestroyWindow();
}

// ---- start -------------------------------------------------------------------------------------

BOOL FaxHistoryDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  NextPageButton.SubclassDlgItem(kHistoryNextPage, this);
  PreviousPageButton.SubclassDlgItem(kHistoryPreviousPage, this);
  DetailsButton.SubclassDlgItem(kHistoryDetails, this);
  for (size_t i = 0; i < Labels.size(); ++i) Labels[i].SubclassDlgItem(kLabelIds[i], this);
  for (size_t i = 0; i < Separators.size(); ++i) Separators[i].SubclassDlgItem(kSeparatorIds[i], this);
  Separators[0].m_bVertical = TRUE;  // 1221 runs down between the details and the preview
  SideSelector.SubclassDlgItem(kHistorySide, this);
  FaxList.SubclassDlgItem(kHistoryList, this);

  LOGFONTA font{};
  if (HFONT dialogFont = GetFont()) ::GetObjectA(dialogFont, sizeof font, &font);
  font.lfWeight = FW_BOLD;
  for (CWKStatic& label : Labels) label.SetTextLogFont(&font);
  // The opening size becomes the smallest size allowed in WM_GETMINMAXINFO, so it is taken before
  // a saved placement can change it.
  CRect window;
  GetWindowRect(&window);
  startWidth = window.Width();
  startHeight = window.Height();
  for (CWKSeparator& separator : Separators) separator.SetWindowText("");
  BigIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kWindowIcon));
  SmallIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kWindowIcon));
  SendMessage(WM_SETICON, 1, LPARAM(BigIcon));
  SendMessage(WM_SETICON, 0, LPARAM(SmallIcon));
  // The gap between the list and the first details value, measured before anything moves. With the
  // list ending at 200 and the value starting at 240 it is 40, and AnchorListBottom keeps the list
  // that far above the value.
  listToDetailsDistance = ChildRect(this, kHistoryValues[kCreated]).top - ChildRect(this, kHistoryList).bottom;

  // Test mode shows samples and leaves before any log query or saved placement. The timer runs
  // only when the test case equals the template's own number.
  if (IsTestMode()) {
    ShowTestContent();
    if (GetTestCase() == int(kFaxHistoryTemplate)) SetTimer(kHistoryTestTimer, kTestTimerMs, nullptr);
    return TRUE;
  }

  FaxList.SetExtendedStyle(FaxList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  FaxList.SetSortable(TRUE);
  SideSelector.AddString(LoadResourceString(kSentSide));
  SideSelector.AddString(LoadResourceString(kReceivedSide));
  SideSelector.SetCurSel(receivedView);
  FaxList.RemoveAllRecords();
  // The columns have to exist before the rows go in and before the sort looks for one by its
  // caption.
  LoadColumns();
  for (int id : kActionButtons) ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
  LoadRecords();
  FaxList.SortByColumnCaption(kSortCaption);
  SetDetailsButton();
  PreviousPageButton.LoadBitmap(kPreviousPageBitmap, FALSE, RGB(255, 255, 255));
  NextPageButton.LoadBitmap(kNextPageBitmap, FALSE, RGB(255, 255, 255));
  // The layout reads its offsets from where the controls stand now, so it must be set up before
  // ApplyState resizes the window. PreviewRect is measured only afterwards, in the restored
  // window.
  SetUpLayout();
  CWorkspaceStateFrame state(static_cast<CWnd*>(this));
  if (state.LoadFromRegistry(kFaxHistoryPlacement, nullptr, nullptr, HKEY_CURRENT_USER)) state.ApplyState();
  // The control just marks a place: it is hidden, and PaintPreview draws there on the dialog
  // itself.
  ShowItem(m_hWnd, kHistoryPreview, false);
  PreviewRect = ChildRect(this, kHistoryPreview);
  EnablePageButtons();
  SetLabels();
  // Selecting the first row fills the details through the list's notice; filled again here, its
  // page was read and scaled twice at every opening.
  const int updatesBefore = detailsUpdates;
  if (FaxList.GetItemCount() > 0) FaxList.SelectItemClamped(0);
  // If the selection notice has already run UpdateDetails the counter has moved and this is
  // skipped. An empty list sends no notice, and the details are then cleared here.
  if (detailsUpdates == updatesBefore) UpdateDetails();
  UpdateButtons();
  return TRUE;
}

// Each constraint ties one edge of a control to the window or to a named neighbour, with an offset
// read from the present arrangement. In a client area 600 wide, a button ending at 590 gets the
// offset -10 and so stays 10 short of the right edge at any width.
void FaxHistoryDialog::SetUpLayout() {
  Layout.Attach(this);
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  auto toRight = [&](int id) { Layout.SetConstraint(id, WKLM_RIGHT, WKLM_SAME_EDGE, ChildRect(this, id).right - w); };
  auto toBottom = [&](int id) {
    Layout.SetConstraint(id, WKLM_BOTTOM, WKLM_SAME_EDGE, ChildRect(this, id).bottom - h);
  };
  for (int id : kActionButtons) toRight(id);
  toRight(kHistoryHelp);
  toBottom(kHistoryHelp);
  toBottom(IDOK);
  // OK hangs on the left edge of the help button instead of the window, which keeps the gap
  // between the two buttons constant.
  Layout.SetConstraint(IDOK, WKLM_RIGHT, WKLM_OPPOSITE_EDGE,
                       ChildRect(this, IDOK).right - ChildRect(this, kHistoryHelp).left, kHistoryHelp);
  for (int id : {kHistoryPreviousPage, kHistoryNextPage, kHistoryPageText}) toBottom(id);
  for (int id : kLabelIds) toBottom(id);
  // The page text and 1214 are left out because the two loops above have anchored them already.
  for (int id : kHistoryValues)
    if (id != kHistoryPageText && id != 1214) toBottom(id);
  const CRect list = ChildRect(this, kHistoryList), top = ChildRect(this, 1219), bottom = ChildRect(this, 1220);
  const CRect preview = ChildRect(this, kHistoryPreview);
  Layout.SetConstraint(1219, WKLM_LEFT, WKLM_SAME_EDGE, top.left);
  Layout.SetConstraint(1219, WKLM_RIGHT, WKLM_SAME_EDGE, top.right - w);
  Layout.SetConstraint(1219, WKLM_TOP, WKLM_OPPOSITE_EDGE, top.top - list.bottom, kHistoryList);
  Layout.SetConstraint(1220, WKLM_LEFT, WKLM_SAME_EDGE, bottom.left);
  Layout.SetConstraint(1220, WKLM_RIGHT, WKLM_SAME_EDGE, bottom.right - w);
  toBottom(1220);
  Layout.SetConstraint(1221, WKLM_LEFT, WKLM_SAME_EDGE, ChildRect(this, 1221).left);
  Layout.SetConstraint(1221, WKLM_TOP, WKLM_OPPOSITE_EDGE, 2, 1219);
  Layout.SetConstraint(1221, WKLM_BOTTOM, WKLM_OPPOSITE_EDGE, -2, 1220);
  Layout.SetConstraint(kHistoryPreview, WKLM_TOP, WKLM_OPPOSITE_EDGE, preview.top - top.bottom, 1219);
  Layout.SetConstraint(kHistoryPreview, WKLM_BOTTOM, WKLM_OPPOSITE_EDGE, preview.bottom - bottom.top, 1220);
  Layout.SetConstraint(kHistoryList, WKLM_LEFT, WKLM_SAME_EDGE, list.left);
  Layout.SetConstraint(kHistoryList, WKLM_RIGHT, WKLM_SAME_EDGE, list.right - w);
  Layout.SetConstraint(kHistoryList, WKLM_TOP, WKLM_OPPOSITE_EDGE,
                       list.top - ChildRect(this, kHistorySide).bottom, kHistorySide);
  Layout.SetMinMax(kHistoryList, list.Width(), list.Height(), 0, 0);
  AnchorListBottom();
}

// Chooses what the bottom of the list follows: the first value control while the details are
// shown, the window's bottom edge while they are hidden, so that the list takes over their place.
// ToggleDetails must call this before Layout.UpdateLayout for the change to be laid out.
void FaxHistoryDialog::AnchorListBottom() {
  if (detailsHidden) {
    CRect client;
    GetClientRect(&client);
    const int previewBottom = PreviewRect.IsRectEmpty() ? ChildRect(this, kHistoryPreview).bottom : PreviewRect.bottom;
    Layout.SetConstraint(kHistoryList, WKLM_BOTTOM, WKLM_SAME_EDGE, previewBottom - client.Height());
  } else {
    Layout.SetConstraint(kHistoryList, WKLM_BOTTOM, WKLM_OPPOSITE_EDGE, -listToDetailsDistance,
                         UINT(kHistoryValues[kCreated]));
  }
}

// ---- records and columns -----------------------------------------------------------------------

void FaxHistoryDialog::LoadRecords() {
  // This only adds rows. Callers empty the list first, or faxes the log no longer holds would stay
  // visible.
  CWaitCursor wait;
  ++loadCount;
  CString filter;
  if (receivedView)
    filter.Format("(Log=%d)", kLogReceived);
  else
    filter.Format("(Log=%d .or. Log=%d .or. Log=%d .or. Log=%d)", kLogSending, kLogCompleted, kLogFailed, kLogPending);
  CFaxListCtrl::FillBatch batch(FaxList);
  // Just the low 16 bits of the query's result are tested. The walk ends at the first result other
  // than 103 or the first null record; record is reset before each fetch so that a pointer already
  // freed cannot pass for a new one.
  if ((CallFaxLogQuery(filter) & 0xFFFF) == 1) {
    for (LPVOID record = nullptr; CallFaxLogNext(&record) == 103 && record; record = nullptr) {
      FaxList.InsertRecord(record);
      FreeFaxServerRecord(record);
    }
  }
  if (receivedView) {
    // The fax being received right now is listed before the server writes it to the log.
    if (LPCVOID arriving = FaxBeingReceived()) FaxList.InsertRecord(arriving);
  }
}

// The flag !receivedView tells which side's columns are meant, so receivedView must already name
// the right side when columns are loaded or saved.
void FaxHistoryDialog::LoadColumns() {
  RestoreFaxListColumnState(FaxList, kFaxHistorySection, !receivedView, receivedView ? kReceivedWidths : kSentWidths);
}

void FaxHistoryDialog::SaveColumns() {
  ++columnSaveCount;
  SaveFaxListColumnState(FaxList, kFaxHistorySection, !receivedView);
}

// Runs on the way out through OnOK and WM_CLOSE, while the window still exists to be measured.
// Test mode stores the placement but not the columns, so a sample run leaves the user's column
// set-up alone.
void FaxHistoryDialog::SaveState() {
  CWorkspaceStateFrame state(static_cast<CWnd*>(this));
  if (state.CaptureState()) state.StoreToRegistry(kFaxHistoryPlacement, nullptr, nullptr, HKEY_CURRENT_USER);
  if (!IsTestMode()) SaveColumns();
}

void FaxHistoryDialog::SetLabels() {
  const auto& texts = receivedView ? kReceivedLabelTexts : kSentLabelTexts;
  for (size_t i = 0; i < kSideLabels.size(); ++i) ::SetDlgItemTextA(m_hWnd, kSideLabels[i], LoadResourceString(texts[i]));
  if (!receivedView) ::SetDlgItemTextA(m_hWnd, 1214, LoadResourceString(kSentCaption));
  // A change of side also changes which controls are visible, not just their texts.
  ShowDetailControls();
}

void FaxHistoryDialog::ShowDetailControls() {
  const bool shown = !detailsHidden;
  for (int id : kLabelIds) ShowItem(m_hWnd, id, shown);
  for (int id : kHistoryValues) ShowItem(m_hWnd, id, shown);
  for (int id : {kHistoryPreviousPage, kHistoryNextPage, 1221}) ShowItem(m_hWnd, id, shown);
  // This loop must come last. 1214, 1215 and 1218 are also in kLabelIds, so the first loop shows
  // them and this one hides them again in the received view.
  for (int id : kSentOnly) ShowItem(m_hWnd, id, shown && !receivedView);
}

// ---- details and preview -----------------------------------------------------------------------

bool FaxHistoryDialog::IsSingleLiveSelection() {
  // Asks the record the list holds, not the server, so it is cheap enough for each page turn. A
  // fax marked deleted may still have a row but gets no page buttons.
  if (FaxList.GetSelectedCount() != 1) return false;
  LPCVOID stored = FaxList.FindRecord(LONG(FaxList.GetItemData(FaxList.GetCurSel())));
  return stored && !IsFaxRecordDeleted(stored);
}

// Rebuilds all that is shown for the selection from a blank state. With no row or several rows
// selected the values stay empty and there is no preview. The texts gather in Values, and
// PushValues writes them to the controls at the end.
void FaxHistoryDialog::UpdateDetails() {
  ++detailsUpdates;
  previewPage = 0;
  previewPageCount = 0;
  for (CString& value : Values) value.Empty();
  if (FaxList.GetSelectedCount() == 1) {
    int pages = 0;
    const LONG id = LONG(FaxList.GetItemData(FaxList.GetCurSel()));
    if (receivedView) {
      FillReceivedDetails(id, &pages);
    } else {
      ServerRecord record;
      CallFaxLogFind(record.out(), id);
      if (record) FillSentDetails(record.get(), &pages);
    }
    ServerRecord selected(FaxList.GetSelectedRecord());
    UserDefinedData data;
    if (selected) data.Parse(RecordText(selected.get(), FaxText::kOptionText), kLastUserDataField);
    // A deleted fax, or one whose record cannot be had, gets page 0 of 0; a live one with three
    // pages gets 1 of 3.
    const bool deleted = selected ? data.IsDeleted() : true;
    SetPageText(!deleted && pages > 0 ? 1 : 0, !deleted && pages > 0 ? pages : 0);
  }
  // The page buttons follow the pages just found; enabled before, the next-page button would
  // stay off for every fresh selection.
  BuildPreviewPages();
  EnablePageButtons();
  RenderPreview();
  PushValues();
}

// Draws on two sources: the fields of the log record, and the user data packed into its option
// text, which carries the creation time and the document count.
void FaxHistoryDialog::FillSentDetails(LPCVOID record, int* pages) {
  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  Values[kStatus] = GetFaxStatusText(record);
  // A job whose user data carries no creation time (the zero date) shows none.
  const COleDateTime created = data.GetDateTime();
  if (created.GetYear() > 1899) Values[kCreated] = vx::server::FormatLocaleDateTime(created);
  const FaxListPreferences preferences = FaxListPreferences::Read();
  Values[kParty] = FaxColumnText(record, kColumnParty, preferences);
  *pages = RecordGet(record, fsr::kTotalPages);
  Values[kPages] = Number(*pages);
  Values[kSize] = FaxColumnText(record, kColumnSize, preferences);
  Values[kRecordDate] = FormatFaxRecordDateTime(record);
  Values[kDocuments] = Number(data.GetDocumentCount());
  const int log = RecordGet(record, fsr::kLog);
  // Completed and pending faxes have their own captions; failed ones and those being sent share
  // the third.
  Values[kCaption] = LoadResourceString(log == kLogCompleted ? kSentCaption : log == kLogPending ? kQueuedCaption : kOtherCaption);
  Values[kDuration] = FormatFaxDuration(record);
}

// The fax being received comes from the event handler, since the log may not hold it yet; other
// ids are looked up in the log. The slots keep their sent-view names but carry other texts here:
// kDocuments takes the page count, kStatus the duration and kPages the size. SetLabels swaps the
// label texts for this side.
void FaxHistoryDialog::FillReceivedDetails(LONG jobId, int* pages) {
  LPCVOID inProgress = FaxBeingReceived();
  ServerRecord found;
  LPVOID copy = nullptr;
  LPCVOID record = nullptr;
  if (inProgress && JobIdOf(inProgress) == jobId) {
    // copy also marks a fax in progress: it makes the page count 0 below, and it is what must be
    // freed at the end.
    copy = CopyFaxRecord(inProgress);
    record = copy;
  } else {
    CallFaxLogFind(found.out(), jobId);
    record = found.get();
  }
  // A job found nowhere leaves the values empty. A failed copy ends here too, with nothing left to
  // free.
  if (!record) {
    *pages = 0;
    return;
  }
  // The fax being received has no pages to show yet.
  *pages = copy ? 0 : RecordGet(record, fsr::kTotalPages);
  Values[kDocuments] = Number(RecordGet(record, fsr::kTotalPages));
  Values[kCreated] = FormatFaxRecordDateTime(record);
  Values[kParty] = FormatStationAndName(record);
  Values[kStatus] = FormatFaxDuration(record);
  Values[kPages] = FaxColumnText(record, kColumnSize, FaxListPreferences::Read());
  if (copy) FreeFaxRecordCopy(copy);
}

void FaxHistoryDialog::SetPageText(int page, int count) {
  CString text;
  text.Format(LoadResourceString(kPageText), page, count);
  Values[kPageValue] = text;
}

void FaxHistoryDialog::BuildPreviewPages() {
  CWaitCursor wait;
  // The old picture and pages go before any return, so a selection without pages cannot leave the
  // previous fax on show. UpdateDetails has already set previewPageCount to 0, which stands on
  // each early return.
  PreviewBitmap.reset();
  PreviewLoader.reset();
  if (FaxList.GetSelectedCount() != 1) return;
  const LONG id = LONG(FaxList.GetItemData(FaxList.GetCurSel()));
  // The fax being received has no pages yet, whatever the log holds under its job id.
  LPCVOID arriving = FaxBeingReceived();
  if (receivedView && arriving && JobIdOf(arriving) == id) return;
  ServerRecord record;
  CallFaxLogFind(record.out(), id);
  if (!record) return;
  PreviewLoader = std::make_unique<FaxPageLoader>();
  PreviewLoader->LoadFaxDocuments(record.get());
  // The page buttons work with the number of pages actually loaded, not with the total written in
  // the record.
  previewPageCount = PreviewLoader->GetPageCount();
}

void FaxHistoryDialog::RenderPreview() {
  if (IsTestMode()) return;
  CWaitCursor wait;
  // The page is used through PreviewLoader's pointer and only read here. Without a page
  // PreviewBitmap stays empty, and the invalidation at the end wipes the old picture.
  LBitmap* page = PreviewLoader ? PreviewLoader->LoadPage(previewPage) : nullptr;
  PreviewBitmap.reset();
  ShowItem(m_hWnd, kHistoryPreview, false);
  const int w = PreviewRect.Width(), h = PreviewRect.Height();
  if (page && page->IsAllocated() && w > 0 && h > 0) {
    auto canvas = std::make_unique<LBitmap>();
    canvas->Create(w, h, 24, IMG_ORDER_BGR);
    canvas->Fill(0xFFFFFF);
    LBitmap scaled;
    const double pageW = page->GetWidth(), pageH = page->GetHeight();
    int sw, sh;
    // The proportions decide which side fills the frame. In a frame of 200 by 260, a page of 1728
    // by 2200 has the ratio 0.785 against 0.769, so the width becomes 200 and the height 2200 *
    // 200 / 1728, cut to 254. The later std::max keeps a very narrow page from shrinking to 0
    // pixels.
    if (pageW / pageH > double(w) / double(h)) {
      sw = w;
      sh = int(pageH * w / pageW);
    } else {
      sh = h;
      sw = int(pageW * h / pageH);
    }
    // Averaged, as the viewer's smoothing does: picking one pixel in eight would lose the thin
    // lines of a page (a cover page's boxes) whenever they fall between the picked ones.
    scaled.SizeFrom(*page, std::max(sw, 1), std::max(sh, 1), IMG_SIZE_RESAMPLE);
    canvas->CombineExt(scaled, w, h, 0, 0, 0, 0, 0x30);
    PreviewBitmap = std::move(canvas);
  }
  // Only the preview's place: the labels beside it keep what they have drawn.
  CRect at = ChildRect(this, kHistoryPreview);
  // PaintPreview draws at the control's corner but with the bitmap's size, so the area to redraw
  // takes the larger of the two in each direction.
  at.right = at.left + std::max(w, at.Width());
  at.bottom = at.top + std::max(h, at.Height());
  InvalidateRect(&at, TRUE);
}

void FaxHistoryDialog::PaintPreview(HDC dc) {
  if (!PreviewBitmap || detailsHidden) return;
  // The preview follows the frame control wherever the layout has moved it.
  const CRect at = ChildRect(this, kHistoryPreview);
  // The picture is copied without scaling. Its pixels are taken to start right after the header,
  // which holds because RenderPreview's canvas has 24 bits per pixel and therefore no colour
  // table.
  const std::vector<BYTE> dib = PreviewBitmap->ToDib();
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  ::SetDIBitsToDevice(dc, at.left, at.top, DWORD(PreviewBitmap->GetWidth()), DWORD(PreviewBitmap->GetHeight()), 0, 0, 0,
                      UINT(PreviewBitmap->GetHeight()), dib.data() + info->bmiHeader.biSize, info, DIB_RGB_COLORS);
}

void FaxHistoryDialog::PushValues() {
  for (size_t i = 0; i < kHistoryValues.size(); ++i) ::SetDlgItemTextA(m_hWnd, kHistoryValues[i], Values[i]);
}

// Both page numbers must be current before this runs. With three pages, page 0 allows only the
// next button (0 + 1 < 3) and page 2 only the previous one; a count of 0 turns both off.
void FaxHistoryDialog::EnablePageButtons() {
  const bool live = IsSingleLiveSelection();
  PreviousPageButton.EnableWindow(live && previewPage > 0);
  NextPageButton.EnableWindow(live && previewPage + 1 < previewPageCount);
}

void FaxHistoryDialog::NextPage() { TurnPage(+1); }
void FaxHistoryDialog::PreviousPage() { TurnPage(-1); }

void FaxHistoryDialog::TurnPage(int step) {
  const int page = previewPage + step;
  // Steps past either end are ignored, and with no pages loaded that is every step.
  if (page < 0 || page >= previewPageCount) return;
  previewPage = page;
  EnablePageButtons();
  // The button just pressed may have gone off at the first or last page.
  if (!NextPageButton.IsWindowEnabled() || !PreviousPageButton.IsWindowEnabled()) GotoDlgCtrl(GetDlgItem(IDOK));
  // previewPage counts from 0 while the text counts from 1, so index 1 of three pages reads as
  // page 2 of 3.
  SetPageText(previewPage + 1, previewPageCount);
  PushValues();
  RenderPreview();
}

// ---- buttons and menu --------------------------------------------------------------------------

void FaxHistoryDialog::UpdateButtons() {
  HWND list = FaxList.m_hWnd;
  struct Gate {
    int id;
    BOOL on;
  };
  // The gate functions judge the list's own selection through its window handle, so this method
  // has to run again after the selection or a selected record changes. Only the edit button has a
  // separate rule for each side.
  const Gate gates[] = {{kHistoryView, IsSelectedFaxViewable(list)},
                        {kHistoryPrint, CanPrintSelectedFaxes(list)},
                        {kHistoryResend, CanRetrySelectedFax(list)},
                        {kHistoryEdit, receivedView ? CanModifySelectedReceivedFax(list) : CanModifySelectedSentFax(list)},
                        {kHistoryDelete, CanDeleteSelectedFaxes(list)},
                        {kHistoryForward, CanViewSelectedFax(list)}};
  for (const Gate& g : gates) ::EnableWindow(::GetDlgItem(m_hWnd, g.id), g.on);
  // The focus goes to the first enabled control after the resend button, else the details button.
  HWND focus = ::GetDlgItem(m_hWnd, kHistoryDetails);
  // The siblings are walked in window order, which in a dialog is the tab order.
  for (HWND at = ::GetWindow(::GetDlgItem(m_hWnd, kHistoryResend), GW_HWNDNEXT); at; at = ::GetWindow(at, GW_HWNDNEXT)) {
    if (::IsWindowEnabled(at) && ::IsWindowVisible(at) && (::GetWindowLongA(at, GWL_STYLE) & WS_TABSTOP)) {
      focus = at;
      break;
    }
  }
  // A list that has the focus keeps it, so moving through the rows with the arrow keys is not
  // interrupted. The last argument 1 says that the focus is given as a window handle.
  if (focus && ::GetFocus() != FaxList.m_hWnd) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, WPARAM(focus), 1);
}

void FaxHistoryDialog::SetDetailsButton() {
  DetailsButton.SetText(LoadResourceString(detailsHidden ? kShowDetails : kHideDetails));
  DetailsButton.LoadBitmap(detailsHidden ? kDetailsHiddenBitmap : kDetailsShownBitmap, FALSE, RGB(255, 255, 255));
  // Recorded once, from the first picture loaded; later calls find a value of 0 or more and leave
  // it.
  if (detailsImageOffset < 0) detailsImageOffset = DetailsButton.GetImageSize().cx;
}

void FaxHistoryDialog::ToggleDetails() {
  detailsHidden = detailsHidden ? 0 : 1;
  AnchorListBottom();
  SetDetailsButton();
  ShowDetailControls();
  Layout.UpdateLayout();
  // The preview is painted on the dialog itself and PaintPreview skips it while the details are
  // hidden, so without a full redraw the old picture could remain.
  Invalidate();
}

void FaxHistoryDialog::ShowContextMenu(POINT at) {
  HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kFaxHistoryMenu));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  // The items obey the same gates as the buttons in UpdateButtons, so a changed rule belongs in
  // both tables. In test mode they stay as the menu resource has them.
  if (!IsTestMode()) {
    HWND list = FaxList.m_hWnd;
    const std::pair<UINT, BOOL> rules[] = {
        {kHistoryViewCommand, IsSelectedFaxViewable(list)},
        {kHistoryPrintCommand, CanPrintSelectedFaxes(list)},
        {kHistoryResendCommand, CanRetrySelectedFax(list)},
        {kHistoryEditCommand, receivedView ? CanModifySelectedReceivedFax(list) : CanModifySelectedSentFax(list)},
        {kHistoryDeleteCommand, CanDeleteSelectedFaxes(list)},
        {kHistoryForwardCommand, CanViewSelectedFax(list)}};
    for (const auto& [id, on] : rules) EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
  }
  // Windows passes (-1, -1) when a context menu is called by keyboard; the menu then opens in the
  // middle of the list.
  if (at.x == -1 && at.y == -1) {
    RECT r;
    ::GetWindowRect(FaxList.m_hWnd, &r);
    at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  auto* app = dynamic_cast<CVendrixFaxApp*>(AfxGetApp());
  // The choice is not returned here but arrives as WM_COMMAND, so OnCommand handles it together
  // with the buttons. Destroying the menu also destroys its popup.
  TrackPopupMenu(popup, (app && app->RightToLeft) ? TPM_RIGHTALIGN : TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

// ---- actions -----------------------------------------------------------------------------------

LPVOID FaxHistoryDialog::SelectedRecordOrWarn() {
  LPVOID record = FaxList.GetSelectedRecord();
  // When the list gives no record the user is told, and the rows are read anew to match the log.
  // Callers must stop on the null they then receive.
  if (!record) {
    ShowMessageBox(kNoFaxCaption, kNoFaxText, MB_ICONEXCLAMATION, 0);
    FaxList.RemoveAllRecords();
    LoadRecords();
  }
  return record;
}

// A job id survives a reload while its row number may not, as rows come, go and are sorted. A job
// that has gone leaves nothing selected.
void FaxHistoryDialog::ReselectJob(LONG jobId) {
  FaxList.DeselectAll();
  const int row = FaxList.FindRowByJobId(jobId);
  if (row >= 0) FaxList.SelectItemClamped(row);
}

void FaxHistoryDialog::ViewSelected() {
  // Double-click and Enter reach this method without passing through the button, so its gate is
  // checked again.
  if (!IsSelectedFaxViewable(FaxList.m_hWnd)) return;
  // One frame serves repeated viewing until it reports its end through WM_VIEWFAXFRAME_DESTROYED.
  // It is stored only after its window has been created, so ViewerFrame does not point to a
  // half-made one.
  if (!ViewerFrame) {
    auto* frame = new ViewFaxFrame;
    frame->SetOwnerWindow(this);
    if (!frame->CreateFrame(kHistoryViewerResource, kViewerStyle, this, nullptr)) {
      // A frame without a window never reaches its own clean-up.
      if (frame->m_hWnd)
        frame->DestroyWindow();
      else
        delete frame;
      return;
    }
    ViewerFrame = frame;
  }
  ServerRecord record(SelectedRecordOrWarn());
  if (!record) return;
  const int log = RecordGet(record.get(), fsr::kLog);
  ViewerFrame->SetTitleText(LoadResourceString(receivedView || log == kLogCompleted ? kReceivedTitle : kSentTitle));
  ViewerFrame->SetConvertColours(FALSE);
  // The history is disabled before the viewer appears, so no second action can be started from it
  // behind the viewer.
  EnableWindow(FALSE);
  ViewerFrame->RestoreAndShow();
  ViewerFrame->LoadFax(record.get());
  ViewerFrame->SetDeleteTempFilesOnClose(FALSE);
  if (receivedView) {
    // Opening a received fax marks it viewed, which changes its row.
    const LONG id = JobIdOf(record.get());
    FaxList.RemoveAllRecords();
    LoadRecords();
    ReselectJob(id);
  }
}

void FaxHistoryDialog::ResendSelected() {
  ServerRecord record(SelectedRecordOrWarn());
  if (!record) return;
  const LONG id = JobIdOf(record.get());
  // A retry that does not go through leaves the list as it is. After a successful one the row is
  // found by the id taken beforehand, since the reload replaces the rows.
  if (!RetryFaxJob(record.get())) return;
  FaxList.RemoveAllRecords();
  LoadRecords();
  ReselectJob(id);
  UpdateButtons();
}

void FaxHistoryDialog::EditSelected() {
  ServerRecord record(SelectedRecordOrWarn());
  if (!record) return;
  const LONG id = JobIdOf(record.get());
  bool changed;
  {
    // The inner block ends as soon as the action returns, so the main window's flag is already
    // cleared during the reload. A received fax does not set it.
    SendWizardOpen wizard(RecordGet(record.get(), fsr::kLog) != kLogReceived);
    changed = RunFaxRecordAction(record.get(), this);
  }
  if (changed) {
    FaxList.RemoveAllRecords();
    LoadRecords();
    ReselectJob(id);
  }
  GotoDlgCtrl(GetDlgItem(kHistoryEdit));
}

void FaxHistoryDialog::ForwardSelected() {
  ServerRecord record(SelectedRecordOrWarn());
  if (!record) return;
  {
    SendWizardOpen wizard(true);
    RunExistingFaxWizard(record.get(), true, this);
  }
  GotoDlgCtrl(GetDlgItem(kHistoryForward));
}

void FaxHistoryDialog::DeleteSelected() {
  if (ShowMessageBox(kDeleteQuestionCaption, kDeleteQuestionText, MB_YESNO, 0) != IDYES) return;
  CWaitCursor wait;
  // Deleting goes by job id while the rows stay in place; a reload inside the loop would shift the
  // row numbers still to come. If rows 2, 3 and 4 are selected and 2 is refused, firstDeleted is
  // 3, and that position is asked for afterwards.
  int firstDeleted = -1;
  for (int row = FaxList.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = FaxList.GetNextItem(row, LVNI_SELECTED)) {
    if (DeleteFaxRecordById(LONG(FaxList.GetItemData(row))) && firstDeleted < 0) firstDeleted = row;
  }
  FaxList.RemoveAllRecords();
  LoadRecords();
  if (firstDeleted >= 0) FaxList.SelectItemClamped(firstDeleted);
  // Called outright because the reload may leave nothing selected, and the deleted fax's details
  // must not stay.
  UpdateDetails();
  UpdateButtons();
  CWnd* button = GetDlgItem(kHistoryDelete);
  if (button && button->IsWindowEnabled())
    GotoDlgCtrl(button);
  else
    NextDlgCtrl();
}

void FaxHistoryDialog::PrintSelected() {
  // found holds the fetched records until the last loop frees them; one marked deleted is freed at
  // once and not printed. ids takes every selected row, also the skipped ones, so the whole
  // selection can be restored.
  std::vector<LPVOID> found;
  std::vector<DWORD> ids;
  for (int row = FaxList.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = FaxList.GetNextItem(row, LVNI_SELECTED)) {
    ids.push_back(DWORD(FaxList.GetItemData(row)));
    LPVOID record = nullptr;
    CallFaxLogFind(&record, LONG(ids.back()));
    if (!record) continue;
    if (IsFaxRecordDeleted(record))
      FreeFaxServerRecord(record);
    else
      found.push_back(record);
  }
  if (!found.empty()) {
    PrintFaxes(std::vector<LPCVOID>(found.begin(), found.end()), FALSE);
    if (receivedView) {
      // Printing marks received faxes viewed.
      FaxList.RemoveAllRecords();
      LoadRecords();
      FaxList.DeselectAll();
      SelectJobIds(ids);
    }
  }
  for (LPVOID r : found) FreeFaxServerRecord(r);
}

void FaxHistoryDialog::SideChanged(int index) {
  // The box reports -1 when nothing is chosen, which counts as the sent side, like 0.
  const int received = index > 0 ? 1 : 0;
  if (received == receivedView) return;
  // The columns must be saved before receivedView changes, or the widths of the side being left
  // would be stored as those of the other.
  SaveColumns();
  receivedView = received;
  FaxList.RemoveAllRecords();
  FaxList.SetSentList(!receivedView);
  LoadColumns();
  LoadRecords();
  SetLabels();
  if (FaxList.GetItemCount() > 0) FaxList.SelectItemClamped(0);
  // A side without faxes sends no selection notice, so the details are renewed here in that case
  // as well.
  UpdateDetails();
  UpdateButtons();
}

// ---- following the server ----------------------------------------------------------------------

std::vector<DWORD> FaxHistoryDialog::SelectedJobIds() {
  std::vector<DWORD> ids;
  for (int row = FaxList.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = FaxList.GetNextItem(row, LVNI_SELECTED))
    ids.push_back(DWORD(FaxList.GetItemData(row)));
  return ids;
}

// Adds to the present selection without clearing it, and skips ids that are no longer listed. The
// list scrolls only when exactly one row ends up selected, so restoring several does not move the
// view.
void FaxHistoryDialog::SelectJobIds(const std::vector<DWORD>& ids) {
  for (DWORD id : ids) {
    const int row = FaxList.FindRowByJobId(LONG(id));
    if (row < 0) continue;
    FaxList.SelectItem(row, TRUE);
    FaxList.SetItemFocus(row, TRUE);
  }
  if (FaxList.GetSelectedCount() == 1) FaxList.EnsureCellVisible(FaxList.GetCurSel(), 0, FALSE);
}

void FaxHistoryDialog::RefreshRecord(LPVOID record) {
  if (!record || !FaxList.m_hWnd) return;
  // Putting the record in may move rows, so the selection is noted by job id first and restored
  // afterwards. The record stays the caller's and is not freed here.
  const std::vector<DWORD> ids = SelectedJobIds();
  FaxList.InsertRecord(record);
  SelectJobIds(ids);
}

void FaxHistoryDialog::AddAndSelect(LPVOID record) {
  if (!record || !FaxList.m_hWnd) return;
  FaxList.InsertRecord(record);
  FaxList.DeselectAll();
  SelectJobIds({DWORD(JobIdOf(record))});
}

void FaxHistoryDialog::OnPendingAdded(LPVOID record) {
  // A newly queued fax takes over the selection, while the sending, completed and failed events
  // keep the user's.
  if (!receivedView) AddAndSelect(record);
}
void FaxHistoryDialog::OnSendingAdded(LPVOID record) {
  if (!receivedView) RefreshRecord(record);
}
void FaxHistoryDialog::OnCompletedAdded(LPVOID record) {
  if (!receivedView) RefreshRecord(record);
}
void FaxHistoryDialog::OnFailedAdded(LPVOID record) {
  if (!record) return;
  // A failure can belong to either direction, so the record's own log decides whether the side on
  // show is concerned.
  const bool received = RecordGet(record, fsr::kLog) == kLogReceived;
  if (received == (receivedView != 0)) RefreshRecord(record);
}
void FaxHistoryDialog::OnReceivedAdded(LPVOID record) {
  if (receivedView) RefreshRecord(record);
}

void FaxHistoryDialog::OnReceivedRemoved(LPVOID record) {
  // A call the block list refused leaves the list again.
  if (!record || !FaxList.m_hWnd || RecordGet(record, fsr::kFe) != 29) return;
  const std::vector<DWORD> ids = SelectedJobIds();
  FaxList.RemoveRecord(record);
  SelectJobIds(ids);
}

void FaxHistoryDialog::OnSendStatus14(LPVOID record) {
  if (receivedView || !record) return;
  const DWORD id = DWORD(JobIdOf(record));
  // Repeated reports for the same job are dropped and only a change of job refreshes the list: the
  // ids 5, 5, 7, 5 in turn lead to three refreshes at most.
  if (id == lastProgressJobId) return;
  lastProgressJobId = id;
  RefreshRecord(record);
}

void FaxHistoryDialog::OnReceiveStatus21(LPVOID record) {
  // The log is checked because the progress of a send can be reported while a fax comes in. The
  // arriving fax is selected here; the next status only refreshes its row.
  if (receivedView && record && RecordGet(record, fsr::kLog) == kLogReceived) AddAndSelect(record);
}
void FaxHistoryDialog::OnReceiveStatus22(LPVOID record) {
  if (receivedView && record && RecordGet(record, fsr::kLog) == kLogReceived) RefreshRecord(record);
}
void FaxHistoryDialog::OnReceiveStatus24(LPVOID record) {
  if (!receivedView) return;
  RefreshRecord(record);
  // The record's state may have changed while the selection did not, and then no list notice would
  // renew the buttons.
  UpdateButtons();
}

// ---- messages ----------------------------------------------------------------------------------

void FaxHistoryDialog::OnOK() {
  SaveState();
  CDialog::OnOK();
}

BOOL FaxHistoryDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == UINT(kHistorySide)) {
    if (code == CBN_SELCHANGE) SideChanged(SideSelector.GetCurSel());
    return TRUE;
  }
  // Menu choices carry an lParam of 0 and pass. From a control only a click does, so its other
  // notices cannot start an action.
  if (code != BN_CLICKED && lParam) return CDialog::OnCommand(wParam, lParam);
  switch (id) {
    case kHistoryView: case kHistoryViewCommand: ViewSelected(); return TRUE;
    case kHistoryResend: case kHistoryResendCommand: ResendSelected(); return TRUE;
    case kHistoryEdit: case kHistoryEditCommand: EditSelected(); return TRUE;
    case kHistoryDelete: case kHistoryDeleteCommand: DeleteSelected(); return TRUE;
    case kHistoryPrint: case kHistoryPrintCommand: PrintSelected(); return TRUE;
    case kHistoryForward: case kHistoryForwardCommand: ForwardSelected(); return TRUE;
    case kHistoryDetails: ToggleDetails(); return TRUE;
    case kHistoryPreviousPage: PreviousPage(); return TRUE;
    case kHistoryNextPage: NextPage(); return TRUE;
    case IDCANCEL:
      // Every way out stores the placement and the columns.
      PostMessage(WM_CLOSE);
      return TRUE;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL FaxHistoryDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || header->idFrom != UINT_PTR(kHistoryList)) return CDialog::OnNotify(wParam, lParam, result);
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Only a change of the selected bit counts. When a row merely loses the focus, the XOR
      // leaves just the focus bit, and the costly preview is not built again.
      if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
        UpdateDetails();
        UpdateButtons();
      }
      break;
    }
    case NM_RCLICK:
      UpdateDetails();
      UpdateButtons();
      break;
    case NM_DBLCLK:
    case NM_RETURN: ViewSelected(); break;
    case WKGN_CONTEXTMENU: {
      *result = 1;
      const auto* notify = reinterpret_cast<const WKGRIDCONTEXTMENU*>(lParam);
      if (notify->info) ShowContextMenu(notify->info->point);
      return TRUE;
    }
    default: break;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL FaxHistoryDialog::PreTranslateMessage(MSG* msg) {
  // Escape takes the same way out as the Cancel command, so SaveState runs for it too.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    PostMessage(WM_CLOSE);
    return TRUE;
  }
  // Enter would otherwise go to the dialog's default button. The parent check ensures that the id
  // belongs to one of this dialog's own children, as other windows may use the same numbers.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    const int id = focus ? ::GetDlgCtrlID(focus) : 0;
    if (focus && ::GetParent(focus) == m_hWnd) {
      switch (id) {
        case kHistoryDetails: ToggleDetails(); return TRUE;
        case kHistoryPreviousPage: PreviousPage(); return TRUE;
        case kHistoryNextPage: NextPage(); return TRUE;
        case kHistoryView: ViewSelected(); return TRUE;
        default: break;
      }
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT FaxHistoryDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      SaveState();
      EndDialog(IDCANCEL);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Windows also sends this message during creation, before OnInitDialog has measured
      // anything; the system's own minimum then stands.
      if (startWidth > 0) info->ptMinTrackSize = {startWidth, startHeight};
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
      // The layout has moved the children: the band between the list and the details, and every
      // child on its new place, are drawn again.
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The message is finished here and not passed on: BeginPaint has marked the area valid, so
      // the base class would find nothing left to paint.
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      PaintPreview(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kHistoryTestTimer && IsTestMode()) {
        // A single shot: the timer is stopped before the list is switched to its test mode.
        KillTimer(kHistoryTestTimer);
        FaxList.SetTestCase(GetTestCase());
        FaxList.SetTestMode(true);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      // The context menu's items were set by their gates when it opened; the framework's
      // update rules know nothing of the commands this dialog handles and would grey them all.
      return 0;
    case WM_VIEWFAXFRAME_DESTROYED:
      // Comparing the pointers keeps a late message from an earlier frame from clearing a newer
      // one.
      if (reinterpret_cast<ViewFaxFrame*>(lParam) == ViewerFrame) ViewerFrame = nullptr;
      return 0;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- test content ------------------------------------------------------------------------------

void FaxHistoryDialog::ShowTestContent() {
  // This goes into the stored profile and so outlasts the test run.
  AfxGetApp()->WriteProfileInt("Preference", "DisplayDel", 1);
  const int c = GetTestCase();
  // Set first because the columns, labels and visible controls prepared below all depend on the
  // side.
  receivedView = (c == 3148 || c == 4148) ? 1 : 0;
  FaxList.SetExtendedStyle(FaxList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  SideSelector.AddString(LoadResourceString(kSentSide));
  SideSelector.AddString(LoadResourceString(kReceivedSide));
  SideSelector.SetCurSel(receivedView);
  LoadColumns();
  // The status shown: 148 sent, 1148 failed, 2148 sending, 6148 queued, 7148 cancelled,
  // 8148 deleted, 9148 dialling.
  struct Status {
    int testCase;
    UINT caption;
    int log, fs, fe;
  };
  const Status statuses[] = {{148, kSentCaption, kLogCompleted, 0, 0},  {1148, kQueuedCaption, kLogFailed, 0, 3},
                             {2148, kOtherCaption, kLogSending, 4, 0},  {6148, kQueuedCaption, kLogPending, 0, 0},
                             {7148, kOtherCaption, kLogFailed, 0, 14},  {8148, kSentCaption, kLogCompleted, 0, 0},
                             {9148, kOtherCaption, kLogSending, 14, 0}, {3148, kSentCaption, kLogReceived, 0, 0},
                             {4148, kSentCaption, kLogReceived, 0, 0}};
  // A test case missing from the table is shown like the first entry, 148.
  Status shown = statuses[0];
  for (const Status& s : statuses)
    if (s.testCase == c) shown = s;
  // This record serves only to produce the status text and is freed right after; most other values
  // share one sample string.
  LPVOID sample = MakeSampleFaxRecord(1, shown.log, shown.fs, shown.fe);
  if (c == 8148) SetRecordText(sample, FaxText::kOptionText, kDeletedSampleUserData);
  for (CString& value : Values) value = LoadResourceString(kSampleValue);
  Values[kCaption] = LoadResourceString(shown.caption);
  Values[kStatus] = GetFaxStatusText(sample);
  FreeFaxRecord(sample);
  AddTestRecords();
  SetDetailsButton();
  PreviousPageButton.LoadBitmap(kPreviousPageBitmap, FALSE, RGB(255, 255, 255));
  NextPageButton.LoadBitmap(kNextPageBitmap, FALSE, RGB(255, 255, 255));
  SetUpLayout();
  ShowItem(m_hWnd, kHistoryPreview, false);
  PreviewRect = ChildRect(this, kHistoryPreview);
  SetLabels();
  PushValues();
  // Comes last because hiding the details needs the layout and the preview's place set up above.
  if (c == 4148) ToggleDetails();
}

void FaxHistoryDialog::AddTestRecords() {
  // The lambda takes over each record and frees it after the insert, so any changes, such as the
  // user data below, must be made before the call.
  auto add = [this](LPVOID record) {
    FaxList.InsertRecord(record);
    FreeFaxRecord(record);
  };
  add(MakeSampleFaxRecord(1, kLogPending));
  add(MakeSampleFaxRecord(1, kLogCompleted));
  add(MakeSampleFaxRecord(3, kLogFailed));
  add(MakeSampleFaxRecord(4, kLogSending, 4));
  add(MakeSampleFaxRecord(5, kLogSending, 14));
  add(MakeSampleFaxRecord(6, kLogFailed, 0, 14));
  for (int i = 0; i < 2; ++i) {
    LPVOID deleted = MakeSampleFaxRecord(9, kLogPending);
    SetRecordText(deleted, FaxText::kOptionText, kDeletedSampleUserData);
    add(deleted);
  }
  LPVOID retried = MakeSampleFaxRecord(10, kLogPending);
  RecordSet(retried, fsr::kRetries, int16_t(3));
  RecordSet(retried, fsr::kRetryCount, int16_t(1));
  add(retried);
  add(MakeSampleFaxRecord(7, kLogReceived));
  add(MakeSampleFaxRecord(8, kLogReceived, 0, 14));
}

// ---- the main window's seam --------------------------------------------------------------------

INT_PTR RunFaxHistory(BOOL receivedView) {
  FaxHistoryDialog dialog;
  // The side is set before DoModal because OnInitDialog chooses the columns and the log filter by
  // it.
  dialog.SetReceivedView(receivedView ? 1 : 0);
  return dialog.DoModal();
}
