// A date picker's calendar and a tool tip open over a dialog: Escape closes them before the
// dialog, the calendar takes Enter and Alt+F4 too, and a tip (which came by itself) leaves those
// two to the dialog.
#include <gtest/gtest.h>

#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/kernel/clock.h"
#include "platform/user/dialog_builder.h"
#include "platform/user/dialog_loop.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace vx::comctl::test {
namespace {

constexpr int kPicker = 100, kName = 101;

std::vector<int>& Buttons() {
  static std::vector<int> pressed;
  return pressed;
}

INT_PTR CALLBACK Recording(HWND, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    Buttons().push_back(LOWORD(wp));  // the dialog stays, for the next key
    return TRUE;
  }
  return FALSE;
}

class PopupKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    vx::kernel::SetClockForTesting(&clock_);
    Buttons().clear();
    vx::user::DialogBuilder d(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 80, "Send later");
    d.Add(DATETIMEPICK_CLASSA, "", kPicker, WS_TABSTOP, 7, 7, 100, 14);
    d.Add(vx::user::kEditClass, "", kName, WS_BORDER | WS_TABSTOP, 7, 30, 100, 14);
    d.Add(vx::user::kButtonClass, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 7, 50, 14);
    d.Add(vx::user::kButtonClass, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 24, 50, 14);
    dlg_ = CreateDialogIndirectParamA(nullptr, d.Template(), nullptr, Recording, 0);
    ASSERT_NE(dlg_, nullptr);
    SetActiveWindow(dlg_);
    tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dlg_, nullptr,
                           nullptr, nullptr);
    TOOLINFOA ti = {sizeof ti, TTF_IDISHWND, dlg_, reinterpret_cast<UINT_PTR>(Item(kName)), {}, nullptr,
                    const_cast<LPSTR>("Who receives the fax")};
    SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    Pump();
  }
  void TearDown() override {
    DestroyWindow(tip_);
    DestroyWindow(dlg_);
    vx::kernel::SetClockForTesting(nullptr);
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  // What the dialog's loop does with the queued messages.
  void Pump() { vx::user::PumpPendingMessages(dlg_); }
  void Press(UINT vk, UINT modifier = 0) {
    if (modifier) vx::user::InjectKey(modifier, true);
    vx::user::InjectKeyPress(vk);
    if (modifier) vx::user::InjectKey(modifier, false);
    Pump();
  }
  HWND Calendar() { return reinterpret_cast<HWND>(SendMessageA(Item(kPicker), DTM_GETMONTHCAL, 0, 0)); }
  // The picker's calendar dropped by F4, the focus on the picker.
  bool OpenCalendar() {
    SetFocus(Item(kPicker));
    Press(VK_F4);
    return Calendar() && IsWindowVisible(Calendar());
  }
  // The name field's tip, shown after the pointer rested on the field; the focus in the field.
  bool ShowTip() {
    SetFocus(Item(kName));
    RECT r;
    GetClientRect(Item(kName), &r);
    POINT at = {r.right / 2, r.bottom / 2};
    MSG m = {Item(kName), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y)};
    ClientToScreen(Item(kName), &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    clock_.Advance(int(GetDoubleClickTime()) + 1);
    Pump();
    return IsWindowVisible(tip_);
  }

  vx::kernel::ManualClock clock_;
  HWND dlg_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(PopupKeysTest, EscapeClosesThePopupFirstAndTheCalendarTakesEnterAndAltF4Too) {
  struct Case {
    const char* name;
    bool tip;
    UINT vk, modifier;
    bool closes_only_the_popup;
    int button;  // what the dialog hears from the key when the popup does not take it
  } const kCases[] = {
      {"calendar, Escape", false, VK_ESCAPE, 0, true, 0},
      {"calendar, Enter", false, VK_RETURN, 0, true, 0},
      {"calendar, Alt+F4", false, VK_F4, VK_MENU, true, 0},
      {"tip, Escape", true, VK_ESCAPE, 0, true, 0},
      {"tip, Enter", true, VK_RETURN, 0, false, IDOK},
      {"tip, Alt+F4", true, VK_F4, VK_MENU, false, IDCANCEL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.tip ? ShowTip() : OpenCalendar()) << "the popup did not open";
    Buttons().clear();
    Press(c.vk, c.modifier);
    if (c.tip) {
      if (c.closes_only_the_popup) EXPECT_FALSE(IsWindowVisible(tip_));
    } else {
      EXPECT_EQ(Calendar(), nullptr);
    }
    EXPECT_TRUE(IsWindowVisible(dlg_));
    EXPECT_EQ(Buttons(), c.closes_only_the_popup ? std::vector<int>{} : std::vector<int>{c.button});
    if (!c.closes_only_the_popup) continue;
    // With nothing open the same key is the dialog's.
    Buttons().clear();
    SendMessageA(tip_, TTM_POP, 0, 0);
    Press(c.vk, c.modifier);
    EXPECT_EQ(Buttons(), std::vector<int>{c.vk == VK_RETURN ? IDOK : IDCANCEL});
  }
}

// The calendar belongs to the picker with the focus: moving on to another control closes it.
TEST_F(PopupKeysTest, TheCalendarClosesWhenThePickerLosesTheFocus) {
  ASSERT_TRUE(OpenCalendar());
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kName));
  EXPECT_EQ(Calendar(), nullptr);
}

}  // namespace
}  // namespace vx::comctl::test
