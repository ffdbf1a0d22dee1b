// The dialog in which the recipients of a fax are picked from the phone book: the entries of one
// folder on the left, the chosen recipients on the right; groups are expanded to their members
// and entries without a usable fax number are left out.
#pragma once

#include <vector>

#include "classlib/controls/WKBitmapButton.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ListCtrlEx.h"
#include "client/records/PhoneBookDialogBase.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kPickerTemplate = 149;
inline constexpr UINT kPickerFolderBox = 1082;
inline constexpr UINT kPickerPhoneBookList = 1083;
inline constexpr UINT kPickerAddButton = 1084;
inline constexpr UINT kPickerRecipientsList = 1020;
inline constexpr UINT kPickerRemoveButton = 1081;
inline constexpr UINT kPickerEditButton = 1086;
inline constexpr UINT kPickerDeleteButton = 1087;
inline constexpr UINT kPickerNewGroupButton = 1135;
inline constexpr UINT kPickerNewContactButton = 1136;
inline constexpr UINT kPickerCountText = 1276;
inline constexpr UINT kPickerMenu = 228;
inline constexpr UINT kPickerNewContactCommand = 45219;
inline constexpr UINT kPickerNewGroupCommand = 45220;
inline constexpr UINT kPickerEditCommand = 45221;
inline constexpr UINT kPickerDeleteCommand = 45222;
inline constexpr UINT kPickerAddCommand = 45223;
inline constexpr UINT kPickerAddBitmap = 246;

// Candidates of the selected rows: a contact itself, a group its members that are not groups,
// read through the stores given.
std::vector<Contact> ExpandToRecipients(const Contact& entry, WabPhoneBook& addressBook, OutlookPhoneBook& outlook);
// A number a fax can be sent to: not empty, only phone-number characters.
bool IsSendableNumber(const CString& number);

class SelectFromPhoneBookDialog : public CDialog, public PhoneBookDialogBase, public VendrixDialogTest {
 public:
  SelectFromPhoneBookDialog() : CDialog(kPickerTemplate), VendrixDialogTest(kPickerTemplate) {}

  std::vector<Contact> GetChosenContacts() const { return chosen; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdatePhoneBookButtons();
  void UpdateRemoveButton();
  void ShowCount();
  void AddSelected();
  void RemoveSelected();
  void DeleteSelectedEntries();
  void ChangeFolder();
  void AppendRecipientRow(size_t index);

  CWKBitmapButton m_addButton;
  CListCtrlEx m_phoneBookList;
  CListCtrlEx m_recipientsList;
  CComboBox m_folderBox;
  std::vector<Contact> chosen;
  CString m_strCountFormat;
  OutlookPhoneBook m_memberOutlook;
  WabPhoneBook m_memberAddressBook;
};
