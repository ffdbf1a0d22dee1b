/*
 * Lets the user gather fax recipients from the folders of the phone book and keeps the result in
 * one vector. Each recipient row carries as item data the index of its contact in that vector, so
 * vector and list have to change together; a removal therefore fills the list anew. Commands,
 * notifications, the context menu and the test timer come in through WindowProc, which calls the
 * method for each. After a change of selection the buttons are enabled again from the counts of
 * selected rows.
 */
#include "client/records/SelectFromPhoneBookDialog.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/PhoneBookStrings.h"
#include "platform/comctl/listview.h"

namespace {
constexpr UINT_PTR kTestTimer = 5;
constexpr UINT kTestDelayMs = 2000;
}  // namespace

// A contact yields itself. A group is read from Outlook when it is marked as an Outlook entry or
// has an Outlook id, otherwise from the address book by its entry id.
std::vector<Contact> ExpandToRecipients(const Contact& entry, WabPhoneBook& addressBook, OutlookPhoneBook& outlook) {
  if (!entry.IsGroup()) return {entry};
  std::vector<Contact> members = entry.IsOutlookEntry() || !entry.GetFirstOutlookId().IsEmpty()
                                     ? outlook.GetContacts(entry.GetFirstOutlookId())
                                     : addressBook.GetContacts(entry.GetEntryIdSize(), entry.GetEntryId());
  // Groups inside the group are dropped, not opened: a group of three contacts and one sub-group
  // yields three recipients.
  members.erase(std::remove_if(members.begin(), members.end(), [](const Contact& c) { return c.IsGroup(); }),
                members.end());
  return members;
}

bool IsSendableNumber(const CString& number) {
  if (number.IsEmpty()) return false;
  // The cast matters where char is signed: a byte such as 0xE9 would otherwise reach the check as
  // a negative value.
  for (int i = 0; i < number.GetLength(); ++i)
    if (!IsPhoneNumberChar(static_cast<unsigned char>(number[i]))) return false;
  return true;
}

BOOL SelectFromPhoneBookDialog::OnInitDialog() {
  // The members have to be attached to their windows before the calls on them below.
  m_addButton.SubclassDlgItem(kPickerAddButton, this);
  m_phoneBookList.SubclassDlgItem(kPickerPhoneBookList, this);
  m_recipientsList.SubclassDlgItem(kPickerRecipientsList, this);
  m_folderBox.SubclassDlgItem(kPickerFolderBox, this);
  CDialog::OnInitDialog();
  m_recipientsList.AddColumn(LoadResourceString(kNameColumn), 0, 130);
  m_recipientsList.AddColumn(LoadResourceString(kCompanyColumn), 1, 125);
  m_recipientsList.AddColumn(LoadResourceString(kFaxColumn), 2, 120);
  m_phoneBookList.SetExtendedStyle(m_phoneBookList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_recipientsList.SetExtendedStyle(m_recipientsList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_recipientsList.EnableSort(FALSE);
  // The control's own text is the format for the count, so it has to be read before ShowCount
  // overwrites it.
  GetDlgItemText(kPickerCountText, m_strCountFormat);
  ShowCount();
  m_addButton.LoadBitmap(kPickerAddBitmap, FALSE, RGB(255, 255, 255));
  m_addButton.SetHorizontalAlignment(BS_RIGHT);
  // In test mode no store is loaded: the folder names and the columns of the phone book list are
  // put in here, and the timer later opens the box or menu under test.
  if (IsTestMode()) {
    m_folderBox.AddString(LoadResourceString(kAddressBookStoreName));
    m_folderBox.AddString(LoadResourceString(kOutlookStoreName));
    m_folderBox.SetCurSel(0);
    m_phoneBookList.AddColumn(LoadResourceString(kNameColumn), 0, 130);
    m_phoneBookList.AddColumn(LoadResourceString(kCompanyColumn), 1, 125);
    m_phoneBookList.AddColumn(LoadResourceString(kFaxColumn), 2, 120);
    SetTimer(kTestTimer, kTestDelayMs);
  } else {
    SelectDefaultStore(m_folderBox);
    LoadDefaultStore(m_phoneBookList);
    // Selected before the buttons are updated, since their state follows from the number of
    // selected rows.
    m_phoneBookList.SetSelectedItem(0);
    UpdatePhoneBookButtons();
    UpdateRemoveButton();
  }
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
  return TRUE;
}

void SelectFromPhoneBookDialog::ShowCount() {
  CString text;
  text.Format(m_strCountFormat, m_recipientsList.GetItemCount());
  SetDlgItemText(kPickerCountText, text);
}

// Editing needs exactly one row, deleting and adding at least one: with three rows selected, only
// the edit button is off.
void SelectFromPhoneBookDialog::UpdatePhoneBookButtons() {
  const UINT selected = m_phoneBookList.GetSelectedCount();
  if (CWnd* edit = GetDlgItem(kPickerEditButton)) edit->EnableWindow(selected == 1);
  if (CWnd* remove = GetDlgItem(kPickerDeleteButton)) remove->EnableWindow(selected >= 1);
  m_addButton.EnableWindow(selected >= 1);
}

void SelectFromPhoneBookDialog::UpdateRemoveButton() {
  if (CWnd* remove = GetDlgItem(kPickerRemoveButton)) remove->EnableWindow(m_recipientsList.GetSelectedCount() > 0);
}

// The contact must already be in the vector at this index, as the row's texts are read from there.
void SelectFromPhoneBookDialog::AppendRecipientRow(size_t index) {
  const int row = m_recipientsList.GetItemCount();
  m_recipientsList.AddItem(row, 0, chosen[index].GetName());
  m_recipientsList.AddItem(row, 1, chosen[index].GetCompany());
  m_recipientsList.AddItem(row, 2, chosen[index].GetFaxNumber());
  m_recipientsList.SetItemData(row, DWORD_PTR(index));
}

void SelectFromPhoneBookDialog::AddSelected() {
  // One message per call, however many numbers are refused; the usable ones are still added.
  bool warned = false;
  for (int row = m_phoneBookList.GetNextSelectedItem(-1); row >= 0; row = m_phoneBookList.GetNextSelectedItem(row)) {
    const size_t index = size_t(m_phoneBookList.GetItemData(row));
    if (index >= GetEntryCount()) continue;
    for (const Contact& candidate : ExpandToRecipients(GetEntry(index), m_memberAddressBook, m_memberOutlook)) {
      if (!IsSendableNumber(candidate.GetFaxNumber())) {
        if (!warned) ShowMessageBox(kBadNumberCaption, kBadNumberText, MB_ICONEXCLAMATION, 0);
        warned = true;
        continue;
      }
      // Nothing is compared with the earlier choices, so a contact added twice gets two rows. With
      // two recipients chosen, the next one gets index 2.
      chosen.push_back(candidate);
      AppendRecipientRow(chosen.size() - 1);
    }
    if (m_recipientsList.GetItemCount() > 0) m_recipientsList.SetSelectedItem(m_recipientsList.GetItemCount() - 1);
    UpdateRemoveButton();
    ShowCount();
  }
}

// Erases the contacts behind the selected rows, then rebuilds the list. With rows 1 and 3 of five
// selected, index 3 goes first, then 1, and the three left are numbered 0 to 2 again.
void SelectFromPhoneBookDialog::RemoveSelected() {
  const int first = m_recipientsList.GetNextSelectedItem(-1);
  if (first < 0) return;
  std::vector<size_t> gone;
  for (int row = first; row >= 0; row = m_recipientsList.GetNextSelectedItem(row))
    gone.push_back(size_t(m_recipientsList.GetItemData(row)));
  // The highest index first, so the others stay valid while erasing.
  std::sort(gone.rbegin(), gone.rend());
  for (size_t index : gone)
    if (index < chosen.size()) chosen.erase(chosen.begin() + std::ptrdiff_t(index));
  // The indices stored in the old rows no longer fit the shortened vector, so all rows are made
  // anew.
  m_recipientsList.DeleteAllItems();
  for (size_t i = 0; i < chosen.size(); ++i) AppendRecipientRow(i);
  const int count = m_recipientsList.GetItemCount();
  // The selection stays where the first removed row was, or moves to the new last row: after
  // removing row 4 of rows 0 to 4 it is row 3.
  if (count > 0) m_recipientsList.SetSelectedItem(std::min(first, count - 1));
  UpdateRemoveButton();
  ShowCount();
  CWnd* remove = GetDlgItem(kPickerRemoveButton);
  if (remove && remove->IsWindowEnabled()) {
    GotoDlgCtrl(remove);
  } else if (CWnd* ok = GetDlgItem(IDOK)) {
    // With the list empty the remove button is disabled and cannot keep the focus, so OK becomes
    // the default button and takes it.
    SetDefID(IDOK);
    GotoDlgCtrl(ok);
  }
}

void SelectFromPhoneBookDialog::DeleteSelectedEntries() {
  if (ShowMessageBox(kRemoveCaption, kRemoveQuestion, MB_YESNO, 0) != IDYES) return;
  // Read before the deletion, which takes the selected rows away.
  const int mark = m_phoneBookList.GetNextSelectedItem(-1);  // the list keeps no separate mark
  DeleteSelected(m_folderBox, m_phoneBookList);
  UpdatePhoneBookButtons();
  const int count = m_phoneBookList.GetItemCount();
  // The clamp also turns -1, no selected row, into row 0.
  if (count > 0) m_phoneBookList.SetSelectedItem(std::clamp(mark, 0, count - 1));
  // Needed a second time, because the selection was changed after the first update.
  UpdatePhoneBookButtons();
  CWnd* del = GetDlgItem(kPickerDeleteButton);
  if (del && del->IsWindowEnabled()) {
    GotoDlgCtrl(del);
  } else {
    NextDlgCtrl();
  }
}

// The chosen recipients are left alone, so they can be gathered from several folders.
void SelectFromPhoneBookDialog::ChangeFolder() {
  PhoneBookDialogBase::ChangeFolder(m_folderBox, m_phoneBookList);
  UpdatePhoneBookButtons();
}

BOOL SelectFromPhoneBookDialog::PreTranslateMessage(MSG* msg) {
  // Enter on the add button adds the selection instead of closing the dialog.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_addButton.GetSafeHwnd()) {
    AddSelected();
    // TRUE ends the handling of the key here, before the dialog can turn it into a press of its
    // default button.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// Messages answered with a return never reach the base class; those that break out, list
// notifications among them, go on to it.
LRESULT SelectFromPhoneBookDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kPickerAddButton:
        case kPickerAddCommand: AddSelected(); return 0;
        case kPickerRemoveButton: RemoveSelected(); return 0;
        case kPickerDeleteButton:
        case kPickerDeleteCommand: DeleteSelectedEntries(); return 0;
        case kPickerEditButton:
        case kPickerEditCommand: EditSelected(m_folderBox, m_phoneBookList); return 0;
        case kPickerNewGroupButton:
        case kPickerNewGroupCommand:
          NewGroup(m_folderBox, m_phoneBookList);
          m_phoneBookList.SetSelectedItem(0);
          UpdatePhoneBookButtons();
          return 0;
        case kPickerNewContactButton:
        case kPickerNewContactCommand:
          NewContact(m_folderBox, m_phoneBookList);
          // An empty list is skipped, as its last row would be -1.
          if (m_phoneBookList.GetItemCount() > 0) m_phoneBookList.SetSelectedItem(m_phoneBookList.GetItemCount() - 1);
          UpdatePhoneBookButtons();
          return 0;
        case kPickerFolderBox:
          if (OnFolderBoxNotify(HIWORD(wParam), m_folderBox, IsTestMode())) ChangeFolder();
          return 0;
        default: break;
      }
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (!hdr) break;
      if (hdr->idFrom == kPickerPhoneBookList) {
        if (hdr->code == UINT(NM_DBLCLK)) {
          AddSelected();
        } else if (hdr->code == UINT(NM_CLICK) || hdr->code == UINT(LVN_ITEMCHANGED)) {
          // The selection can also change by keyboard or by a call from code, without a click, so
          // both notifications lead here.
          UpdatePhoneBookButtons();
        } else if (hdr->code == UINT(NM_RETURN)) {
          CWnd* edit = GetDlgItem(kPickerEditButton);
          // The button's state stands for the rule that exactly one row is selected.
          if (edit && edit->IsWindowEnabled()) EditSelected(m_folderBox, m_phoneBookList);
        }
      } else if (hdr->idFrom == kPickerRecipientsList && (hdr->code == UINT(NM_CLICK) || hdr->code == UINT(LVN_ITEMCHANGED))) {
        UpdateRemoveButton();
      }
      break;
    }
    case WM_CONTEXTMENU:
      if (HWND(wParam) == m_phoneBookList.m_hWnd) {
        // Screen coordinates can be negative on a monitor left of or above the main one: the word
        // 0xFFF6 has to become -10, not 65526. A menu opened by keyboard comes with -1, -1.
        ShowListMenu(*this, m_phoneBookList, kPickerMenu, CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))),
                     kPickerEditCommand, {kPickerDeleteCommand, kPickerAddCommand});
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      return 0;
    case WM_TIMER:
      if (wParam == kTestTimer) {
        // A window timer repeats until it is killed; without this the test action would come again
        // every two seconds.
        KillTimer(kTestTimer);
        if (GetTestCase() == 249) m_folderBox.ShowDropDown(TRUE);
        if (GetTestCase() == 349)
          ShowListMenu(*this, m_phoneBookList, kPickerMenu, CPoint(-1, -1), kPickerEditCommand,
                       {kPickerDeleteCommand, kPickerAddCommand});
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
