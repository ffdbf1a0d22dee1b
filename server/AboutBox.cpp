/*
 * Runs a modal dialog whose procedure fills in the version text before it appears and ends it with
 * the id of the button pressed, which ShowAboutBox returns.
 */
#include "server/AboutBox.h"

#include <string>

#include "platform/kernel/resources.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "server/ServerApp.h"

namespace vx::server {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, kAboutVersionControl, ServerVersionText().c_str());
      return TRUE;
    case WM_COMMAND:
      // Escape also arrives as IDCANCEL, so it closes the box even without a cancel button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR ShowAboutBox(HINSTANCE resources, HWND owner) {
  return DialogBoxParamA(resources, MAKEINTRESOURCEA(kAboutDialog), owner, AboutProc, 0);
}

}  // namespace vx::server
