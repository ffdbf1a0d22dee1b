// The small dialog in which one recipient of a fax is changed before sending: name, company and
// fax number, and for a recipient from a phone book a check box asking to change the entry there
// too. The dialog writes nothing anywhere: its caller reads the values and the check box after OK.
#pragma once

#include "client/core/controls/VendrixEdit.h"
#include "client/records/Contact.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kEditRecipientTemplate = 138;
inline constexpr int kEditRecipientName = 1075;
inline constexpr int kEditRecipientFax = 1074;
inline constexpr int kEditRecipientCompany = 1076;
inline constexpr int kEditRecipientCheck = 1073;

class EditRecipientDialog : public CDialog, public Contact {
 public:
  explicit EditRecipientDialog(CWnd* parent = nullptr);

  void SetCaption(const CString& text) { title = text; }
  // 0 hides the check box (a recipient that is in no phone book).
  void SetShowCheck(int show) { showCheck = show; }
  // The name, company or fax number differs from what the dialog opened with.
  bool IsChanged() const;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The check box's value after OK: 1 asks the caller to write the change to the phone book.
  int checkValue = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CVendrixEdit nameEdit;
  CNumericEdit faxEdit;
  CVendrixEdit companyEdit;
  CString title;
  int showCheck = 1;
  CString openedName;
  CString openedCompany;
  CString openedFaxNumber;
};
