/*
 * Runs the wizard step that fixes when and how a fax is sent, keeping the choices in member fields
 * that outlive the controls. RefreshAsActive is the central path: dialog creation, page activation
 * and a reset on a live window go through it to set the sheet's buttons, the date and time pickers
 * and the colour choice. Picker values reach the fields only through ReadPickers, so it has to run
 * before anything that uses the chosen time. Finish does this for a delayed fax, then hands over
 * to the sheet's SubmitFax and closes only if that succeeds.
 */
#include "client/sending/SendOptionsPropPage.h"

#include "client/core/VendrixMessageBox.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/WizardPageLook.h"
#include "platform/kernel/locale.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr int kTitle = 1203, kWhenLabel = 1250, kHowLabel = 1251;
constexpr char kWizardSection[] = "Wizard";
constexpr char kPrintCopyKey[] = "PrintCopy";

// The fallback covers both a failed query and an empty setting, so callers get a usable picture.
CString LocaleText(LCTYPE type, const char* fallback) {
  char text[80] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) <= 0 || !text[0]) return fallback;
  return text;
}

SYSTEMTIME Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

// A value that does not convert, such as an invalid date, becomes the current time, so the pickers
// receive a real date.
SYSTEMTIME AsSystemTime(const COleDateTime& value) {
  SYSTEMTIME st = {};
  if (!value.GetAsSystemTime(st)) st = Now();
  return st;
}

}  // namespace

CString LaterDatePicture() { return "ddd " + LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy"); }

CString LaterTimePicture() {
  CString picture = LocaleText(LOCALE_STIMEFORMAT, "h:mm tt");
  // Seconds are not chosen: drop them with the separator that leads them.
  for (const char* seconds : {":ss", ":s", ".ss", ".s"}) picture.Replace(seconds, "");
  return picture;
}

IMPLEMENT_DYNAMIC(SendOptionsPropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(SendOptionsPropPage, CVendrixWizardPropertyPage)
  ON_BN_CLICKED(kSendNowButton, OnSendNow)
  ON_BN_CLICKED(kSendLaterButton, OnSendLater)
  ON_BN_CLICKED(kBlackAndWhiteButton, OnBlackAndWhite)
  ON_BN_CLICKED(kColourButton, OnColour)
  ON_BN_CLICKED(kPrintCopyBox, OnPrintCopy)
  ON_NOTIFY(DTN_DATETIMECHANGE, kLaterDateControl, OnDateChange)
END_MESSAGE_MAP()

SendOptionsPropPage::SendOptionsPropPage()
    : CVendrixWizardPropertyPage(kSendOptionsTemplate), VendrixDialogTest(int(kSendOptionsTemplate)) {
  InitValues();
}

void SendOptionsPropPage::InitValues() {
  m_bSendNow = 1;
  m_bBlackAndWhite = 1;
  m_laterTime = COleDateTime::GetCurrentTime();
  m_laterDate = m_laterTime;
  m_bPrintCopy = int(AfxGetApp()->GetProfileInt(kWizardSection, kPrintCopyKey, 0));
  // The constructor also calls this, before a window exists; then only the fields are set.
  if (m_hWnd) RefreshAsActive();
}

SendFaxPropertySheet* SendOptionsPropPage::Sheet() const { return dynamic_cast<SendFaxPropertySheet*>(GetSheet()); }

void SendOptionsPropPage::DoDataExchange(CDataExchange* dx) {
  CVendrixWizardPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kTitle, title);
  DDX_Control(dx, kWhenLabel, whenLabel);
  DDX_Control(dx, kHowLabel, howLabel);
  DDX_Control(dx, kLaterTimeControl, timeControl);
  DDX_Control(dx, kLaterDateControl, dateControl);
  DDX_Control(dx, kSendNowButton, sendNowButton);
  DDX_Control(dx, kSendLaterButton, sendLaterButton);
  DDX_Control(dx, kBlackAndWhiteButton, blackAndWhiteButton);
  DDX_Control(dx, kColourButton, colourButton);
  DDX_Control(dx, kPrintCopyBox, printCopyBox);
  // Runs in both directions, which lets OnPrintCopy fetch the box's state through UpdateData.
  DDX_Check(dx, kPrintCopyBox, m_bPrintCopy);
}

BOOL SendOptionsPropPage::OnInitDialog() {
  CVendrixWizardPropertyPage::OnInitDialog();  // binds the controls
  LOGFONTA font = {};
  if (HFONT dialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) ::GetObjectA(dialogFont, sizeof font, &font);
  // Only the weight changes, so the labels keep the dialog font's face and size.
  font.lfWeight = 700;
  for (CWKStatic* label : {&whenLabel, &howLabel}) {
    label->SetTextLogFont(&font, FALSE);
    MakeTransparentLabel(*label);
  }
  MakeWizardHeading(*this, title);
  RefreshAsActive();
  return TRUE;
}

void SendOptionsPropPage::UpdateSchedule() {
  // The pickers have no window until the first data exchange has bound them.
  if (!dateControl.m_hWnd || !timeControl.m_hWnd) return;
  dateControl.SetFormat(LaterDatePicture());
  timeControl.SetFormat(LaterTimePicture());
  SendFaxPropertySheet* sheet = Sheet();
  const SYSTEMTIME now = Now();
  // A changed or resent job shows the time held in the fields; a new fax starts again from the
  // current time on each call.
  if (!sheet || sheet->m_bEditJob || sheet->m_bSendAsNew) {
    const SYSTEMTIME date = AsSystemTime(m_laterDate), time = AsSystemTime(m_laterTime);
    dateControl.SetTime(&date);
    timeControl.SetTime(&time);
  } else {
    dateControl.SetTime(&now);
    timeControl.SetTime(&now);
  }
  dateControl.SetRange(&now, nullptr);
  timeControl.SetRange(&now, nullptr);
  dateControl.EnableWindow(!m_bSendNow);
  timeControl.EnableWindow(!m_bSendNow);
  CheckDlgButton(kSendNowButton, m_bSendNow ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kSendLaterButton, m_bSendNow ? BST_UNCHECKED : BST_CHECKED);
}

void SendOptionsPropPage::ReadPickers() {
  // A picker without a window or a valid time leaves its field as it was.
  SYSTEMTIME st;
  if (timeControl.m_hWnd && timeControl.GetTime(&st) == GDT_VALID) m_laterTime = COleDateTime(st);
  if (dateControl.m_hWnd && dateControl.GetTime(&st) == GDT_VALID) m_laterDate = COleDateTime(st);
}

void SendOptionsPropPage::RefreshAsActive() {
  SendFaxPropertySheet* sheet = Sheet();
  ShowWizardStep(3, PSWIZB_BACK | PSWIZB_FINISH);
  ShowStepButtons();
  UpdateSchedule();

  const bool colourPossible = sheet && sheet->GetDocumentList().HasColourDocument();
  if (sheet && (sheet->m_bEditJob || sheet->m_bSendAsNew)) {
    // Colour needs both a colour document now and a stored job that was in colour; otherwise black
    // and white is selected.
    m_bBlackAndWhite = colourPossible && !storedBlackAndWhite ? 0 : 1;
  } else {
    m_bBlackAndWhite = colourPossible ? 0 : 1;
  }
  if (CWnd* colour = GetDlgItem(kColourButton)) colour->EnableWindow(colourPossible);
  CheckDlgButton(kBlackAndWhiteButton, m_bBlackAndWhite ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kColourButton, m_bBlackAndWhite ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(kPrintCopyBox, m_bPrintCopy ? BST_CHECKED : BST_UNCHECKED);
  // Has to follow UpdateSchedule, which disables both pickers while "send now" is selected.
  if (IsTestMode()) {
    dateControl.EnableWindow(TRUE);
    timeControl.EnableWindow(TRUE);
  }
}

void SendOptionsPropPage::ShowStepButtons() {
  SendFaxPropertySheet* sheet = Sheet();
  if (!sheet || !sheet->m_hWnd) return;
  sheet->SetFinishText(LoadResourceString(kFinishButtonText));
  // A new Finish text hides Back too, yet this step keeps the way back to the documents.
  if (CWnd* back = sheet->GetDlgItem(ID_WIZBACK)) back->ShowWindow(SW_SHOWNA);
  if (CWnd* preview = sheet->GetDlgItem(kPreviewButton)) {
    preview->ShowWindow(SW_SHOW);
    preview->EnableWindow(TRUE);
  }
}

BOOL SendOptionsPropPage::OnSetActive() {
  RefreshAsActive();
  return CVendrixWizardPropertyPage::OnSetActive();
}

void SendOptionsPropPage::OnSendNow() {
  m_bSendNow = 1;
  // Saves the pickers first, since UpdateSchedule may refill them from these fields.
  ReadPickers();
  UpdateSchedule();
}

void SendOptionsPropPage::OnSendLater() {
  m_bSendNow = 0;
  UpdateSchedule();
}

void SendOptionsPropPage::OnBlackAndWhite() { m_bBlackAndWhite = 1; }
void SendOptionsPropPage::OnColour() { m_bBlackAndWhite = 0; }

void SendOptionsPropPage::OnPrintCopy() {
  UpdateData(TRUE);
  AfxGetApp()->WriteProfileInt(kWizardSection, kPrintCopyKey, m_bPrintCopy);
}

void SendOptionsPropPage::OnDateChange(NMHDR*, LRESULT* result) {
  SYSTEMTIME chosen;
  const SYSTEMTIME now = Now();
  if (dateControl.GetTime(&chosen) == GDT_VALID) {
    // Packs a date into one ordered number: 5 March 2024 gives (2024 * 100 + 3) * 100 + 5 =
    // 20240305, so comparing numbers compares days and ignores the time.
    const auto day = [](const SYSTEMTIME& t) { return (int(t.wYear) * 100 + t.wMonth) * 100 + t.wDay; };
    if (day(chosen) > day(now)) {
      // On a later day every time of day is allowed; for today the earliest is now.
      timeControl.SetRange(nullptr, nullptr);
    } else {
      timeControl.SetTime(&now);
      timeControl.SetRange(&now, nullptr);
    }
  }
  *result = 0;
}

BOOL SendOptionsPropPage::OnWizardFinish() {
  // Must precede SubmitFax, so that the last picker edits are in the fields when the job records
  // are built.
  if (!m_bSendNow) ReadPickers();
  SendFaxPropertySheet* sheet = Sheet();
  if (!sheet || !sheet->SubmitFax()) return FALSE;
  return CVendrixWizardPropertyPage::OnWizardFinish();
}
