// The send-fax wizard's first step: one recipient typed into three fields, or a list of them,
// typed, picked from the phone book or preloaded by the launcher. A typed recipient can be saved
// to the phone book and a listed one edited. Leaving the page turns the list (or the typed
// recipient) into the final recipients that the submission reads.
#pragma once

#include <vector>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ListCtrlEx.h"
#include "client/core/controls/VendrixEdit.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "client/records/Contact.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/WabPhoneBook.h"
#include "client/sending/VendrixWizard.h"

inline constexpr UINT kSelectRecipientsTemplate = 133;
// The page's layout when a queued job is changed.
inline constexpr UINT kSelectRecipientsEditTemplate = 208;
inline constexpr int kRecipientsTestLayout = 2;

class SelectRecipientsPropPage : public CVendrixWizardPropertyPage, public VendrixDialogTest {
  DECLARE_DYNAMIC(SelectRecipientsPropPage)

 public:
  SelectRecipientsPropPage();
  ~SelectRecipientsPropPage() override;

  // The final recipients, built when the page was left; with none, the typed recipient.
  int GetRecipientCount() const;
  void GetRecipient(Contact& result, int index) const;
  // The launcher's recipients, listed when the page opens.
  void SetRecipients(std::vector<Contact> contacts);
  void SetMode(int mode) { m_nMode = mode; }
  // Another layout of the page (before it is shown), e.g. the one for changing a queued job.
  void UseTemplate(UINT templateId);

  // The sheet, when it changes a queued job or sends a stored one again as new (the send wizard's
  // sheet sets them by itself being what it is).
  BOOL m_bEditJob = FALSE;
  BOOL m_bSendAsNew = FALSE;

  // The page's operations, reached through its links and menu commands.
  BOOL ValidateFields(BOOL faxOnly);
  void AppendTypedRecipient();
  void AddRecipient();
  void AddAnotherRecipient();
  void RemoveSelectedRecipients();
  void EditSelectedRecipient();
  void AddToPhoneBook();
  void LookUpRecipients();
  void ShowListLayout(BOOL list);
  void UpdateLinkStates();

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardNext() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  CNumericEdit m_faxEdit;
  CVendrixEdit m_companyEdit;
  CVendrixEdit m_nameEdit;
  CWKStatic m_labels[5];
  CWKStatic m_title;
  CWKStaticHyperLink m_links[6];
  CVendrixHoverButton m_listButton;
  CListCtrlEx m_list;
  CString m_strCompany;
  CString m_strFaxNumber;
  CString m_strName;
  std::vector<Contact> m_listEntries;
  std::vector<Contact> m_recipients;
  int m_nMode = 0;
  WabPhoneBook m_wabBook;
  OutlookPhoneBook* m_pOutlookBook = nullptr;
  BYTE m_bPhoneBookAvailable = 0;
  std::vector<Contact> m_savedContacts;

 private:
  Contact TypedRecipient() const;
  Contact RowContact(int row) const;
  void AppendRow(const Contact& contact, size_t index);
  void FillList();
  // Selects the row alone (none for a row outside the list).
  void SelectOnly(int row);
  void ShowContextMenu(CPoint point);
  OutlookPhoneBook& OutlookBook();
  void RunLink(int linkId);
  bool cancelling = false;
};
