/*
 * Shows the server's log in a modeless dialog where categories can be switched, the text cleared
 * and the lines sent to a file. Output runs on whichever thread logs: it stores the text in the
 * sink and posts at most one outstanding wake-up. DialogProc takes that message on the window's
 * thread, and AppendNewText copies whatever lies past shown_ into the edit control. The view holds
 * only a reference to the sink, so the sink must outlive it.
 */
#include "server/LogWindow.h"

#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/user/user.h"

namespace vx::server {

// A wake-up the previous window never took would leave the flag set and keep the new window from
// being told, so attaching clears it.
void LogWindowSink::AttachWindow(HWND window) {
  window_.store(window);
  wake_up_posted_.store(false);
}

void LogWindowSink::Output(const std::string& text, int category, uint32_t tick) {
  LogTextSink::Output(text, category, tick);
  // Posting never waits on the GUI thread, so the log lock held here is released promptly; one
  // wake-up at a time keeps a busy session from flooding the queue.
  HWND window = window_.load();
  // exchange returns the old value, so of several outputs racing here only the one that finds
  // false posts.
  if (window != nullptr && !wake_up_posted_.exchange(true)) {
    // A failed post will never be taken, so the flag is given back; otherwise no later output
    // would post.
    if (!PostMessageA(window, kLogTextArrived, 0, 0)) wake_up_posted_.store(false);
  }
}

CTolvexView::~CTolvexView() {
  sink_.AttachWindow(nullptr);
  if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
}

bool CTolvexView::Create(HINSTANCE resources, HWND owner) {
  window_ = CreateDialogParamA(resources, MAKEINTRESOURCEA(kLogWindowDialog), owner, DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (window_ == nullptr) return false;
  ShowWindow(window_, SW_SHOW);  // it fills the frame, which itself stays hidden until asked
  ResizeParentToFit();
  RefreshCategories();
  // Output before this point posts nothing, so the append comes after attaching. The other way
  // round, a line logged in between would stay unseen until the next output.
  sink_.AttachWindow(window_);
  AppendNewText();
  return true;
}

void CTolvexView::ResizeParentToFit() {
  HWND frame = GetParent(window_);
  if (!frame) return;
  RECT own = {};
  GetWindowRect(window_, &own);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A 400 by 300 dialog gives {0, 0, 400, 300}. AdjustWindowRectEx moves the edges outward for
  // borders, caption and menu, so left and top can turn negative and the frame's size is taken as
  // differences.
  RECT outer = {0, 0, own.right - own.left, own.bottom - own.top};
  AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrA(frame, GWL_STYLE)), GetMenu(frame) != nullptr,
                     DWORD(GetWindowLongPtrA(frame, GWL_EXSTYLE)));
  SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CTolvexView::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<CTolvexView*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  // Messages sent before WM_INITDIALOG has stored the view arrive here with a null pointer and get
  // default handling.
  if (self == nullptr) return FALSE;
  switch (msg) {
    case kLogTextArrived:
      // The flag is cleared before the text is read: output that comes after the read then posts
      // again instead of being missed.
      self->sink_.WakeUpTaken();
      self->AppendNewText();
      return TRUE;
    case WM_COMMAND:
      self->OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      self->sink_.AttachWindow(nullptr);
      self->window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void CTolvexView::OnCommand(int id) {
  switch (id) {
    case kClearButton:
      Clear();
      break;
    case kEnableSelectedButton:
      MoveSelected(kDisabledListControl, true);
      break;
    case kDisableSelectedButton:
      MoveSelected(kEnabledListControl, false);
      break;
    case kLogFileButton:
      ToggleLogFile();
      break;
    case kEnableAllButton:
    case kDisableAllButton:
      sink_.EnableAll(id == kEnableAllButton);
      RefreshCategories();
      break;
    default:
      break;
  }
}

void CTolvexView::AppendNewText() {
  if (window_ == nullptr) return;
  std::string text = sink_.Text();
  // Cleared meanwhile by someone else: start over from the sink's text.
  if (text.size() < shown_) {
    SetDlgItemTextA(window_, kLogTextControl, "");
    shown_ = 0;
  }
  if (text.size() == shown_) return;
  // With shown_ at 120 and 150 bytes in the sink, only the last 30 are added, at the end of the
  // edit.
  std::string added = text.substr(shown_);
  shown_ = text.size();
  HWND edit = GetDlgItem(window_, kLogTextControl);
  SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
  int end = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, end, end);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
}

void CTolvexView::ToggleLogFile() {
  if (sink_.HasLogFile()) {
    sink_.CloseLogFile();
    SetDlgItemTextA(window_, kLogFileButton, "Logfile...");
    return;
  }
  char path[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window_;
  ofn.lpstrFilter = "Tolvex Log Files (*.log)\0*.log\0\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrDefExt = "LOG";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameA(&ofn)) return;
  // A new file starts with what the window shows; a file that cannot be made leaves the lines
  // going to the window, as before.
  if (sink_.OpenLogFile(path, false)) SetDlgItemTextA(window_, kLogFileButton, "Close Log");
}

void CTolvexView::Clear() {
  sink_.Clear();
  shown_ = 0;
  SetDlgItemTextA(window_, kLogTextControl, "");
}

void CTolvexView::MoveSelected(int from_list, bool enable) {
  HWND list = GetDlgItem(window_, from_list);
  int count = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return;
  std::vector<int> items(count);
  count = static_cast<int>(SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(items.data())));
  for (int i = 0; i < count; ++i) {
    // The selected indices stay valid through the loop because Enable changes only the sink; the
    // lists are rebuilt afterwards.
    sink_.Enable(static_cast<int>(SendMessageA(list, LB_GETITEMDATA, items[i], 0)), enable);
  }
  RefreshCategories();  // rebuilt lists carry no selection
}

void CTolvexView::RefreshCategories() {
  if (window_ == nullptr) return;
  HWND enabled = GetDlgItem(window_, kEnabledListControl);
  HWND disabled = GetDlgItem(window_, kDisabledListControl);
  SendMessageA(enabled, LB_RESETCONTENT, 0, 0);
  SendMessageA(disabled, LB_RESETCONTENT, 0, 0);
  for (int number : sink_.Categories()) {
    HWND list = sink_.IsEnabled(number) ? enabled : disabled;
    std::string name = sink_.CategoryName(number);
    LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The number is attached at the index the list returned, as a sorting list may not add at the
    // end. MoveSelected reads it back to find the category.
    if (index >= 0) SendMessageA(list, LB_SETITEMDATA, index, number);
  }
}

}  // namespace vx::server
