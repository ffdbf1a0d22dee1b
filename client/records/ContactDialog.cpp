/*
 * Lets the user type or change one contact and refuses OK while the name or number is blank or
 * repeats a known contact. The values live in the Contact base: DoDataExchange moves them to and
 * from the fields, and the caller reads them there afterwards.
 */
#include "client/records/ContactDialog.h"

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/mfc/ddx.h"

// Repeated calls add to the list; nothing is replaced.
void CContactDialog::SetExistingContacts(const CArray<Contact, const Contact&>& contacts) {
  existingContacts.Append(contacts);
}

BOOL CContactDialog::IsChanged() const {
  return GetName() != m_strOpenedName || GetCompany() != m_strOpenedCompany || GetFaxNumber() != m_strOpenedFax;
}

BOOL CContactDialog::OnInitDialog() {
  m_nameEdit.SubclassDlgItem(kContactNameEdit, this);
  m_faxEdit.SubclassDlgItem(kContactFaxEdit, this);
  m_companyEdit.SubclassDlgItem(kContactCompanyEdit, this);
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  // Taken after the first data exchange, so IsChanged compares with exactly what the fields showed
  // at opening.
  m_strOpenedName = GetName();
  m_strOpenedCompany = GetCompany();
  m_strOpenedFax = GetFaxNumber();
  return TRUE;
}

void CContactDialog::DoDataExchange(CDataExchange* dx) {
  // Starting from the present values lets the same code serve both directions: on filling, the
  // setters at the end just store them back.
  CString name = GetName(), company = GetCompany(), fax = GetFaxNumber();
  DDX_Text(dx, kContactNameEdit, name);
  if (dx->m_bSaveAndValidate) {
    DDV_MinTextLength(dx, name, 1);
    DDV_MaxChars(dx, name, kContactNameMaxChars);
  }
  DDX_Text(dx, kContactCompanyEdit, company);
  if (dx->m_bSaveAndValidate) DDV_MaxChars(dx, company, kContactCompanyMaxChars);
  DDX_Text(dx, kContactFaxEdit, fax);
  if (dx->m_bSaveAndValidate) {
    DDV_MinTextLength(dx, fax, 1);
    DDV_MaxChars(dx, fax, kContactFaxMaxChars);
  }
  SetName(name);
  SetCompany(company);
  SetFaxNumber(fax);
}

void CContactDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  CString name = GetName();
  // Trimming works on local copies for the checks only; the contact keeps the text as typed. A
  // name of three blanks passes the length check but is caught here.
  name.Trim();
  CString fax = GetFaxNumber();
  fax.Trim();
  if (name.IsEmpty() || fax.IsEmpty()) {
    ShowMessageBox(kBlankNameCaption, kBlankNameText, MB_ICONEXCLAMATION, 0);
    GotoDlgCtrl(name.IsEmpty() ? static_cast<CWnd*>(&m_nameEdit) : static_cast<CWnd*>(&m_faxEdit));
    return;
  }
  for (INT_PTR i = 0; i < existingContacts.GetSize(); ++i) {
    const Contact& other = existingContacts[i];
    if (SameNameIgnoringCase(other.GetName(), name) && SameNameIgnoringCase(other.GetFaxNumber(), fax)) {
      ShowMessageBox(kDuplicateCaption, kDuplicateText, MB_ICONEXCLAMATION, 0);
      return;
    }
  }
  CDialog::OnOK();
}

BOOL CContactDialog::PreTranslateMessage(MSG* msg) {
  // Tab and Escape are left to the dialog, or the user could not leave the number field by
  // keyboard.
  if (msg->message == WM_KEYDOWN && msg->wParam != VK_TAB && msg->wParam != VK_ESCAPE &&
      msg->hwnd == m_faxEdit.GetSafeHwnd()) {
    if (msg->wParam == VK_RETURN) {
      if (FilterImeNumberEntry(&m_faxEdit, msg)) return TRUE;
    } else {
      // A number key goes straight to the field; any other key is dropped.
      if (!IsPhoneNumberKey(msg)) return TRUE;
      return FALSE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT CContactDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHelpRequestMessage) return TRUE;  // no help for this dialog
  return CDialog::WindowProc(message, wParam, lParam);
}
