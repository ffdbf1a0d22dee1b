// Menus as data and popup menus through the modal test hook.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/user/internal.h"
#include "platform/user/tests/recorder.h"
#include "platform/user/menu_template.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// The tray menu shape: Open (default), a sub-menu, a separator, Exit.
HMENU MakeMenu() {
  // The sub-menu is made first because its handle is needed when the "More" item is appended
  // below. From then on it belongs to that item, so destroying the outer menu is enough to release
  // both.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 201, "&First");
  AppendMenuA(sub, MF_STRING | MF_GRAYED, 202, "&Second");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 100, "&Open");
  // With MF_POPUP the id argument carries the sub-menu's handle, so this item has no command and
  // the tests reach it by position 1.
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, 102, "E&xit");
  SetMenuDefaultItem(m, 100, FALSE);
  return m;
}

TEST(Menus, DataOperations) {
  HMENU m = MakeMenu();
  EXPECT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItemID(m, 1), static_cast<UINT>(-1));  // a sub-menu has no command
  HMENU sub = GetSubMenu(m, 1);
  ASSERT_NE(sub, nullptr);
  // By command reaches into sub-menus; the previous state comes back.
  EXPECT_EQ(CheckMenuItem(m, 201, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  // Getting MF_CHECKED back proves that the call before it really changed the item inside the
  // sub-menu.
  EXPECT_EQ(CheckMenuItem(m, 201, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  // A missing item gives -1, which cannot be mistaken for MF_UNCHECKED, whose value is 0.
  EXPECT_EQ(CheckMenuItem(m, 999, MF_CHECKED), static_cast<DWORD>(-1));
  // Position 3 is Exit, so the next line can look for the same change through command 102. The
  // item stays grayed until the final description.
  EXPECT_EQ(EnableMenuItem(m, 3, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(m, 102, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION) >> 8, 2u);  // a popup reports its item count
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 100u);
  EXPECT_FALSE(SetMenuDefaultItem(m, 201, FALSE));  // not an item of this menu itself
  // Four bytes hold three characters and the terminator, so "&Open" has to be cut.
  char text[4];
  MENUITEMINFOA info = {sizeof info, MIIM_STRING | MIIM_ID | MIIM_STATE};
  info.dwTypeData = text;
  // cch goes in as the size of the buffer and comes back as the length of the item's text, so it
  // must be set again before another query.
  info.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(m, 0, TRUE, &info));
  EXPECT_STREQ(text, "&Op");  // cut to the buffer
  EXPECT_EQ(info.cch, 5u);    // the whole length
  EXPECT_EQ(info.wID, 100u);
  EXPECT_TRUE(info.fState & MFS_DEFAULT);
  // The new item goes in front of command 102. The order becomes Open, More, separator, Send,
  // Exit, which puts 101 at position 3.
  ASSERT_TRUE(InsertMenuA(m, 102, MF_BYCOMMAND | MF_STRING, 101, "&Send"));
  EXPECT_EQ(GetMenuItemID(m, 3), 101u);
  // This replaces the id as well as the text, so from here on the item is found as 105 and no
  // longer as 101.
  ASSERT_TRUE(ModifyMenuA(m, 101, MF_BYCOMMAND | MF_STRING, 105, "Send &now"));
  char s[32];
  // The count includes the ampersand but not the terminator: "Send &now" is 9.
  EXPECT_EQ(GetMenuStringA(m, 105, s, sizeof s, MF_BYCOMMAND), 9);
  ASSERT_TRUE(DeleteMenu(m, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));  // a deleted popup goes with its item
  EXPECT_EQ(DescribeMenu(m), "&Open = 100 (default)\n-\nSend &now = 105\nE&xit = 102 (grayed)\n");
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(m));
}

// The owner grays "Exit" while the menu is being prepared, as an update handler would.
LRESULT CALLBACK MenuOwner(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // For this message wParam is the popup's handle. Without MF_BYPOSITION, 102 is taken as a
  // command id.
  if (msg == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(w), 102, MF_GRAYED);
  // Passing every message on is what fills the log that the test reads afterwards.
  return RecordingProc(h, msg, w, l);
}

// One row pairs the hook's answer and the tracking flags with the two ways a choice can come back:
// as the return value or as a posted message.
struct TrackCase {
  const char* name;
  int answer;
  UINT flags;
  // With TPM_RETURNCMD this holds a command id, such as 100, or 0 when nothing was chosen. Without
  // that flag it is TRUE even for a dismissed menu.
  BOOL expected_return;
  UINT expected_command;  // posted WM_COMMAND, 0 for none
};
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
class TrackPopup : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackPopup, TheHookAnswersAndTheCommandFollows) {
  const TrackCase& c = GetParam();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MenuOwner;
  wc.lpszClassName = "Owner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, "Owner", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HMENU m = MakeMenu();
  std::string shown;
  POINT where = {};
  // The hook plays the user's part. It captures locals by reference, so it must be removed before
  // the test returns; the checks from here on are EXPECTs, which do not leave the function early.
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    EXPECT_EQ(r.kind, ModalRequest::Kind::Menu);
    EXPECT_EQ(r.menu, m);
    shown = r.text;
    where = r.where;
    return c.answer;
  });
  // Drops what window creation logged, so that the later check sees tracking messages only.
  TheLog().Take();
  EXPECT_EQ(TrackPopupMenu(m, c.flags, 30, 40, 0, owner, nullptr), c.expected_return);
  // The hook's text already shows Exit grayed, so the owner's WM_INITMENUPOPUP handler must have
  // run before the hook was asked.
  EXPECT_NE(shown.find("E&xit = 102 (grayed)"), std::string::npos) << shown;
  EXPECT_EQ(where.x, 30);
  EXPECT_EQ(TheLog().Take({WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP}),
            (std::vector<std::string>{"o:ENTERMENULOOP", "o:INITMENU", "o:INITMENUPOPUP", "o:EXITMENULOOP"}));
  MSG msg;
  UINT command = 0;
  // The command is posted rather than sent, so it appears only when the queue is drained. If none
  // is found, command keeps its 0, which is how the table writes "none".
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_COMMAND && msg.hwnd == owner) command = LOWORD(msg.wParam);
  EXPECT_EQ(command, c.expected_command);
  SetModalTestHook(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TrackPopup,
    ::testing::Values(TrackCase{"command_posted", 100, 0, TRUE, 100},
                      TrackCase{"command_in_submenu", 201, TPM_LEFTALIGN, TRUE, 201},
                      TrackCase{"return_command", 100, TPM_RETURNCMD, 100, 0},
                      TrackCase{"grayed_item_dismisses", 102, TPM_RETURNCMD, 0, 0},
                      TrackCase{"grayed_submenu_item", 202, 0, TRUE, 0},
                      TrackCase{"unknown_command", 555, 0, TRUE, 0},
                      TrackCase{"dismissed", 0, 0, TRUE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The default here is dismissal and not the menu's default item: MakeMenu marks 100 as default,
// yet the call returns 0.
TEST(TrackPopup, WithoutAHookTheDefaultIsTaken) {
  RegisterRecordingClass();
  HWND owner = CreateWindowExA(0, "Recorder", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(TrackPopupMenu(MakeMenu(), TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
}

TEST(TrackPopupDeathTest, AnUnexpectedModalWindowFailsAtOnce) {
  RegisterRecordingClass();
  HWND owner = CreateWindowExA(0, "Recorder", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // An empty optional means that the hook has no answer. That differs from an answer of 0, which
  // dismisses the menu and lets the program go on.
  SetModalTestHook([](const ModalRequest&) { return std::optional<int>(); });
  // The statement runs in a child process, and the text is matched against what that process
  // writes to stderr before it ends.
  EXPECT_DEATH(TrackPopupMenu(MakeMenu(), 0, 0, 0, 0, owner, nullptr), "unexpected modal menu");
}

TEST(Menus, SystemMenuAndWindowMenu) {
  RegisterRecordingClass();
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  // For a window without WS_CHILD the menu argument is its menu bar, and the window then owns the
  // handle.
  HWND h = CreateWindowExA(0, "Recorder", "w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, bar, nullptr, nullptr);
  EXPECT_EQ(GetMenu(h), bar);
  HMENU sys = GetSystemMenu(h, FALSE);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_DEFAULT, static_cast<UINT>(MF_DEFAULT));
  EXPECT_EQ(GetSystemMenu(h, FALSE), sys);
  // TRUE puts the standard system menu back and returns null. The handle obtained earlier is dead
  // after this, so it must be fetched again before further use.
  EXPECT_EQ(GetSystemMenu(h, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  DestroyWindow(h);
  EXPECT_FALSE(IsMenu(bar));  // the menu bar goes with its window
}

// The system menu offers what the window's styles and state allow.
TEST(SystemMenu, ItemsFollowTheStylesAndTheState) {
  RegisterRecordingClass();
  struct Case {
    const char* name;
    DWORD style;
    int show;
    // The vectors are compared element by element, so each row must list its commands in the order
    // in which the loop below asks for them.
    std::vector<UINT> enabled;  // of Restore, Move, Size, Minimize, Maximize
  };
  const Case cases[] = {
      {"fixed", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, SW_SHOWNORMAL, {SC_MOVE, SC_MINIMIZE}},
      {"fixed, minimised", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, SW_MINIMIZE, {SC_RESTORE, SC_MOVE}},
      {"sizable", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}},
      {"sizable, maximised", WS_OVERLAPPEDWINDOW, SW_SHOWMAXIMIZED, {SC_RESTORE, SC_MINIMIZE}},
      {"a dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, SW_SHOWNORMAL, {SC_MOVE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = CreateWindowExA(0, "Recorder", "owner", c.style, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    // The show state has to be set before the menu is prepared, because the same style gives
    // different items: a maximised sizable window offers Restore but neither Move nor Size.
    ShowWindow(h, c.show);
    HMENU menu = GetSystemMenu(h, FALSE);
    // What the owner did to the menu before does not hold against the window's state.
    EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
    // In the "fixed" rows Size must end up unavailable although it is enabled here, so
    // PrepareSystemMenu has to gray items as well as enable them.
    EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
    PrepareSystemMenu(h, menu);
    std::vector<UINT> enabled;
    for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
      if (!(GetMenuState(menu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) enabled.push_back(command);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_FALSE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) << "Close is the owner's to grey";
    DestroyWindow(h);
  }
}

}  // namespace
}  // namespace vx::user::test

namespace vx::user::test {
namespace {

// Little-endian template writer for the tests.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& W(uint16_t v) {
    // Low byte first: 0x1234 is stored as 34 12.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // The low word goes first, so 4 becomes 04 00 00 00.
  Bytes& D(uint32_t v) { return W(static_cast<uint16_t>(v)).W(static_cast<uint16_t>(v >> 16)); }
  // Writes UTF-16 units and a zero unit to end them. An empty string still takes two bytes.
  Bytes& T(const std::u16string& s) {
    for (char16_t c : s) W(c);
    return W(0);
  }
  // Pads to a multiple of four counted from the start of the template: 34 bytes grow to 36, and 36
  // stay as they are.
  Bytes& Align() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

// &File: Open (1), separator, Exit (2, grayed, last); &Help (last): About (3, last).
std::vector<uint8_t> PlainTemplate() {
  Bytes t;
  // Version 0 and offset 0: the first item follows directly after these four bytes.
  t.W(0).W(0);
  // A popup entry has no id word. Its text follows the flags, and its children come next until one
  // is marked last.
  t.W(MF_POPUP).T(u"&File");
  t.W(0).W(1).T(u"&Open");
  t.W(0).W(0).T(u"");
  // 0x80 marks the last item of a level, so the entry after it belongs to the parent level again.
  t.W(MF_GRAYED | 0x80).W(2).T(u"E&xit");
  t.W(MF_POPUP | 0x80).T(u"&Help");
  t.W(0x80).W(3).T(u"&About\u2026");
  return t.b;
}

TEST(MenuTemplates, PlainTemplateBuildsTheMenu) {
  std::vector<uint8_t> t = PlainTemplate();
  HMENU m = MenuFromTemplate(t.data(), t.size());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(DescribeMenu(m),
            "&File\n  &Open = 1\n  -\n  E&xit = 2 (grayed)\n&Help\n  &About\xe2\x80\xa6 = 3\n");
}

TEST(MenuTemplates, ExtendedTemplateBuildsTheMenu) {
  Bytes t;
  // Version 1 is the extended form. The offset counts from the end of its own field, so 4 skips
  // the double word that follows and the items start at byte 8.
  t.W(1).W(4).D(0);
  // Each item starts on a four-byte boundary with type, state and id, then a word in which 0x01
  // means popup and 0x80 last. A popup has one more aligned double word after its text. This item
  // runs from byte 8 to 34, is padded to 36, and its children start at 40.
  t.Align().D(MFT_STRING).D(0).D(0).W(0x01 | 0x80).T(u"&Tray").Align().D(0);
  t.Align().D(MFT_STRING).D(MFS_DEFAULT).D(32772).W(0).T(u"&Open");
  t.Align().D(MFT_SEPARATOR).D(0).D(0).W(0).T(u"");
  t.Align().D(MFT_STRING).D(MFS_CHECKED).D(32773).W(0x80).T(u"E&xit");
  HMENU m = MenuFromTemplate(t.b.data(), t.b.size());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(DescribeMenu(m), "&Tray\n  &Open = 32772 (default)\n  -\n  E&xit = 32773 [x]\n");
  // The default mark belongs to the menu that holds the item, so the sub-menu is asked and not the
  // outer menu.
  EXPECT_EQ(GetMenuDefaultItem(GetSubMenu(m, 0), FALSE, 0), 32772u);
}

// Rows hold a function instead of bytes, so each template is built only when its test runs.
struct TemplateCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }
class BadTemplates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(BadTemplates, AreRefusedWithoutReadingPastTheEnd) {
  std::vector<uint8_t> t = GetParam().make();
  // The bytes live in a block of exactly their size, so a read past the end is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[t.size() ? t.size() : 1]);
  // For the empty template nothing is copied, and the parser is given length 0.
  std::copy(t.begin(), t.end(), exact.get());
  std::vector<TemplateItem> items;
  std::string why;
  EXPECT_FALSE(ParseMenuTemplate(exact.get(), t.size(), &items, &why));
  // A refusal has to come with a reason.
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(MenuFromTemplate(exact.get(), t.size()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplates,
    ::testing::Values(
        TemplateCase{"empty", [] { return std::vector<uint8_t>(); }},
        TemplateCase{"header_only", [] { return Bytes().W(0).W(0).b; }},
        TemplateCase{"unknown_version", [] { return Bytes().W(7).W(0).W(0x80).W(1).T(u"x").b; }},
        TemplateCase{"offset_past_end", [] { return Bytes().W(0).W(100).b; }},
        TemplateCase{"text_without_end", [] { return Bytes().W(0).W(0).W(0x80).W(1).W('a').W('b').b; }},
        TemplateCase{"no_last_item", [] { return Bytes().W(0).W(0).W(0).W(1).T(u"a").b; }},
        TemplateCase{"popup_without_items", [] { return Bytes().W(0).W(0).W(MF_POPUP | 0x80).T(u"p").b; }},
        TemplateCase{"nested_too_deep",
                     [] {
                       Bytes t;
                       t.W(0).W(0);
                       // Each popup is the only and last item of its level, so the next one always
                       // lies one level deeper.
                       for (int i = 0; i < 40; ++i) t.W(MF_POPUP | 0x80).T(u"p");
                       // A proper last item closes the innermost popup. The bytes are therefore
                       // complete, and the depth of 40 is the only ground for refusing them.
                       t.W(0x80).W(1).T(u"x");
                       return t.b;
                     }},
        TemplateCase{"extended_cut_in_item", [] { return Bytes().W(1).W(4).D(0).D(0).D(0).b; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::user::test
