/*
 * Runs the member list for the group dialogs and leaves the changes themselves to the derived
 * class. WindowProc turns buttons, menu commands and a double click into NewMember, EditMember and
 * RemoveMembers, and keeps the default button in step with the list's focus and selection. A
 * derived OnInitDialog has to call SubclassControls before it uses the list or the name field.
 * After a change to the selection UpdateButtons must run, as the double click and the default
 * button go by the edit button's state.
 */
#include "client/records/MemberListDialog.h"

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/MenuAlignment.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/menu.h"

void MemberListDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kGroupNameEdit, m_strGroupName);
  // The name's length, 1 to 128 characters, is checked when it is read from the control, not when
  // it is shown.
  if (dx->m_bSaveAndValidate) {
    DDV_MinTextLength(dx, m_strGroupName, 1);
    DDV_MaxChars(dx, m_strGroupName, kGroupNameMaxChars);
  }
}

bool MemberListDialog::AcceptTypedName() {
  if (!UpdateData(TRUE)) return false;
  // Trimmed on a copy, just to find blank names: a single space passes the minimum length of 1 but
  // is refused here, while " Sales " is accepted with its spaces.
  CString trimmed = m_strGroupName;
  trimmed.Trim();
  if (!trimmed.IsEmpty()) return true;
  ShowMessageBox(kBlankNameCaption, kBlankNameText, MB_ICONEXCLAMATION, 0);
  GotoDlgCtrl(&m_nameEdit);
  return false;
}

void MemberListDialog::SubclassControls() {
  m_nameEdit.SubclassDlgItem(kGroupNameEdit, this);
  m_memberList.SubclassDlgItem(kGroupMemberList, this);
}

std::vector<int> MemberListDialog::SelectedItems() const {
  std::vector<int> items;
  const int count = m_memberList.GetCount();
  // An item counts as selected when GetSel is above 0, since its error value is negative.
  for (int i = 0; i < count; ++i)
    if (m_memberList.GetSel(i) > 0) items.push_back(i);
  return items;
}

void MemberListDialog::UpdateButtons() {
  const std::vector<int> selected = SelectedItems();
  const bool canEdit = selected.size() == 1 && IsEditable(selected[0]);
  if (CWnd* edit = GetDlgItem(kGroupEditMemberButton)) edit->EnableWindow(canEdit);
  if (CWnd* remove = GetDlgItem(kGroupRemoveButton)) remove->EnableWindow(!selected.empty());
}

void MemberListDialog::SetCount(int count) {
  CString text;
  text.Format("%d", count);
  SetDlgItemText(kGroupCountText, text);
}

void MemberListDialog::MakeDefault(UINT id) {
  SetDefID(id);
}

bool MemberListDialog::ConfirmRemove() {
  return ShowMessageBox(kRemoveCaption, kRemoveQuestion, MB_YESNO, 0) == IDYES;
}

void MemberListDialog::AfterRemove(int firstRemoved) {
  if (m_memberList.GetCount() > 0) {
    // The position can lie past the new end: removing item 4 of 0 to 4 leaves 0 to 3.
    m_memberList.SelectItemClamped(firstRemoved);
  } else if (CWnd* add = GetDlgItem(kGroupNewMemberButton)) {
    // The focus moves before UpdateButtons disables the remove button, because a disabled control
    // that has the focus gets no keyboard input.
    MakeDefault(kGroupNewMemberButton);
    GotoDlgCtrl(add);
  }
  UpdateButtons();
  SetCount(m_memberList.GetCount());
}

void MemberListDialog::ShowMemberMenu(CPoint point) {
  // A menu opened from the keyboard comes with -1, -1 instead of a position and is placed at the
  // middle of the list.
  if (point.x == -1 && point.y == -1) {
    CRect r;
    m_memberList.GetWindowRect(&r);
    point = r.CenterPoint();
  } else if (!(::GetKeyState(VK_CONTROL) & 0x8000)) {
    // A right click on an unselected member selects it alone first.
    CPoint client = point;
    m_memberList.ScreenToClient(&client);
    // The message takes client coordinates. Its low word is the item, and a nonzero high word
    // means the point lies outside the list's client area.
    const DWORD hit = DWORD(m_memberList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y)));
    const int item = int(LOWORD(hit));
    if (HIWORD(hit) == 0 && m_memberList.GetSel(item) <= 0) {
      m_memberList.SelectOnly(item);
      UpdateButtons();
    }
  }
  CMenu menu;
  if (!menu.LoadMenu(kGroupMemberMenu)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const size_t selected = SelectedItems().size();
  const UINT off = MF_BYCOMMAND | MF_DISABLED | MF_GRAYED;
  if (selected != 1) popup->EnableMenuItem(kGroupEditMemberCommand, off);
  if (selected == 0) popup->EnableMenuItem(kGroupRemoveCommand, off);
  popup->TrackPopupMenu(ContextMenuFlags(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 0), point.x, point.y, this);
}

LRESULT MemberListDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kGroupNewMemberButton:
        case kGroupNewMemberCommand: NewMember(); return 0;
        case kGroupEditMemberButton:
        case kGroupEditMemberCommand: EditMember(); return 0;
        case kGroupRemoveButton:
        case kGroupRemoveCommand: RemoveMembers(); return 0;
        case kGroupMemberList: {
          const UINT code = HIWORD(wParam);
          CWnd* edit = GetDlgItem(kGroupEditMemberButton);
          const bool editOn = edit && edit->IsWindowEnabled();
          if (code == LBN_SELCHANGE) {
            // Updated first, since the edit button's new state decides the default; editOn still
            // holds the state from before the change.
            UpdateButtons();
            MakeDefault(edit && edit->IsWindowEnabled() ? kGroupEditMemberButton : kGroupRemoveButton);
          } else if (code == LBN_SETFOCUS) {
            if (editOn) MakeDefault(kGroupEditMemberButton);
          } else if (code == LBN_KILLFOCUS) {
            MakeDefault(IDOK);
          } else if (code == LBN_DBLCLK) {
            if (editOn) EditMember();
          }
          break;
        }
        default: break;
      }
      break;
    case WM_CONTEXTMENU:
      // The casts keep the sign: 0xFFFF becomes -1, by which ShowMemberMenu knows the keyboard
      // case, and a monitor left of the main one has negative positions.
      ShowMemberMenu(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
      return 0;
    case WM_INITMENUPOPUP:
      return 0;  // the menu's states are set when it opens
    case WM_TIMER:
      if (wParam == kGroupTestTimer) {
        // Stopped first, because the open menu runs its own message loop, in which the timer would
        // fire again.
        KillTimer(kGroupTestTimer);
        if (IsTestMode()) {
          CRect r;
          m_memberList.GetWindowRect(&r);
          ShowMemberMenu(r.CenterPoint());
        }
        return 0;
      }
      break;
    case kHelpRequestMessage:
      return TRUE;  // no help for these dialogs
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
