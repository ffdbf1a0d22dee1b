// CWnd's relations, placement, scroll bars, modal state, the thread state and owner-draw
// reflection; CMenu; the wait cursor, framework strings and the halftone brush.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// Tests window and menu objects by sending messages or changing state and reading the effect back.
// g_seen is a shared log: small probe classes append a line from their overrides and handlers, so
// the order of routing shows as the order of entries, and a test that compares it has to start
// from an empty log. Frames live on the heap because they delete themselves, and a modal hook
// takes the place of a user's menu choice. The last test borrows a resource module and gives it
// back at the end.
std::vector<std::string> g_seen;
constexpr UINT kClick = UINT(-2);  // a common control's click notification

class CProbeWnd : public CWnd {
 public:
  void PreSubclassWindow() override {
    // This override runs both when the object creates its window and when it attaches to an
    // existing one. During creation the thread state names the object being built, which tells the
    // two apart.
    g_seen.push_back(AfxGetThreadState()->m_pWndInit == this ? "creating" : "attached");
  }
  LRESULT OnProbe(WPARAM w, LPARAM) {
    // The thread's record should describe the very message being handled, so its window, number
    // and wParam are checked against this call.
    const MSG& m = AfxGetThreadState()->m_lastSentMsg;
    g_seen.push_back(m.hwnd == m_hWnd && m.message == WM_APP + 7 && m.wParam == w ? "last sent ok" : "last sent wrong");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
  ON_MESSAGE(WM_APP + 7, OnProbe)
END_MESSAGE_MAP()

TEST(WndAdditions, ThreadStateNamesTheWindowUnderConstructionAndTheMessage) {
  CProbeWnd made;
  ASSERT_TRUE(made.CreateEx(0, nullptr, "made", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, nullptr));
  HWND plain = CreateWindowExA(0, "Static", "plain", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  CProbeWnd attached;
  ASSERT_TRUE(attached.SubclassWindow(plain));
  EXPECT_EQ(AfxGetThreadState()->m_pWndInit, nullptr);
  made.SendMessage(WM_APP + 7, 3);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"creating", "attached", "last sent ok"}));
  // After the handler the record is the outer one again (none here).
  EXPECT_EQ(AfxGetThreadState()->m_lastSentMsg.message, 0u);
  attached.DestroyWindow();
}

// ---- Owner draw and notification reflection -------------------------------------------------

class COwnerButton : public CButton {
 public:
  // Reached by reflection: WM_DRAWITEM goes to the parent, which finds the child's object and
  // calls this.
  void DrawItem(LPDRAWITEMSTRUCT d) override { g_seen.push_back("button draws " + std::to_string(d->CtlID)); }
};
class COwnerList : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    m->itemHeight = 21;
    g_seen.push_back("list measures");
  }
  // The difference becomes the message's result: 9 and 4 in the test give 5. Nothing is logged
  // here, so the expected sequence has no entry for it.
  int CompareItem(LPCOMPAREITEMSTRUCT c) override { return int(c->itemData1) - int(c->itemData2); }
  void DeleteItem(LPDELETEITEMSTRUCT) override { g_seen.push_back("list deletes"); }
};
class CNotifier : public CWnd {
 public:
  BOOL keep = FALSE;
  // The return value decides the routing: TRUE ends it here with *r as the message's result, FALSE
  // passes the notification on to the parent's own ON_NOTIFY handler.
  BOOL OnClickEx(NMHDR*, LRESULT* r) {
    g_seen.push_back("child sees click");
    *r = 5;
    return keep;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifier, CWnd)
  ON_NOTIFY_REFLECT_EX(kClick, OnClickEx)
END_MESSAGE_MAP()
class COwnerParent : public CWnd {
 public:
  void OnClick(NMHDR*, LRESULT*) { g_seen.push_back("parent sees click"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerParent, CWnd)
  ON_NOTIFY(kClick, 30, OnClick)
END_MESSAGE_MAP()
class CDrawnMenu : public CMenu {
 public:
  void DrawItem(LPDRAWITEMSTRUCT d) override { g_seen.push_back("menu draws " + std::to_string(d->itemID)); }
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    m->itemWidth = 90;
    g_seen.push_back("menu measures " + std::to_string(m->itemID));
  }
};

TEST(WndAdditions, OwnerDrawAndExtendedReflectionReachTheControlObject) {
  vx::user::RegisterStandardControls();
  COwnerParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  COwnerButton button;
  COwnerList list;
  CNotifier notifier;
  ASSERT_TRUE(button.Create("b", WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 40, 20), &parent, 10));
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(0, 30, 80, 90), &parent, 20));
  ASSERT_TRUE(notifier.Create(nullptr, "n", WS_VISIBLE, CRect(100, 0, 120, 20), &parent, 30));
  // Drops the earlier test's entries and whatever creating the controls logged, so the final
  // comparison sees the messages sent from here on.
  g_seen.clear();

  // The messages are built by hand and sent to the parent, as a control would send them. The DC
  // may be null because the override logs and does not paint.
  DRAWITEMSTRUCT draw = {ODT_BUTTON, 10, 0, ODA_DRAWENTIRE, 0, button.m_hWnd, nullptr, {0, 0, 40, 20}, 0};
  EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 10, reinterpret_cast<LPARAM>(&draw)), TRUE);
  // This structure carries no window handle, so the list has to be found by its control id, 20.
  MEASUREITEMSTRUCT measure = {ODT_LISTBOX, 20, 0, 0, 0, 0};
  parent.SendMessage(WM_MEASUREITEM, 20, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 21u);
  COMPAREITEMSTRUCT compare = {ODT_LISTBOX, 20, list.m_hWnd, 0, 9, 1, 4, 0};
  EXPECT_EQ(parent.SendMessage(WM_COMPAREITEM, 20, reinterpret_cast<LPARAM>(&compare)), 5);
  DELETEITEMSTRUCT del = {ODT_LISTBOX, 20, 0, list.m_hWnd, 0};
  parent.SendMessage(WM_DELETEITEM, 20, reinterpret_cast<LPARAM>(&del));

  // A menu object draws and measures its own owner-drawn items.
  CDrawnMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_OWNERDRAW, 501, nullptr);
  // A draw record carries the menu handle in hwndItem; a measure record has no such field and
  // identifies the item by its id, 501.
  MEASUREITEMSTRUCT mm = {ODT_MENU, 0, 501, 0, 0, 0};
  parent.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_EQ(mm.itemWidth, 90u);
  DRAWITEMSTRUCT md = {ODT_MENU, 0, 501, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(menu.m_hMenu), nullptr, {}, 0};
  parent.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&md));

  // An _EX reflection that answers FALSE lets the parent's handler run too.
  NMHDR nm = {notifier.m_hWnd, 30, UINT(kClick)};
  notifier.keep = FALSE;
  parent.SendMessage(WM_NOTIFY, 30, reinterpret_cast<LPARAM>(&nm));
  notifier.keep = TRUE;
  // The first send logs child and then parent; this one stops at the child, whose 5 becomes the
  // result.
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 30, reinterpret_cast<LPARAM>(&nm)), 5);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"button draws 10", "list measures", "list deletes", "menu measures 501",
                                              "menu draws 501", "child sees click", "parent sees click",
                                              "child sees click"}));
}

// ---- Relations and geometry ----------------------------------------------------------------

TEST(WndAdditions, FramesAndDescendantsAreFoundFromInside) {
  auto* outer = new CFrameWnd;
  ASSERT_TRUE(outer->CreateEx(0, nullptr, "outer", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr));
  auto* inner = new CFrameWnd;
  ASSERT_TRUE(inner->CreateEx(0, nullptr, "inner", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, outer->m_hWnd, nullptr));
  CWnd middle, pane;
  ASSERT_TRUE(middle.Create(nullptr, "middle", WS_VISIBLE, CRect(0, 0, 100, 100), inner, 7));
  // A bare window three levels below outer: its id goes in the HMENU argument, and no CWnd is
  // attached. The search therefore returns a temporary object, or null when asked for permanent
  // ones.
  HWND raw = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, middle.m_hWnd, reinterpret_cast<HMENU>(AFX_IDW_PANE_FIRST),
                             nullptr, nullptr);
  EXPECT_EQ(pane.GetSafeHwnd(), nullptr);
  EXPECT_EQ(outer->GetDescendantWindow(AFX_IDW_PANE_FIRST)->m_hWnd, raw);
  EXPECT_EQ(outer->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE), nullptr);  // no object owns it
  EXPECT_EQ(outer->GetDescendantWindow(7), &middle);
  EXPECT_EQ(outer->GetDescendantWindow(99), nullptr);
  // GetParentFrame starts at the parent, so a frame does not find itself and outer gets null.
  // GetTopLevelFrame climbs to the outermost frame and accepts the window it started on.
  EXPECT_EQ(middle.GetParentFrame(), inner);
  EXPECT_EQ(middle.GetTopLevelFrame(), outer);
  EXPECT_EQ(inner->GetParentFrame(), outer);
  EXPECT_EQ(outer->GetParentFrame(), nullptr);
  EXPECT_EQ(outer->GetTopLevelFrame(), outer);
  outer->DestroyWindow();  // frames delete themselves
}

TEST(WndAdditions, CenterWindowAndPlacements) {
  vx::user::SetScreenSizeForTesting(1024, 768);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  CWnd top, child;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr));
  ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 100, 50), &top, 1));
  child.CenterWindow();
  RECT client, r;
  top.GetClientRect(&client);
  child.GetWindowRect(&r);
  POINT at = {r.left, r.top};
  top.ScreenToClient(&at);
  EXPECT_EQ(at.x, (client.right - 100) / 2);
  EXPECT_EQ(at.y, (client.bottom - 50) / 2);
  top.CenterWindow();
  top.GetWindowRect(&r);
  EXPECT_EQ(r.left, (work.right - 400) / 2);
  EXPECT_EQ(r.top, (work.bottom - 300) / 2);
  // A dialog larger than its owner's surroundings stays on the work area.
  CWnd big;
  ASSERT_TRUE(big.CreateEx(0, nullptr, "big", WS_POPUP, 0, 0, 900, 700, top.m_hWnd, nullptr));
  top.MoveWindow(700, 500, 300, 200);
  top.ShowWindow(SW_SHOW);
  // Centred on top, whose middle is (850,600), a 900 by 700 window would reach 1300 across and 950
  // down. The screen is 1024 by 768, so the result has to be pushed back onto it.
  big.CenterWindow();
  big.GetWindowRect(&r);
  EXPECT_GE(r.left, work.left);
  EXPECT_LE(r.right, work.right);
  EXPECT_LE(r.bottom, work.bottom);

  // Placement: a maximised window still knows its normal rectangle, and a stored one returns.
  top.MoveWindow(50, 60, 320, 240);
  top.ShowWindow(SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT wp = {};
  ASSERT_TRUE(top.GetWindowPlacement(&wp));
  // The call fills in the length itself: three 4-byte fields, two points of 8 bytes and a
  // rectangle of 16 make 44.
  EXPECT_EQ(wp.length, 44u);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  EXPECT_TRUE(CRect(wp.rcNormalPosition) == CRect(50, 60, 370, 300));
  top.ShowWindow(SW_RESTORE);
  // Moves the window away first, so the old rectangle has to come back from the stored record.
  top.MoveWindow(0, 0, 100, 100);
  ASSERT_TRUE(top.SetWindowPlacement(&wp));
  EXPECT_TRUE(top.GetStyle() & WS_MAXIMIZE);
  top.ShowWindow(SW_RESTORE);
  top.GetWindowRect(&r);
  EXPECT_TRUE(CRect(r) == CRect(50, 60, 370, 300));
  // A rectangle from a larger screen comes back onto this one; a bad record is refused.
  wp.showCmd = SW_SHOWNORMAL;
  // A 320 by 240 rectangle wholly outside the screen; the position is corrected while the width is
  // kept.
  wp.rcNormalPosition = {3000, 2000, 3320, 2240};
  ASSERT_TRUE(top.SetWindowPlacement(&wp));
  top.GetWindowRect(&r);
  EXPECT_LE(r.right, work.right);
  EXPECT_LE(r.bottom, work.bottom);
  EXPECT_EQ(r.right - r.left, 320);
  // 40 no longer matches the structure's 44 bytes, so the record is rejected.
  wp.length = 40;
  EXPECT_FALSE(top.SetWindowPlacement(&wp));
  EXPECT_TRUE(top.ModifyStyleEx(0, WS_EX_TOOLWINDOW, SWP_FRAMECHANGED));
  // FALSE means nothing changed: the previous call already set the bit.
  EXPECT_FALSE(top.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
  EXPECT_TRUE(top.GetExStyle() & WS_EX_TOOLWINDOW);
}

class CSharedBarsWnd : public CWnd {
 public:
  CScrollBar* shared = nullptr;
  // Sends vertical scroll calls to a separate control. Null for the other direction leaves those
  // calls with the window's own bar.
  CScrollBar* GetScrollBarCtrl(int bar) const override { return bar == SB_VERT ? shared : nullptr; }
};

TEST(WndAdditions, ScrollCallsGoToTheBarTheWindowNames) {
  vx::user::RegisterStandardControls();
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CSharedBarsWnd w;
  CScrollBar bar;
  ASSERT_TRUE(w.Create(nullptr, "w", WS_VISIBLE, CRect(0, 0, 200, 150), &top, 1));
  ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, CRect(200, 0, 216, 150), &top, 2));
  w.shared = &bar;
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  w.SetScrollInfo(SB_VERT, &si);
  w.SetScrollInfo(SB_HORZ, &si);
  // With a page, the last position is max - page + 1, here 99 - 10 + 1 = 90. Setting 95 below is
  // cut to that.
  EXPECT_EQ(w.GetScrollLimit(SB_VERT), 90);
  EXPECT_EQ(bar.GetScrollPos(), 0);
  w.SetScrollPos(SB_VERT, 95);
  EXPECT_EQ(bar.GetScrollPos(), 90);  // the control took it, clamped to the limit
  EXPECT_EQ(::GetScrollPos(w.m_hWnd, SB_VERT), 0);
  w.EnableScrollBarCtrl(SB_VERT, FALSE);
  EXPECT_FALSE(bar.IsWindowEnabled());
  si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 0, 0, 0};
  w.SetScrollInfo(SB_HORZ, &si);
  EXPECT_EQ(w.GetScrollLimit(SB_HORZ), 9);  // no page: the range's end
}

TEST(WndAdditions, ModalStateDisablesTheWindowAndWhatItOwnsUntilTheEnd) {
  CWnd frame, owned, other, already_off;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(owned.CreateEx(0, nullptr, "owned", WS_POPUP, 0, 0, 50, 50, frame.m_hWnd, nullptr));
  ASSERT_TRUE(already_off.CreateEx(0, nullptr, "off", WS_POPUP | WS_DISABLED, 0, 0, 50, 50, frame.m_hWnd, nullptr));
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr));
  // Calls nest: the first disables, the second adds a level, and the windows come back with the
  // matching last EndModalState. The popup that was already disabled is not among those enabled
  // again.
  frame.BeginModalState();
  frame.BeginModalState();
  EXPECT_FALSE(frame.IsWindowEnabled());
  EXPECT_FALSE(owned.IsWindowEnabled());
  EXPECT_TRUE(other.IsWindowEnabled());
  frame.EndModalState();
  EXPECT_FALSE(frame.IsWindowEnabled());  // still inside the outer call
  frame.EndModalState();
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_TRUE(owned.IsWindowEnabled());
  EXPECT_FALSE(already_off.IsWindowEnabled());  // what was off before stays off
  frame.EndModalState();                       // unmatched: nothing changes
  EXPECT_TRUE(frame.IsWindowEnabled());
}

// ---- Menus ---------------------------------------------------------------------------------

// Its update pass enables what it handles before the popup shows.
class CMenuOwner : public CWnd {
 public:
  // Does nothing when called; its entry in the message map is enough for the update pass to treat
  // item 11 as handled.
  void OnOpen() {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
  ON_COMMAND(11, OnOpen)
END_MESSAGE_MAP()

TEST(WndAdditions, MenuObjectsOwnTheirMenusAndTrackPopups) {
  HMENU kept;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 11, "&Open");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 12, "&Delete");
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 21, "Inner");
    // Detach hands the submenu over to menu, which destroys it along with itself. Without it,
    // sub's destructor would destroy a popup that menu still contains.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "More");
    menu.EnableMenuItem(12, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    menu.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
    menu.SetMenuDefaultItem(11);
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.GetMenuDefaultItem(0), 11u);
    EXPECT_EQ(menu.GetSubMenu(3)->GetMenuItemID(0), 21u);
    EXPECT_EQ(CMenu::FromHandlePermanent(menu.GetSubMenu(3)->m_hMenu), nullptr);  // a temporary object
    CString text;
    EXPECT_EQ(menu.GetMenuString(12, text, MF_BYCOMMAND), 7);
    EXPECT_STREQ(text, "&Delete");
    EXPECT_TRUE(menu.GetMenuState(12, MF_BYCOMMAND) & MF_GRAYED);

    CMenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    std::string shown;
    // Stands in for the user: it records a description of the popup and answers 11, which
    // TPM_RETURNCMD makes the result of the call instead of a posted command.
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      shown = vx::user::DescribeMenu(r.menu);
      return 11;
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RIGHTALIGN, 50, 50, &owner), 11);
    // The hook refers to the local string shown, so it has to be removed before this scope ends.
    vx::user::SetModalTestHook(nullptr);
    EXPECT_NE(shown.find("[x]"), std::string::npos);
    EXPECT_NE(shown.find("(grayed)"), std::string::npos);
    kept = menu.m_hMenu;
    // Frees the temporary objects GetSubMenu made. The handle was copied just before so that it
    // can be checked once menu is gone.
    AfxDeleteTempMap();
  }
  EXPECT_FALSE(IsMenu(kept));  // the object destroyed its menu
}

// ---- Wait cursor, strings, halftone ----------------------------------------------------------

TEST(WndAdditions, WaitCursorsNestAndTheArrowReturnsWithTheLast) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
  SetCursor(arrow);
  {
    CWaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    {
      CWaitCursor inner;
      SetCursor(arrow);  // a message box, say, showed another cursor
      // Puts the wait cursor back without ending a level, so when inner goes, outer's cursor still
      // shows.
      inner.Restore();
      EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
  // The application's count when there is an application.
  CWinApp app("Waiter");
  app.BeginWaitCursor();
  EXPECT_EQ(app.m_nWaitCursorCount, 1);
  { CWaitCursor more; EXPECT_EQ(app.m_nWaitCursorCount, 2); }
  app.EndWaitCursor();
  app.EndWaitCursor();  // one too many: ignored
  EXPECT_EQ(app.m_nWaitCursorCount, 0);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(WndAdditions, FrameworkStringsAndTheHalftoneBrush) {
  CString s;
  EXPECT_TRUE(s.LoadString(AFX_IDS_HIDE));
  EXPECT_STREQ(s, "&Hide");
  EXPECT_EQ(AFX_IDS_HIDE, 61457);
  EXPECT_TRUE(s.LoadString(61705));
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
  EXPECT_STREQ(s, "Ready");
  EXPECT_FALSE(s.LoadString(61999));

  // The brush paints a one-pixel checker: neighbours differ, diagonals agree.
  HDC screen = GetDC(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  // Made from the screen DC, not from dc: a fresh memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would be monochrome too.
  bmp.CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = dc.SelectObject(bmp);
  RECT all = {0, 0, 16, 16};
  dc.FillRect(&all, CDC::GetHalftoneBrush());
  EXPECT_EQ(CDC::GetHalftoneBrush(), CDC::GetHalftoneBrush());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_NE(dc.GetPixel(x, y), dc.GetPixel(x + 1, y)) << x << "," << y;
      EXPECT_EQ(dc.GetPixel(x, y), dc.GetPixel(x + 1, y + 1)) << x << "," << y;
    }
  // Drag frames invert the frame only, and twice to nothing.
  std::vector<COLORREF> before;
  for (int i = 0; i < 256; ++i) before.push_back(dc.GetPixel(i % 16, i / 16));
  RECT frame = {1, 1, 12, 12};
  dc.DrawDragRect(&frame, CSize(2, 2), nullptr, CSize(0, 0));
  int changed_in_frame = 0, changed_elsewhere = 0;
  for (int i = 0; i < 256; ++i) {
    int x = i % 16, y = i / 16;
    // The rectangle covers 1 to 11 both ways, right and bottom excluded. Its outline, 2 thick, is
    // 11 * 11 - 7 * 7 = 72 pixels; the test asks for more than 20 of them to change and none
    // outside.
    bool in_frame = x >= 1 && x < 12 && y >= 1 && y < 12 && (x < 3 || x >= 10 || y < 3 || y >= 10);
    (in_frame ? changed_in_frame : changed_elsewhere) += dc.GetPixel(x, y) != before[i];
  }
  EXPECT_GT(changed_in_frame, 20);
  EXPECT_EQ(changed_elsewhere, 0);
  // Passing the first frame as the old one, with no new one, inverts the same pixels again and so
  // restores them.
  dc.DrawDragRect(nullptr, CSize(0, 0), &frame, CSize(2, 2));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dc.GetPixel(i % 16, i / 16), before[i]) << i;
  // bmp is declared after dc and so destroyed first, and a bitmap still selected into a DC can't
  // be deleted.
  dc.SelectObject(old);
}

}  // namespace

namespace {

// A frame from a resource id takes that id's accelerators and icon.
class CKeyFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  void OnKey(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CKeyFrame, CFrameWnd)
  ON_COMMAND_RANGE(40001, 40004, OnKey)
END_MESSAGE_MAP()

TEST(FrameResources, AcceleratorsAndIconComeWithTheFrame) {
  setenv("VX_MODULE_PATH", vx::test::BuildPath("platform/user/test-bundles").c_str(), 1);
  HMODULE module = LoadLibraryA("vxdlgtest");
  ASSERT_NE(module, nullptr);
  // LoadFrame looks up the accelerators and the icon through this handle, so it has to be set
  // first.
  AfxSetResourceHandle(module);
  constexpr UINT kKeys = 301, kIcon = 300;
  auto* frame = new CKeyFrame;
  ASSERT_TRUE(frame->LoadFrame(kKeys, WS_OVERLAPPEDWINDOW));
  ASSERT_NE(frame->m_hAccelTable, nullptr);
  MSG f5 = {frame->m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  // F5 is in the table and arrives as command 40002 before the call returns; TRUE tells a message
  // loop not to dispatch the key. F6 has no entry, so it gives FALSE and logs no command.
  EXPECT_TRUE(frame->PreTranslateMessage(&f5));
  MSG other = {frame->m_hWnd, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_FALSE(frame->PreTranslateMessage(&other));
  EXPECT_EQ(frame->commands, std::vector<UINT>{40002});
  EXPECT_EQ(GetClassLongPtrA(frame->m_hWnd, GCLP_HICON), 0u);  // the id has no icon
  frame->DestroyWindow();
  auto* with_icon = new CFrameWnd;
  ASSERT_TRUE(with_icon->LoadFrame(kIcon, WS_OVERLAPPEDWINDOW));
  EXPECT_NE(GetClassLongPtrA(with_icon->m_hWnd, GCLP_HICON), 0u);
  with_icon->DestroyWindow();
  // Cleared after both frames are gone and before the module is unloaded, so that no later lookup
  // uses the handle of a freed library.
  AfxSetResourceHandle(nullptr);
  FreeLibrary(module);
}

}  // namespace
