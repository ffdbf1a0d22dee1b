/*
 * Carries name, company and fax number between the controls and the Contact base. OnInitDialog
 * first fills the controls through DoDataExchange and then notes the opened values, against which
 * IsChanged compares the Contact after OK.
 */
#include "client/sending/EditRecipientDialog.h"

#include "client/core/ClientUtilities.h"
#include "client/sending/NumberFieldKeys.h"
#include "platform/mfc/ddx.h"

namespace {
constexpr int kNameMax = 64, kCompanyMax = 64, kFaxMax = 32;
}  // namespace

EditRecipientDialog::EditRecipientDialog(CWnd* parent) : CDialog(kEditRecipientTemplate, parent) {}

bool EditRecipientDialog::IsChanged() const {
  // Compares values, not edits: a text changed and then typed back counts as unchanged.
  return GetName() != openedName || GetCompany() != openedCompany || GetFaxNumber() != openedFaxNumber;
}

void EditRecipientDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kEditRecipientName, nameEdit);
  DDX_Control(dx, kEditRecipientFax, faxEdit);
  DDX_Control(dx, kEditRecipientCompany, companyEdit);
  // The exchange works on local copies. A failed check leaves by exception before the setters
  // below, so the Contact keeps its former values until all fields pass.
  CString name = GetName(), company = GetCompany(), fax = GetFaxNumber();
  DDX_Text(dx, kEditRecipientName, name);
  // Each check follows the exchange of its own control, as MFC returns the focus to the control
  // exchanged last.
  DDV_MinTextLength(dx, name, 1);
  DDV_MaxChars(dx, name, kNameMax);
  DDX_Text(dx, kEditRecipientCompany, company);
  DDV_MaxChars(dx, company, kCompanyMax);
  DDX_Text(dx, kEditRecipientFax, fax);
  DDV_MinTextLength(dx, fax, 1);
  DDV_MaxChars(dx, fax, kFaxMax);
  DDX_Check(dx, kEditRecipientCheck, checkValue);
  // A hidden box never asks for a phone book change, whatever state it was left in.
  if (!showCheck) checkValue = 0;
  if (dx->m_bSaveAndValidate) {
    SetName(name);
    SetCompany(company);
    SetFaxNumber(fax);
  }
}

BOOL EditRecipientDialog::OnInitDialog() {
  CDialog::OnInitDialog();  // fills the controls
  SetWindowText(title);
  if (!showCheck) {
    if (CWnd* check = GetDlgItem(kEditRecipientCheck)) check->ShowWindow(SW_HIDE);
    checkValue = 0;
  }
  // The box shows unchecked: a change reaches the phone book only when the user asks for it.
  openedName = GetName();
  openedCompany = GetCompany();
  openedFaxNumber = GetFaxNumber();
  return TRUE;
}

BOOL EditRecipientDialog::PreTranslateMessage(MSG* msg) {
  // Consumed ends the message here; Field returns FALSE so that it goes on to the edit control
  // without the dialog's own key handling.
  switch (RouteNumberFieldKey(faxEdit, msg)) {
    case NumberKeyRoute::Consumed: return TRUE;
    case NumberKeyRoute::Field: return FALSE;
    case NumberKeyRoute::Dialog: break;
  }
  return CDialog::PreTranslateMessage(msg);
}
