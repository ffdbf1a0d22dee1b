/*
 * Carries out the listing and editing operations that two phone book dialogs share over two
 * stores. Folders from both stores are gathered into one vector and contacts of the chosen folder
 * into another; the folder box and the list hold indexes into these vectors as item data, and
 * selections are turned back into objects through them. A store is settled first, then the default
 * listing is loaded, and later changes reload the entries or mark the folders dirty so that the
 * next fill rebuilds the box. Pointers into either vector last only until it is refilled.
 */
#include "client/records/PhoneBookDialogBase.h"

#include <algorithm>

#include "client/core/VendrixMessageBox.h"
#include "client/records/ContactDialog.h"
#include "client/records/GroupDialog.h"
#include "client/records/NewGroupDialog.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "client/records/UnreadableContactsNotice.h"
#include "client/records/MenuAlignment.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/winapp.h"

namespace {
// The three columns add up to 375, or 360 once the fax column gives up 15 for the scroll bar.
constexpr int kNameWidth = 130;
constexpr int kCompanyWidth = 125;
constexpr int kFaxWidth = 120;
// With more rows than this the list shows a vertical scroll bar; the fax column makes room.
constexpr size_t kRowsWithoutScrollBar = 10;
constexpr int kFaxWidthBesideScrollBar = 105;
constexpr int kIndentPerDepth = 4;
}  // namespace

// Reconciles the stored setting with what can be used now. An open Outlook session is preferred
// when no store is named; with neither store available the setting is emptied, the box disabled,
// and wabInUse and the folders stay as they were.
void PhoneBookDialogBase::SelectDefaultStore(CComboBox& folderBox) {
  CWaitCursor wait;
  const CString outlookName = LoadResourceString(kOutlookStoreName);
  const CString addressBookName = LoadResourceString(kAddressBookStoreName);
  CString available;
  if (IsOutlookPhoneBookOpen()) {
    available = outlookName;
  } else if (IsWabPhoneBookAvailable()) {
    available = addressBookName;
  }
  if (available.IsEmpty()) {
    SetDefaultPhoneBookName(CString());
    folderBox.EnableWindow(FALSE);
    return;
  }
  folderBox.EnableWindow(TRUE);
  CString name = GetDefaultPhoneBookName();
  if (name.IsEmpty()) {
    name = available;
    SetDefaultPhoneBookName(name);
  }
  // At least one store is available here, so when the named one cannot be used the other can, and
  // the setting is rewritten to match wabInUse.
  if (!IsAddressBookStoreName(name)) {
    if (!IsOutlookPhoneBookOpen()) {
      wabInUse = 1;
      SetDefaultPhoneBookName(addressBookName);
    } else {
      wabInUse = 0;
    }
  } else if (!IsWabPhoneBookAvailable()) {
    SetDefaultPhoneBookName(outlookName);
    wabInUse = 0;
  } else {
    wabInUse = 1;
  }
  const CString shown = wabInUse ? addressBookName : m_outlook.GetDefaultFolderName();
  // This temporary item is selected only so that FillFolderBox reads its text as the choice to
  // restore after it empties the box.
  folderBox.SetCurSel(folderBox.AddString(shown));
  // Without this a folder list that is already filled would make FillFolderBox return at once,
  // leaving just the temporary item.
  foldersDirty = 1;
  FillFolderBox(folderBox);
}

void PhoneBookDialogBase::FillFolderBox(CComboBox& folderBox) {
  CWaitCursor wait;
  // An empty folder list is fetched again on every call, even when not dirty.
  if (!folders.empty() && foldersDirty == 0) return;
  folders.clear();
  std::vector<PhoneBookFolder> addressBook, outlook;
  m_addressBook.GetFolders(addressBook);
  m_outlook.GetFolders(outlook);
  // The store in use comes first, so its folders lead the box and are found first when names are
  // equal in both.
  std::vector<PhoneBookFolder>& first = wabInUse ? addressBook : outlook;
  std::vector<PhoneBookFolder>& second = wabInUse ? outlook : addressBook;
  folders.insert(folders.end(), first.begin(), first.end());
  folders.insert(folders.end(), second.begin(), second.end());

  CString remembered;
  if (folderBox.GetCurSel() >= 0) folderBox.GetLBText(folderBox.GetCurSel(), remembered);
  folderBox.ResetContent();
  for (size_t i = 0; i < folders.size(); ++i) {
    // A hidden folder keeps its place in the vector, so an item's position can differ from its
    // folder index; the item data bridges the two.
    if (folders[i].GetHidden()) continue;
    CString text;
    // The empty string padded to a width gives the indent: depth 2 gives 8 blanks before the name,
    // depth 0 none.
    text.Format("%*s%s", int(folders[i].GetDepth()) * kIndentPerDepth, "", folders[i].GetName().GetString());
    folderBox.SetItemData(folderBox.AddString(text), DWORD_PTR(i));
  }
  // The item data is one past the last folder index, which CurrentFolder takes as no folder.
  if (m_outlook.IsOffered() && !IsOutlookPhoneBookOpen())
    folderBox.SetItemData(folderBox.AddString(LoadResourceString(kOutlookStoreName)), DWORD_PTR(folders.size()));
  int found = remembered.IsEmpty() ? CB_ERR : folderBox.FindString(-1, remembered);
  // Text read from a filled box already has its indent, but the plain name from SelectDefaultStore
  // does not, so it is tried once more as a folder of depth 1.
  if (found == CB_ERR && !remembered.IsEmpty()) {
    CString indented;
    indented.Format("%*s%s", kIndentPerDepth, "", remembered.GetString());
    found = folderBox.FindString(-1, indented);
  }
  // CB_ERR clears the selection. Setting it from code sends no CBN_SELCHANGE, so callers show the
  // folder themselves.
  folderBox.SetCurSel(found);
  foldersDirty = 0;
}

// Goes by the setting, not by wabInUse, so SelectDefaultStore has to run before it. Every call
// adds the columns, so it is meant for a list that has none yet.
void PhoneBookDialogBase::LoadDefaultStore(CListCtrlEx& list) {
  list.AddColumn(LoadResourceString(kNameColumn), 0, kNameWidth);
  list.AddColumn(LoadResourceString(kCompanyColumn), 1, kCompanyWidth);
  list.AddColumn(LoadResourceString(kFaxColumn), 2, kFaxWidth);
  if (IsAddressBookStoreName(GetDefaultPhoneBookName())) {
    TellOfUnreadableContactFiles();
    entries = m_addressBook.GetContacts(0, nullptr);
  } else {
    entries = m_outlook.GetContacts(m_outlook.GetDefaultFolderId());
  }
  FillList(list);
}

// The pointer is good until FillFolderBox next rebuilds the folders; code that opens a dialog
// first takes a copy.
const PhoneBookFolder* PhoneBookDialogBase::CurrentFolder(CComboBox& folderBox) const {
  const int item = folderBox.GetCurSel();
  if (item < 0) return nullptr;
  const size_t index = size_t(folderBox.GetItemData(item));
  return index < folders.size() ? &folders[index] : nullptr;
}

void PhoneBookDialogBase::LoadEntries(const PhoneBookFolder& folder) {
  if (folder.GetStoreKind() == PhoneBookFolder::kAddressBook) {
    TellOfUnreadableContactFiles();
    entries = m_addressBook.GetContacts(folder.GetEntryIdSize(), folder.GetEntryId());
  } else {
    entries = m_outlook.GetContacts(folder.GetOutlookFolderId());
  }
}

void PhoneBookDialogBase::ShowFolder(CComboBox& folderBox, CListCtrlEx& list) {
  CWaitCursor wait;
  entries.clear();
  // The extra item of the contacts store not started yet has no folder: an empty list.
  if (const PhoneBookFolder* folder = CurrentFolder(folderBox)) LoadEntries(*folder);
  FillList(list);
}

void PhoneBookDialogBase::ChangeFolder(CComboBox& folderBox, CListCtrlEx& list) {
  const int item = folderBox.GetCurSel();
  CString text;
  if (item >= 0) folderBox.GetLBText(item, text);
  if (IsOutlookStoreName(text) && m_outlook.IsOffered()) {
    // StartSession tries only once unless re-armed, so the attempt mark is cleared just before it.
    m_outlook.SetStartAttempted(false);
    const BYTE started = m_outlook.StartSession();
    // Rebuilds the box around the store now usable; if the start failed, the selection made here
    // stands and its folder is shown below.
    SelectDefaultStore(folderBox);
    if (started == 1) folderBox.SetCurSel(folderBox.FindString(-1, LoadResourceString(kOutlookStoreName)));
  }
  ShowFolder(folderBox, list);
  list.SetSelectedItem(0);
  // Gives back the capture taken in OnFolderBoxNotify, but only if this box still holds it.
  if (::GetCapture() == folderBox.GetSafeHwnd()) ::ReleaseCapture();
}

void PhoneBookDialogBase::FillList(CListCtrlEx& list) {
  list.DeleteAllItems();
  for (size_t i = 0; i < entries.size(); ++i) {
    const int row = int(i);
    list.AddItem(row, 0, entries[i].GetName());
    list.AddItem(row, 1, entries[i].GetCompany());
    list.AddItem(row, 2, entries[i].GetFaxNumber());
    // Rows and entries agree only until a row is deleted. After row 1 of three goes, the new row 1
    // still carries 2 and so finds entries[2].
    list.SetItemData(row, DWORD_PTR(i));
    if (entries[i].IsGroup()) list.SetItemBold(row, TRUE);
  }
  // Ten entries keep the width of 120; eleven bring it down to 105.
  list.SetColumnWidth(2, entries.size() <= kRowsWithoutScrollBar ? kFaxWidth : kFaxWidthBesideScrollBar);
}

Contact* PhoneBookDialogBase::EntryOfRow(CListCtrlEx& list, int row) {
  if (row < 0) return nullptr;
  const size_t index = size_t(list.GetItemData(row));
  return index < entries.size() ? &entries[index] : nullptr;
}

Contact PhoneBookDialogBase::NewContact(CComboBox& folderBox, CListCtrlEx& list) {
  const PhoneBookFolder* folder = CurrentFolder(folderBox);
  if (!folder) return Contact();  // no folder to put it in
  const PhoneBookFolder target = *folder;
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kNewContactTitle));
  if (dialog.DoModal() != IDOK) return Contact();
  Contact entered = static_cast<const Contact&>(dialog);
  BYTE ok = 0;
  if (target.GetStoreKind() == PhoneBookFolder::kAddressBook) {
    ok = m_addressBook.AddContact(entered, target.GetEntryIdSize(), target.GetEntryId());
  } else {
    entered.SetOutlookEntry(TRUE);
    ok = m_outlook.AddContact(entered, target.GetOutlookFolderId());
  }
  // A refusal leaves the list untouched, yet the contact is returned as entered either way.
  if (ok) {
    entries.clear();
    LoadEntries(target);
    FillList(list);
  }
  return entered;
}

// The dialog itself creates the group; what remains is to list the folder again and mark the
// folder box for a refill at its next drop-down.
CString PhoneBookDialogBase::NewGroup(CComboBox& folderBox, CListCtrlEx& list) {
  const PhoneBookFolder* folder = CurrentFolder(folderBox);
  if (!folder) return CString();
  const PhoneBookFolder target = *folder;
  NewGroupDialog dialog;
  dialog.SetFolder(target);
  if (dialog.DoModal() != IDOK) return CString();
  entries.clear();
  LoadEntries(target);
  FillList(list);
  foldersDirty = 1;
  return dialog.GetGroupName();
}

void PhoneBookDialogBase::EditContact(CComboBox& folderBox, CListCtrlEx& list) {
  const int row = list.GetNextSelectedItem(-1);
  Contact* entry = EntryOfRow(list, row);
  if (!entry) return;
  // Changes go into a copy, so a cancelled or refused edit leaves the entry and its row as they
  // were.
  Contact copy = *entry;
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kEditContactTitle));
  dialog.SetName(copy.GetName());
  dialog.SetCompany(copy.GetCompany());
  dialog.SetFaxNumber(copy.GetFaxNumber());
  if (dialog.DoModal() != IDOK || !dialog.IsChanged()) return;
  copy.SetName(dialog.GetName());
  copy.SetCompany(dialog.GetCompany());
  copy.SetFaxNumber(dialog.GetFaxNumber());
  BYTE ok = 0;
  if (!copy.IsOutlookEntry()) {
    const PhoneBookFolder* folder = CurrentFolder(folderBox);
    // With no folder chosen, the address book is told to treat the contact as part of the whole
    // book.
    ok = folder ? m_addressBook.ModifyContact(copy, folder->GetEntryIdSize(), folder->GetEntryId())
                : m_addressBook.ModifyContact(copy, kWholeAddressBook, nullptr);
  } else {
    ok = m_outlook.ModifyContact(copy);
  }
  if (!ok) return;
  // The texts come from the copy, not the dialog, because the Outlook store may hand the number
  // back in its own form. The entry pointer is written afterwards, so nothing may reload the
  // entries before that.
  list.SetItemText(row, 0, copy.GetName());
  list.SetItemText(row, 1, copy.GetCompany());
  list.SetItemText(row, 2, copy.GetFaxNumber());
  list.Update(row);
  *entry = copy;
}

void PhoneBookDialogBase::EditGroup(CComboBox& folderBox, CListCtrlEx& list) {
  const int row = list.GetNextSelectedItem(-1);
  Contact* entry = EntryOfRow(list, row);
  if (!entry) return;
  GroupDialog dialog;
  dialog.SetTitle(LoadResourceString(kEditGroupTitle));
  dialog.SetGroup(*entry);
  if (const PhoneBookFolder* folder = CurrentFolder(folderBox)) dialog.SetFolder(*folder);
  // Kept by value because ShowFolder empties the entries, after which the entry pointer is no
  // longer valid.
  const Contact group = *entry;
  const bool renamed = dialog.DoModal() == IDOK && dialog.IsNameWritten();
  if (renamed) foldersDirty = 1;  // the folder box names groups too
  if (!CurrentFolder(folderBox)) {  // no folder to list again
    if (renamed) {
      list.SetItemText(row, 0, dialog.GetGroupName());
      entry->SetName(dialog.GetGroupName());
    }
    return;
  }
  // The members written may have left the book (a removed member of an address book group is
  // deleted) or joined it, also when a contacts store took an edit at once and the dialog was
  // cancelled after: the folder is listed again, with the group still selected.
  ShowFolder(folderBox, list);
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const Contact* shown = EntryOfRow(list, i);
    // The group is sought by its store identity, since listing again builds new records and may
    // move it to another row.
    if (shown && SameStoreEntry(*shown, group)) {
      list.SetSelectedItem(i);
      return;
    }
  }
  list.SetSelectedItem(std::min(row, list.GetItemCount() - 1));
}

void PhoneBookDialogBase::EditSelected(CComboBox& folderBox, CListCtrlEx& list) {
  const Contact* entry = EntryOfRow(list, list.GetNextSelectedItem(-1));
  if (!entry) return;
  if (entry->IsGroup()) {
    EditGroup(folderBox, list);
  } else {
    EditContact(folderBox, list);
  }
}

// Each entry is deleted from its store first and rows are only noted, since removing them inside
// the loop would shift the positions GetNextSelectedItem continues from. Entries a store refuses
// keep their rows.
void PhoneBookDialogBase::DeleteSelected(CComboBox& folderBox, CListCtrlEx& list) {
  const int first = list.GetNextSelectedItem(-1);
  if (first < 0) return;
  std::vector<int> deleted;
  bool groupDeleted = false;
  for (int row = first; row >= 0; row = list.GetNextSelectedItem(row)) {
    Contact* entry = EntryOfRow(list, row);
    if (!entry) continue;
    BYTE ok = 0;
    if (!entry->IsOutlookEntry()) {
      ok = m_addressBook.DeleteEntry(*entry);
    } else if (entry->IsGroup()) {
      ok = m_outlook.DeleteGroup(*entry);
    } else {
      ok = m_outlook.DeleteContact(*entry);
    }
    if (entry->IsGroup() && ok) {
      foldersDirty = 1;
      groupDeleted = true;
    }
    if (ok) deleted.push_back(row);
  }
  if (groupDeleted && CurrentFolder(folderBox)) {
    // An address book group goes with its members, which may be listed beside it: the folder is
    // listed again rather than losing only the rows of the selection.
    ShowFolder(folderBox, list);
  } else {
    // The last first, so the rows still to go keep their positions; entries stay as they are so
    // the other rows' item data still point at theirs.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) list.DeleteItem(*it);
  }
  const int count = list.GetItemCount();
  // Selects the row that moved into the first deleted place, or the last one: with rows 3 and 4 of
  // five deleted, three remain and row 2 is selected.
  if (count > 0) list.SetSelectedItem(std::min(first, count - 1));
}

BOOL PhoneBookDialogBase::OnFolderBoxNotify(UINT code, CComboBox& folderBox, bool testMode) {
  switch (code) {
    case CBN_DROPDOWN:
      if (!testMode) FillFolderBox(folderBox);
      break;
    // TRUE leaves the new choice to the caller, for which ChangeFolder is the matching operation.
    case CBN_SELCHANGE: return TRUE;
    case CBN_SETFOCUS:
      if (folderBox.GetDroppedState()) folderBox.SetCapture();
      break;
    case CBN_CLOSEUP:
      if (::GetCapture() == folderBox.GetSafeHwnd()) ::ReleaseCapture();
      break;
    default: break;
  }
  return FALSE;
}

void PhoneBookDialogBase::ShowListMenu(CWnd& owner, CListCtrlEx& list, UINT menuId, CPoint point, UINT editCommand,
                                       std::initializer_list<UINT> needSelection) {
  // Windows passes -1, -1 when the menu is opened from the keyboard and there is no mouse
  // position.
  if (point.x == -1 && point.y == -1) {
    CRect r;
    list.GetWindowRect(&r);
    point = r.CenterPoint();
  }
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  // The popup belongs to the menu object, which must outlive the tracking call below.
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const UINT selected = list.GetSelectedCount();
  const UINT off = MF_BYCOMMAND | MF_DISABLED | MF_GRAYED;
  if (selected != 1) popup->EnableMenuItem(editCommand, off);
  if (selected == 0)
    for (UINT command : needSelection) popup->EnableMenuItem(command, off);
  popup->TrackPopupMenu(ContextMenuFlags(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, TPM_LEFTALIGN), point.x, point.y, &owner);
}
