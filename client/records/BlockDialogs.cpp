/*
 * Runs the two dialogs that maintain the list of refused sender IDs. The manager reads the file
 * into Entries, heap entries it owns, and shows entry i in row i of the list; adding, editing and
 * deleting change both together, and the row numbers serve as indexes. Each entry is typed in a
 * BlockSourceDialog that works on copies, which are taken over only on OK. Nothing reaches the
 * disk until the manager's own OK writes the whole list; closing it any other way drops the
 * changes.
 */
#include "client/records/BlockDialogs.h"

#include <algorithm>

#include "client/core/ClientUtilities.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/MenuAlignment.h"
#include "platform/comctl/listview.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr UINT kAddTitle = 57404;
constexpr UINT kEditTitle = 57419;
constexpr UINT kIdCaption = 57405;
constexpr UINT kDescriptionCaption = 57406;
constexpr UINT kDeleteCaption = 57379;
constexpr UINT kDeleteQuestion = 57414;
constexpr UINT kSaveFailed = 57450;
constexpr UINT kSaveFailedCaption = 57355;  // the application's name
// The help request (F1) a dialog receives; the window layer does not name it yet.
constexpr UINT kHelpRequest = 0x0053;

}  // namespace

// ---- one entry ---------------------------------------------------------------------------------

BOOL BlockSourceDialog::OnInitDialog() {
  // The edits are attached first because CDialog::OnInitDialog runs DoDataExchange, which puts the
  // caller's values into them.
  SenderIdEdit.SubclassDlgItem(kBlockIdEdit, this);
  DescriptionEdit.SubclassDlgItem(kBlockDescriptionEdit, this);
  CDialog::OnInitDialog();
  // The limit only stops typing: a longer text already placed in the field stays whole until
  // validation refuses it on OK.
  SenderIdEdit.LimitText(kBlockIdMaxChars);
  DescriptionEdit.LimitText(kBlockDescriptionMaxChars);
  SetWindowText(Title);
  return TRUE;
}

// Each check directly follows its field's transfer, since a failed check returns the focus to the
// control transferred last. An empty ID must be refused here, as ReadEntry skips such lines when
// the list is read again.
void BlockSourceDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kBlockIdEdit, SenderId);
  DDV_MinTextLength(dx, SenderId, 1);
  DDV_MaxChars(dx, SenderId, kBlockIdMaxChars);
  DDX_Text(dx, kBlockDescriptionEdit, Description);
  DDV_MaxChars(dx, Description, kBlockDescriptionMaxChars);
}

LRESULT BlockSourceDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHelpRequest) return TRUE;  // no help for this dialog
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the manager -------------------------------------------------------------------------------

ManageBlockDialog::ManageBlockDialog(const CString& listPath)
    : CDialog(kManageBlockTemplate), VendrixDialogTest(kManageBlockTemplate), ListPath(listPath) {}

// Pointers obtained through GetEntries are valid only as long as the dialog object lives.
ManageBlockDialog::~ManageBlockDialog() { FreeBlockEntries(Entries); }

csvBlockList ManageBlockDialog::OpenList() const {
  return ListPath.IsEmpty() ? csvBlockList() : csvBlockList(ListPath);
}

BOOL ManageBlockDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CWaitCursor wait;
  List.SubclassDlgItem(kBlockListControl, this);
  List.AddColumn(LoadResourceString(kIdCaption), 0, 150);
  List.AddColumn(LoadResourceString(kDescriptionCaption), 1, 250);
  // Test mode leaves before the list file is opened, so Entries stays empty; the timer later opens
  // the context menu.
  if (IsTestMode()) {
    SetTimer(kBlockTestTimer, kBlockTestDelayMs);
    return TRUE;
  }
  UpdateButtons();
  csvBlockList file = OpenList();
  // A missing or empty file gives FALSE and simply leaves an empty list to start from.
  if (file.ReadAll(Entries)) {
    for (size_t i = 0; i < Entries.size(); ++i) {
      List.AddItem(int(i), 0, Entries[i]->SenderId);
      List.AddItem(int(i), 1, Entries[i]->Description);
    }
    List.SetSelectedItem(-1);
  }
  UpdateButtons();
  return TRUE;
}

// The handle test covers calls made before the list control is attached. With three rows selected
// Delete is on and Edit is off, because only one entry can be edited at a time.
void ManageBlockDialog::UpdateButtons() {
  const UINT selected = List.m_hWnd ? List.GetSelectedCount() : 0;
  if (CWnd* edit = GetDlgItem(kBlockEditButton)) edit->EnableWindow(selected == 1);
  if (CWnd* remove = GetDlgItem(kBlockDeleteButton)) remove->EnableWindow(selected >= 1);
}

void ManageBlockDialog::AddEntry() {
  BlockSourceDialog dialog;
  dialog.SetTitle(LoadResourceString(kAddTitle));
  if (dialog.DoModal() != IDOK) return;
  Entries.push_back(new FaxBlockStructure{dialog.SenderId, dialog.Description});
  // The new entry is last in Entries, so its row is the size less one: the third entry goes to row
  // 2.
  const int row = int(Entries.size()) - 1;
  List.AddItem(row, 0, dialog.SenderId);
  List.AddItem(row, 1, dialog.Description);
  List.SetSelectedItem(row);
  UpdateButtons();
}

void ManageBlockDialog::EditEntry() {
  // A double-click on empty space or a menu choice can arrive with nothing selected, which ends
  // here. With several rows selected the first one is edited.
  const int index = List.GetNextSelectedItem(-1);
  if (index < 0 || size_t(index) >= Entries.size()) return;
  BlockSourceDialog dialog;
  dialog.SetTitle(LoadResourceString(kEditTitle));
  dialog.SenderId = Entries[size_t(index)]->SenderId;
  dialog.Description = Entries[size_t(index)]->Description;
  if (dialog.DoModal() != IDOK) return;
  Entries[size_t(index)]->SenderId = dialog.SenderId;
  Entries[size_t(index)]->Description = dialog.Description;
  List.SetItemText(index, 0, dialog.SenderId);
  List.SetItemText(index, 1, dialog.Description);
}

void ManageBlockDialog::DeleteEntries() {
  if (ShowMessageBox(kDeleteCaption, kDeleteQuestion, MB_YESNO, 0) != IDYES) return;
  std::vector<int> rows;
  for (int row = List.GetNextSelectedItem(-1); row >= 0; row = List.GetNextSelectedItem(row)) rows.push_back(row);
  if (rows.empty()) return;
  // The rows were collected from top to bottom, so this is the lowest one; it must be read before
  // the sort turns the order round.
  const int last = rows.back();
  // Deleting from the bottom up keeps the remaining numbers valid: with rows 1 and 3 chosen,
  // removing 1 first would turn row 3 into row 2.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) {
    if (size_t(row) < Entries.size()) {
      delete Entries[size_t(row)];
      Entries.erase(Entries.begin() + row);
    }
    List.DeleteItem(row);
  }
  List.SetSelectedItem(last);
  UpdateButtons();
  CWnd* remove = GetDlgItem(kBlockDeleteButton);
  // A disabled button would keep the focus and leave the keyboard dead, so the focus moves on to
  // the next control.
  if (remove && !remove->IsWindowEnabled()) {
    NextDlgCtrl();
  } else if (remove) {
    GotoDlgCtrl(remove);
  }
}

void ManageBlockDialog::ShowContextMenu(CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(kBlockContextMenu)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  if (List.GetSelectedCount() == 0) {
    popup->EnableMenuItem(kBlockEditCommand, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    popup->EnableMenuItem(kBlockDeleteCommand, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  }
  // The choice comes back as WM_COMMAND to this dialog, where WindowProc treats it like the
  // matching button.
  popup->TrackPopupMenu(ContextMenuFlags(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 0), point.x, point.y, this);
}

void ManageBlockDialog::OnOK() {
  csvBlockList file = OpenList();
  if (!file.WriteAll(Entries)) {
    // Nothing is lost: the dialog stays open with the user's changes, the old file is kept.
    ShowMessageBoxText(kSaveFailedCaption, LoadResourceString(kSaveFailed), MB_ICONEXCLAMATION, 0);
    return;
  }
  CDialog::OnOK();
}

LRESULT ManageBlockDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBlockAddButton:
        case kBlockAddCommand: AddEntry(); return 0;
        case kBlockEditButton:
        case kBlockEditCommand: EditEntry(); return 0;
        case kBlockDeleteButton:
        case kBlockDeleteCommand: DeleteEntries(); return 0;
        default: break;
      }
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && hdr->idFrom == kBlockListControl) {
        if (hdr->code == UINT(NM_DBLCLK)) {
          EditEntry();
        } else if (hdr->code == UINT(NM_RETURN)) {
          CWnd* edit = GetDlgItem(kBlockEditButton);
          // Enter respects the button's state, so it does nothing while several rows are selected.
          if (edit && edit->IsWindowEnabled()) EditEntry();
        } else if (hdr->code == UINT(NM_CLICK) || hdr->code == UINT(LVN_ITEMCHANGED)) {
          UpdateButtons();
        }
      }
      break;
    }
    case WM_CONTEXTMENU:
      if (HWND(wParam) == List.m_hWnd) {
        // Screen coordinates can be negative on a second monitor: x = -100 arrives as 65436 in the
        // low word, and the cast to short restores it.
        ShowContextMenu(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      return 0;  // the context menu's states are set when it opens; no command routing greys them
    case WM_TIMER:
      if (wParam == kBlockTestTimer) {
        // The timer is stopped before the menu opens, because the menu runs its own message loop
        // in which it would fire again.
        KillTimer(kBlockTestTimer);
        if (IsTestMode()) {
          RECT r;
          List.GetWindowRect(&r);
          ShowContextMenu(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
        return 0;
      }
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
