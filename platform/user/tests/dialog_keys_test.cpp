// What Enter and Escape do in a dialog once the person has moved about in it: Enter presses the
// dialog's own default button after the focus merely passed over another push button, and
// Escape, Enter and Alt+F4 close an open drop-down list before they reach the dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/tests/dialog_fixture.h"

namespace vx::user::test {
namespace {

constexpr int kDropDown = 140;  // a drop-down combo box with a field, made by the test
constexpr int kDrawnButton = 141;

class DialogKeysTest : public DialogTest {
 protected:
  HWND Open() {
    if (dlg_ && IsWindow(dlg_)) DestroyWindow(dlg_);
    TheDialogLog() = DialogLog();
    TheDialogLog().end_on_ok = false;
    OpenEveryControl();
    return dlg_;
  }
  // The dialog commands the buttons gave (IDOK, IDCANCEL, the test's own), in order.
  std::vector<int> ButtonCommands() {
    std::vector<int> ids;
    for (const std::string& e : TheDialogLog().events) {
      int id = 0, code = 0;
      if (sscanf(e.c_str(), "command %d %d", &id, &code) == 2 && code == BN_CLICKED &&
          (id == IDOK || id == IDCANCEL || id == kDrawnButton))
        ids.push_back(id);
    }
    return ids;
  }
  LONG Kind(int id) { return GetWindowLongA(Item(id), GWL_STYLE) & BS_TYPEMASK; }
  // Whether the button shows the default border on the dialog's headless surface: its left edge,
  // half-way down, is black.
  bool Bordered(int id) {
    UpdateWindow(dlg_);
    PumpPendingMessages();
    RECT r;
    GetClientRect(Item(id), &r);
    return PixelAt(dlg_, Item(id), 0, r.bottom / 2) == RGB(0, 0, 0);
  }
  HWND MakeDropDown() {
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, 10,
                                 230, 140, 120, dlg_, reinterpret_cast<HMENU>(intptr_t(kDropDown)), nullptr, nullptr);
    SendMessageA(combo, WM_SETFONT, SendMessageA(dlg_, WM_GETFONT, 0, 0), FALSE);
    return combo;
  }
  static void Fill(HWND combo) {
    for (const char* s : {"Now", "Tonight", "Tomorrow"})
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
};

// Each case moves the focus about from the first field, then presses Enter: the command that
// comes is the button the person expects, and that button alone shows the default border.
TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonTheFocusLeftBehind) {
  struct Step {
    enum { Key, ShiftKey, AltKey, Focus, DefId } kind;
    int what;  // the key, or the control's id
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int pressed;
  } const kCases[] = {
      {"Shift+Tab onto Cancel and Tab back", {{Step::ShiftKey, VK_TAB}, {Step::Key, VK_TAB}}, IDOK},
      {"Shift+Tab over Cancel onto OK, and Tab over Cancel back",
       {{Step::ShiftKey, VK_TAB}, {Step::ShiftKey, VK_TAB}, {Step::Key, VK_TAB}, {Step::Key, VK_TAB}},
       IDOK},
      {"the focus left on Cancel", {{Step::ShiftKey, VK_TAB}}, IDCANCEL},
      {"the program's own SetFocus on Cancel, then on the field", {{Step::Focus, IDCANCEL}, {Step::Focus, IDC_NAME}}, IDOK},
      {"a mnemonic from Cancel to a field", {{Step::ShiftKey, VK_TAB}, {Step::AltKey, 'P'}}, IDOK},
      {"DM_SETDEFID made Cancel the default; the focus passed over OK",
       {{Step::DefId, IDCANCEL}, {Step::Focus, IDOK}, {Step::Focus, IDC_PAGES}},
       IDCANCEL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Open();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Key: Press(UINT(s.what)); break;
        case Step::ShiftKey: Press(UINT(s.what), VK_SHIFT); break;
        case Step::AltKey: Press(UINT(s.what), VK_MENU); break;
        case Step::Focus: SetFocus(Item(s.what)); break;
        case Step::DefId: SendMessageA(dlg_, DM_SETDEFID, WPARAM(s.what), 0); break;
      }
    }
    const int other = c.pressed == IDOK ? IDCANCEL : IDOK;
    EXPECT_EQ(Kind(c.pressed), BS_DEFPUSHBUTTON);
    EXPECT_EQ(Kind(other), BS_PUSHBUTTON);
    EXPECT_TRUE(Bordered(c.pressed));
    EXPECT_FALSE(Bordered(other));
    Press(VK_RETURN);
    EXPECT_EQ(ButtonCommands(), std::vector<int>{c.pressed});
  }
  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(dlg_), (dir + "/dialog_default_after_setdefid.png").c_str()));
}

// A button that draws itself and answers as a push button (the wizard's hover buttons) keeps
// drawing itself when it becomes the default and when it gives the default back; Enter presses
// it while it has the focus.
TEST_F(DialogKeysTest, AnOwnerDrawnPushButtonKeepsItsStyle) {
  Open();
  HWND drawn = CreateWindowExA(0, "Button", "Drawn", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 230, 60,
                               20, dlg_, reinterpret_cast<HMENU>(intptr_t(kDrawnButton)), nullptr, nullptr);
  static WNDPROC button_proc = nullptr;
  button_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      drawn, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_GETDLGCODE) return DLGC_BUTTON | (GetFocus() == h ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return CallWindowProcA(button_proc, h, msg, wp, lp);
      })));
  SendMessageA(dlg_, DM_SETDEFID, kDrawnButton, 0);
  SetFocus(drawn);
  SetFocus(Item(IDC_NAME));
  SendMessageA(dlg_, DM_SETDEFID, IDOK, 0);
  EXPECT_EQ(Kind(kDrawnButton), BS_OWNERDRAW);
  SetFocus(drawn);
  Press(VK_RETURN);
  EXPECT_EQ(Kind(kDrawnButton), BS_OWNERDRAW);
  EXPECT_EQ(ButtonCommands(), std::vector<int>{kDrawnButton});
}

// With a list dropped, each key closes the list and the dialog hears no button; the same key once
// the list is closed reaches the dialog.
TEST_F(DialogKeysTest, KeysCloseADroppedListBeforeTheDialog) {
  struct Key {
    const char* name;
    UINT vk;
    UINT modifier;
    int then;  // the button the key presses once no list is open
  } const kKeys[] = {{"Escape", VK_ESCAPE, 0, IDCANCEL}, {"Enter", VK_RETURN, 0, IDOK}, {"Alt+F4", VK_F4, VK_MENU, IDCANCEL}};
  for (int combo_id : {IDC_COMBO, kDropDown}) {
    for (const Key& k : kKeys) {
      SCOPED_TRACE(std::string(combo_id == IDC_COMBO ? "drop-down list, " : "drop-down combo box, ") + k.name);
      Open();
      HWND combo = combo_id == kDropDown ? MakeDropDown() : Item(combo_id);
      Fill(combo);
      SendMessageA(combo, CB_SETCURSEL, 1, 0);
      SetFocus(combo);
      Press(VK_F4);
      ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "F4 did not drop the list";
      Press(VK_DOWN);  // Down moves the choice in the list
      Press(k.vk, k.modifier);
      EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
      EXPECT_TRUE(IsWindowVisible(dlg_));
      EXPECT_EQ(ButtonCommands(), std::vector<int>{});
      if (k.vk == VK_RETURN) EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << "Enter takes the choice";
      Press(k.vk, k.modifier);
      EXPECT_EQ(ButtonCommands(), std::vector<int>{k.then});
    }
  }
}

}  // namespace
}  // namespace vx::user::test
