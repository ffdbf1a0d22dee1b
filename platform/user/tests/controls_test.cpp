// The standard controls, each in a parent window that records what they report: messages,
// notifications, owner-draw requests, keyboard and mouse handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// What the parent heard: "cmd <id> <code>", "draw <type> <id> <item>", "measure <item>",
// "delete <item> <data>", "hscroll <code> <pos>", "vscroll <code> <pos>".
std::vector<std::string> g_heard;

// Turns what a control sends its parent into strings in g_heard, in order of arrival, so a test
// can compare one report or the whole sequence. The return values matter too: the measure and
// compare answers decide row heights and sort order in the owner-draw tests.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      g_heard.push_back("cmd " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
      return 0;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // The cast to int makes an item number of -1 print as -1 rather than as a large unsigned
      // number.
      g_heard.push_back("draw " + std::to_string(d->CtlType) + " " + std::to_string(d->CtlID) + " " +
                        std::to_string(int(d->itemID)));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      m->itemHeight = 10 + m->itemData;  // variable heights follow the item data
      g_heard.push_back("measure " + std::to_string(m->CtlType) + " " + std::to_string(m->itemData));
      return TRUE;
    }
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
      // Orders by item data, smallest first. Nothing is recorded here, so sorting leaves no trace
      // in g_heard.
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_DELETEITEM: {
      auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
      g_heard.push_back("delete " + std::to_string(d->itemID) + " " + std::to_string(d->itemData));
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The high word carries a position for the thumb codes; for the others the tests expect 0
      // there.
      g_heard.push_back(std::string(msg == WM_HSCROLL ? "hscroll " : "vscroll ") + std::to_string(LOWORD(wp)) + " " +
                        std::to_string(HIWORD(wp)));
      return 0;
    default:
      return DefWindowProcA(h, msg, wp, lp);
  }
}

// Gives each test a fresh visible parent and an empty record. The helpers differ in when they
// clear g_heard: Make clears after creation and Type after focusing, while Key leaves it alone, so
// a test that needs a clean record before Key has to clear it itself.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardControls();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "ControlParent";
    // The result is not checked, because the class may still be registered from an earlier test in
    // the same process. The assertion on parent_ catches a class that is really unusable.
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "ControlParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    g_heard.clear();
    // Taking the beeps empties their record, so none from an earlier test is counted in this one.
    TakeBeepsForTesting();
  }
  // Destroying the parent takes its child controls with it, which is why tests may leave theirs
  // behind.
  void TearDown() override { DestroyWindow(parent_); }
  // Creates a visible child at (10, 10) of the parent, with the id passed in the menu argument as
  // Windows does for child windows. Two controls made this way overlap unless one is moved.
  // Reports heard before or during creation are dropped, so a test must check an earlier control's
  // reports before making the next one.
  HWND Make(const char* cls, DWORD style, int id = 10, const char* text = "", int w = 150, int h = 100) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                             reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    g_heard.clear();
    return c;
  }
  // Reads at most 255 bytes and a terminator; longer texts would come back cut.
  std::string Text(HWND h) {
    char buf[256];
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  // Focus comes first because injected text goes to the focused window. The record is cleared
  // after that, so focus reports do not mix with those the typing causes. Pumping delivers the
  // queued input before the caller checks anything.
  void Type(HWND h, const std::string& keys) {
    SetFocus(h);
    g_heard.clear();
    InjectText(keys);
    PumpPendingMessages();
  }
  // Holds the modifier down around the key press, and a modifier of 0 means none. The record is
  // not cleared, so reports of gaining the focus stay in it, and the button and combo box tests
  // rely on that.
  void Key(HWND h, UINT vk, UINT modifier = 0) {
    SetFocus(h);
    if (modifier) InjectKey(modifier, true);
    InjectKeyPress(vk);
    if (modifier) InjectKey(modifier, false);
    PumpPendingMessages();
  }
  // Matches a whole entry anywhere in the record. It says nothing about order or repetition; tests
  // that care compare g_heard itself.
  bool Heard(const std::string& what) {
    for (const auto& s : g_heard)
      if (s == what) return true;
    return false;
  }
  HWND parent_ = nullptr;
};

// Clicks each kind of button three times and checks its state after every click. Three clicks take
// the three-state box once round its cycle and show that a radio button stays checked when clicked
// again.
TEST_F(ControlTest, ButtonClicksByKind) {
  struct Case {
    DWORD style;
    std::vector<UINT> checks;  // the check state after each of three clicks
  } const kCases[] = {
      {BS_PUSHBUTTON, {0, 0, 0}},
      {BS_CHECKBOX, {0, 0, 0}},  // the parent decides for a plain check box
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
  };
  for (const auto& c : kCases) {
    HWND b = Make("Button", c.style, 20, "B");
    for (UINT want : c.checks) {
      SendMessageA(b, BM_CLICK, 0, 0);
      EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), LRESULT(want)) << "style " << c.style;
    }
    // Comparing the whole record shows one click report for each click and nothing else. The kinds
    // that change their own check state report just as the plain ones do.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"cmd 20 0", "cmd 20 0", "cmd 20 0"}));
    DestroyWindow(b);
  }
  // BM_SETCHECK holds a two-state box to checked; a disabled button ignores clicks.
  HWND box = Make("Button", BS_AUTOCHECKBOX, 21);
  SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The record is still empty at this point, since Make cleared it and setting the check by
  // message reports nothing, so the last check concerns the click on the disabled box.
  EnableWindow(box, FALSE);
  SendMessageA(box, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_heard.empty());
}

// WS_GROUP starts a new group, so the four buttons form {1, 2} and {3, 4}. Button 2 is clicked
// after button 4: if unchecking crossed the group border, button 4 would lose its check.
TEST_F(ControlTest, AutoRadioButtonsUncheckOnlyTheirGroup) {
  HWND a1 = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND a2 = Make("Button", BS_AUTORADIOBUTTON, 2);
  HWND b1 = Make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 3);
  HWND b2 = Make("Button", BS_AUTORADIOBUTTON, 4);
  SendMessageA(a1, BM_CLICK, 0, 0);
  SendMessageA(b2, BM_CLICK, 0, 0);
  SendMessageA(a2, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(a1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(a2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(b1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b2, BM_GETCHECK, 0, 0), BST_CHECKED);  // the other group kept its choice
}

TEST_F(ControlTest, ButtonKeyboardFocusAndOwnerDraw) {
  HWND b = Make("Button", BS_PUSHBUTTON | BS_NOTIFY, 30, "Go");
  // This first key press also gives the button the focus, so both the focus report and the click
  // report come from this call.
  Key(b, VK_SPACE);
  EXPECT_TRUE(Heard("cmd 30 " + std::to_string(BN_SETFOCUS)));
  EXPECT_TRUE(Heard("cmd 30 " + std::to_string(BN_CLICKED)));
  EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_FOCUS, BST_FOCUS);
  // The mouse: down then up inside clicks; up outside does not.
  RECT r;
  GetWindowRect(b, &r);
  // Without this the click report left by the space bar would satisfy the check after the mouse
  // click.
  g_heard.clear();
  // The injected click takes screen coordinates, hence the window rectangle rather than the client
  // one.
  InjectMouseClick(r.left + 5, r.top + 5);
  PumpPendingMessages();
  EXPECT_TRUE(Heard("cmd 30 0"));
  HWND owner_drawn = Make("Button", BS_OWNERDRAW, 31);
  // UpdateWindow paints before it returns, so the draw request is already recorded when it is
  // checked. A button has no items and reports item 0.
  UpdateWindow(owner_drawn);
  EXPECT_TRUE(Heard("draw " + std::to_string(ODT_BUTTON) + " 31 0"));
}

TEST_F(ControlTest, StaticNotifiesOnlyWhenAsked) {
  HWND quiet = Make("Static", SS_LEFT, 40, "quiet", 80, 20);
  HWND loud = Make("Static", SS_LEFT | SS_NOTIFY, 41, "loud", 80, 20);
  // Both controls were created at the same place; moving this one down keeps the quiet one from
  // sharing the clicked point.
  SetWindowPos(loud, nullptr, 10, 50, 80, 20, SWP_NOZORDER);
  RECT r;
  GetWindowRect(quiet, &r);
  // The hit test takes screen coordinates. HTTRANSPARENT passes the mouse on to the window
  // beneath, which is how a static without SS_NOTIFY stays silent.
  EXPECT_EQ(SendMessageA(quiet, WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTTRANSPARENT);
  GetWindowRect(loud, &r);
  InjectMouseClick(r.left + 2, r.top + 2);
  PumpPendingMessages();
  EXPECT_EQ(g_heard, std::vector<std::string>{"cmd 41 " + std::to_string(STN_CLICKED)});
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HWND pic = Make("Static", SS_BITMAP, 42);
  // The message returns the previous image, and a new control has none, so 0 is expected.
  EXPECT_EQ(SendMessageA(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
  EXPECT_EQ(SendMessageA(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
  // Asking for a kind of image the control does not hold gives 0, not the bitmap's handle.
  EXPECT_EQ(SendMessageA(pic, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  // The test still owns the bitmap, so the control that refers to it goes first and the bitmap
  // after.
  DestroyWindow(pic);
  DeleteObject(bm);
  HWND drawn = Make("Static", SS_OWNERDRAW, 43);
  UpdateWindow(drawn);
  EXPECT_TRUE(Heard("draw " + std::to_string(ODT_STATIC) + " 43 0"));
}

// Each row types into a fresh edit and compares the text and the number of beeps, one beep for
// each refused character. For example, "12ab3" in a number field loses a and b, giving "123" and 2
// beeps; "abcde" with a limit of 3 loses d and e.
TEST_F(ControlTest, EditTypingFilters) {
  struct Case {
    DWORD style;
    int limit;
    const char* typed;
    const char* text;
    size_t beeps;
  } const kCases[] = {
      {0, 0, "Fax 1", "Fax 1", 0},
      {ES_NUMBER, 0, "12ab3", "123", 2},
      {ES_UPPERCASE, 0, "abc", "ABC", 0},
      {ES_LOWERCASE, 0, "AbC", "abc", 0},
      {0, 3, "abcde", "abc", 2},
      {ES_READONLY, 0, "x", "", 1},
      {ES_MULTILINE, 0, "a\rb", "a\r\nb", 0},
      {0, 0, "ab\b", "a", 0},  // Backspace
  };
  for (const auto& c : kCases) {
    HWND e = Make("Edit", c.style, 50);
    // A limit of 0 in the table leaves the control's default limit in place.
    if (c.limit) SendMessageA(e, EM_LIMITTEXT, c.limit, 0);
    TakeBeepsForTesting();
    Type(e, c.typed);
    EXPECT_EQ(Text(e), c.text) << c.typed;
    EXPECT_EQ(TakeBeepsForTesting().size(), c.beeps) << c.typed;
    DestroyWindow(e);
  }
}

// Follows one edit through selection, replacement, undo, read-only and the text limit. The steps
// build on each other: each expected text depends on what the previous step left.
TEST_F(ControlTest, EditSelectionReplaceUndoAndNotifications) {
  HWND e = Make("Edit", ES_AUTOHSCROLL, 51, "Hello world");
  DWORD s = 0, t = 0;
  SendMessageA(e, EM_SETSEL, 8, 2);  // reversed: the caret ends at 2
  // The two ends come back in ascending order, 2 and 8, although they were set the other way
  // round.
  SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(t, 8u);
  SendMessageA(e, EM_SETSEL, 0, -1);
  // With null pointers the ends are still packed into the result. An end of -1 selects to the end
  // of the text, and "Hello world" has 11 characters.
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(0, 11));
  SendMessageA(e, EM_SETSEL, 6, 11);
  g_heard.clear();
  // TRUE makes the replacement undoable, which the undo checks below need.
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("fax\r\nline two"));
  EXPECT_EQ(Text(e), "Hello fax");  // a single-line edit keeps the first line
  // The order matters: EN_UPDATE comes before EN_CHANGE, once each.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"cmd 51 " + std::to_string(EN_UPDATE), "cmd 51 " + std::to_string(EN_CHANGE)}));
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
  SendMessageA(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "Hello world");
  SendMessageA(e, EM_UNDO, 0, 0);  // undoing the undo redoes
  EXPECT_EQ(Text(e), "Hello fax");
  SendMessageA(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
  Type(e, "zz");
  EXPECT_EQ(Text(e), "Hello fax");
  // The limit cuts what EM_REPLACESEL brings and says so.
  SendMessageA(e, EM_SETREADONLY, FALSE, 0);
  // "Hello fax" has 9 characters, so a limit of 10 leaves room for one of the three exclamation
  // marks.
  SendMessageA(e, EM_LIMITTEXT, 10, 0);
  SendMessageA(e, EM_SETSEL, -1, 0);
  g_heard.clear();
  // Puts the caret at the end of the text with nothing selected, so the next replacement is a
  // plain insertion.
  SendMessageA(e, EM_SETSEL, 9, 9);
  SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!!!"));
  EXPECT_EQ(Text(e), "Hello fax!");
  EXPECT_TRUE(Heard("cmd 51 " + std::to_string(EN_MAXTEXT)));
  EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 10);
  // A password edit shows its mask character but keeps the text.
  HWND pw = Make("Edit", ES_PASSWORD, 52, "secret");
  EXPECT_EQ(SendMessageA(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(Text(pw), "secret");
}

// Cut, copy and paste go through the clipboard, by message and by Ctrl+X/C/V; a password never
// leaves its field, a read-only edit copies but neither cuts nor takes a paste, and a single-line
// edit takes the first line of what is pasted.
TEST_F(ControlTest, EditCutCopyPasteThroughTheClipboard) {
  // Reads the clipboard as a program would: the text is copied while the memory is locked, and the
  // clipboard is closed before returning so that the controls can open it again. The two marker
  // strings tell an empty clipboard from one that could not be opened.
  auto clipboard = [] {
    std::string text = "<none>";
    if (!OpenClipboard(nullptr)) return std::string("<busy>");
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(mem));
      GlobalUnlock(mem);
    }
    CloseClipboard();
    return text;
  };
  // The literal is split because c is a hexadecimal digit, and would otherwise be taken as part of
  // the \xA9 escape.
  HWND from = Make("Edit", ES_AUTOHSCROLL, 53, "Fax to \xC3\xA9" "cole");
  HWND to = Make("Edit", ES_MULTILINE, 54, "Dear ");
  // Offsets here are counted in UTF-8 bytes. "Fax to " takes 7, and the next word takes 6 because
  // its first letter is two bytes long, so the range is 7 to 13.
  SendMessageA(from, EM_SETSEL, 7, 13);
  SendMessageA(from, WM_COPY, 0, 0);
  EXPECT_EQ(clipboard(), "\xC3\xA9" "cole");
  SendMessageA(to, EM_SETSEL, 5, 5);
  SendMessageA(to, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(to), "Dear \xC3\xA9" "cole");

  // Selects "Fax " with its space, so the cut leaves a text that starts at "to".
  SendMessageA(from, EM_SETSEL, 0, 4);
  Key(from, 'X', VK_CONTROL);
  EXPECT_EQ(Text(from), "to \xC3\xA9" "cole");
  EXPECT_EQ(clipboard(), "Fax ");
  // 5 bytes of "Dear " and 6 of the pasted word put the end of the text at 11.
  SendMessageA(to, EM_SETSEL, 11, 11);
  // Gives the multi-line edit a second line, so that the later paste into the single-line edit has
  // something to leave out.
  SendMessageA(to, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\nBest"));
  SendMessageA(to, EM_SETSEL, 0, -1);
  Key(to, 'C', VK_CONTROL);
  EXPECT_EQ(clipboard(), "Dear \xC3\xA9" "cole\r\nBest");
  SendMessageA(from, EM_SETSEL, 0, 0);
  Key(from, 'V', VK_CONTROL);  // the multi-line text goes in up to its first line end
  EXPECT_EQ(Text(from), "Dear \xC3\xA9" "coleto \xC3\xA9" "cole");

  HWND pw = Make("Edit", ES_PASSWORD, 55, "secret");
  SendMessageA(pw, EM_SETSEL, 0, -1);
  SendMessageA(pw, WM_COPY, 0, 0);
  SendMessageA(pw, WM_CUT, 0, 0);
  // The clipboard still holds the text of the earlier copy, which shows that neither message to
  // the password edit replaced it.
  EXPECT_EQ(clipboard(), "Dear \xC3\xA9" "cole\r\nBest");
  EXPECT_EQ(Text(pw), "secret");

  HWND ro = Make("Edit", ES_READONLY, 56, "Tel 555");
  // Characters 4 to 7 are "555".
  SendMessageA(ro, EM_SETSEL, 4, 7);
  SendMessageA(ro, WM_CUT, 0, 0);
  EXPECT_EQ(Text(ro), "Tel 555");
  SendMessageA(ro, WM_COPY, 0, 0);
  EXPECT_EQ(clipboard(), "555");
  // Emptied here so that the single beep counted below belongs to the paste and not to the refused
  // cut.
  TakeBeepsForTesting();
  SendMessageA(ro, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(ro), "Tel 555");
  EXPECT_EQ(TakeBeepsForTesting().size(), 1u);
}

TEST_F(ControlTest, MultiLineEditLines) {
  // The lines start at 0, 7, 20 and 22, since each line end counts as two characters: "first"
  // fills 0 to 4 and its line end 5 and 6. The third line is empty, with its line end at 20 and
  // 21.
  HWND e = Make("Edit", ES_MULTILINE | ES_WANTRETURN, 53, "first\r\nsecond line\r\n\r\nlast");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 9, 0), -1);
  // The argument is a character index, not a line number: character 8 lies in "second line", which
  // is 11 long.
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 8, 0), 11);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 21, 0), 2);
  char buf[32] = {};
  *reinterpret_cast<WORD*>(buf) = 6;  // room for six characters, no terminator
  // The first word of the buffer tells the control how much it may write. Six of the eleven
  // characters are copied and no terminator is added, so the string below is built with an
  // explicit length.
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
  // The message is passed along as a dialog would do when it asks who gets the Enter key; with
  // ES_WANTRETURN the edit claims it.
  MSG enter = {e, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
  // Keys: End, then Shift+Home selects the line.
  SendMessageA(e, EM_SETSEL, 9, 9);
  // From 9, End moves the caret to 18, just before the line end. Shift+Home then extends the
  // selection back to 7, the start of the same line.
  Key(e, VK_END);
  Key(e, VK_HOME, VK_SHIFT);
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(7, 18));
}

// Reads the default rectangle, sets another and reads it back, then restores the default. The
// expected margins are 2 pixels at the sides and 1 above and below, measured from the client area,
// so the border is already left out.
TEST_F(ControlTest, EditFormattingRectangleDefaultsToTheMarginsAndCanBeSet) {
  HWND e = Make("Edit", WS_BORDER, 57, "text", 120, 30);
  RECT r = {};
  SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  RECT client;
  GetClientRect(e, &client);
  EXPECT_EQ(r.left, 2);  // the margins the text is painted within
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, client.right - 2);
  EXPECT_EQ(r.bottom, client.bottom - 1);
  RECT set = {10, 4, 60, 20};
  SendMessageA(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&set));
  SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(EqualRect(&r, &set));
  SendMessageA(e, EM_SETRECT, 0, 0);
  SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 2) << "a null rectangle restores the default";
}

// Runs through one sorted list box in sequence. Later indices depend on the earlier deletion: once
// "amsterdam" is gone, the list is Athens, Bern, Cairo.
TEST_F(ControlTest, ListBoxContentsAndSearch) {
  HWND l = Make("ListBox", LBS_SORT | LBS_NOTIFY, 60);
  for (const char* s : {"Bern", "amsterdam", "Cairo", "Athens"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char buf[32];
  std::vector<std::string> order;
  for (int i = 0; i < SendMessageA(l, LB_GETCOUNT, 0, 0); ++i) {
    SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
    order.push_back(buf);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"amsterdam", "Athens", "Bern", "Cairo"}));  // case-blind order
  struct Find {
    UINT msg;
    int start;
    const char* text;
    LRESULT index;
  } const kFinds[] = {
      {LB_FINDSTRING, -1, "a", 0},        {LB_FINDSTRING, 0, "a", 1},  {LB_FINDSTRING, 1, "a", 0},  // wraps
      {LB_FINDSTRING, -1, "BE", 2},       {LB_FINDSTRING, -1, "x", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "athens", 1}, {LB_FINDSTRINGEXACT, -1, "Ath", LB_ERR},
  };
  // The start index names the item before the first one searched, and -1 searches from the top.
  // Searching "a" after item 0 finds Athens at 1; after item 1 it passes Bern and Cairo, then
  // wraps round to amsterdam at 0.
  for (const auto& f : kFinds)
    EXPECT_EQ(SendMessageA(l, f.msg, WPARAM(f.start), reinterpret_cast<LPARAM>(f.text)), f.index) << f.text;
  EXPECT_EQ(SendMessageA(l, LB_SETITEMDATA, 2, 777), 0);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 2, 0), 777);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 2, 0), 2);
  // The result is the number of items left, not an index.
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);  // the selection moved with its item
  // Bern moved from 2 to 1 and kept its item data.
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 1, 0), 777);
  // Index 9 lies past the end of the three items, so the insertion is refused and the list stays
  // as it was.
  EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  // Matches by the start of the text without regard to case, and selects what it finds.
  EXPECT_EQ(SendMessageA(l, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("cai")), 2);
  EXPECT_TRUE(g_heard.empty());  // selections by message are not reported
  // The keyboard is the user's: it reports.
  Key(l, VK_UP);
  // Cairo at 2 was selected, so one step up selects Bern at 1.
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(Heard("cmd 60 " + std::to_string(LBN_SELCHANGE)));
  SendMessageA(l, LB_SETHORIZONTALEXTENT, 500, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETHORIZONTALEXTENT, 0, 0), 500);
}

// Gives the three selection styles the same six rows. Messages meant for one style must fail on
// the other: the single-selection box refuses LB_SETSEL and the multiple-selection box refuses
// LB_SETCURSEL.
TEST_F(ControlTest, ListBoxSelectionKinds) {
  HWND single = Make("ListBox", LBS_NOTIFY, 61);
  HWND multi = Make("ListBox", LBS_MULTIPLESEL | LBS_NOTIFY, 62);
  HWND ext = Make("ListBox", LBS_EXTENDEDSEL | LBS_NOTIFY, 63);
  for (HWND l : {single, multi, ext})
    for (int i = 0; i < 6; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  EXPECT_EQ(SendMessageA(single, LB_SETSEL, TRUE, 1), LB_ERR);
  EXPECT_EQ(SendMessageA(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessageA(multi, LB_SETSEL, TRUE, 1);
  SendMessageA(multi, LB_SETSEL, TRUE, 4);
  // The selection grows from {1, 4} to {1, 2, 3, 4} with this range, and the next message takes 3
  // out again.
  SendMessageA(multi, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 3));
  SendMessageA(multi, LB_SETSEL, FALSE, 3);
  int sel[8];
  ASSERT_EQ(SendMessageA(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(sel)), 3);
  EXPECT_EQ(std::vector<int>(sel, sel + 3), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 3);
  // Extended: a click picks one, Shift+click the range from the anchor, Ctrl+click adds one.
  RECT r0, r3, r5;
  // The rows' places are asked from the control, so the clicks do not depend on the height of the
  // font.
  SendMessageA(ext, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageA(ext, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r3));
  SendMessageA(ext, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&r5));
  // The button messages are sent straight to the control, with Shift and Ctrl given as flags in
  // the message. Row 0 becomes the anchor, Shift extends to rows 0 to 3, and Ctrl adds row 5
  // without dropping them, five rows in all.
  SendMessageA(ext, WM_LBUTTONDOWN, 0, MAKELPARAM(2, r0.top + 1));
  SendMessageA(ext, WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(2, r3.top + 1));
  SendMessageA(ext, WM_LBUTTONDOWN, MK_CONTROL, MAKELPARAM(2, r5.top + 1));
  ASSERT_EQ(SendMessageA(ext, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(sel)), 5);
  EXPECT_EQ(std::vector<int>(sel, sel + 5), (std::vector<int>{0, 1, 2, 3, 5}));
  EXPECT_EQ(SendMessageA(ext, LB_GETCARETINDEX, 0, 0), 5);
  EXPECT_TRUE(Heard("cmd 63 " + std::to_string(LBN_SELCHANGE)));
}

TEST_F(ControlTest, OwnerDrawnListBox) {
  // Variable heights come from WM_MEASUREITEM; items without texts sort by WM_COMPAREITEM.
  HWND l = Make("ListBox", LBS_OWNERDRAWVARIABLE | LBS_SORT, 64);
  // Without LBS_HASSTRINGS the last argument is not a text but the item data itself, which the
  // parent then uses for both height and order.
  for (ULONG_PTR d : {30, 10, 20}) SendMessageA(l, LB_ADDSTRING, 0, LPARAM(d));
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 2, 0), 30);
  // The parent answers 10 plus the item data, so the item holding 30 is 40 high.
  EXPECT_EQ(SendMessageA(l, LB_GETITEMHEIGHT, 2, 0), 40);
  RECT r;
  SendMessageA(l, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // The items above hold 10 and 20, so they are 20 and 30 high.
  EXPECT_EQ(r.top, 20 + 30);
  EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, WPARAM(-1), 20), 1);  // by item data
  g_heard.clear();
  UpdateWindow(l);
  // Item 2 covers 50 to 90 in a box 100 high, so it is in view and must be drawn.
  EXPECT_TRUE(Heard("draw " + std::to_string(ODT_LISTBOX) + " 64 2"));
  SendMessageA(l, LB_DELETESTRING, 1, 0);
  // The report gives the index and data the item had before it went.
  EXPECT_TRUE(Heard("delete 1 20"));
}

// Runs the same checks on the three styles. They differ in whether there is an edit child and
// whether the list shows from the start; contents, searching and selection must behave alike.
TEST_F(ControlTest, ComboBoxKinds) {
  struct Case {
    DWORD style;
    bool has_edit;
    bool list_visible;
  } const kCases[] = {{CBS_SIMPLE, true, true}, {CBS_DROPDOWN, true, false}, {CBS_DROPDOWNLIST, false, false}};
  for (const auto& c : kCases) {
    HWND cb = Make("ComboBox", c.style | CBS_SORT, 70);
    HWND list = GetDlgItem(cb, VX_COMBO_LIST_ID);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetDlgItem(cb, VX_COMBO_EDIT_ID) != nullptr, c.has_edit);
    EXPECT_EQ(bool(IsWindowVisible(list)), c.list_visible);
    // CBS_SORT puts these as Draft, Fine, Standard, which gives the indices used below.
    for (const char* s : {"Fine", "Standard", "Draft"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(cb, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("fine")), 1);
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(Text(cb), "Standard");
    char buf[16];
    // The result is the length without the terminator.
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 5);
    EXPECT_STREQ(buf, "Draft");
    // An index out of range fails and also clears the selection, as the next check shows.
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    // The limit applies to the edit child, so a drop-down list, which has none, answers CB_ERR.
    EXPECT_EQ(SendMessageA(cb, CB_LIMITTEXT, 5, 0), c.has_edit ? TRUE : CB_ERR);
    EXPECT_TRUE(g_heard.empty());
    DestroyWindow(cb);
  }
}

TEST_F(ControlTest, ComboBoxNotifications) {
  HWND list_combo = Make("ComboBox", CBS_DROPDOWNLIST, 71);
  for (const char* s : {"One", "Two", "Three"}) SendMessageA(list_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  const std::string id = "cmd 71 ";
  // With nothing selected, Down picks the first item. The focus report checked below comes from
  // the same call, since Key keeps what was heard.
  Key(list_combo, VK_DOWN);
  EXPECT_EQ(SendMessageA(list_combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(Heard(id + std::to_string(CBN_SETFOCUS)));
  EXPECT_TRUE(Heard(id + std::to_string(CBN_SELCHANGE)));
  g_heard.clear();
  SendMessageA(list_combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessageA(list_combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(list_combo, VX_COMBO_LIST_ID)));
  SendMessageA(list_combo, CB_SHOWDROPDOWN, FALSE, 0);
  // The full sequence is compared, so the order is fixed: drop-down, end of selection, close-up.
  EXPECT_EQ(g_heard, (std::vector<std::string>{id + std::to_string(CBN_DROPDOWN), id + std::to_string(CBN_SELENDOK),
                                               id + std::to_string(CBN_CLOSEUP)}));
  // A drop-down list's text is one of its items or nothing.
  EXPECT_EQ(SendMessageA(list_combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Tw")), TRUE);
  EXPECT_EQ(Text(list_combo), "Two");
  EXPECT_EQ(SendMessageA(list_combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Nine")), CB_ERR);

  HWND edit_combo = Make("ComboBox", CBS_DROPDOWN, 72);
  HWND edit = GetDlgItem(edit_combo, VX_COMBO_EDIT_ID);
  // The typing goes to the inner edit, but the reports reach the parent under the combo box's own
  // id, 72.
  Type(edit, "ab");
  EXPECT_EQ(Text(edit_combo), "ab");
  EXPECT_TRUE(Heard("cmd 72 " + std::to_string(CBN_EDITCHANGE)));
  EXPECT_TRUE(Heard("cmd 72 " + std::to_string(CBN_EDITUPDATE)));
  // Selecting an item fills the edit without an edit-change report.
  SendMessageA(edit_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fax"));
  g_heard.clear();
  SendMessageA(edit_combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Text(edit), "Fax");
  EXPECT_TRUE(g_heard.empty());
}

// The draw request for the selection field must carry the combo box's type and id, not those of
// its inner list. The item has no text; the 5 passed when adding it is its data.
TEST_F(ControlTest, OwnerDrawnComboBoxDrawsInItsOwnName) {
  HWND cb = Make("ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 73);
  SendMessageA(cb, CB_ADDSTRING, 0, 5);
  SendMessageA(cb, CB_SETCURSEL, 0, 0);
  g_heard.clear();
  UpdateWindow(cb);
  EXPECT_TRUE(Heard("draw " + std::to_string(ODT_COMBOBOX) + " 73 0"));
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMDATA, 0, 0), 5);
}

TEST_F(ControlTest, ListBoxScrollBarFollowsItsItems) {
  HWND l = Make("ListBox", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 65);
  // Fetches a fresh copy on each call, so every check sees the bar as it is at that moment.
  auto info = [&] {
    SCROLLINFO si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(l, SB_VERT, &si);
    return si;
  };
  for (int i = 0; i < 40; ++i) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
  // The range is counted in item indices, so 40 rows end at 39.
  EXPECT_EQ(info().nMax, 39) << "adding items, without selecting one";
  EXPECT_GT(info().nPage, 0u);
  SendMessageA(l, LB_SETTOPINDEX, 10, 0);
  EXPECT_EQ(info().nPos, 10);
  // One row fewer must shorten the range at once, without a repaint or a selection in between.
  SendMessageA(l, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(info().nMax, 38);
  SendMessageA(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(info().nMax, 0);
  EXPECT_EQ(info().nPos, 0);
}

// A window's own scroll bars are drawn as the control draws them: greyed arrows while there is
// nothing to scroll, black arrows and a thumb once there is.
TEST_F(ControlTest, FrameScrollBarsShowArrowsGreyedUntilThereIsSomethingToScroll) {
  HWND w = Make("Static", WS_VSCROLL | WS_HSCROLL, 66);
  const int sb = GetSystemMetrics(SM_CXVSCROLL);
  RECT win;
  GetWindowRect(w, &win);
  // The window's DC starts at the window's own corner, so the pixel tests need its width rather
  // than its screen position.
  const int right = win.right - win.left;
  // Black pixels inside the up arrow's button (its glyph), and highlights of the track just
  // below it (the thumb's raised edge).
  auto look = [&](int* glyph, int* thumb) {
    // The scroll bars belong to the frame, so the frame is invalidated as well, and painting is
    // forced before the pixels are read.
    RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetWindowDC(w);
    *glyph = *thumb = 0;
    // Leaving out 3 pixels on each side keeps the button's own edges from being counted as part of
    // the arrow.
    for (int y = 3; y < sb - 3; ++y)
      for (int x = right - sb + 3; x < right - 3; ++x) *glyph += GetPixel(dc, x, y) == RGB(0, 0, 0);
    for (int y = sb; y < 2 * sb; ++y)
      for (int x = right - sb; x < right; ++x) *thumb += GetPixel(dc, x, y) == GetSysColor(COLOR_3DHILIGHT);
    ReleaseDC(w, dc);
  };
  int glyph = 0, thumb = 0;
  look(&glyph, &thumb);
  EXPECT_EQ(glyph, 0) << "greyed: nothing to scroll";
  EXPECT_EQ(thumb, 0);
  // 100 positions with a page of 10 leave something to scroll. The position is still 0, so the
  // thumb sits at the top of the track, where the highlights are counted.
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  look(&glyph, &thumb);
  EXPECT_GT(glyph, 3) << "the arrow of a bar that scrolls";
  EXPECT_GT(thumb, 3) << "the thumb at the top of the track";
}

// A dropped list lies over the controls below its field, though they come later in the dialog
// and so paint after the combo box itself.
TEST_F(ControlTest, ADroppedListIsDrawnOverTheControlsBelowIt) {
  HWND cb = Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 75, "", 150, 120);
  SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Address Book"));
  // A control below the field with a child of its own (as a list view's header), which paints
  // after the combo box's own child, the list.
  HWND below = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_GRAYRECT, 10, 40, 150, 60, parent_,
                               reinterpret_cast<HMENU>(intptr_t(76)), nullptr, nullptr);
  ASSERT_NE(below, nullptr);
  // The black child covers its grey parent completely, so a black pixel proves that the innermost
  // window was painted.
  ASSERT_NE(CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 0, 0, 150, 60, below,
                            reinterpret_cast<HMENU>(intptr_t(77)), nullptr, nullptr),
            nullptr);
  // Repaints the parent and its children before reading, so each result reflects the full painting
  // order and not what was left on screen.
  auto at = [&](int x, int y) {  // a pixel of the parent's client area
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(parent_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(parent_, dc);
    return c;
  };
  // The point (60, 80) lies inside both the control below, which spans 40 to 100 downwards, and
  // the area the dropped list takes.
  EXPECT_EQ(at(60, 80), RGB(0, 0, 0)) << "closed: the control below shows";
  SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(at(60, 80), GetSysColor(COLOR_WINDOW)) << "dropped: the list covers it";
  SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(at(60, 80), RGB(0, 0, 0)) << "closed again";
}

TEST_F(ControlTest, ComboBoxSelectionFieldHeightAndScrollStyles) {
  // WS_VSCROLL asks for the list's scroll bar: the field keeps the whole width.
  HWND cb = Make("ComboBox", CBS_DROPDOWN | WS_VSCROLL, 74);
  RECT client;
  GetClientRect(cb, &client);
  // 150 is the full width Make gave it; a scroll bar on the combo box itself would have made the
  // client area narrower.
  EXPECT_EQ(client.right, 150);
  // Item -1 is the selection field: the edit inside it follows a new height.
  const LRESULT field = SendMessageA(cb, CB_GETITEMHEIGHT, WPARAM(-1), 0);
  EXPECT_GT(field, 0);
  EXPECT_EQ(SendMessageA(cb, CB_SETITEMHEIGHT, WPARAM(-1), 30), CB_OKAY);
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, WPARAM(-1), 0), 30);
  RECT edit, list;
  GetWindowRect(GetDlgItem(cb, VX_COMBO_EDIT_ID), &edit);
  GetWindowRect(GetDlgItem(cb, VX_COMBO_LIST_ID), &list);
  EXPECT_EQ(edit.bottom - edit.top, 30 + 2) << "the field's edges and space lie round the edit";
  // The field is 6 higher than its item, 36 here, and the edit starts 2 below the top of the
  // field, so the list begins 34 below the top of the edit.
  EXPECT_EQ(list.top - edit.top, 30 + 6 - 2) << "the list starts below the field";
  EXPECT_EQ(SendMessageA(cb, CB_SETITEMHEIGHT, WPARAM(-1), 0), CB_ERR);
}

// The cases run in order on the same bar and each starts from the state the last one left; the
// mask decides which fields are taken. With range 0 to 100 and page 10 the highest position is 100
// - 10 + 1 = 91, so asking for 200 gives 91. A page of 500 is cut to 101, the whole range, which
// forces the position to 0.
TEST_F(ControlTest, ScrollInfoRanges) {
  HWND sb = Make("ScrollBar", SBS_VERT, 80, "", 16, 120);
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int want_pos;
    UINT want_page;
  } const kCases[] = {
      {SIF_RANGE | SIF_POS, 0, 100, 0, 50, 50, 0},
      {SIF_PAGE, 0, 0, 10, 0, 50, 10},
      {SIF_POS, 0, 0, 0, 200, 91, 10},  // at most max - page + 1
      {SIF_POS, 0, 0, 0, -5, 0, 10},
      {SIF_PAGE, 0, 0, 500, 0, 0, 101},  // a page no bigger than the range
      {SIF_RANGE, 10, 5, 0, 0, 10, 1},   // max below min: an empty range at min
  };
  // The same table is run on a scroll bar control and on a window's own vertical bar, which must
  // follow the same rules.
  for (HWND target : {sb, parent_}) {
    int bar = target == sb ? SB_CTL : SB_VERT;
    for (const auto& c : kCases) {
      SCROLLINFO in = {sizeof in, c.mask, c.min, c.max, c.page, c.pos, 0};
      EXPECT_EQ(SetScrollInfo(target, bar, &in, TRUE), c.want_pos);
      SCROLLINFO out = {sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
      ASSERT_TRUE(GetScrollInfo(target, bar, &out));
      EXPECT_EQ(out.nPos, c.want_pos);
      EXPECT_EQ(out.nPage, c.want_page);
    }
  }
  EXPECT_EQ(GetScrollPos(parent_, SB_HORZ), 0);  // the other bar is untouched
  SetScrollRange(parent_, SB_HORZ, 0, 40, FALSE);
  // The result is the previous position, 0, not the new one.
  EXPECT_EQ(SetScrollPos(parent_, SB_HORZ, 30, FALSE), 0);
  EXPECT_EQ(GetScrollPos(parent_, SB_HORZ), 30);
  ShowScrollBar(parent_, SB_HORZ, FALSE);
  EXPECT_FALSE(GetWindowLongA(parent_, GWL_STYLE) & WS_HSCROLL);
}

// The parent records the reports but never sets a position, so the bar must still stand at 50
// after the keys.
TEST_F(ControlTest, ScrollBarReportsAndLeavesThePositionToItsParent) {
  HWND sb = Make("ScrollBar", SBS_HORZ, 81, "", 200, 16);
  SetScrollRange(sb, SB_CTL, 0, 100, FALSE);
  SetScrollPos(sb, SB_CTL, 50, FALSE);
  struct Case {
    UINT vk;
    int code;
  } const kKeys[] = {{VK_RIGHT, SB_LINEDOWN}, {VK_LEFT, SB_LINEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP}, {VK_END, SB_BOTTOM}};
  for (const auto& k : kKeys) {
    g_heard.clear();
    Key(sb, k.vk);
    // Each key gives its own code followed by the closing code 8, both with position 0.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hscroll " + std::to_string(k.code) + " 0", "hscroll 8 0"}));
  }
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);
  // Clicks: the right arrow, the track left of the thumb, and a drag of the thumb to the end.
  g_heard.clear();
  // The bar is 200 wide, so 195 falls on the right arrow. Just the first report is checked, since
  // others may follow while the button is held.
  SendMessageA(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(195, 8));
  EXPECT_EQ(g_heard.front(), "hscroll 1 0");
  g_heard.clear();
  SendMessageA(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 8));
  EXPECT_EQ(g_heard.front(), "hscroll 2 0");
  g_heard.clear();
  // With position 50 of 0 to 100 the thumb lies at the middle, so this press takes hold of it.
  // Dragging to 199 runs to the end of the track: the position is reported as 100 while moving and
  // again on release, and then the closing code follows.
  SendMessageA(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 8));
  SendMessageA(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(199, 8));
  SendMessageA(sb, WM_LBUTTONUP, 0, MAKELPARAM(199, 8));
  EXPECT_EQ(g_heard, (std::vector<std::string>{"hscroll 5 100", "hscroll 4 100", "hscroll 8 0"}));
  SCROLLINFO si = {sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(sb, SB_CTL, &si);
  EXPECT_EQ(si.nTrackPos, 50);  // no drag in progress: the position
}

}  // namespace
}  // namespace vx::user::test
