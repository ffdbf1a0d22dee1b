// The phone book manager: a folder of either store, its contacts and groups, four links and a
// context menu for the phone book operations, and a command that sends a fax to the selection
// (the dialog then closes and its owner starts the send wizard with the chosen recipients).
#pragma once

#include <vector>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ListCtrlEx.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "client/records/PhoneBookDialogBase.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"

inline constexpr UINT kManagerTemplate = 132;
inline constexpr UINT kManagerTitle = 1274;
inline constexpr UINT kManagerLabelFolder = 1273;
inline constexpr UINT kManagerLabelEntries = 1275;
inline constexpr UINT kManagerNewContactLink = 1173;
inline constexpr UINT kManagerNewGroupLink = 1174;
inline constexpr UINT kManagerEditLink = 1175;
inline constexpr UINT kManagerDeleteLink = 1176;
inline constexpr UINT kManagerList = 1007;
inline constexpr UINT kManagerFolderBox = 1010;
inline constexpr UINT kManagerHelpButton = 57670;
inline constexpr UINT kManagerMenu = 225;
inline constexpr UINT kManagerNewContactCommand = 45209;
inline constexpr UINT kManagerNewGroupCommand = 45210;
inline constexpr UINT kManagerEditCommand = 45211;
inline constexpr UINT kManagerDeleteCommand = 45212;
inline constexpr UINT kManagerSendCommand = 45213;
inline constexpr UINT kManagerBandBitmap = 190;
inline constexpr UINT kManagerBandPicture = 217;

class PhoneBookManagerDialog : public CDialog, public PhoneBookDialogBase, public VendrixDialogTest {
 public:
  PhoneBookManagerDialog();
  ~PhoneBookManagerDialog() override;

  int32_t IsSendRequested() const { return sendRequested; }
  std::vector<Contact> GetChosenContacts() const { return chosen; }

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UpdateLinks();
  void NewContactByLink();
  void NewGroupByLink();
  void SelectByName(const CString& name);
  void DeleteEntries();
  void SendToSelection();
  void ChangeFolder();
  void PaintBackground(HDC dc);
  // A link's registered message aimed at this dialog: the link's id; 0 for any other message.
  UINT LinkOf(UINT message, LPARAM lParam) const;

  CWKStatic m_title;
  CWKStatic m_labelFolder;
  CWKStatic m_labelEntries;
  CWKStaticHyperLink m_editLink;
  CWKStaticHyperLink m_deleteLink;
  CWKStaticHyperLink m_newGroupLink;
  CWKStaticHyperLink m_newContactLink;
  CListCtrlEx m_list;
  CComboBox m_folderBox;
  CVendrixHoverButton m_okButton;
  CVendrixHoverButton m_helpButton;
  std::vector<Contact> chosen;
  int32_t sendRequested = 0;
  CBitmap m_band;
  CBitmap m_bandPicture;
  OutlookPhoneBook m_memberOutlook;
  WabPhoneBook m_memberAddressBook;
};
