// The bitmap menu's measures in both looks, its popup position on a two-monitor desktop, its
// customisation (notifications before any change, the context menu's refusals and grayed
// entries, drops, the insert mark) and the dropped item stream.
#include <cstring>
#include <string>
#include <vector>

#include "classlib/frames/menus/WKBitmapMenuWnd.h"
#include "classlib/frames/tests/MenuFixture.h"

namespace vx::frames::test {
namespace {

// Records the insert marks the menu asks the skin for.
class CMarkMenu : public CWKBitmapMenu {
 public:
  std::vector<std::pair<int, BOOL>> marks;  // item top, before flag
  // Replaces the skin's drawing, so a test sees which item was marked and on which side without
  // looking at pixels.
  void DrawInsertMark(CDC*, const CRect& rc, BOOL bBefore) override { marks.emplace_back(rc.top, bBefore); }
};

// Does what the system does when it sends WM_MEASUREITEM. The preset is the height already in the
// struct, so a test can tell a height MeasureItem wrote from one it left alone.
UINT Measure(CWKBitmapMenu& m, UINT id, CWKItemInfo* info, UINT preset = static_cast<UINT>(-1)) {
  MEASUREITEMSTRUCT ms = {};
  ms.CtlType = ODT_MENU;
  ms.itemID = id;
  ms.itemData = reinterpret_cast<ULONG_PTR>(info);
  ms.itemHeight = preset;
  m.MeasureItem(&ms);
  return ms.itemHeight;
}

TEST_F(MenuTest, MeasuresInBothLooks) {
  struct Case {
    const char* what;
    UINT id;
    bool data, image;
    // 99 is a height no case expects, so the separators must overwrite it. The separator without
    // item data must leave its 13 untouched.
    UINT preset;
    UINT classic, xp;
  };
  // Text height 13; the image 16 high counts 18.
  const Case cases[] = {
      {"separator", 0, true, false, 99, 8, 3},
      {"separator 0xFFFF", 0xFFFF, true, false, 99, 8, 3},
      {"separator without item data keeps its height", 0, false, false, 13, 13, 13},
      {"item without image", 100, true, false, 0, 17, 23},
      {"item with image", 100, true, true, 0, 21, 23},
      {"expansion item", ID_WKMENU_EXPANSION, true, false, 0, 17, 12},
  };
  // The look is chosen before the menu is created, and each look gets a fresh menu.
  for (bool xp : {false, true}) {
    UseLook(xp);
    CWKBitmapMenu m;
    m.CreatePopupMenu();
    // Fixed text and image widths keep the expected heights independent of the fonts on the
    // machine.
    m.m_nTextHeight = 13;
    m.m_nImageColumnWidth = 16;
    MenuItemImage image{&images, 0, FALSE, -1};
    for (const Case& c : cases) {
      CWKItemInfo* info = c.data ? m.AddItemInfo("Item", c.image ? &image : nullptr) : nullptr;
      EXPECT_EQ(Measure(m, c.id, info, c.preset), xp ? c.xp : c.classic) << c.what << (xp ? " (XP)" : " (Classic)");
    }
    // An empty menu: the frame only, and no item anywhere.
    EXPECT_EQ(m.CalcMenuSize(), CSize(18, 6));
    // With no items even a point inside the frame must give -1.
    EXPECT_EQ(m.HitTestItem(CPoint(5, 0)), -1);
  }
}

// Heights of 17, 8 and 17 give the ranges 0 to 17, 18 to 25 and 26 to 42; 43 is past the last
// item. The upper flag tells which half of the item was hit: 8 is still the upper half of the
// first item and 10 the lower.
TEST_F(MenuTest, HitTestWalksMeasuredHeights) {
  CWKBitmapMenu m;
  m.CreatePopupMenu();
  m.m_nTextHeight = 13;
  m.AppendMenu(MF_OWNERDRAW, 100, reinterpret_cast<LPCSTR>(m.AddItemInfo("Open", nullptr)));  // 17 high
  m.AppendMenu(MF_OWNERDRAW | MF_SEPARATOR, 0, reinterpret_cast<LPCSTR>(m.AddItemInfo("", nullptr)));  // 8
  m.AppendMenu(MF_OWNERDRAW, 101, reinterpret_cast<LPCSTR>(m.AddItemInfo("Close", nullptr)));  // 17
  struct Case {
    int y, item;
    BOOL upper;
  };
  const Case cases[] = {{0, 0, TRUE}, {8, 0, TRUE}, {10, 0, FALSE}, {17, 0, FALSE}, {18, 1, TRUE},
                        {25, 1, FALSE}, {26, 2, TRUE}, {42, 2, FALSE}, {43, -1, FALSE}};
  for (const Case& c : cases) {
    // Neither TRUE nor FALSE, so a hit that leaves the flag unset fails the comparison. The flag
    // is not checked when no item is hit.
    BOOL upper = -1;
    EXPECT_EQ(m.HitTestItem(CPoint(4, c.y), &upper), c.item) << c.y;
    if (c.item >= 0) EXPECT_EQ(upper, c.upper) << c.y;
  }
  // The three heights make 42, and the frame adds 6, which gives 48.
  EXPECT_EQ(m.CalcMenuSize().cy, 17 + 8 + 17 + 6);
}

// Checks that the popup stays on the monitor its button belongs to, and that it flips or shifts at
// the edges. Ten items make it 131 wide and 176 high. At the right edge of the first monitor it
// therefore starts at 800 - 131 = 669, although the second monitor would have room for the rest.
TEST_F(MenuTest, PopupPositionOnTwoMonitors) {
  vx::user::SetMonitorLayout({{0, 0, 800, 600}, {800, 0, 1600, 600}});
  CWKBitmapMenu m;
  m.CreatePopupMenu();
  m.m_nTextHeight = 13;
  m.m_nTextColumnWidth = 100;
  for (UINT id = 100; id < 110; ++id) m.AppendMenu(MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(m.AddItemInfo("x", nullptr)));
  CSize s = m.CalcMenuSize();
  // The cases below compute positions from s, so a wrong size stops the test here instead of
  // shifting every expectation.
  ASSERT_EQ(s, CSize(100 + 3 + 8 + 2 + 18, 10 * 17 + 6));
  struct Case {
    const char* what;
    CRect button;
    DWORD style;
    CPoint at;
    UINT flags;
    // The direction is 1 for down, 2 for right, 4 for left and 8 for up. Opening up or left also
    // sets an align flag, because the returned point is then the popup's bottom or right edge.
    int direction;
  };
  // The popup overlaps its button by a pixel: a button ending at 32 gives y 31, and one opening
  // upwards from 570 gives 571. A vertical bar's popup starts one pixel below the button's top.
  // The last case shifts up to 600 - 176 - 1 = 423 and does not flip.
  const Case cases[] = {
      {"down under the button", {100, 10, 130, 32}, CBRS_ALIGN_TOP, {100, 31}, 0, 1},
      {"right edge of the first monitor", {780, 10, 800, 32}, CBRS_ALIGN_TOP, {800 - s.cx, 31}, 0, 1},
      {"right edge of the second monitor", {1580, 10, 1600, 32}, CBRS_ALIGN_TOP, {1600 - s.cx, 31}, 0, 1},
      {"left edge of the second monitor", {795, 10, 830, 32}, CBRS_ALIGN_TOP, {800, 31}, 0, 1},
      {"bottom edge: up", {100, 570, 130, 598}, CBRS_ALIGN_BOTTOM, {100, 571}, TPM_BOTTOMALIGN, 8},
      {"bottom edge of the second monitor", {900, 570, 930, 598}, CBRS_ALIGN_BOTTOM, {900, 571}, TPM_BOTTOMALIGN, 8},
      {"vertical bar: right", {10, 100, 40, 130}, CBRS_ALIGN_LEFT, {40, 101}, 0, 2},
      {"vertical bar at the right edge: left", {1570, 100, 1600, 130}, CBRS_ALIGN_RIGHT, {1570, 101}, TPM_RIGHTALIGN, 4},
      {"vertical bar at the bottom", {10, 560, 40, 590}, CBRS_ALIGN_LEFT, {40, 600 - s.cy - 1}, 0, 2},
  };
  for (const Case& c : cases) {
    // Starts with a value no case expects, so an expected 0 must have been written by the call.
    UINT flags = 0xFFFF;
    int direction = 0;
    CPoint at = m.CalcPopupPosition(c.button, c.style, &flags, &direction);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(direction, c.direction) << c.what;
  }
}

// A plain submenu the menu bar sizes through a bitmap menu that only lends it its measures: its
// items count 17 and its separators 8, so a long one near the monitor's bottom opens upwards.
TEST_F(MenuTest, PlainMenuCountsItsItemsAndFlipsNearTheBottom) {
  vx::user::SetMonitorLayout({{0, 0, 800, 600}});
  HMENU plain = ::CreatePopupMenu();
  ::AppendMenuA(plain, MF_STRING, 100, "Open");
  ::AppendMenuA(plain, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(plain, MF_STRING, 101, "Close");
  CWKBitmapMenu sizer;
  // The sizer only borrows the handle; plain is still owned by this test.
  sizer.m_hMenu = plain;
  EXPECT_EQ(sizer.CalcMenuSize().cy, 17 + 8 + 17 + 6);
  // 28 more items make 30 with one separator, so the height is 510 + 8 + 6 = 524.
  for (UINT id = 102; id < 130; ++id) ::AppendMenuA(plain, MF_STRING, id, "More");
  const CSize s = sizer.CalcMenuSize();
  EXPECT_EQ(s.cy, 30 * 17 + 8 + 6);
  UINT flags = 0;
  int direction = 0;
  // From y 39 the popup ends at 563, inside the 600 of the monitor, so it opens downwards.
  EXPECT_EQ(sizer.CalcPopupPosition(CRect(100, 20, 130, 40), CBRS_ALIGN_TOP, &flags, &direction), CPoint(100, 39));
  EXPECT_EQ(direction, 1);
  // From 319 it would end at 843, so it opens upwards with its bottom at 301, one pixel below the
  // button's top.
  EXPECT_EQ(sizer.CalcPopupPosition(CRect(100, 300, 130, 320), CBRS_ALIGN_TOP, &flags, &direction), CPoint(100, 301));
  EXPECT_EQ(flags, static_cast<UINT>(TPM_BOTTOMALIGN));
  EXPECT_EQ(direction, 8);
  // The handle has to be let go before the sizer's destructor runs. CMenu destroys the menu it
  // holds, and plain is destroyed explicitly below.
  sizer.m_hMenu = nullptr;
  ::DestroyMenu(plain);
}

// Three owner-drawn items, 100 to 102, each 17 high in the Classic look, so their tops are at 0,
// 17 and 34. The mouse and insert mark tests rely on these positions.
class CustomizeTest : public MenuTest {
 protected:
  CMarkMenu menu;
  void SetUp() override {
    MenuTest::SetUp();
    menu.CreatePopupMenu();
    menu.m_nTextHeight = 13;
    for (UINT id : {100u, 101u, 102u}) menu.AppendMenu(MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(menu.AddItemInfo("x", nullptr)));
    host.menu = &menu;
  }
};

TEST_F(CustomizeTest, NotificationComesBeforeTheChangeAndAnAnswerStopsIt) {
  // Works on item 101. The first delete is answered with 1, so the menu leaves the removal to the
  // owner and still has three items. The second goes unanswered and the menu removes the item
  // itself.
  menu.SelectCustomizeItem(1);
  EXPECT_TRUE(host.commands.empty());  // selection is told only to a customisation window's owner
  host.answers[WKMENU_DELETE] = 1;
  menu.DeleteSelectedItem();
  EXPECT_EQ(menu.GetMenuItemCount(), 3u);  // the owner did it
  host.answers.clear();
  menu.DeleteSelectedItem();
  EXPECT_EQ(menu.GetMenuItemCount(), 2u);
  EXPECT_EQ(menu.GetCustomizeItem(), -1);
  // Index 1 is item 102 now. The separator put before it moves it to index 2, so the one put after
  // it lands at index 3.
  menu.SelectCustomizeItem(1);
  menu.InsertSeparatorBefore();
  EXPECT_EQ(menu.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(menu.GetCustomizeItem(), 2);  // the item itself stays selected
  menu.InsertSeparatorAfter();
  EXPECT_EQ(menu.GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(host.commands, (std::vector<DWORD>{WKMENU_DELETE, WKMENU_DELETE, WKMENU_SEPARATORBEFORE, WKMENU_SEPARATORAFTER}));
  // Each count was taken while the notification was being handled: 3 for both deletes, 2 before
  // the first separator and 3 before the second. A menu that changed first would give smaller or
  // larger numbers.
  EXPECT_EQ(host.counts_when_asked, (std::vector<int>{3, 3, 2, 3}));
}

// The hidden state is kept by the organizer under the command id, so it is checked there for 102,
// the id at index 2. Each toggle sends its own notification.
TEST_F(CustomizeTest, ToggleHiddenAsksTheOrganizer) {
  organizer->m_bMarkHidden = TRUE;
  menu.SelectCustomizeItem(2);
  menu.ToggleItemHidden();
  EXPECT_TRUE(organizer->IsHidden(102, nullptr));
  menu.ToggleItemHidden();
  EXPECT_FALSE(organizer->IsHidden(102, nullptr));
  EXPECT_EQ(host.commands, (std::vector<DWORD>{WKMENU_TOGGLEHIDDEN, WKMENU_TOGGLEHIDDEN}));
}

TEST_F(CustomizeTest, ContextMenuRefusesRecentFilesAndGraysSeparatorsAtTheEnds) {
  CWKBitmapMenu m;
  m.CreatePopupMenu();
  // 57616 to 57631 is the framework's range for recent files. The test uses both ends and 57632,
  // the first id after it.
  for (UINT id : {57616u, 57631u, 0xFF10u, 57632u, 200u}) m.AppendMenu(MF_STRING, id, "x");
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) { return std::optional<int>(); });  // none may show
  EXPECT_EQ(m.ShowCustomizeMenu(0, CPoint(10, 10)), 0);
  EXPECT_EQ(m.ShowCustomizeMenu(1, CPoint(10, 10)), 0);
  EXPECT_EQ(m.ShowCustomizeMenu(2, CPoint(10, 10)), 0);
  std::vector<UINT> grayed;
  // Looks at the menu while it is up and answers 0, as if it had been dismissed. ShowCustomizeMenu
  // still returns 1, so its result tells that the menu was offered, not that a command was chosen.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    grayed.push_back(GetMenuState(r.menu, WKMENU_SEPARATORBEFORE, MF_BYCOMMAND) & MF_GRAYED);
    grayed.push_back(GetMenuState(r.menu, WKMENU_SEPARATORAFTER, MF_BYCOMMAND) & MF_GRAYED);
    return 0;
  });
  EXPECT_EQ(m.ShowCustomizeMenu(3, CPoint(10, 10)), 1);  // 57632 is past the recent files
  EXPECT_EQ(m.ShowCustomizeMenu(4, CPoint(10, 10)), 1);
  // Two entries for each menu shown. Index 3 is in the middle, so neither is grayed; index 4 is
  // the last item, so only "separator after" is.
  EXPECT_EQ(grayed, (std::vector<UINT>{0, 0, 0, MF_GRAYED}));
}

TEST_F(CustomizeTest, DropOnlyOnACustomisableMenuAndNeverWithAnEffect) {
  SHBDropTargetAction action = {};
  action.dropEffect = DROPEFFECT_COPY;
  // A menu that is not customisable returns 0 and refuses the drop.
  EXPECT_EQ(menu.OnDragEnter(&action), static_cast<DROPEFFECT>(0));
  EXPECT_EQ(menu.OnDrop(&action), FALSE);
  menu.SetCustomizable(TRUE);
  // Set again so that the DROPEFFECT_NONE checked below must come from this call. The return value
  // accepts the drag, while the effect in the action is cleared.
  action.dropEffect = DROPEFFECT_COPY;
  EXPECT_EQ(menu.OnDragEnter(&action), static_cast<DROPEFFECT>(1));
  EXPECT_EQ(action.dropEffect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  // Leaving the menu must clear the mark, or it would stay drawn after the drag has gone
  // elsewhere.
  menu.SetInsertMark(1);
  menu.OnDragLeave(&action);
  EXPECT_EQ(menu.GetInsertMark(), -1);
}

TEST_F(CustomizeTest, InsertMarkAfterTheLastItemDrawsOnTheLastItem) {
  // SetInsertMark returns the previous mark, here -1 for none. Position 3 equals the item count
  // and means after the last item.
  EXPECT_EQ(menu.SetInsertMark(3), -1);
  EXPECT_EQ(menu.SetInsertMark(3), 3);  // unchanged: no second notification
  EXPECT_EQ(host.commands, std::vector<DWORD>{WKMENU_INSERTMARK});
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 60);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Draws every item the way the system would, one WM_DRAWITEM struct at a time, so the test also
  // proves that the first two items draw no mark.
  for (int i = 0; i < 3; ++i) {
    DRAWITEMSTRUCT ds = {};
    ds.CtlType = ODT_MENU;
    ds.itemID = menu.GetMenuItemID(i);
    ds.hDC = mem;
    ds.rcItem = {0, 17 * i, 100, 17 * (i + 1)};
    MENUITEMINFOA mi = {};
    // The system checks cbSize, so it has to be set before the call. The item data fetched here is
    // the pointer AddItemInfo returned, which an owner-drawn item needs for drawing.
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_DATA;
    menu.GetMenuItemInfo(i, &mi, TRUE);
    ds.itemData = mi.dwItemData;
    menu.DrawItem(&ds);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // No item has index 3, so the mark is drawn on item 2, whose top is 2 * 17 = 34, with the before
  // flag off.
  EXPECT_EQ(menu.marks, (std::vector<std::pair<int, BOOL>>{{34, FALSE}}));
}

TEST_F(CustomizeTest, CustomisationWindowSelectsWithTheMouseWithoutActivating) {
  CWKBitmapMenuPopupWnd wnd(&menu);
  // With a popup window attached, a selection is notified to the owner; without one, as in the
  // first test of this fixture, it is not.
  menu.SetPopupWnd(&wnd);
  ASSERT_TRUE(wnd.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 200),
                           nullptr, 0));
  // Fills the item rectangles that the mouse messages below are tested against.
  wnd.RecalcLayout();
  ASSERT_EQ(wnd.GetItemRects().size(), 3u);
  EXPECT_EQ(wnd.SendMessage(WM_MOUSEACTIVATE), MA_NOACTIVATE);
  // y 20 falls in the second item, y 40 in the third and y 3 in the first.
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 20));
  EXPECT_EQ(menu.GetCustomizeItem(), -1);  // outside customisation the mouse edits nothing
  menu.SetCustomizeMode(TRUE);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 20));
  EXPECT_EQ(menu.GetCustomizeItem(), 1);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40));  // the press timer still runs
  EXPECT_EQ(menu.GetCustomizeItem(), 1);
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 40));  // the button is up: the timer goes
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40));
  EXPECT_EQ(menu.GetCustomizeItem(), 2);
  // One notification for each real change of selection. The press outside customisation and the
  // one ignored during the timer send none.
  EXPECT_EQ(host.commands, (std::vector<DWORD>{WKMENU_SELCHANGED, WKMENU_SELCHANGED}));
  // A right click offers the context menu for the item; its delete command reaches the menu.
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) { return std::optional<int>(WKMENU_DELETE); });
  // The hook answers with the delete command, so the item under the click, 100, goes and 101
  // becomes the first.
  wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 3));
  wnd.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 3));
  EXPECT_EQ(menu.GetMenuItemCount(), 2u);
  EXPECT_EQ(menu.GetMenuItemID(0), 101u);
  // The menu belongs to the fixture and outlives this local window, so it must drop its pointer
  // first.
  menu.SetPopupWnd(nullptr);
  wnd.DestroyWindow();
}

TEST_F(MenuTest, PopupMenuClassIsSuperclassedOncePerProcess) {
  CWKBitmapMenu m;  // the first bitmap menu registers the superclass
  WNDCLASSA wc = {};
  // "#32768" is the system's class name for menu windows. Looking it up by name gives the class
  // that new popups will use.
  ASSERT_TRUE(GetClassInfoA(nullptr, "#32768", &wc));
  ASSERT_NE(CWKBitmapMenuPopupWnd::GetSavedMenuProc(), nullptr);
  // The class now has another procedure, and the one it replaced is kept for it to call.
  EXPECT_NE(wc.lpfnWndProc, CWKBitmapMenuPopupWnd::GetSavedMenuProc());
  // The class keeps its saved background but loses the drop shadow.
  EXPECT_TRUE(wc.style & CS_SAVEBITS);
  EXPECT_FALSE(wc.style & CS_DROPSHADOW);
  EXPECT_TRUE(CWKBitmapMenuPopupWnd::RegisterMenuWindowClass(nullptr));  // at once the second time
}

// Records the item states the menu hands to the skin's background.
class CStateMenu : public CWKBitmapMenu {
 public:
  std::vector<UINT> states;
  void DrawBackground(CDC*, UINT nState, MenuItemImage*, const CRect&, const CRect&) override { states.push_back(nState); }
};

// The states are built from bits: 0x1000 for a hidden item, 0x2000 when the item above is shown
// and 0x4000 when the item below is shown. Item 101 hidden alone gets all three, 0x7000. When 102
// is hidden too, 101 loses the lower bit (0x3000), and 102 has neither neighbour bit (0x1000).
TEST_F(MenuTest, HiddenItemsAreMarkedWithTheirNeighbours) {
  organizer->m_bMarkHidden = TRUE;
  struct Case {
    std::vector<UINT> hidden;
    std::vector<UINT> states;  // of items 100, 101, 102
  };
  const Case cases[] = {
      {{}, {0, 0, 0}},
      {{101}, {0, 0x7000, 0}},           // alone: both neighbours shown
      {{101, 102}, {0, 0x3000, 0x1000}},  // a run to the end: first of the run, last has no item below
      {{100}, {0x5000, 0, 0}},           // the first item has no item above
  };
  for (const Case& c : cases) {
    CStateMenu m;
    m.CreatePopupMenu();
    m.m_nTextHeight = 13;
    for (UINT id : {100u, 101u, 102u}) m.AppendMenu(MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(m.AddItemInfo("x", nullptr)));
    // The organizer outlives the menus of the single cases, so items hidden by the previous case
    // are shown again first.
    for (UINT id : {100u, 101u, 102u}) organizer->ShowCommand(id);
    for (UINT id : c.hidden) organizer->HideCommand(id);
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < 3; ++i) {
      DRAWITEMSTRUCT ds = {};
      ds.CtlType = ODT_MENU;
      // Returns the item's id and fills in its item data, both of which DrawItem needs.
      ds.itemID = CWKBitmapMenu::OwnerDrawItem(m.m_hMenu, i, &ds.itemData);
      ds.hDC = screen;
      ds.rcItem = {0, 17 * i, 100, 17 * (i + 1)};
      m.DrawItem(&ds);
    }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(m.states, c.states) << c.hidden.size();
  }
}

TEST_F(MenuTest, FallbackClassicSkinOutlivesBitmapMenus) {
  // The pointer is kept across the life of another bitmap menu, then compared and read through.
  // This fails if the last menu to go takes the fallback skin with it.
  CWKMenuSkin* skin = CWKBitmapMenu::GetMenuSkin();
  { CWKBitmapMenu gone; }
  EXPECT_EQ(CWKBitmapMenu::GetMenuSkin(), skin);
  EXPECT_EQ(skin->GetMetrics()[7], 8);  // still the live Classic skin
}

// A record of the dropped item stream.
void Record(std::vector<BYTE>& out, int32_t id, const char* text, uint32_t kind) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&id);
  out.insert(out.end(), p, p + 4);
  out.insert(out.end(), text, text + strlen(text) + 1);
  // Five filler bytes between the text and the kind. They are not zero, so a reader that takes
  // them for part of the kind gets a wrong value.
  out.insert(out.end(), 5, 0xEE);
  p = reinterpret_cast<const BYTE*>(&kind);
  out.insert(out.end(), p, p + 4);
}

// Id 0 makes a separator and -1 opens a submenu that the following records fill. Kind 1 means more
// records follow at this level, 0 ends the submenu and 2 ends the whole menu, so "Never" is not
// read.
TEST_F(MenuTest, DroppedItemStreamBuildsItemsAndSubmenus) {
  std::vector<BYTE> data;
  Record(data, 100, "Open", 1);
  Record(data, 0, "", 1);
  Record(data, -1, "More", 1);
  Record(data, 201, "First", 0);  // ends the submenu
  Record(data, 102, "Exit", 2);   // ends the menu
  Record(data, 103, "Never", 0);
  CMenu target;
  target.CreatePopupMenu();
  target.AppendMenu(MF_STRING, 999, "Kept");
  CWKBitmapMenu reader;
  const BYTE* p = data.data();
  // Inserting at position 0 pushes the existing item 999 down to index 4, behind the four new
  // entries. The cursor p is passed by reference and moves with the reading.
  EXPECT_TRUE(reader.InsertItemsFromData(p, data.data() + data.size(), target.m_hMenu, 0));
  ASSERT_EQ(target.GetMenuItemCount(), 5u);
  EXPECT_EQ(target.GetMenuItemID(0), 100u);
  EXPECT_EQ(target.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  HMENU sub = ::GetSubMenu(target.m_hMenu, 2);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(::GetMenuItemCount(sub), 1);
  EXPECT_EQ(::GetMenuItemID(sub, 0), 201u);
  EXPECT_EQ(target.GetMenuItemID(3), 102u);
  EXPECT_EQ(target.GetMenuItemID(4), 999u);
  // What remains is the "Never" record: 4 bytes of id, 6 of text with its terminator, 5 of filler
  // and 4 of kind.
  EXPECT_EQ(p, data.data() + data.size() - (4 + 6 + 5 + 4));  // the cursor stops after "Exit"
  // The organizer made it a bitmap menu: its items are owner-drawn now.
  EXPECT_NE(CWKBitmapMenu::FromHandleBitmap(target.m_hMenu), nullptr);
  EXPECT_EQ(target.GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW, static_cast<UINT>(MF_OWNERDRAW));
  // The handle now has a bitmap menu of its own attached, so target must let go of it before its
  // destructor would destroy the menu.
  target.Detach();

  // A stream cut inside a record adds what was whole and says so.
  CMenu cut;
  cut.CreatePopupMenu();
  std::vector<BYTE> part;
  Record(part, 100, "Open", 1);
  Record(part, 101, "Save", 0);
  // Leaves one byte of the kind of "Save". Its id and text are complete, but the record is not, so
  // only "Open" is added.
  part.resize(part.size() - 3);
  p = part.data();
  EXPECT_FALSE(reader.InsertItemsFromData(p, part.data() + part.size(), cut.m_hMenu, 0));
  EXPECT_EQ(cut.GetMenuItemCount(), 1u);
}

}  // namespace
}  // namespace vx::frames::test
