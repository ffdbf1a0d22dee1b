// The list view driven by messages and synthetic input: label editing, searching, geometry per
// view, refused state changes, owner draw, custom draw, header drags and sorting.
#include <cstring>

#include "platform/comctl/pixels.h"
#include "platform/comctl/tests/parent_fixture.h"

namespace vx::comctl::test {
namespace {

// Drives a list view in a parent window with messages and injected input, then checks what the
// parent heard, what the control answers and what it painted. MakeList gives a known list:
// 100-pixel columns, labels from Item A on, item data from 100 up and sub-item texts such as s21
// for item 2, column 1; numbers expected later follow from these. It clears the heard
// notifications last, so a test counts just its own. Tests answer for the parent through on_notify
// and on_draw_item; those that depend on time install a manual clock and remove it before they
// end.
class ListViewTest : public ParentFixture {
 protected:
  HWND MakeList(DWORD style, int items = 4, int columns = 3) {
    HWND lv = Make(WC_LISTVIEWA, style | WS_BORDER, 10, 10, 400, 300);
    for (int c = 0; c < columns; ++c) {
      std::string title = "Col" + std::to_string(c);
      LVCOLUMNA col = {LVCF_TEXT | LVCF_WIDTH | LVCF_FMT};
      col.fmt = c == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      col.cx = 100;
      col.pszText = title.data();
      SendMessageA(lv, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < items; ++i) {
      // Item 26 and later run past Z, which the 50-row test can bear, as it looks at positions and
      // not at labels.
      std::string text = std::string("Item ") + char('A' + i);
      LVITEMA it = {LVIF_TEXT | LVIF_PARAM};
      it.iItem = i;
      it.pszText = text.data();
      // The data tells an item by its origin, not its place: item 2 carries 102, which the search,
      // the owner-draw record and the sort rely on.
      it.lParam = 100 + i;
      SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
      for (int c = 1; c < columns; ++c) {
        std::string sub = "s" + std::to_string(i) + std::to_string(c);
        LVITEMA si = {};
        si.iSubItem = c;
        si.pszText = sub.data();
        SendMessageA(lv, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&si));
      }
    }
    Pump();
    heard.clear();
    return lv;
  }
  // Gives at most 63 characters; the buffer starts empty, so a query that writes nothing yields an
  // empty string.
  static std::string Label(HWND lv, int i, int sub = 0) {
    char buf[64] = "";
    LVITEMA it = {};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(lv, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  static RECT ItemRect(HWND lv, int i, int code) {
    // The message reads the wanted part, such as LVIR_LABEL, from the left field and then writes
    // the rectangle over it.
    RECT r = {code, 0, 0, 0};
    SendMessageA(lv, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Changes only the bits set in mask; the item goes in wParam, so the structure's own index stays
  // 0 and unused.
  static void SetState(HWND lv, int i, UINT state, UINT mask) {
    LVITEMA it = {};
    it.state = state;
    it.stateMask = mask;
    SendMessageA(lv, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&it));
  }
  // Answers the item under pt, or -1, and reports through flags which part was hit or on which
  // side of the list the point lies.
  static int Hit(HWND lv, POINT pt, UINT* flags) {
    LVHITTESTINFO info = {pt};
    int i = int(SendMessageA(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    *flags = info.flags;
    return i;
  }
};

// A cell whose column cuts its text shows the whole text in a tip once the pointer rests on it; a
// cell that shows its text whole gets none.
TEST_F(ListViewTest, ACutCellShowsItsWholeTextInATip) {
  // Time stands still except for clock.Advance, so the tip's delay passes without sleeping.
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  HWND lv = MakeList(LVS_REPORT, 2, 2);
  std::string whole = "Dora Newman of the regional branch office (5550102)";
  LVITEMA si = {};
  si.iSubItem = 1;
  si.pszText = whole.data();
  SendMessageA(lv, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&si));
  Pump();
  // The list's tip: the tip window with a tool of the list, once it has one.
  HWND found = nullptr;
  // Goes through the tool-tip windows and the tools of each until one belongs to the list. The
  // result is kept in found, so later calls skip the search and the handle is still at hand after
  // the list is destroyed.
  const auto tip = [&] {
    for (HWND w = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); w && !found;
         w = FindWindowExA(nullptr, w, TOOLTIPS_CLASSA, nullptr)) {
      TOOLINFOA ti = {sizeof ti};
      for (WPARAM k = 0; SendMessageA(w, TTM_ENUMTOOLSA, k, reinterpret_cast<LPARAM>(&ti)); ++k)
        if (ti.hwnd == lv) found = w;
    }
    return found;
  };
  // Rests the pointer at x in the middle of the item's row and answers the visible tip's text, or
  // an empty string if none is shown.
  const auto rest = [&](int item, int x) -> std::string {
    const RECT row = ItemRect(lv, item, LVIR_BOUNDS);
    const POINT at = ScreenOf(lv, x, (row.top + row.bottom) / 2);
    // The pointer comes to rest there: the list hears the move before the time passes.
    SetCursorPos(at.x, at.y);
    Pump();
    // A tool tip's initial delay defaults to the double-click time, so one millisecond more is
    // enough.
    clock.Advance(int(GetDoubleClickTime()) + 1);
    Pump();
    char text[128] = "";
    if (HWND t = tip(); t && IsWindowVisible(t)) GetWindowTextA(t, text, sizeof text);
    return std::string(text);
  };
  // Columns are 100 wide, so x 150 is in the middle of column 1 and x 50 in that of column 0.
  EXPECT_EQ(rest(0, 150), whole) << "the cut cell";
  SaveArtefact(tip(), "listview-cut-cell-tip");
  EXPECT_EQ(rest(1, 150), "") << "a cell that shows its whole text";
  EXPECT_EQ(rest(0, 50), "") << "the short label of the same row";
  EXPECT_EQ(rest(0, 150), whole) << "back on the cut cell";
  SendMessageA(lv, WM_MOUSELEAVE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(found)) << "the pointer left the list";
  DestroyWindow(lv);
  EXPECT_FALSE(IsWindow(found)) << "the tip goes with its list";

  // A text 8 pixels narrower than its column: the default painting's margins (6 each side) cut it,
  // an owner's drawing may not, so an owner-drawn list shows it no tip.
  // The lists are given no font: they paint in the default GUI font, narrower than the one a DC
  // starts with, and the cut is measured in the font the cells are painted in.
  const HGDIOBJ painted_in = GetStockObject(DEFAULT_GUI_FONT);
  for (DWORD style : {DWORD(LVS_REPORT), DWORD(LVS_REPORT | LVS_OWNERDRAWFIXED)}) {
    lv = MakeList(style, 1, 2);
    // The former list took its tip along, so the kept handle must go or tip() would answer a dead
    // window.
    found = nullptr;
    std::string near = "Mon 12/14/2026 9:57 AM";
    si.pszText = near.data();
    SendMessageA(lv, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&si));
    HDC dc = GetDC(lv);
    HGDIOBJ old = SelectObject(dc, painted_in);
    SIZE extent{};
    GetTextExtentPoint32A(dc, near.c_str(), int(near.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(lv, dc);
    // Eight spare pixels against margins of 12 leave the text 4 pixels short, enough to be cut.
    SendMessageA(lv, LVM_SETCOLUMNWIDTH, 1, extent.cx + 8);
    Pump();
    const bool owner = (style & LVS_OWNERDRAWFIXED) != 0;
    // Column 1 begins at 100, so half its new width further on is its middle.
    EXPECT_EQ(rest(0, 100 + (extent.cx + 8) / 2), owner ? "" : near) << (owner ? "owner-drawn" : "painted by the list");
    DestroyWindow(lv);
  }
  // clock is a local, so the kernel must let go of it before it goes out of scope.
  vx::kernel::SetClockForTesting(nullptr);
}

TEST_F(ListViewTest, LabelEditEndsByEnterEscapeOrFocusLossAsTheAnswersSay) {
  enum End { kEnter, kEscape, kFocusLoss };
  struct Case {
    End end;
    LRESULT begin_answer, end_answer;
    const char* label;  // afterwards
    bool ended;         // LVN_ENDLABELEDIT heard
    bool text_given;    // its pszText was the typed text (null on a cancel)
  } const kCases[] = {
      {kEnter, 0, 1, "Renamed", true, true},     {kEnter, 0, 0, "Item A", true, true},
      {kEscape, 0, 1, "Item A", true, false},    {kFocusLoss, 0, 1, "Renamed", true, true},
      {kFocusLoss, 0, 0, "Item A", true, true},  {kEnter, 1, 1, "Item A", false, false},
  };
  for (const auto& c : kCases) {
    HWND lv = MakeList(LVS_REPORT | LVS_EDITLABELS);
    HWND other = Make("Edit", 0, 10, 320, 100, 20, 7);
    bool text_given = false;
    on_notify = [&](NMHDR* hdr) -> LRESULT {
      // A non-zero answer here refuses the edit; at the end it accepts the new text, and zero
      // keeps the old.
      if (hdr->code == LVN_BEGINLABELEDITA) return c.begin_answer;
      if (hdr->code == LVN_ENDLABELEDITA) {
        auto* di = reinterpret_cast<NMLVDISPINFOA*>(hdr);
        // The text is looked at inside the handler because it belongs to the notification; on a
        // cancel the pointer is null and must not be read.
        text_given = di->item.pszText && std::string(di->item.pszText) == "Renamed";
        return c.end_answer;
      }
      return 0;
    };
    HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 0, 0));
    std::string why = "end " + std::to_string(c.end) + " begin " + std::to_string(c.begin_answer) + " end answer " +
                      std::to_string(c.end_answer);
    EXPECT_EQ(edit != nullptr, c.begin_answer == 0) << why;
    // With a begin answer of 1 there is no editor, and the checks after this block must still find
    // the old label and no end notification.
    if (edit) {
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0)), edit);
      EXPECT_EQ(GetFocus(), edit);
      RECT before;
      GetWindowRect(edit, &before);
      // The long text is typed to make the editor grow; the name the table expects is set
      // afterwards, before the edit ends.
      SetWindowTextA(edit, "");
      vx::user::InjectText("Renamed with a long tail");
      Pump();
      RECT grown;
      GetWindowRect(edit, &grown);
      EXPECT_GT(grown.right - grown.left, before.right - before.left) << "the editor grows as the user types";
      SetWindowTextA(edit, "Renamed");
      if (c.end == kEnter) Key(VK_RETURN);
      if (c.end == kEscape) Key(VK_ESCAPE);
      if (c.end == kFocusLoss) SetFocus(other);
      Pump();
      EXPECT_FALSE(IsWindow(edit)) << why;
      EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0) << why;
    }
    EXPECT_EQ(Label(lv, 0), c.label) << why;
    EXPECT_EQ(HeardCode(LVN_ENDLABELEDITA), c.ended) << why;
    EXPECT_EQ(text_given, c.text_given) << why;
    // The handler refers to c and text_given, which end with this pass, so it is removed before
    // the windows are destroyed and may notify again.
    on_notify = nullptr;
    DestroyWindow(lv);
    DestroyWindow(other);
  }
}

TEST_F(ListViewTest, DestroyedWhileEditingEndsTheEditOnce) {
  HWND lv = MakeList(LVS_REPORT | LVS_EDITLABELS);
  int ends = 0;
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != LVN_ENDLABELEDITA) return 0;
    ++ends;
    return 1;
  };
  HWND edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 1, 0));
  ASSERT_NE(edit, nullptr);
  vx::user::InjectText("half typed");
  Pump();
  // The editor holds the focus when its list goes, so losing the focus and being destroyed could
  // each end the edit; the count must still be 1.
  DestroyWindow(lv);
  Pump();
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ends, 1);
}

TEST_F(ListViewTest, SlowSecondClickOnTheLabelStartsTheEditor) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  HWND lv = MakeList(LVS_REPORT | LVS_EDITLABELS);
  RECT label = ItemRect(lv, 1, LVIR_LABEL);
  Click(lv, label.left + 5, (label.top + label.bottom) / 2);
  EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);  // the first click only selects
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED | LVNI_FOCUSED), 1);
  // Long enough that the next click does not pair with the first into a double click.
  clock.Advance(1000);
  Click(lv, label.left + 5, (label.top + label.bottom) / 2);
  EXPECT_EQ(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);  // not before the double-click time
  // With the default double-click time of 500 milliseconds, 600 are past it, and Pump lets the
  // waiting edit start.
  clock.Advance(600);
  Pump();
  EXPECT_NE(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_TRUE(HeardCode(LVN_BEGINLABELEDITA));
  vx::kernel::SetClockForTesting(nullptr);
}

TEST_F(ListViewTest, FindByParamStringAndNearestPoint) {
  HWND lv = MakeList(LVS_REPORT, 6);
  struct Case {
    UINT flags;
    LPARAM param;
    const char* text;
    int start;
    int want;
  } const kCases[] = {
      {LVFI_PARAM, 102, nullptr, -1, 2},           // from the start
      {LVFI_PARAM, 102, nullptr, 1, 2},            // the search begins after iStart
      {LVFI_PARAM, 102, nullptr, 2, -1},           // ... so iStart itself is not found
      {LVFI_PARAM | LVFI_WRAP, 102, nullptr, 2, 2},  // unless the search wraps round to it
      {LVFI_PARAM | LVFI_WRAP, 100, nullptr, 4, 0},
      {LVFI_PARAM, 999, nullptr, -1, -1},
      {LVFI_STRING, 0, "item d", -1, 3},           // whole text, any case
      {LVFI_STRING, 0, "Item", -1, -1},
      {LVFI_PARTIAL | LVFI_STRING, 0, "item", 0, 1},
      {LVFI_STRING, 0, "Item B", 3, -1},
      {LVFI_STRING | LVFI_WRAP, 0, "Item B", 3, 1},
  };
  for (const auto& c : kCases) {
    // The structure takes flags, text and parameter in that order, unlike the table.
    LVFINDINFOA f = {c.flags, c.text, c.param};
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(c.start), reinterpret_cast<LPARAM>(&f)), c.want)
        << "flags " << c.flags << " start " << c.start;
  }
  // The nearest item in a direction, in icon view.
  SetWindowLongA(lv, GWL_STYLE, (GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_ICON);
  POINT p1, p2;
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&p1));
  SendMessageA(lv, LVM_GETITEMPOSITION, 2, reinterpret_cast<LPARAM>(&p2));
  ASSERT_GT(p2.x, p1.x);  // the grid runs across
  LVFINDINFOA right = {LVFI_NEARESTXY};
  // One pixel right of item 1, so that item lies behind the point and item 2 is the nearest ahead.
  right.pt = {p1.x + 1, p1.y};
  right.vkDirection = VK_RIGHT;
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&right)), 2);
  LVFINDINFOA left = right;
  left.vkDirection = VK_LEFT;
  // Exactly on item 1: the item at the point itself does not count, so the answer to the left is
  // item 0.
  left.pt = {p1.x, p1.y};
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&left)), 0);
  left.pt = {-5, -5};
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&left)), -1);
}

TEST_F(ListViewTest, HitTestsAndRectanglesInEachView) {
  HWND lv = MakeList(LVS_REPORT, 12);
  HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HIMAGELIST large = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 1, 1);
  ImageList_SetImageCount(small, 1);
  ImageList_SetImageCount(large, 1);
  // LVS_SHAREIMAGELISTS is not set, so the list view owns both lists from here on and the test
  // does not destroy them.
  SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
  SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
  struct Case {
    DWORD view;
    const char* flow;  // where item 1 lies from item 0
  } const kCases[] = {{LVS_REPORT, "below"}, {LVS_LIST, "below"}, {LVS_SMALLICON, "right"}, {LVS_ICON, "right"}};
  for (const auto& c : kCases) {
    // Only the view bits are swapped, so one list with the same items runs through the four views.
    SetWindowLongA(lv, GWL_STYLE, (GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | c.view);
    Pump();
    std::string why = "view " + std::to_string(c.view);
    for (int i : {0, 1, 5}) {
      RECT icon = ItemRect(lv, i, LVIR_ICON), label = ItemRect(lv, i, LVIR_LABEL), bounds = ItemRect(lv, i, LVIR_BOUNDS);
      RECT u;
      EXPECT_TRUE(IntersectRect(&u, &bounds, &label) && EqualRect(&u, &label)) << why << " label inside bounds";
      UINT flags;
      EXPECT_EQ(Hit(lv, {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2}, &flags), i) << why;
      EXPECT_EQ(flags, UINT(LVHT_ONITEMICON)) << why;
      EXPECT_EQ(Hit(lv, {label.left + 3, (label.top + label.bottom) / 2}, &flags), i) << why;
      EXPECT_EQ(flags, UINT(LVHT_ONITEMLABEL)) << why;
      if (c.view == LVS_ICON) EXPECT_GE(label.top, icon.bottom) << "the label is under the icon";
      else EXPECT_EQ(label.left, icon.right) << why << " the label follows the icon";
    }
    RECT r0 = ItemRect(lv, 0, LVIR_BOUNDS), r1 = ItemRect(lv, 1, LVIR_BOUNDS);
    if (std::string(c.flow) == "below") {
      EXPECT_EQ(r1.top, r0.bottom) << why;
      EXPECT_EQ(r1.left, r0.left) << why;
    } else {
      EXPECT_GE(r1.left, r0.right - 1) << why;
      EXPECT_EQ(r1.top, r0.top) << why;
    }
    UINT flags;
    // Near the lower right corner of the 400 x 300 list, where 12 items leave free space in each
    // view.
    EXPECT_EQ(Hit(lv, {395, 290}, &flags), -1) << why;
    EXPECT_EQ(flags, UINT(LVHT_NOWHERE)) << why;
    EXPECT_EQ(Hit(lv, {10, -4}, &flags), -1);
    EXPECT_EQ(flags, UINT(LVHT_ABOVE)) << why;
    // Left of the list and below it at once, so both flags are set together.
    EXPECT_EQ(Hit(lv, {-3, 500}, &flags), -1);
    EXPECT_EQ(flags, UINT(LVHT_BELOW | LVHT_TOLEFT)) << why;
  }
  // Report view: beyond the first column a row answers only with full-row selection, and the
  // sub-item test names the column.
  SetWindowLongA(lv, GWL_STYLE, (GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
  RECT b = ItemRect(lv, 2, LVIR_BOUNDS);
  // Columns of 100 put x 250 in the middle of column 2.
  POINT in_col2 = {250, (b.top + b.bottom) / 2};
  UINT flags;
  EXPECT_EQ(Hit(lv, in_col2, &flags), -1);
  LVHITTESTINFO sub = {in_col2};
  EXPECT_EQ(SendMessageA(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&sub)), 2);
  EXPECT_EQ(sub.iSubItem, 2);
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  EXPECT_EQ(Hit(lv, in_col2, &flags), 2);
  // LVM_GETSUBITEMRECT takes the wanted part in left and the column in top before it writes the
  // answer.
  RECT s2 = {LVIR_BOUNDS, 2, 0, 0};
  SendMessageA(lv, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&s2));
  EXPECT_EQ(s2.left, 200);
  EXPECT_EQ(s2.right, 300);
  // The header is child 0 and the rows start under it.
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(GetDlgItem(lv, 0), header);
  RECT hr;
  GetClientRect(header, &hr);
  EXPECT_EQ(ItemRect(lv, 0, LVIR_BOUNDS).top, hr.bottom);
}

TEST_F(ListViewTest, RefusedItemChangingKeepsTheState) {
  HWND lv = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
  on_notify = [](NMHDR* hdr) -> LRESULT {
    // Non-zero refuses the change, and only item 1 is refused, so the same handler lets item 2
    // through further down.
    return hdr->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(hdr)->iItem == 1;
  };
  SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
  EXPECT_FALSE(HeardCode(LVN_ITEMCHANGED));
  RECT label = ItemRect(lv, 1, LVIR_LABEL);
  // The same change tried by mouse, which has to ask the parent as well.
  Click(lv, label.left + 4, label.top + 3);
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  // Others change, with LVN_ITEMCHANGED carrying old and new states.
  heard.clear();
  // Two bits change in one message, which makes one LVN_ITEMCHANGED and not one per bit.
  SetState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 2);
  ASSERT_EQ(CountOf(LVN_ITEMCHANGED), 1);
  // Single selection moves rather than adds.
  on_notify = nullptr;
  SetWindowLongA(lv, GWL_STYLE, GetWindowLongA(lv, GWL_STYLE) | LVS_SINGLESEL);
  // Item 2 is still selected from above, so a count of 1 shows that it gave way to item 3.
  SetState(lv, 3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 3);
}

TEST_F(ListViewTest, OwnerDrawRecordOfASelectedFocusedRow) {
  HWND lv = MakeList(LVS_REPORT | LVS_OWNERDRAWFIXED);
  SetFocus(lv);
  SetState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  std::vector<DRAWITEMSTRUCT> draws;
  // The records are copied, since the reference is good only during the draw; the device context
  // inside a copy must not be used later.
  on_draw_item = [&](const DRAWITEMSTRUCT& d) { draws.push_back(d); };
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  Pump();
  // If a row was painted more than once, its last record counts. row1 points into draws, so
  // nothing may repaint while it is in use.
  const DRAWITEMSTRUCT* row1 = nullptr;
  for (const auto& d : draws)
    if (d.itemID == 1) row1 = &d;
  ASSERT_NE(row1, nullptr);
  EXPECT_EQ(row1->CtlType, UINT(ODT_LISTVIEW));
  EXPECT_EQ(row1->CtlID, 100u);
  EXPECT_EQ(row1->itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(row1->itemState, UINT(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(row1->hwndItem, lv);
  EXPECT_EQ(row1->itemData, 101u);
  RECT bounds = ItemRect(lv, 1, LVIR_BOUNDS);
  EXPECT_TRUE(EqualRect(&row1->rcItem, &bounds));
  for (const auto& d : draws)
    if (d.itemID != 1) EXPECT_EQ(d.itemState, 0u);
}

TEST_F(ListViewTest, CustomDrawStagesAndSkipDefault) {
  HWND lv = MakeList(LVS_REPORT, 3);
  std::vector<std::string> stages;
  on_notify = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    DWORD st = cd->nmcd.dwDrawStage;
    // A stage without a name here becomes ?, which would fail the comparison of the whole
    // sequence.
    std::string name = st == CDDS_PREPAINT ? "pre" : st == CDDS_POSTPAINT ? "post"
                     : st == CDDS_ITEMPREPAINT ? "item" + std::to_string(cd->nmcd.dwItemSpec)
                     : st == CDDS_ITEMPOSTPAINT ? "itempost" + std::to_string(cd->nmcd.dwItemSpec)
                     : st == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) ? "sub" + std::to_string(cd->iSubItem) : "?";
    stages.push_back(name);
    // Later stages come on request: without these two flags the sequence would end after pre.
    if (st == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (st == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 0) return CDRF_SKIPDEFAULT;
    // Item 2 alone asks for its sub-items and its post-paint stage, and gets red text for the
    // checks below.
    if (st == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 2) {
      cd->clrText = RGB(255, 0, 0);
      return CDRF_NOTIFYPOSTPAINT | CDRF_NOTIFYSUBITEMDRAW;
    }
    return CDRF_DODEFAULT;
  };
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  Pump();
  // Item 0 is skipped and item 1 takes the default, so neither has further stages. The sub-item
  // stages of item 2 begin with column 1; column 0 has none of its own here.
  EXPECT_EQ(stages, (std::vector<std::string>{"pre", "item0", "item1", "item2", "sub1", "sub2", "itempost2", "post"}));
  uint32_t window = Sys(COLOR_WINDOW);
  EXPECT_EQ(Ink(lv, ItemRect(lv, 0, LVIR_LABEL), window), 0) << "a skipped item is not drawn";
  EXPECT_GT(Ink(lv, ItemRect(lv, 1, LVIR_LABEL), window), 10);
  RECT red_row = ItemRect(lv, 2, LVIR_LABEL);
  int red = 0;
  for (int y = red_row.top; y < red_row.bottom; ++y)
    for (int x = red_row.left; x < red_row.right; ++x) red += Pixel(lv, x, y) == 0xFF0000;
  EXPECT_GT(red, 5) << "the text colour the parent chose";
  // A prepaint answer of CDRF_SKIPDEFAULT leaves the items undrawn.
  on_notify = [](NMHDR* hdr) -> LRESULT { return hdr->code == NM_CUSTOMDRAW ? CDRF_SKIPDEFAULT : 0; };
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  EXPECT_EQ(Ink(lv, ItemRect(lv, 1, LVIR_LABEL), window), 0);
}

TEST_F(ListViewTest, HeaderDividerAndItemDragsGiveWidthsAndOrder) {
  HWND lv = MakeList(LVS_REPORT);
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  RECT hr;
  GetClientRect(header, &hr);
  int y = hr.bottom / 2;
  // The divider after column 0 dragged 30 pixels right.
  Drag(header, {100, y}, {130, y});
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  EXPECT_TRUE(HeardCode(HDN_BEGINTRACKA));
  EXPECT_TRUE(HeardCode(HDN_ENDTRACKA));
  EXPECT_TRUE(HeardCode(HDN_ITEMCHANGEDA));
  EXPECT_EQ(ItemRect(lv, 0, LVIR_LABEL).right, 130) << "the rows follow the header";
  // A refused track keeps the width.
  on_notify = [](NMHDR* hdr) -> LRESULT { return hdr->code == HDN_BEGINTRACKA; };
  // Column 0 now ends at 130, so the divider after column 1 is at 230; the parent refuses the
  // track at its start.
  Drag(header, {230, y}, {280, y});
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 100);
  on_notify = nullptr;
  // Column 0 dragged past column 2: the order becomes 1, 2, 0.
  heard.clear();
  // The columns now span 0 to 130, 130 to 230 and 230 to 330, so 40 grabs column 0 and 320 drops
  // it in the far half of the last one.
  Drag(header, {40, y}, {320, y});
  int order[3] = {};
  ASSERT_TRUE(SendMessageA(lv, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(HeardCode(HDN_BEGINDRAG));
  EXPECT_TRUE(HeardCode(HDN_ENDDRAG));
  EXPECT_FALSE(HeardCode(LVN_COLUMNCLICK));
  // A plain click is a column click.
  Click(header, 150, y);
  EXPECT_TRUE(HeardCode(LVN_COLUMNCLICK));
  // Without the extended style the columns stay where they are.
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, 0);
  // In the new order column 1 lies under x 20 and column 0, from 200 to 330, under x 300, so with
  // the style on this would have reordered them.
  Drag(header, {20, y}, {300, y});
  SendMessageA(lv, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
  // Column 0 twice and column 2 missing is no permutation, so the order is refused.
  int bad[3] = {0, 0, 1};
  EXPECT_FALSE(SendMessageA(lv, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
}

// Gets the two items' data, not their indices, and the wParam of LVM_SORTITEMS as direction: with
// -1, items 100 and 104 give (100 - 104) * -1 = 4, so 104 comes first. Cutting the result to int
// keeps its sign because the data are small.
int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM direction) { return int((a - b) * direction); }

TEST_F(ListViewTest, SortByCallbackWithItsParameterCarriesStates) {
  HWND lv = MakeList(LVS_REPORT, 5);
  SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  SendMessageA(lv, LVM_SORTITEMS, WPARAM(-1), reinterpret_cast<LPARAM>(&ByParam));
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i) labels.push_back(Label(lv, i));
  EXPECT_EQ(labels, (std::vector<std::string>{"Item E", "Item D", "Item C", "Item B", "Item A"}));
  // Reversing five items takes index 1 to 3, and the selection goes with it.
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 3);
  EXPECT_EQ(Label(lv, 3, 1), "s11") << "sub-items travel with their item";
  SendMessageA(lv, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&ByParam));
  EXPECT_EQ(Label(lv, 0), "Item A");
}

TEST_F(ListViewTest, ClicksKeysAndDeletionNotify) {
  HWND lv = MakeList(LVS_REPORT);
  RECT l2 = ItemRect(lv, 2, LVIR_LABEL);
  Click(lv, l2.left + 3, l2.top + 3);
  EXPECT_TRUE(HeardCode(NM_SETFOCUS));
  ASSERT_EQ(CountOf(NM_CLICK), 1);
  for (const auto& h : heard)
    if (h.code == NM_CLICK) EXPECT_EQ(h.item, 2);
  heard.clear();
  Key(VK_DOWN);
  EXPECT_EQ(CountOf(LVN_KEYDOWN), 1);
  // From the clicked item 2 the key moves focus and selection together to 3, the last of four
  // items.
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, -1, LVNI_FOCUSED | LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  Key(VK_RETURN);
  EXPECT_TRUE(HeardCode(NM_RETURN));
  heard.clear();
  SendMessageA(lv, LVM_DELETEITEM, 1, 0);
  EXPECT_EQ(CountOf(LVN_DELETEITEM), 1);
  EXPECT_EQ(Label(lv, 1), "Item C");
  heard.clear();
  SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(CountOf(LVN_DELETEALLITEMS), 1);
  // One item went before, so three remain. A parent that answers TRUE to LVN_DELETEALLITEMS would
  // be spared these notices; here it does not.
  EXPECT_EQ(CountOf(LVN_DELETEITEM), 3);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, StateImagesComeFromBitsTwelveToFifteen) {
  HWND lv = MakeList(LVS_REPORT, 2);
  HIMAGELIST states = ImageList_Create(12, 12, ILC_COLOR24, 2, 1);
  std::vector<uint32_t> strip(24 * 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) strip[size_t(y) * 24 + x] = x < 12 ? 0x00FF00 : 0xFF0000;
  HBITMAP bmp = MakeBitmap(strip.data(), 24, 12);
  ImageList_Add(states, bmp, nullptr);
  DeleteObject(bmp);
  SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(states));
  // State images count from 1, with 0 for none, so 2 << 12 is 0x2000 and shows the second picture
  // of the list, the red one.
  SetState(lv, 0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
  SetState(lv, 1, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), 0x2000);
  RECT label0 = ItemRect(lv, 0, LVIR_LABEL), label1 = ItemRect(lv, 1, LVIR_LABEL);
  // The 12-pixel state image ends where the label begins, as there is no small image between them,
  // so 6 pixels left of the label is its middle.
  EXPECT_EQ(Pixel(lv, label0.left - 6, (label0.top + label0.bottom) / 2), 0xFF0000u);  // image 2: red
  EXPECT_EQ(Pixel(lv, label1.left - 6, (label1.top + label1.bottom) / 2), 0x00FF00u);  // image 1: green
  UINT flags;
  EXPECT_EQ(Hit(lv, {label0.left - 6, label0.top + 3}, &flags), 0);
  EXPECT_EQ(flags, UINT(LVHT_ONITEMSTATEICON));
  SaveArtefact(lv, "listview_report_states");
}

// The procedure that RefusingSubclass replaced and hands messages on to; a global, as a window
// procedure has no parameter for it.
WNDPROC g_list_proc = nullptr;
int g_seen_inserts = 0;

// A subclass that sees insertions first and refuses items whose text starts with '!'.
LRESULT CALLBACK RefusingSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == LVM_INSERTITEMA) {
    ++g_seen_inserts;
    auto* it = reinterpret_cast<LVITEMA*>(lp);
    // -1 is how an insertion reports failure, and the control itself does not see this message.
    if (it->pszText && it->pszText[0] == '!') return -1;
  }
  return CallWindowProcA(g_list_proc, h, msg, wp, lp);
}

TEST_F(ListViewTest, ASubclassTakesMessagesBeforeTheDefaultHandling) {
  HWND lv = MakeList(LVS_REPORT, 0);
  g_seen_inserts = 0;
  g_list_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingSubclass)));
  for (const char* text : {"kept", "!refused", "also kept"}) {
    LVITEMA it = {LVIF_TEXT};
    // An index beyond the end appends, so the refused text leaves no gap and the third one lands
    // at 1.
    it.iItem = 99;
    it.pszText = const_cast<char*>(text);
    SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(g_seen_inserts, 3);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(Label(lv, 1), "also kept");
}

TEST_F(ListViewTest, DraggingAnItemStartsADragWithItsImage) {
  HWND lv = MakeList(LVS_REPORT);
  RECT label = ItemRect(lv, 2, LVIR_LABEL);
  // 55 pixels across and 36 down are well beyond the distance that tells a drag from a click.
  Drag(lv, {label.left + 5, label.top + 4}, {label.left + 60, label.top + 40});
  ASSERT_EQ(CountOf(LVN_BEGINDRAG), 1);
  for (const auto& h : heard)
    if (h.code == LVN_BEGINDRAG) EXPECT_EQ(h.item, 2);
  EXPECT_FALSE(HeardCode(NM_CLICK)) << "a drag is not a click";
  POINT at = {};
  // The control makes a new image list that the caller has to destroy, and writes the picture's
  // upper left corner to at.
  HIMAGELIST image = reinterpret_cast<HIMAGELIST>(SendMessageA(lv, LVM_CREATEDRAGIMAGE, 2, reinterpret_cast<LPARAM>(&at)));
  ASSERT_NE(image, nullptr);
  RECT bounds = ItemRect(lv, 2, LVIR_BOUNDS);
  int cx, cy;
  ImageList_GetIconSize(image, &cx, &cy);
  EXPECT_EQ(cx, bounds.right - bounds.left);
  EXPECT_EQ(cy, bounds.bottom - bounds.top);
  EXPECT_EQ(at.x, bounds.left);
  EXPECT_EQ(at.y, bounds.top);
  // The item's text is in the picture; the rest is clear.
  std::vector<uint32_t> canvas(size_t(cx) * cy, 0x00FF00);
  HBITMAP bmp = MakeBitmap(canvas.data(), cx, cy);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  ImageList_Draw(image, 0, dc, 0, 0, ILD_TRANSPARENT);
  int ink = 0, clear = 0;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) (GetPixel(dc, x, y) == RGB(0, 255, 0) ? clear : ink)++;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  EXPECT_GT(ink, 20);
  EXPECT_GT(clear, ink);
  ImageList_Destroy(image);
}

TEST_F(ListViewTest, OwnerDrawnHeaderItemsAndDividerDoubleClick) {
  HWND header = Make(WC_HEADERA, HDS_BUTTONS, 10, 10, 300, 22);
  for (int i = 0; i < 2; ++i) {
    HDITEMA hdi = {HDI_FORMAT | HDI_WIDTH | HDI_TEXT | HDI_LPARAM};
    // Item 1 is handed to the parent for drawing, while the header draws item 0 itself; the data
    // of item 1, 51, comes back in the draw record.
    hdi.fmt = i == 1 ? HDF_OWNERDRAW : HDF_STRING;
    hdi.cxy = 100;
    hdi.pszText = const_cast<char*>("Column");
    hdi.lParam = 50 + i;
    SendMessageA(header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&hdi));
  }
  std::vector<DRAWITEMSTRUCT> draws;
  on_draw_item = [&](const DRAWITEMSTRUCT& d) { draws.push_back(d); };
  InvalidateRect(header, nullptr, TRUE);
  UpdateWindow(header);
  ASSERT_EQ(draws.size(), 1u) << "only the owner-drawn item is the parent's to draw";
  EXPECT_EQ(draws[0].CtlType, UINT(ODT_HEADER));
  EXPECT_EQ(draws[0].itemID, 1u);
  EXPECT_EQ(draws[0].itemData, 51u);
  RECT r1;
  SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  EXPECT_TRUE(EqualRect(&draws[0].rcItem, &r1));
  heard.clear();
  // The right edge of item 1 is its divider; two clicks there without a pause make a double click.
  POINT p = ScreenOf(header, r1.right, 5);
  vx::user::InjectMouseClick(p.x, p.y);
  vx::user::InjectMouseClick(p.x, p.y);
  Pump();
  EXPECT_TRUE(HeardCode(HDN_DIVIDERDBLCLICKA));
  for (const auto& h : heard)
    if (h.code == HDN_DIVIDERDBLCLICKA) EXPECT_EQ(h.item, 1);
}

// Placed items stay where they were put when more come; an auto-arranged view keeps its slots
// whatever place is asked for; the items beyond the control are reached with its scroll bars.
TEST_F(ListViewTest, IconViewsPlaceNewItemsKeepSlotsAndScrollToEveryItem) {
  auto position = [](HWND lv, int i) {
    POINT p{};
    SendMessageA(lv, LVM_GETITEMPOSITION, i, reinterpret_cast<LPARAM>(&p));
    return p;
  };
  auto insert = [](HWND lv, int i) {
    std::string text = "Page " + std::to_string(i + 1);
    LVITEMA it = {LVIF_TEXT};
    it.iItem = i;
    it.pszText = text.data();
    return int(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  };
  HWND placed = MakeList(LVS_ICON, 2);
  ASSERT_TRUE(SendMessageA(placed, LVM_SETITEMPOSITION, 0, MAKELPARAM(150, 90)));
  ASSERT_EQ(insert(placed, 2), 2);
  EXPECT_EQ(position(placed, 0).x, 150);
  EXPECT_EQ(position(placed, 0).y, 90) << "an insertion moved a placed item";

  HWND arranged = MakeList(LVS_ICON | LVS_AUTOARRANGE, 0);
  for (int i = 0; i < 24; ++i) insert(arranged, i);
  const POINT slot = position(arranged, 1);
  // Answers success although the item stays in its slot, so only the position tells the
  // difference.
  ASSERT_TRUE(SendMessageA(arranged, LVM_SETITEMPOSITION, 1, MAKELPARAM(7, 333)));
  EXPECT_EQ(position(arranged, 1).x, slot.x);
  EXPECT_EQ(position(arranged, 1).y, slot.y);

  // Twenty-four cells do not fit 400 x 300: a vertical bar over all of them, none of them cut at the side.
  RECT client, last;
  GetClientRect(arranged, &client);
  EXPECT_TRUE(GetWindowLongA(arranged, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetWindowLongA(arranged, GWL_STYLE) & WS_HSCROLL);
  for (int i = 0; i < 24; ++i) EXPECT_LE(ItemRect(arranged, i, LVIR_BOUNDS).right, client.right) << i;
  SendMessageA(arranged, WM_VSCROLL, SB_BOTTOM, 0);
  last = ItemRect(arranged, 23, LVIR_BOUNDS);
  EXPECT_LE(last.bottom, client.bottom) << "the last item in view at the bottom";
  EXPECT_GE(last.top, client.top);
  SCROLLINFO bar = {sizeof bar, SIF_POS};
  GetScrollInfo(arranged, SB_VERT, &bar);
  EXPECT_GT(bar.nPos, 0);
  SaveArtefact(arranged, "listview_icons_scrolled");
  SendMessageA(arranged, WM_VSCROLL, SB_TOP, 0);
  // slot is the place of item 1, which shares the first row and so the y of item 0.
  EXPECT_EQ(position(arranged, 0).y, slot.y) << "back at the top";
}

TEST_F(ListViewTest, IconItemsMoveToTheirPositionsAndArrangeBack) {
  HWND lv = MakeList(LVS_ICON, 3);
  POINT p0, p1;
  SendMessageA(lv, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&p0));
  ASSERT_TRUE(SendMessageA(lv, LVM_SETITEMPOSITION, 1, MAKELPARAM(200, 150)));
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&p1));
  EXPECT_EQ(p1.x, 200);
  EXPECT_EQ(p1.y, 150);
  RECT label = ItemRect(lv, 1, LVIR_LABEL);
  EXPECT_GE(label.top, 150);
  UINT flags;
  EXPECT_EQ(Hit(lv, {(label.left + label.right) / 2, (label.top + label.bottom) / 2}, &flags), 1);
  SendMessageA(lv, LVM_ARRANGE, 0, 0);
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&p1));
  EXPECT_EQ(p1.y, p0.y) << "arranged back into the first row";
  EXPECT_GT(p1.x, p0.x);
  // FALSE asks for the large-icon spacing; the low word is the step across, the high word the step
  // down.
  LRESULT spacing = SendMessageA(lv, LVM_GETITEMSPACING, FALSE, 0);
  EXPECT_EQ(p1.x - p0.x, LOWORD(spacing));
}

TEST_F(ListViewTest, ReportScrollsToShowAnItem) {
  HWND lv = MakeList(LVS_REPORT, 50);
  int page = int(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  RECT client, r0 = ItemRect(lv, 0, LVIR_BOUNDS);
  GetClientRect(lv, &client);
  int row = r0.bottom - r0.top;
  // Only whole rows below the header count, so the division drops a row cut at the bottom edge.
  EXPECT_EQ(page, (client.bottom - r0.top) / row);
  EXPECT_TRUE(GetWindowLongA(lv, GWL_STYLE) & WS_VSCROLL) << "more rows than fit";
  ASSERT_TRUE(SendMessageA(lv, LVM_ENSUREVISIBLE, 40, FALSE));
  // Scrolling stops as soon as item 40 is the last whole row in view: with 10 rows a page the top
  // would be 40 - 10 + 1 = 31.
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 40 - page + 1);
  RECT r40 = ItemRect(lv, 40, LVIR_BOUNDS);
  EXPECT_LE(r40.bottom, client.bottom);
  EXPECT_GE(r40.top, r0.top);
  // The amount is in pixels, so five row heights move the top by five items; the distances of 1000
  // rows further down go past both ends and are clamped.
  SendMessageA(lv, LVM_SCROLL, 0, -5 * row);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 40 - page + 1 - 5);
  SendMessageA(lv, LVM_SCROLL, 0, -1000 * row);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
  SendMessageA(lv, LVM_SCROLL, 0, 1000 * row);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 50 - page) << "the last page, no further";
  // Emptying the list while it is scrolled to its end has to reset the top index and remove the
  // bar.
  SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_FALSE(GetWindowLongA(lv, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
}  // namespace vx::comctl::test
