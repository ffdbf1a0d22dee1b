/*
 * Collects members in memory and writes nothing until OK. Position i in the list shows members[i],
 * and the editing methods rely on that, so both must change together. OnOK makes the group before
 * its members, since each member is added under the group's ID. m_groupCreated and m_membersAdded
 * outlive a failed OK, so the next one continues from there.
 */
#include "client/records/NewGroupDialog.h"

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/ContactDialog.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "client/records/PhoneBookStrings.h"
#include "client/records/WabPhoneBook.h"
#include "platform/mfc/ddx.h"

BOOL NewGroupDialog::OnInitDialog() {
  SubclassControls();
  CDialog::OnInitDialog();
  SetWindowText(LoadResourceString(kNewGroupTitle));
  if (IsTestMode()) {
    // Case 241 opens the member menu by timer, handled in the base class's WindowProc.
    if (GetTestCase() == 241) SetTimer(kGroupTestTimer, kGroupTestDelayMs);
  } else {
    UpdateButtons();
  }
  SetCount(0);
  GotoDlgCtrl(&m_nameEdit);
  return FALSE;
}

void NewGroupDialog::NewMember() {
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kNewContactTitle));
  dialog.SetExistingContacts(members);
  if (dialog.DoModal() != IDOK) return;
  // The cast copies just the contact part of the dialog into the array.
  const INT_PTR index = members.Add(static_cast<const Contact&>(dialog));
  const int item = m_memberList.AddString(dialog.GetName());
  m_memberList.SetItemData(item, DWORD_PTR(index));
  m_memberList.SelectOnly(item);
  UpdateButtons();
  SetCount(m_memberList.GetCount());
}

void NewGroupDialog::EditMember() {
  const std::vector<int> selected = SelectedItems();
  // The position is used directly as an index into members, hence the range check.
  if (selected.size() != 1 || selected[0] >= members.GetSize()) return;
  const int item = selected[0];
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kEditContactTitle));
  dialog.SetName(members[item].GetName());
  dialog.SetCompany(members[item].GetCompany());
  dialog.SetFaxNumber(members[item].GetFaxNumber());
  // The other members still count as duplicates of the changed one.
  CArray<Contact, const Contact&> others;
  for (INT_PTR i = 0; i < members.GetSize(); ++i)
    if (i != item) others.Add(members[i]);
  dialog.SetExistingContacts(others);
  if (dialog.DoModal() != IDOK) return;
  members.SetAt(item, static_cast<const Contact&>(dialog));
  // A list box cannot change an item's text, so the item is replaced. The new one has neither item
  // data nor selection, and both are set again.
  m_memberList.DeleteString(item);
  m_memberList.InsertString(item, dialog.GetName());
  m_memberList.SetItemData(item, DWORD_PTR(item));
  m_memberList.SelectOnly(item);
  UpdateButtons();
}

void NewGroupDialog::RemoveMembers() {
  if (!ConfirmRemove()) return;
  const std::vector<int> selected = SelectedItems();
  if (selected.empty()) return;
  // From the bottom up, so the positions still to go stay valid.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    m_memberList.DeleteString(*it);
    if (*it < members.GetSize()) members.RemoveAt(*it);
  }
  // Deleting leaves gaps in the item data: with 1 and 3 gone from 0 to 4, the items left hold 0,
  // 2, 4 and are renumbered 0, 1, 2.
  for (int i = 0; i < m_memberList.GetCount(); ++i) m_memberList.SetItemData(i, DWORD_PTR(i));
  AfterRemove(selected.front());
}

bool NewGroupDialog::CreateGroup() {
  // An earlier OK may have made the group before a member failed; making it twice would be refused
  // or leave two.
  if (m_groupCreated) return true;
  m_group = Contact();
  m_group.SetGroup(TRUE);
  m_group.SetName(m_strGroupName);
  BYTE ok = 0;
  if (m_folder.GetStoreKind() == PhoneBookFolder::kAddressBook) {
    // The store fills in the group's ID, which AddMembers needs, so m_group itself is passed.
    ok = WabPhoneBook().AddGroup(m_group, m_folder.GetEntryIdSize(), m_folder.GetEntryId());
  } else {
    m_group.SetOutlookEntry(TRUE);
    ok = OutlookPhoneBook().AddGroup(m_group, m_folder.GetOutlookFolderId());
  }
  m_groupCreated = ok != 0;
  return m_groupCreated;
}

bool NewGroupDialog::AddMembers() {
  // The counter is a member, not a local: if the third of five members is refused it stays at 2,
  // and the next OK starts with that member again.
  for (; m_membersAdded < members.GetSize(); ++m_membersAdded) {
    // A copy is passed because adding writes store IDs into the contact, and members is to keep
    // what was typed.
    Contact member = members[m_membersAdded];
    BYTE ok = 0;
    if (m_folder.GetStoreKind() == PhoneBookFolder::kAddressBook) {
      ok = WabPhoneBook().AddContact(member, m_group.GetEntryIdSize(), m_group.GetEntryId());
    } else {
      member.SetOutlookEntry(TRUE);
      ok = OutlookPhoneBook().AddContact(member, m_group.GetFirstOutlookId());
    }
    if (!ok) {
      ShowMessageBox(kMemberWriteCaption, kMemberWriteFailed, MB_ICONEXCLAMATION, 0);
      // The counter is also the list position of the refused member, which is selected for the
      // user to correct.
      m_memberList.SelectItemClamped(int(m_membersAdded));
      UpdateButtons();
      return false;
    }
  }
  return true;
}

void NewGroupDialog::OnOK() {
  if (!AcceptTypedName()) return;
  if (m_groupCreated && m_group.GetName() != m_strGroupName) {
    // The group exists already (a member failed before); a new name renames it.
    m_group.SetName(m_strGroupName);
    const BYTE renamed = m_folder.GetStoreKind() == PhoneBookFolder::kAddressBook
                             ? WabPhoneBook().RenameGroup(m_folder, m_group)
                             : OutlookPhoneBook().RenameGroup(m_group);
    if (!renamed) return;
  }
  if (!CreateGroup()) {
    ShowMessageBox(kDuplicateCaption, kDuplicateText, MB_ICONEXCLAMATION, 0);
    return;
  }
  if (!AddMembers()) return;  // reported; the members still to add stay in the list
  CDialog::OnOK();
}
