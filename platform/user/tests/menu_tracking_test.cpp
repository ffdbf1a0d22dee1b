// Menus worked by keys and pointer on the headless desktop: the popups' places on the monitor
// (flipped to stay on it), the menu bar's keyboard and mouse rules, mnemonics, and what the owner
// hears on the way.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/user/internal.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/popup_menu.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

struct Placement {
  const char* name;
  POINT at;
  UINT flags;
  RECT exclude;  // empty: none
  POINT want;
};

TEST(PopupPlacement, OpensWhereAskedAndFlipsToStayOnTheMonitor) {
  const RECT monitor = {0, 0, 800, 600};
  const SIZE size = {100, 200};
  const Placement cases[] = {
      {"room right and below", {10, 10}, 0, {}, {10, 10}},
      {"at the right edge: left of the point", {750, 10}, 0, {}, {650, 10}},
      {"at the bottom: above the point", {10, 500}, 0, {}, {10, 300}},
      {"in the corner: both", {750, 500}, 0, {}, {650, 300}},
      {"right-aligned at the left edge: right of the point", {50, 10}, TPM_RIGHTALIGN, {}, {50, 10}},
      {"a sub-menu beside its item", {400, 100}, 0, {300, 100, 400, 117}, {400, 100}},
      {"a sub-menu at the right edge: left of its parent", {790, 100}, 0, {600, 100, 790, 117}, {500, 100}},
      {"a sub-menu low down: pushed up", {400, 550}, 0, {300, 550, 400, 567}, {400, 400}},
      {"a bar menu below its title", {10, 0}, TPM_VERTICAL, {10, 20, 60, 38}, {10, 38}},
      {"a bar menu at the bottom: above its title", {10, 0}, TPM_VERTICAL, {10, 580, 60, 598}, {10, 380}},
  };
  for (const Placement& c : cases) {
    const RECT* exclude = IsRectEmpty(&c.exclude) ? nullptr : &c.exclude;
    const POINT p = PlacePopup(size, c.at, c.flags, exclude, monitor);
    EXPECT_EQ(p.x, c.want.x) << c.name;
    EXPECT_EQ(p.y, c.want.y) << c.name;
  }
  // Larger than the monitor: its top-left corner stays on it.
  const POINT big = PlacePopup({100, 900}, {10, 300}, 0, nullptr, monitor);
  EXPECT_EQ(big.y, 0);
}

enum : UINT { kNew = 101, kOpen, kA, kB, kExit, kCut, kCopy };

std::vector<MSG>& Heard() {
  static std::vector<MSG> heard;
  return heard;
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITMENUPOPUP || m == WM_MENUSELECT || m == WM_INITMENU) Heard().push_back(MSG{h, m, w, l, 0, {}});
  return DefWindowProcA(h, m, w, l);
}

// A frame with "&File" (New, Open, a separator, a sub-menu "&Sub" of A and B, Exit) and "&Edit"
// (Cut, a grayed Copy).
class MenuTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    Heard().clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MenuTrackingOwner";
    RegisterClassA(&wc);
    file_ = CreatePopupMenu();
    AppendMenuA(file_, MF_STRING, kNew, "&New");
    AppendMenuA(file_, MF_STRING, kOpen, "&Open");
    AppendMenuA(file_, MF_SEPARATOR, 0, nullptr);
    sub_ = CreatePopupMenu();
    AppendMenuA(sub_, MF_STRING, kA, "&A");
    AppendMenuA(sub_, MF_STRING, kB, "&B");
    AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), "&Sub");
    AppendMenuA(file_, MF_STRING, kExit, "E&xit");
    edit_ = CreatePopupMenu();
    AppendMenuA(edit_, MF_STRING, kCut, "Cu&t");
    AppendMenuA(edit_, MF_STRING | MF_GRAYED, kCopy, "&Copy");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), "&Edit");
    owner_ = CreateWindowExA(0, "MenuTrackingOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, bar, nullptr, nullptr);
    ASSERT_TRUE(owner_);
  }
  void TearDown() override { DestroyWindow(owner_); }

  // The bar item's middle on the screen.
  POINT BarItem(int i) const {
    auto w = FindWindowObject(owner_);
    std::vector<RECT> items = LayOutMenuBar(GetMenu(owner_), MenuBarRect(*w));
    RECT r;
    GetWindowRect(owner_, &r);
    return {r.left + (items[size_t(i)].left + items[size_t(i)].right) / 2,
            r.top + (items[size_t(i)].top + items[size_t(i)].bottom) / 2};
  }
  static POINT ItemMiddle(HWND popup, int item) {
    RECT r = PopupMenuItemRect(popup, item);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HWND owner_ = nullptr;
  HMENU file_ = nullptr, sub_ = nullptr, edit_ = nullptr;
};

// The menus that opened, in order, as WM_INITMENUPOPUP told the owner.
std::vector<HMENU> Initialised() {
  std::vector<HMENU> out;
  for (const MSG& m : Heard())
    if (m.message == WM_INITMENUPOPUP) out.push_back(reinterpret_cast<HMENU>(m.wParam));
  return out;
}

TEST_F(MenuTracking, KeysWalkTheBarAndItsMenusOneLevelAtATime) {
  MenuTracker t(owner_, 0);
  t.StartBar(0, false);  // Alt or F10: the bar selected, nothing open
  EXPECT_EQ(t.bar_item(), 0);
  EXPECT_TRUE(t.popups().empty());
  EXPECT_EQ(MenuBarHighlight(GetMenu(owner_)), 0);

  t.Key(VK_DOWN);  // opens File with its first item selected
  ASSERT_EQ(t.popups().size(), 1u);
  EXPECT_EQ(PopupMenuHot(t.popups()[0]), 0);
  t.Key(VK_DOWN);
  t.Key(VK_DOWN);  // past the separator
  EXPECT_EQ(PopupMenuHot(t.popups()[0]), 3);
  t.Key(VK_RIGHT);  // into Sub
  ASSERT_EQ(t.popups().size(), 2u);
  EXPECT_EQ(PopupMenuHot(t.popups()[1]), 0);
  t.Key(VK_ESCAPE);  // closes Sub only
  EXPECT_EQ(t.popups().size(), 1u);
  EXPECT_FALSE(t.done());
  t.Key(VK_UP);  // Open, past the separator
  t.Key(VK_UP);
  t.Key(VK_UP);  // New, then round to Exit
  EXPECT_EQ(PopupMenuHot(t.popups()[0]), 4);
  t.Key(VK_RIGHT);  // Exit has no sub-menu: the next menu of the bar
  EXPECT_EQ(t.bar_item(), 1);
  ASSERT_EQ(t.popups().size(), 1u);
  t.Key(VK_DOWN);  // onto the grayed Copy: Enter does nothing there
  t.Key(VK_RETURN);
  EXPECT_FALSE(t.done());
  t.Key(VK_LEFT);  // back to File
  EXPECT_EQ(t.bar_item(), 0);
  t.Key(VK_ESCAPE);  // the menu closes, the bar stays selected
  EXPECT_TRUE(t.popups().empty());
  EXPECT_EQ(t.bar_item(), 0);
  EXPECT_FALSE(t.done());
  t.Key(VK_ESCAPE);
  EXPECT_TRUE(t.done());
  EXPECT_EQ(t.command(), 0u);
  EXPECT_EQ(MenuBarHighlight(GetMenu(owner_)), -1);
  EXPECT_EQ(Initialised(), (std::vector<HMENU>{file_, sub_, edit_, file_}));
  ASSERT_FALSE(Heard().empty());
  EXPECT_EQ(Heard().back().message, UINT(WM_MENUSELECT));
  EXPECT_EQ(HIWORD(Heard().back().wParam), 0xFFFF) << "the owner hears that the menu closed";
}

TEST_F(MenuTracking, MnemonicsOpenAMenuAndActOnAnItem) {
  {
    MenuTracker t(owner_, 0);  // Alt+F, Down, Enter
    t.StartBar(-1, false);
    t.Char('F');
    ASSERT_EQ(t.popups().size(), 1u);
    EXPECT_EQ(PopupMenuHot(t.popups()[0]), -1) << "opened by its letter, no item is selected yet";
    t.Key(VK_DOWN);
    t.Key(VK_RETURN);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(t.command(), UINT(kNew));
  }
  {
    MenuTracker t(owner_, 0);  // Alt+F, X
    t.StartBar(-1, false);
    t.Char('f');
    t.Char('x');
    EXPECT_EQ(t.command(), UINT(kExit));
  }
  {
    MenuTracker t(owner_, 0);  // a mnemonic on a sub-menu opens it; one inside it acts
    t.StartBar(-1, false);
    t.Char('f');
    t.Char('s');
    ASSERT_EQ(t.popups().size(), 2u);
    t.Char('b');
    EXPECT_EQ(t.command(), UINT(kB));
  }
  {
    MenuTracker t(owner_, 0);  // the grayed Copy's letter does nothing
    t.StartBar(-1, false);
    t.Char('e');
    t.Char('c');
    EXPECT_FALSE(t.done());
  }
}

TEST_F(MenuTracking, ThePointerOpensMovesBetweenAndChoosesOnce) {
  MenuTracker t(owner_, 0);
  t.StartBar(-1, false);
  t.Mouse(WM_LBUTTONDOWN, BarItem(0));  // a click on File opens it
  ASSERT_EQ(t.popups().size(), 1u);
  t.Mouse(WM_LBUTTONUP, BarItem(0));  // the click's release on the bar changes nothing
  EXPECT_EQ(t.popups().size(), 1u);
  t.Mouse(WM_MOUSEMOVE, BarItem(1));  // a hover moves to Edit
  EXPECT_EQ(t.bar_item(), 1);
  ASSERT_EQ(t.popups().size(), 1u);
  t.Mouse(WM_MOUSEMOVE, BarItem(0));
  ASSERT_EQ(t.popups().size(), 1u);
  const HWND file = t.popups()[0];
  t.Mouse(WM_MOUSEMOVE, ItemMiddle(file, 3));  // over Sub: it opens beside its item
  ASSERT_EQ(t.popups().size(), 2u);
  RECT item = PopupMenuItemRect(file, 3), sub;
  GetWindowRect(t.popups()[1], &sub);
  EXPECT_GE(sub.left, item.right - 1);
  t.Mouse(WM_MOUSEMOVE, ItemMiddle(file, 1));  // back on Open: Sub closes
  EXPECT_EQ(t.popups().size(), 1u);
  t.Mouse(WM_LBUTTONUP, ItemMiddle(file, 2));  // the separator acts on nothing
  EXPECT_FALSE(t.done());
  t.Mouse(WM_LBUTTONUP, ItemMiddle(file, 1));
  EXPECT_TRUE(t.done());
  EXPECT_EQ(t.command(), UINT(kOpen));
  EXPECT_TRUE(t.popups().empty());
}

TEST_F(MenuTracking, APressOutsideClosesAPopupMenuWithoutACommand) {
  MenuTracker t(owner_, 0);
  t.StartPopup(edit_, {150, 150});
  ASSERT_EQ(t.popups().size(), 1u);
  RECT r;
  GetWindowRect(t.popups()[0], &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 150);
  t.Mouse(WM_MOUSEMOVE, {r.right + 50, r.bottom + 50});
  EXPECT_FALSE(t.done());
  t.Mouse(WM_RBUTTONDOWN, {r.right + 50, r.bottom + 50});
  EXPECT_TRUE(t.done());
  EXPECT_EQ(t.command(), 0u);
  EXPECT_TRUE(t.popups().empty());
}

// Which presses the menu leaves to the window under the pointer: only those off the bar's titles
// while the bar alone is selected (after Escape, or F10); an open menu keeps every press.
TEST_F(MenuTracking, OnlyTheBarSelectedForTheKeysPassesAPressOffItsTitlesOn) {
  RECT frame;
  GetWindowRect(owner_, &frame);
  const POINT client = {frame.left + 200, frame.top + 200}, title = BarItem(1);
  struct Pass {
    const char* name;
    bool bar_only;  // else File is open
    UINT message;
    POINT at;
    bool passes;
  };
  const Pass cases[] = {
      {"the bar selected: a press in the window", true, WM_LBUTTONDOWN, client, true},
      {"the bar selected: a right press outside it", true, WM_RBUTTONDOWN, {5, 5}, true},
      {"the bar selected: a press on a title", true, WM_LBUTTONDOWN, title, false},
      {"the bar selected: a release", true, WM_LBUTTONUP, client, false},
      {"the bar selected: a move", true, WM_MOUSEMOVE, client, false},
      {"a menu open: a press in the window", false, WM_LBUTTONDOWN, client, false},
  };
  for (const Pass& c : cases) {
    MenuTracker t(owner_, 0);
    t.StartBar(0, !c.bar_only);
    ASSERT_EQ(t.open(), !c.bar_only) << c.name;
    EXPECT_EQ(t.PassesOn(c.message, c.at), c.passes) << c.name;
  }
  MenuTracker popup(owner_, 0);  // a popup menu at a point has no bar to stay selected
  popup.StartPopup(edit_, {150, 150});
  EXPECT_FALSE(popup.PassesOn(WM_LBUTTONDOWN, client));
}

// An open menu in its loop takes the ways of closing its window: Alt+F4 and the window manager's
// Close close the menu and leave the window, and Alt let go alone leaves the menu as it entered.
// The loop is fed through the window's queue, as the keys arrive on screen; what the loop leaves
// queued is delivered after it, as the window's own loop would.
TEST_F(MenuTracking, AnOpenMenuTakesAltF4AndTheCloseCommandInItsLoop) {
  struct Case {
    const char* name;
    std::function<void()> input;
  } const cases[] = {
      {"Alt+F4", [] {
         InjectKey(VK_MENU, true);
         InjectKeyPress(VK_F4);
         InjectKey(VK_MENU, false);
       }},
      {"the window manager's close", [this] { PostMessageA(owner_, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Escape, Escape", [] {}},
      {"Alt let go alone", [] { InjectKeyPress(VK_MENU); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetActiveWindow(owner_);
    SetFocus(owner_);
    MenuTracker t(owner_, 0);
    t.StartBar(0, true);
    ASSERT_TRUE(t.open());
    c.input();
    // Should the loop not end, these end it, and the window's fate shows what went wrong.
    for (int i = 0; i < 2; ++i) InjectKeyPress(VK_ESCAPE);
    EXPECT_EQ(RunMenuLoop(t), 0u);
    EXPECT_TRUE(t.popups().empty());
    PumpPendingMessages();
    EXPECT_TRUE(IsWindow(owner_)) << "the key closed the window under the menu";
  }
}

// With no menu open, the bar alone selected (as Escape leaves it after closing a menu), there is no
// menu for Alt+F4 to close: the window closes, as it would with the bar not selected.
TEST_F(MenuTracking, AltF4WithTheBarAloneSelectedClosesTheWindow) {
  SetActiveWindow(owner_);
  SetFocus(owner_);
  MenuTracker t(owner_, 0);
  t.StartBar(0, false);
  ASSERT_FALSE(t.open());
  InjectKey(VK_MENU, true);
  InjectKeyPress(VK_F4);
  InjectKey(VK_MENU, false);
  EXPECT_EQ(RunMenuLoop(t), 0u);
  PumpPendingMessages();
  EXPECT_FALSE(IsWindow(owner_)) << "Alt+F4 was taken by a bar with no menu open";
}

}  // namespace
}  // namespace vx::user::test
