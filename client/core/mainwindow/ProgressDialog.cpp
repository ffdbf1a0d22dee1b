/*
 * Shows a fax going out in a modeless window that appears and hides as job notifications arrive.
 * Most of them set JobId and call ShowProgress, which opens the window once and gives the bar its
 * range; OnSendStatus14 then moves the bar and the page text. A JobId of 0 means there is nothing
 * to show or cancel, and Shown keeps a window the user has dismissed from coming back with the
 * next notification.
 */
#include "client/core/mainwindow/ProgressDialog.h"

#include "client/core/EventHandler.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/comctl/comctl.h"

namespace {
constexpr UINT kPageFormat = 32818;
constexpr UINT kTestText = 32958;
}  // namespace

ProgressDialog::ProgressDialog(CWnd* owner) : CDialog(kProgressTemplate, owner), VendrixDialogTest(kProgressTemplate) {
  ::InitCommonControls();
  // Create runs OnInitDialog before it returns, so Bar is already attached when its colours are
  // set below.
  Create(kProgressTemplate, owner);
  Bar.SetBarColor(RGB(167, 167, 215));
  Bar.SetTextColor(RGB(0, 0, 0));
}

ProgressDialog::~ProgressDialog() {
  Unsubscribe();
  Painter.StopOrganizing(FALSE);
  if (m_hWnd) DestroyWindow();
}

void ProgressDialog::Subscribe() {
  if (EventHandler* events = GetEventHandler()) events->Subscribe(static_cast<SendReceiveEventsIF*>(this));
}

void ProgressDialog::Unsubscribe() {
  if (EventHandler* events = GetEventHandler()) events->Unsubscribe(static_cast<SendReceiveEventsIF*>(this));
}

BOOL ProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CancelButton.SubclassDlgItem(IDCANCEL, this);
  Title.SubclassDlgItem(kProgressTitle, this);
  Status.SubclassDlgItem(kProgressStatus, this);
  Bar.SubclassDlgItem(kProgressBar, this);
  Painter.Attach(this, MAKEINTRESOURCEA(238), CWKBackgroundPainter::Stretch);
  LOGFONTA lf{};
  if (HFONT font = HFONT(SendMessage(WM_GETFONT)); font && GetObjectA(font, sizeof lf, &lf)) {
    lf.lfWeight = FW_BOLD;
    Title.SetTextLogFont(&lf, FALSE);
  }
  Title.SetBkColor(COLORREF(-1), FALSE);
  Status.SetBkColor(COLORREF(-1), FALSE);
  CancelButton.NormalBitmap = 254;
  CancelButton.PressedBitmap = 253;
  CancelButton.FocusBitmap = 0;
  CancelButton.DisabledBitmap = 162;
  CancelButton.HoverBitmap = 0;
  CancelButton.TransparentColor = RGB(0, 255, 0);
  CancelButton.FocusMargins = {10, 10, 10, 10};
  CancelButton.DrawCaption = TRUE;
  return TRUE;
}

BOOL ProgressDialog::ShowProgress(LPVOID record) {
  if (JobId == 0 || Shown) return FALSE;
  Shown = true;
  ShowWindow(SW_SHOW);
  Status.SetWindowText("");
  if (record) {
    // A page is worth 100 steps: 3 pages give a range of 0 to 300. Without a record the earlier
    // range stays.
    RangeMax = RecordGet(record, fsr::kTotalPages) * 100;
    Bar.SetRange(0, RangeMax);
  }
  return FALSE;
}

void ProgressDialog::SetTestMode(bool on) {
  VendrixDialogTest::SetTestMode(on);
  Status.SetWindowText(LoadResourceString(kTestText));
  Bar.SetPos(30);
}

void ProgressDialog::OnCancel() {
  if (JobId != 0) {
    CallFaxCancel(JobId);
    // Shown stays true here, so later notifications of the cancelled job do not reopen the window.
    JobId = 0;
  }
  if (IsTestMode() && TestParent && TestParent->m_hWnd) ::EndDialog(TestParent->m_hWnd, IDOK);
  Bar.SetPos(0);
  // A modeless window only hides; it lives as long as the main window.
  ShowWindow(SW_HIDE);
}

void ProgressDialog::Track(LPVOID record) {
  JobId = RecordGet(record, fsr::kID);
  ShowProgress(record);
}

bool ProgressDialog::IsShownJob(LPVOID record) const { return record && RecordGet(record, fsr::kID) == JobId; }

void ProgressDialog::OnSendStatus2(LPVOID record) {
  // Lets the window open again for a new attempt. JobId is not set here, so with 0 nothing opens.
  Shown = false;
  ShowProgress(record);
}

void ProgressDialog::OnSendStatus14(LPVOID record) {
  JobId = RecordGet(record, fsr::kID);
  if (!IsWindowVisible()) {
    ShowProgress(record);
    return;
  }
  const int page = RecordGet(record, fsr::kCurrentPage);
  const int percent = RecordGet(record, fsr::kProgress);
  if (page >= 1 && percent > 0) {
    // Finished pages count in full and the current one adds its percentage: page 2 at 40 percent
    // gives 40 + 200 - 100 = 140.
    Bar.SetPos(percent + page * 100 - 100);
    CString text;
    text.Format(LoadResourceString(kPageFormat), page, int(RecordGet(record, fsr::kTotalPages)));
    Status.SetWindowText(text);
    Status.Invalidate();
  }
}

void ProgressDialog::OnSessionStatus18(LPVOID) {
  Bar.SetPos(RangeMax);
  RangeMax = 0;
  JobId = 0;
  Shown = false;
  ShowWindow(SW_HIDE);
  Bar.SetPos(0);
}

void ProgressDialog::OnPendingAdded(LPVOID record) {
  if (IsShownJob(record)) {
    ShowWindow(SW_HIDE);
    Bar.SetPos(0);
  }
}

void ProgressDialog::OnFailedAdded(LPVOID record) {
  if (IsShownJob(record)) {
    // Set rather than cleared, so that stray notifications after the failure leave the window
    // hidden.
    Shown = true;
    ShowWindow(SW_HIDE);
    if (IsTestMode() && TestParent && TestParent->m_hWnd) ::EndDialog(TestParent->m_hWnd, IDOK);
  }
  Bar.SetPos(0);
}
