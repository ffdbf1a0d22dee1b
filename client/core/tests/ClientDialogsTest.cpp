// The about box, the display warning and the sender information dialog, driven through their
// controls as a user would; each kept as a picture under its dialog number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/core/AboutDialog.h"
#include "client/core/DisplaySettingsWarning.h"
#include "client/core/UserInformationDialog.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/RecordFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Delivers what is queued as the dialog's own loop does: the message filter (the dialog's
// pre-translation) first, then the dialog manager's keys.
void PumpAsDialog(HWND dlg) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CallMsgFilterA(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageA(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

using vx::xtest::SaveArtefact;

// Dark pixels of a control as the dialog's surface shows them.
int Ink(HWND dlg, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  HDC dc = GetDC(dlg);
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      ink += GetRValue(p) + GetGValue(p) + GetBValue(p) < 200;
    }
  ReleaseDC(dlg, dc);
  return ink;
}

// Every control lies inside the dialog's client area.
void ExpectControlsInside(HWND dlg) {
  RECT client;
  GetClientRect(dlg, &client);
  MapWindowPoints(dlg, nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_TRUE(r.left >= client.left && r.right <= client.right && r.top >= client.top && r.bottom <= client.bottom)
        << GetDlgCtrlID(c);
  }
}

using ClientDialogs = RecordFixture;

TEST_F(ClientDialogs, AboutBoxShowsTheVersion) {
  onModal = [&](HWND dlg) {
    EXPECT_EQ(Text(dlg, kAboutVersionText), "Vendrix Fax, version 1.0.4.0");
    ExpectControlsInside(dlg);
    SaveArtefact(dlg, "dlg100_headless.png");
    return IDOK;
  };
  CAboutDlg about;
  EXPECT_EQ(about.DoModal(), IDOK);
}

// What the warning stores: the box ticked or not with OK, and nothing with Cancel.
TEST_F(ClientDialogs, DisplayWarningStoresTheBoxOnOkOnly) {
  struct Case {
    int stored;  // before; -1: absent
    bool tick;   // click the box
    int button;
    int expected;  // after; -1: absent
  } cases[] = {{-1, true, IDOK, 1}, {-1, false, IDOK, 0}, {-1, true, IDCANCEL, -1},
               {1, false, IDOK, 1},  {1, true, IDOK, 0},   {0, true, IDCANCEL, 0}};
  for (const Case& c : cases) {
    app_.WriteProfileInt("Settings", "DisplayWarning", c.stored);
    if (c.stored < 0) AfxGetApp()->WriteProfileString("Settings", "DisplayWarning", nullptr);
    onModal = [&](HWND dlg) {
      EXPECT_EQ(IsDlgButtonChecked(dlg, kDisplayWarningCheck), c.stored == 1 ? BST_CHECKED : BST_UNCHECKED);
      if (c.tick) Click(dlg, kDisplayWarningCheck);
      Click(dlg, c.button);
      return 0;
    };
    DisplaySettingsWarning warning;
    EXPECT_EQ(warning.DoModal(), c.button);
    EXPECT_EQ(int(app_.GetProfileInt("Settings", "DisplayWarning", -1)), c.expected)
        << c.stored << " " << c.tick << " " << c.button;
  }
}

// The headline is drawn bold: more ink than the same text in the control's own font.
TEST_F(ClientDialogs, DisplayWarningHeadlineIsBold) {
  onModal = [&](HWND dlg) {
    vx::user::PumpPendingMessages();
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HWND headline = GetDlgItem(dlg, kDisplayWarningHeadline);
    const int bold = Ink(dlg, kDisplayWarningHeadline);
    // The same text in the regular font, painted by a plain static of the same size.
    RECT r;
    GetWindowRect(headline, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    HWND plain = CreateWindowExA(0, "Static", Text(dlg, kDisplayWarningHeadline).c_str(), WS_CHILD | WS_VISIBLE,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, dlg, HMENU(4711), nullptr, nullptr);
    SendMessageA(plain, WM_SETFONT, SendMessageA(headline, WM_GETFONT, 0, 0), TRUE);
    ShowWindow(headline, SW_HIDE);
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const int regular = Ink(dlg, 4711);
    DestroyWindow(plain);
    ShowWindow(headline, SW_SHOW);
    EXPECT_GT(regular, 50);
    EXPECT_GT(bold, regular * 5 / 4) << "bold " << bold << ", regular " << regular;
    ExpectControlsInside(dlg);
    SaveArtefact(dlg, "dlg129_headless.png");
    return IDCANCEL;
  };
  DisplaySettingsWarning warning;
  warning.DoModal();
}

class SenderDialog : public RecordFixture {
 protected:
  std::string Stored(const char* name) { return app_.GetProfileString("UserInformation", name, "(none)").GetString(); }
};

TEST_F(SenderDialog, AnEmptyNameKeepsTheDialogOpenWithTheNameFocused) {
  int boxes = 0;
  HWND focused = nullptr;
  // The message box comes up inside the dialog's OK: answer it, then look where the focus is.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    HWND dlg = vx::user::CurrentModalDialog();
    char caption[128] = {};
    GetWindowTextA(dlg, caption, sizeof caption);
    if (GetDlgItem(dlg, kUserName) == nullptr) {  // the message box
      ++boxes;
      shown_.push_back({caption, Text(dlg, 1006)});
      return IDOK;
    }
    SetDlgItemTextA(dlg, kUserCompany, "Brindle Ltd");
    Click(dlg, IDOK);
    focused = GetFocus();
    const bool open = IsWindow(dlg) && IsWindowVisible(dlg);
    EXPECT_TRUE(open);
    EXPECT_EQ(focused, GetDlgItem(dlg, kUserName));
    SetDlgItemTextA(dlg, kUserName, "Ada Brindle");
    Click(dlg, IDOK);
    return 0;
  });
  UserInformationDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(boxes, 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, LoadResourceString(kNameRequired).GetString());
  EXPECT_EQ(shown_[0].caption, LoadResourceString(kUserInformationCaption).GetString());
  EXPECT_EQ(dialog.Name, "Ada Brindle");
}

TEST_F(SenderDialog, FirstRunCancelCaptionAndCancelWritesNothing) {
  for (bool first : {true, false}) {
    onModal = [&](HWND dlg) {
      EXPECT_EQ(Text(dlg, IDCANCEL), first ? LoadResourceString(kFirstRunCancelCaption).GetString() : "Cancel");
      SetDlgItemTextA(dlg, kUserName, "Someone");
      if (first) SaveArtefact(dlg, "dlg131_first_run_headless.png");
      return IDCANCEL;
    };
    UserInformationDialog dialog;
    dialog.FirstRun = first;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(Stored("Name"), "(none)");
  EXPECT_EQ(fake_.Count("_FaxSetConfig@12"), 0);
}

TEST_F(SenderDialog, OkStoresTheSixValuesAndTheReceiveId) {
  app_.WriteProfileString("UserInformation", "Company", "Old Company");
  onModal = [&](HWND dlg) {
    EXPECT_EQ(Text(dlg, kUserCompany), "Old Company");
    SetDlgItemTextA(dlg, kUserName, "Ada Brindle");
    SetDlgItemTextA(dlg, kUserCompany, "Brindle Ltd");
    SetDlgItemTextA(dlg, kUserFaxNumber, "+49 (0) 30-123");
    SetDlgItemTextA(dlg, kUserPhoneNumber, "+49 30 124");
    SetDlgItemTextA(dlg, kUserAddress, "1 Mill Lane\r\nBerlin");
    SetDlgItemTextA(dlg, kUserStationId, "+49 30 123");
    // Beyond a limit: the station ID takes 20 characters.
    EXPECT_EQ(SendDlgItemMessageA(dlg, kUserStationId, EM_GETLIMITTEXT, 0, 0), 20);
    SaveArtefact(dlg, "dlg131_headless.png");
    Click(dlg, IDOK);
    return 0;
  };
  UserInformationDialog dialog;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  dialog.Save();
  EXPECT_EQ(Stored("Name"), "Ada Brindle");
  EXPECT_EQ(Stored("Company"), "Brindle Ltd");
  EXPECT_EQ(Stored("FaxNumber"), "+49 (0) 30-123");
  EXPECT_EQ(Stored("PhoneNumber"), "+49 30 124");
  EXPECT_EQ(Stored("Address"), "1 Mill Lane\r\nBerlin");
  EXPECT_EQ(Stored("FaxId"), "+49 30 123");
  ASSERT_EQ(fake_.Count("_FaxSetConfig@12"), 1);
  for (const FakeCall& call : fake_.Calls())
    if (call.name == "_FaxSetConfig@12") EXPECT_EQ(call.texts.back(), "+49 30 123");
}

// Typing into the number fields and the address as a user does.
TEST_F(SenderDialog, KeysOfTheNumberFieldsAndTheAddressLines) {
  onModal = [&](HWND dlg) {
    SetFocus(GetDlgItem(dlg, kUserFaxNumber));
    // Letters and "=" are dropped; "+" is kept from the main row (Shift with "=") and the keypad.
    vx::user::InjectText("49 (0) 30-123abcA=");
    PumpAsDialog(dlg);
    EXPECT_EQ(Text(dlg, kUserFaxNumber), "49 (0) 30-123");
    SendDlgItemMessageA(dlg, kUserFaxNumber, EM_SETSEL, 0, 0);
    vx::user::InjectText("+");
    PumpAsDialog(dlg);
    EXPECT_EQ(Text(dlg, kUserFaxNumber), "+49 (0) 30-123");
    SendDlgItemMessageA(dlg, kUserFaxNumber, EM_SETSEL, 100, 100);
    vx::user::InjectKeyPress(VK_ADD);
    PumpAsDialog(dlg);
    EXPECT_EQ(Text(dlg, kUserFaxNumber), "+49 (0) 30-123+");

    SetDlgItemTextA(dlg, kUserAddress, "one\r\ntwo\r\nthree");
    SetFocus(GetDlgItem(dlg, kUserAddress));
    SendDlgItemMessageA(dlg, kUserAddress, EM_SETSEL, 100, 100);
    vx::user::InjectKeyPress(VK_RETURN);
    PumpAsDialog(dlg);
    EXPECT_EQ(Text(dlg, kUserAddress), "one\r\ntwo\r\nthree\r\n") << "two breaks: Enter adds the fourth line";
    vx::user::InjectKeyPress(VK_RETURN);
    PumpAsDialog(dlg);
    EXPECT_EQ(Text(dlg, kUserAddress), "one\r\ntwo\r\nthree\r\n") << "three breaks: Enter does nothing";
    EXPECT_TRUE(IsWindowVisible(dlg)) << "Enter in the address never closes the dialog";
    return IDCANCEL;
  };
  UserInformationDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
}  // namespace vx::client::testing
