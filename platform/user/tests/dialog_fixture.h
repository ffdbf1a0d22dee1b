// Test support for dialogs: the test bundle, a recording dialog procedure, and keys delivered the
// way a dialog's message loop delivers them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/tests/resources/dialog_ids.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::user::test {

// What the recording dialog procedure saw, and how it answers.
struct DialogLog {
  std::vector<std::string> events;  // "init focus=<id> param=<n>", "command <id> <code>", ...
  bool end_on_ok = true;            // IDOK and IDCANCEL end the dialog with their id
  std::string name_at_ok;           // IDC_NAME's text when OK was pressed
};

inline DialogLog& TheDialogLog() {
  static DialogLog log;
  return log;
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  DialogLog& log = TheDialogLog();
  switch (msg) {
    case WM_SETFONT:
      log.events.push_back("setfont");
      return FALSE;
    case WM_INITDIALOG:
      log.events.push_back("init focus=" + std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(wp))) +
                           " param=" + std::to_string(lp));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      log.events.push_back("command " + std::to_string(id) + " " + std::to_string(HIWORD(wp)));
      if ((id == IDOK || id == IDCANCEL) && log.end_on_ok) {
        char text[64];
        GetDlgItemTextA(dlg, IDC_NAME, text, sizeof text);
        if (id == IDOK) log.name_at_ok = text;
        EndDialog(dlg, id);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The colour at client point (x, y) of `child` on the headless surface of its top-level window `top`.
inline COLORREF PixelAt(HWND top, HWND child, int x, int y) {
  POINT p = {x, y};
  MapWindowPoints(child, nullptr, &p, 1);
  RECT frame;
  GetWindowRect(top, &frame);
  HBITMAP surface = vx::gdi::GetWindowSurfaceBitmap(VxHandleToUlong(top));
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, surface);
  COLORREF c = GetPixel(mem, p.x - frame.left, p.y - frame.top);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
    module_ = LoadLibraryA("vxdlgtest");
    ASSERT_NE(module_, nullptr) << "bundle not found in " << getenv("VX_MODULE_PATH");
    TheDialogLog() = DialogLog();
    TakeBeepsForTesting();
  }
  void TearDown() override {
    SetModalTestHook(nullptr);
    if (dlg_ && IsWindow(dlg_)) DestroyWindow(dlg_);
    if (module_) FreeLibrary(module_);
  }
  // The every-control dialog, modeless and shown.
  HWND OpenEveryControl(LPARAM param = 0) {
    dlg_ = CreateDialogParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), nullptr, RecordingDialogProc, param);
    EXPECT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOWNORMAL);
    SetActiveWindow(dlg_);
    return dlg_;
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  // The every-control dialog opened and filled in with one value in each control, as its
  // reference picture shows it.
  HWND OpenFilledEveryControl() {
    HWND dlg = OpenEveryControl();
    SetDlgItemTextA(dlg, IDC_NAME, "Ada Lovelace");
    SetDlgItemTextA(dlg, IDC_PAGES, "3");
    CheckRadioButton(dlg, IDC_FINE, IDC_STANDARD, IDC_FINE);
    CheckDlgButton(dlg, IDC_COVER, BST_CHECKED);
    for (const char* s : {"Office", "Home", "Branch"})
      SendDlgItemMessageA(dlg, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dlg, IDC_LIST, LB_SETCURSEL, 1, 0);
    for (const char* s : {"Now", "Tonight", "Tomorrow"})
      SendDlgItemMessageA(dlg, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dlg, IDC_COMBO, CB_SETCURSEL, 0, 0);
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 40, 0};
    SetScrollInfo(Item(IDC_SCROLL), SB_CTL, &si, TRUE);
    SetDlgItemTextA(dlg, IDC_NOTES, "Please call\r\nbefore sending.");
    SetFocus(Item(IDC_NAME));
    PumpPendingMessages();
    return dlg;
  }
  int FocusId() { return GetDlgCtrlID(GetFocus()); }

  // Delivers what is queued through IsDialogMessage, as a dialog's message loop does.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dlg_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  void Press(UINT vk, UINT modifier = 0) {
    if (modifier) InjectKey(modifier, true);
    InjectKeyPress(vk);
    if (modifier) InjectKey(modifier, false);
    Pump();
  }

  HMODULE module_ = nullptr;
  HWND dlg_ = nullptr;
};

}  // namespace vx::user::test
