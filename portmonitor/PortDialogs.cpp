/*
 * Runs the modal port dialogs on top of small record objects. Show loads the resource library and
 * passes the record to the shared dialog procedure, which keeps the pointer in the dialog's own
 * storage and routes commands to it. Exchange runs once to fill the controls and again at each OK,
 * and OK closes the dialog only when it accepts the values. The record's public strings are thus
 * the input before Show and, after IDOK, the result.
 */
#include "portmonitor/PortDialogs.h"

#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/text.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/comdlg/file_dialogs.h"
#include "platform/user/user.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/ResourceTexts.h"
#include "portmonitor/WideText.h"

namespace peltrane {
namespace {

// The dialogs' own texts beyond those of ResourceTexts.h.
enum : UINT { kIdsPortNameInvalid = 2, kIdsApplicationTooLong = 7 };

std::string Text8(UINT id) { return vx::kernel::Utf16ToUtf8(LoadMonitorText(id)); }

// The whole text of a control, however long.
std::string ControlText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = item ? GetWindowTextLengthA(item) : 0;
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  GetWindowTextA(item, buffer.data(), length + 1);
  // The length asked for above may exceed the real one, so the text ends at the terminator
  // GetWindowTextA wrote, not at the buffer's size.
  return std::string(buffer.data());
}

// Bounds only what the user enters; text set by SetDlgItemTextA can still be longer.
void LimitText(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kMaxDialogText, 0); }

INT_PTR CALLBACK PortDialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* record = reinterpret_cast<PortDialogRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before Exchange runs, because filling an edit control can send WM_COMMAND back
      // here, and without a record that message is dropped.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      reinterpret_cast<PortDialogRecord*>(lparam)->Exchange(dialog, false);
      return TRUE;
    case WM_COMMAND:
      if (!record) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          if (record->Exchange(dialog, true)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          record->Command(dialog, LOWORD(wparam));
          return TRUE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR PortDialogRecord::Show() {
  // The library is held only while the dialog is up.
  HMODULE library = LoadLibraryA("PELTRES.DLL");
  if (!library) return -1;
  // The call returns only after the dialog has closed, so the record outlives its use and the
  // library can be freed next. A template that fails to load also gives -1.
  const INT_PTR result = DialogBoxParamA(library, MAKEINTRESOURCEA(TemplateId()), owner_, PortDialogProc,
                                         reinterpret_cast<LPARAM>(this));
  FreeLibrary(library);
  return result;
}

void PortDialogRecord::Refuse(HWND dialog, UINT text_id, int control) {
  MessageBoxA(dialog, Text8(text_id).c_str(), Text8(kIdsErrorCaption).c_str(), MB_OK | MB_ICONERROR);
  SetFocus(GetDlgItem(dialog, control));
}

bool AddPortRecord::Exchange(HWND dialog, bool save) {
  if (!save) {
    LimitText(dialog, kIdcPortName);
    SetDlgItemTextA(dialog, kIdcPortName, port_name.c_str());
    return true;
  }
  const std::string name = ControlText(dialog, kIdcPortName);
  if (name.empty()) {
    Refuse(dialog, kIdsPortNameEmpty, kIdcPortName);
    return false;
  }
  // A name no port may have is refused here, where the user can still mend it.
  if (!IsValidPortName(WideFromEightBit(name.c_str()))) {
    Refuse(dialog, kIdsPortNameInvalid, kIdcPortName);
    return false;
  }
  // Reached only by an accepted name, so a refusal or a cancel leaves the record as it was.
  port_name = name;
  return true;
}

bool PortApplicationRecord::Exchange(HWND dialog, bool save) {
  if (!save) {
    LimitText(dialog, kIdcApplicationPath);
    SetDlgItemTextA(dialog, kIdcShownPortName, port_name.c_str());
    SetDlgItemTextA(dialog, kIdcApplicationPath, application.c_str());
    return true;
  }
  const std::string path = ControlText(dialog, kIdcApplicationPath);
  if (path.empty()) {
    Refuse(dialog, kIdsApplicationEmpty, kIdcApplicationPath);
    return false;
  }
  // Never cut: a cut path names another program.
  if (path.size() > static_cast<size_t>(kMaxDialogText)) {
    Refuse(dialog, kIdsApplicationTooLong, kIdcApplicationPath);
    return false;
  }
  application = path;
  return true;
}

void PortApplicationRecord::Command(HWND dialog, int id) {
  // Notifications from the dialog's other controls arrive here too and are ignored.
  if (id != kIdcBrowse) return;
  const std::string title = Text8(kIdsBrowseTitle);
  // Name and pattern, each with its terminator, and an empty text to end the list.
  std::string filter = Text8(kIdsBrowseFilterName);
  filter.push_back('\0');
  filter += Text8(kIdsBrowseFilterPattern);
  filter.push_back('\0');
  filter.push_back('\0');
  char file[kMaxDialogText] = {};
  const std::string current = ControlText(dialog, kIdcApplicationPath);
  // The buffer is zero-filled and the limit is 259 bytes, so the starting path stays terminated.
  current.copy(file, vx::kernel::Utf8PrefixLength(current, sizeof file - 1));
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // A cancelled or failed file dialog leaves the typed path in place.
  if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(dialog, kIdcApplicationPath, file);
}

}  // namespace peltrane
