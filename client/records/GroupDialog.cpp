/*
 * Edits a stored group through a vector of entries, each a contact with the change made to it.
 * SetGroup has to run before the dialog opens: it picks the store and loads the entries that
 * OnInitDialog lists. The list box refers to entries by index, so code that erases entries must
 * rebuild the list. OnOK renames the group first and then writes entry by entry. An Outlook
 * group's additions and edits are in the store by then, while its removals and the address book
 * changes wait for OK.
 */
#include "client/records/GroupDialog.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/ContactDialog.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/ddx.h"

namespace {
// Indexed by MemberState, so the order has to follow the enum: kRemoved is 2 and picks the DELETED
// line.
const char* const kStateLines[] = {"UNMODIFIED %s %s\n", "MODIFIED   %s %s\n", "DELETED    %s %s\n",
                                   "ADDED      %s %s\n"};
}  // namespace

void GroupDialog::SetGroup(const Contact& group) {
  m_group = group;
  m_strGroupName = group.GetName();
  // A first Outlook ID marks the group as Outlook's; a group without one is looked up by its
  // address book entry ID.
  if (group.GetFirstOutlookId().IsEmpty()) {
    outlookGroup = 0;
    storeMembers = m_addressBook.GetContacts(group.GetEntryIdSize(), group.GetEntryId());
  } else {
    outlookGroup = 1;
    storeMembers = m_outlook.GetContacts(group.GetFirstOutlookId());
  }
  memberEntries.clear();
  for (const Contact& member : storeMembers) memberEntries.push_back({0, kUnchanged, member});
}

GroupDialog::MemberEntry* GroupDialog::EntryAt(int item) {
  if (item < 0 || item >= m_memberList.GetCount()) return nullptr;
  // A list position is not an entry index, because removed entries stay in the vector unlisted.
  // With entry 1 of 0, 1, 2 removed, position 1 shows entry 2; the item data carries the index.
  const size_t index = size_t(m_memberList.GetItemData(item));
  return index < memberEntries.size() ? &memberEntries[index] : nullptr;
}

bool GroupDialog::IsEditable(int item) {
  const MemberEntry* entry = EntryAt(item);
  return entry && !entry->contact.IsGroup();
}

void GroupDialog::AddItem(size_t entry) {
  const Contact& member = memberEntries[entry].contact;
  // The font flag needs a font that exists, so a group whose bold font could not be created is
  // added without it.
  const UINT mask = WKLBI_TEXTCOLOR | WKLBI_BKCOLOR | WKLBI_SELTEXTCOLOR | WKLBI_SELBKCOLOR |
                    (member.IsGroup() && m_boldFont.GetSafeHandle() ? WKLBI_FONT : 0);
  const int item = m_memberList.AddString(member.GetName(), mask, member.IsGroup() ? &m_boldFont : nullptr);
  m_memberList.SetItemData(item, DWORD_PTR(entry));
}

void GroupDialog::RefreshList() {
  // Read before ResetContent, which drops the selection along with the items.
  const std::vector<int> selected = SelectedItems();
  const int keep = selected.empty() ? -1 : selected.front();
  m_memberList.ResetContent();
  for (size_t i = 0; i < memberEntries.size(); ++i)
    if (memberEntries[i].state != kRemoved) AddItem(i);
  m_memberList.SelectItemClamped(keep);
}

BOOL GroupDialog::OnInitDialog() {
  SubclassControls();
  // The bold font copies the dialog's own, changing the weight, and has to exist before AddItem
  // asks for it.
  if (HFONT font = GetFont()) {
    LOGFONTA lf{};
    ::GetObjectA(font, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    m_boldFont.CreateFontIndirect(&lf);
  }
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  // In test mode the members loaded stay unlisted; case 1241 starts the timer on which WindowProc
  // opens the member menu.
  if (IsTestMode()) {
    SetCount(0);
    if (GetTestCase() == 1241) SetTimer(kGroupTestTimer, kGroupTestDelayMs);
  } else {
    SetCount(int(storeMembers.size()));
    for (size_t i = 0; i < memberEntries.size(); ++i) AddItem(i);
    m_memberList.SelectItemClamped(-1);
    UpdateButtons();
    nameWritten = 0;
  }
  GotoDlgCtrl(&m_nameEdit);
  // FALSE tells Windows that the focus was set here; with TRUE it would choose the control itself.
  return FALSE;
}

void GroupDialog::NewMember() {
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kNewContactTitle));
  // Entries marked removed do not count among the existing contacts.
  CArray<Contact, const Contact&> existing;
  for (const MemberEntry& e : memberEntries)
    if (e.state != kRemoved) existing.Add(e.contact);
  dialog.SetExistingContacts(existing);
  if (dialog.DoModal() != IDOK) return;
  MemberEntry entry{1, kAdded, static_cast<const Contact&>(dialog)};
  if (outlookGroup) {
    entry.contact.SetOutlookEntry(TRUE);
    // AddContact puts the new item's IDs into entry.contact, so the entry is pushed after the call
    // and can be edited or deleted by those IDs later. A refusal leaves the list as it was.
    if (!m_outlook.AddContact(entry.contact, m_group.GetFirstOutlookId())) return;  // the store told the user
    entry.stored = true;
  }
  memberEntries.push_back(entry);
  RefreshList();
  m_memberList.SelectItemClamped(m_memberList.GetCount() - 1);
  UpdateButtons();
  SetCount(m_memberList.GetCount());
}

void GroupDialog::EditMember() {
  const std::vector<int> selected = SelectedItems();
  if (selected.size() != 1) return;
  const int item = selected[0];
  MemberEntry* entry = EntryAt(item);
  if (!entry) return;
  CContactDialog dialog;
  dialog.SetTitle(LoadResourceString(kEditContactTitle));
  dialog.SetName(entry->contact.GetName());
  dialog.SetCompany(entry->contact.GetCompany());
  dialog.SetFaxNumber(entry->contact.GetFaxNumber());
  CArray<Contact, const Contact&> others;
  // The edited member is left out, or its own old data would be among the contacts handed over for
  // comparison.
  for (const MemberEntry& e : memberEntries)
    if (&e != entry && e.state != kRemoved) others.Add(e.contact);
  dialog.SetExistingContacts(others);
  if (dialog.DoModal() != IDOK || !dialog.IsChanged()) return;
  // The copy carries over the IDs by which the store finds the contact, and the entry stays
  // untouched until the change is accepted.
  Contact changed = entry->contact;
  changed.SetName(dialog.GetName());
  changed.SetCompany(dialog.GetCompany());
  changed.SetFaxNumber(dialog.GetFaxNumber());
  if (outlookGroup && (entry->state != kAdded || entry->stored)) {
    // The contacts store takes an edit at once; a refusal keeps the member as it was.
    if (!m_outlook.ModifyContact(changed)) return;
    entry->contact = changed;
    if (entry->state != kAdded) entry->state = kChanged;
  } else {
    entry->contact = changed;
    // An added entry stays kAdded: the store does not have it yet, so OK must add it with the new
    // texts instead of modifying it.
    if (entry->state != kAdded) entry->state = kChanged;
  }
  m_memberList.SelectOnly(item);
  RefreshList();
  UpdateButtons();
}

void GroupDialog::RemoveMembers() {
  if (!ConfirmRemove()) return;
  const std::vector<int> selected = SelectedItems();
  if (selected.empty()) return;
  // Every selected entry is marked first and the added ones erased after: erasing while walking
  // the selection would shift the entries the other items point at.
  std::vector<size_t> erase;
  for (int item : selected) {
    const size_t index = size_t(m_memberList.GetItemData(item));
    if (index >= memberEntries.size()) continue;
    // A member added here and not stored is unknown to the store and simply leaves the vector. Any
    // other is kept as kRemoved for OK to delete.
    if (memberEntries[index].origin == 1 && !memberEntries[index].stored) {
      erase.push_back(index);
    } else {
      memberEntries[index].state = kRemoved;
    }
  }
  // Sorting through reverse iterators gives descending order: indexes 1 and 3 are erased as 3,
  // then 1, so the first erase does not move the second.
  std::sort(erase.rbegin(), erase.rend());
  for (size_t index : erase) memberEntries.erase(memberEntries.begin() + std::ptrdiff_t(index));
  // Erasing may have shifted the indexes held as item data, so the items are added anew.
  m_memberList.ResetContent();
  for (size_t i = 0; i < memberEntries.size(); ++i)
    if (memberEntries[i].state != kRemoved) AddItem(i);
  AfterRemove(selected.front());
}

// Outlook finds a contact by the IDs it carries; the address book's add and modify calls also need
// the group's entry ID.
bool GroupDialog::WriteEntry(MemberEntry& entry) {
  Contact& member = entry.contact;
  switch (entry.state) {
    case kChanged:
      return outlookGroup ? m_outlook.ModifyContact(member) != 0
                          : m_addressBook.ModifyContact(member, m_group.GetEntryIdSize(), m_group.GetEntryId()) != 0;
    case kRemoved:
      return outlookGroup ? m_outlook.DeleteContact(member) != 0 : m_addressBook.DeleteEntry(member) != 0;
    case kAdded:
      if (entry.stored) return true;
      return outlookGroup ? m_outlook.AddContact(member, m_group.GetFirstOutlookId()) != 0
                          : m_addressBook.AddContact(member, m_group.GetEntryIdSize(), m_group.GetEntryId()) != 0;
    default:
      return true;
  }
}

void GroupDialog::OnOK() {
  if (!AcceptTypedName()) return;
  if (m_strGroupName == m_group.GetName()) {
    nameWritten = 0;
  } else {
    // The rename is tried on a copy. Once it succeeds m_group takes the new name, so another OK
    // finds equal names and does not rename again.
    Contact renamed = m_group;
    renamed.SetName(m_strGroupName);
    const BYTE ok = outlookGroup ? m_outlook.RenameGroup(renamed) : m_addressBook.RenameGroup(m_folder, renamed);
    if (!ok) return;  // the store told the user; nothing of the members is written yet
    m_group = renamed;
    nameWritten = 1;
  }
  bool failed = false;
  for (MemberEntry& entry : memberEntries) {
    // After the first failure nothing more is written, but the loop runs on so that the debug
    // output gets a line for each entry.
    const bool written = failed ? false : WriteEntry(entry);
    CString line;
    line.Format(kStateLines[std::clamp(entry.state, 0, 3)], entry.contact.GetName().GetString(),
                entry.contact.GetFaxNumber().GetString());
    ::OutputDebugStringA(line);
    if (failed) continue;
    if (!written) {
      failed = true;
      continue;
    }
    // What was written is settled, so another OK after a failure writes only the rest.
    if (entry.state == kAdded) {
      entry.origin = 0;
      entry.stored = false;
    }
    // -1 marks a removal the store has carried out. It lies outside MemberState and is erased
    // after the loop, since erasing here would upset the iteration.
    entry.state = entry.state == kRemoved ? -1 : kUnchanged;
  }
  ::OutputDebugStringA("\n");
  memberEntries.erase(std::remove_if(memberEntries.begin(), memberEntries.end(),
                                     [](const MemberEntry& e) { return e.state == -1; }),
                      memberEntries.end());
  if (failed) {
    ShowMessageBox(kMemberWriteCaption, kMemberWriteFailed, MB_ICONEXCLAMATION, 0);
    // Settled removals have left the vector, so the item data is renewed before an entry is looked
    // up through it.
    RefreshList();
    UpdateButtons();
    return;
  }
  memberEntries.clear();
  CDialog::OnOK();
}
