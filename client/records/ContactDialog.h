// The small dialog in which one contact is typed or changed: name, company and fax number. It
// writes nothing itself; its caller reads the values from the dialog's Contact part after OK.
#pragma once

#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/VendrixEdit.h"
#include "client/records/Contact.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kContactTemplate = 139;
inline constexpr UINT kContactNameEdit = 1005;
inline constexpr UINT kContactCompanyEdit = 1006;
inline constexpr UINT kContactFaxEdit = 1007;
inline constexpr int kContactNameMaxChars = 64;
inline constexpr int kContactCompanyMaxChars = 64;
inline constexpr int kContactFaxMaxChars = 32;

class CContactDialog : public CDialog, public Contact, public VendrixDialogTest {
 public:
  CContactDialog() : CDialog(kContactTemplate), VendrixDialogTest(kContactTemplate) {}

  void SetTitle(const CString& title) { m_strTitle = title; }
  // Entries a new contact may not repeat (same name and fax number, ignoring case).
  void SetExistingContacts(const CArray<Contact, const Contact&>& contacts);
  // The name, company or fax number differs from what it was when the dialog opened.
  BOOL IsChanged() const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CVendrixEdit m_nameEdit;
  CNumericEdit m_faxEdit;
  CVendrixEdit m_companyEdit;
  CString m_strTitle;
  CString m_strOpenedName;
  CString m_strOpenedCompany;
  CString m_strOpenedFax;
  CArray<Contact, const Contact&> existingContacts;
};
