// The core of the two phone book dialogs (the manager and the recipient picker): which store is
// in use, the folders of both stores for the folder box, the entries of the folder shown for the
// list, and the operations both offer: show a folder, new contact, new group, edit, delete. The
// dialogs pass their own folder box and list to each operation.
#pragma once

#include <initializer_list>
#include <vector>

#include "client/core/controls/ListCtrlEx.h"
#include "client/records/Contact.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookFolder.h"
#include "client/records/WabPhoneBook.h"
#include "platform/mfc/ctrls.h"

class PhoneBookDialogBase {
 public:
  // Settles the store in use (and writes it to the setting) and fills the folder box.
  void SelectDefaultStore(CComboBox& folderBox);
  // The list's columns and the entries of the store in use's root or default folder.
  void LoadDefaultStore(CListCtrlEx& list);
  void FillFolderBox(CComboBox& folderBox);
  void ShowFolder(CComboBox& folderBox, CListCtrlEx& list);
  void FillList(CListCtrlEx& list);
  // The contact as entered; an empty name when the user cancelled (or no folder is chosen).
  Contact NewContact(CComboBox& folderBox, CListCtrlEx& list);
  // The new group's name; empty when the user cancelled (or no folder is chosen).
  CString NewGroup(CComboBox& folderBox, CListCtrlEx& list);
  // The folder box's choice changed: starts the contacts store when its extra item was chosen,
  // shows the folder with its first row selected and lets the mouse go.
  void ChangeFolder(CComboBox& folderBox, CListCtrlEx& list);
  void EditSelected(CComboBox& folderBox, CListCtrlEx& list);
  // The folder box's notifications other than a changed choice: filling on drop-down (not in
  // the test mode) and the mouse capture while its list is down. TRUE for a changed choice.
  BOOL OnFolderBoxNotify(UINT code, CComboBox& folderBox, bool testMode);
  // The list's context menu (sub-menu 0 of `menuId`) at a screen point (-1, -1: the list's
  // centre): `editCommand` needs exactly one selected row, `needSelection` at least one.
  static void ShowListMenu(CWnd& owner, CListCtrlEx& list, UINT menuId, CPoint point, UINT editCommand,
                    std::initializer_list<UINT> needSelection);
  void EditContact(CComboBox& folderBox, CListCtrlEx& list);
  // Edits the selected group; after OK the folder is listed again (members the group dialog
  // deleted or added show at once) and the group stays selected.
  void EditGroup(CComboBox& folderBox, CListCtrlEx& list);
  // Deletes the selected entries from their stores. A deleted group can take other rows with it
  // (its members), so then the folder chosen in the folder box is listed again.
  void DeleteSelected(CComboBox& folderBox, CListCtrlEx& list);
  // Entry `index`; an index past the end throws std::out_of_range.
  Contact GetEntry(size_t index) const { return entries.at(index); }
  size_t GetEntryCount() const { return entries.size(); }
  bool IsAddressBookInUse() const { return wabInUse != 0; }

 protected:
  WabPhoneBook m_addressBook;
  OutlookPhoneBook m_outlook;
  std::vector<Contact> entries;
  std::vector<PhoneBookFolder> folders;
  int32_t foldersDirty = 0;
  int32_t wabInUse = 1;

  // The folder behind the folder box's current item; none for no selection or the extra item
  // that stands for the not yet started contacts store.
  const PhoneBookFolder* CurrentFolder(CComboBox& folderBox) const;
  // The entry behind a list row, or none.
  Contact* EntryOfRow(CListCtrlEx& list, int row);
  void LoadEntries(const PhoneBookFolder& folder);
};
