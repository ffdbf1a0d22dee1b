// The changed job's cover page step (plain and in test mode), its options step and the fax
// information dialog, headless and on an X server of the test's own: the X window shows exactly
// what the headless surface holds, and the pictures are kept under their dialog numbers.
#include <gtest/gtest.h>

#include <string>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/ModifyFaxInformation.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SendFaxLauncher.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/tests/CoverDialogSupport.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

// A queued job as the lists hand it to the launcher: a stock cover page, a note, a time to come.
LPVOID QueuedJob() {
  LPVOID record = AllocFaxRecord();
  RecordSet(record, fsr::kID, 42);
  RecordSet(record, fsr::kLog, uint16_t(kLogPending));
  SetRecordText(record, FaxText::kDestName, "Ada Brindle");
  SetRecordText(record, FaxText::kDestFax, "+49 30 123");
  SetRecordText(record, FaxText::kToCompany, "Brindle Ltd");
  SetRecordText(record, FaxText::kCoverFile, GetStockTemplatePath(2));
  SetRecordText(record, FaxText::kCoverText, "Please call back.");
  SetRecordText(record, FaxText::kOptionText, "1,0,0,0,,0,1,,,1,1,0,,2026,5,6,7,8,9,,,2,");
  const int16_t when[6] = {2099, 7, 8, 16, 45, 0};
  for (int i = 0; i < 6; ++i) vx::shared::StoreLE(static_cast<uint8_t*>(record) + fsr::kSendTime.offset + 2 * i, when[i]);
  return record;
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

class WizardPictures : public vx::xtest::OnTestDisplay<CoverFolderFixture> {
 protected:
  // Saved headless and from X, the two compared.
  void Keep(HWND window, const std::string& number) {
    SaveWindowArtefact(window, "wizard_" + number + "_headless.png");
    vx::xtest::ExpectXShowsSurface(dpy_, window, "wizard_" + number + "_x11.png");
  }
  // A control's rectangle in the coordinates of `window` (an ancestor).
  static RECT RectIn(HWND window, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Ink: text, lines, dotted frames.
  static bool IsInk(COLORREF p) { return GetRValue(p) + GetGValue(p) + GetBValue(p) < 300; }
  // The first column of a rectangle with ink, -1 for none.
  static int FirstInkColumn(HWND window, const RECT& r) {
    HDC dc = GetDC(window);
    int found = -1;
    for (int x = r.left; x < r.right && found < 0; ++x)
      for (int y = r.top; y < r.bottom; ++y) {
        if (IsInk(GetPixel(dc, x, y))) {
          found = x - r.left;
          break;
        }
      }
    ReleaseDC(window, dc);
    return found;
  }
  // Pixels of a rectangle of the window's surface that `counted` picks.
  template <class Pick>
  static int PixelsIn(HWND window, const RECT& r, Pick counted) {
    HDC dc = GetDC(window);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += counted(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return n;
  }
  // White pixels, and ink.
  static int WhiteIn(HWND window, const RECT& r) {
    return PixelsIn(window, r, [](COLORREF p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
  }
  static int DarkIn(HWND window, const RECT& r) { return PixelsIn(window, r, IsInk); }
};

TEST_F(WizardPictures, TheChangedJobsCoverPageAndOptionsSteps) {
  LPVOID job = QueuedJob();
  for (int testCase : {0, 1136}) {
    SCOPED_TRACE(testCase);
    onModal = [&](HWND sheet) {
      PumpMessages();
      auto* wizard = dynamic_cast<SendFaxPropertySheet*>(CWnd::FromHandlePermanent(sheet));
      EXPECT_NE(wizard, nullptr);
      if (!wizard) return IDCANCEL;
      SelectCoverPagePropPage* cover = wizard->CoverPage();
      if (testCase) {
        cover->SetTestMode(true);
        cover->SetTestCase(testCase);
      }
      SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
      PumpMessages();
      HWND page = CurrentPage(sheet);
      EXPECT_EQ(page, cover->m_hWnd);
      EXPECT_EQ(IsDlgButtonChecked(page, 1027), BST_CHECKED) << "the stored job's cover page";
      char note[64] = {};
      GetDlgItemTextA(page, 1031, note, sizeof note);
      EXPECT_STREQ(note, "Please call back.");
      if (testCase) EXPECT_TRUE(SendDlgItemMessageA(page, 1029, CB_GETDROPPEDSTATE, 0, 0));
      // The band on the left, white behind the page's controls; the button row at the bottom.
      RECT client;
      GetClientRect(sheet, &client);
      const RECT behind = {client.right - 60, 40, client.right - 20, 60};
      EXPECT_EQ(WhiteIn(sheet, behind), 40 * 20);
      Keep(sheet, testCase ? std::to_string(testCase) : "136");
      if (testCase) return IDCANCEL;

      SendMessageA(sheet, PSM_SETCURSEL, 3, 0);
      PumpMessages();
      page = CurrentPage(sheet);
      EXPECT_EQ(page, wizard->OptionsPage()->m_hWnd);
      EXPECT_EQ(IsDlgButtonChecked(page, kSendLaterButton), BST_CHECKED) << "the job's time is still to come";
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kLaterDateControl)));
      // The labels have no background of their own: the sheet's white shows around their text.
      for (int label : {1203, 1250, 1251}) {
        const RECT r = RectIn(sheet, GetDlgItem(page, label));
        EXPECT_EQ(WhiteIn(sheet, {r.left, r.top, r.left + 2, r.top + 2}), 4) << label;
      }
      // A radio button's focus rectangle goes with the focus: the page has no background of its
      // own, so the button clears its dotted frame itself.
      HWND sendNow = GetDlgItem(page, 1039);
      const RECT radio = RectIn(sheet, sendNow);
      auto focusOn = [&](HWND control) {
        ::SetFocus(control);
        PumpMessages();
        return DarkIn(sheet, radio);
      };
      focusOn(GetDlgItem(page, kLaterDateControl));
      RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      const int unfocused = DarkIn(sheet, radio);
      EXPECT_GT(focusOn(sendNow), unfocused) << "the focused radio shows its frame";
      EXPECT_EQ(focusOn(GetDlgItem(page, kLaterDateControl)), unfocused) << "the frame stayed behind";
      // A press and release repaint the focused button over what it drew: drawn twice, its
      // inverted frame went. "Send later" is chosen already, so the click changes nothing else.
      HWND sendLater = GetDlgItem(page, 1040);
      const RECT later = RectIn(sheet, sendLater);
      ::SetFocus(sendLater);
      PumpMessages();
      const int beforeClick = DarkIn(sheet, later);
      SendMessageA(sendLater, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      SendMessageA(sendLater, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      PumpMessages();
      EXPECT_EQ(GetFocus(), sendLater);
      EXPECT_EQ(DarkIn(sheet, later), beforeClick) << "a click changed the focused radio's picture";
      char finish[64] = {};
      GetDlgItemTextA(sheet, ID_WIZFINISH, finish, sizeof finish);
      EXPECT_EQ(std::string(finish), LoadResourceString(kFinishButtonText).GetString());
      Keep(sheet, "140");
      return IDCANCEL;
    };
    EXPECT_FALSE(SendFaxLauncher::RunExistingFaxWizard(job, false, nullptr));
  }
  FreeFaxRecord(job);
}

TEST_F(WizardPictures, TheFaxInformationDialog) {
  LPVOID fax = AllocFaxRecord();
  RecordSet(fax, fsr::kLog, uint16_t(kLogReceived));
  char* station = static_cast<char*>(fax) + fsr::kRemoteID.offset;
  std::memcpy(station, "  +1 212 555 0100  ", 19);
  SetRecordText(fax, FaxText::kFromLine, "Front desk");
  SetRecordText(fax, FaxText::kFromComp, "Harbour Supplies");
  ModifyFaxInformation dialog;
  dialog.SetRecord(fax);
  // Its company field has the id of the message box's text: answer it directly.
  bool shown = false;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
    HWND dlg = vx::user::CurrentModalDialog();
    shown = true;
    PumpMessages();
    char text[64] = {};
    GetDlgItemTextA(dlg, kModifyStationId, text, sizeof text);
    EXPECT_STREQ(text, "+1 212 555 0100");
    // Without the reported blanks the number starts at the field's left edge.
    const int ink = FirstInkColumn(dlg, RectIn(dlg, GetDlgItem(dlg, kModifyStationId)));
    EXPECT_GE(ink, 0);
    EXPECT_LE(ink, 3);
    SaveWindowArtefact(dlg, "dlg145_headless.png");
    vx::xtest::ExpectXShowsSurface(dpy_, dlg, "dlg145_x11.png");
    return IDCANCEL;
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
  FreeFaxRecord(fax);
}

}  // namespace
}  // namespace vx::client::testing
