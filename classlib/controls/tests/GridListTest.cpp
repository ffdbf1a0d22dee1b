// The grid list: cell-to-cell editing driven by real keys, typing to edit, check boxes, sorting
// with the callers' item data kept invisible, deleting at the end of a scrolled list, the
// context menu, the last-row hook and what the rows look like.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKGridList.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"

namespace {

// Runs the grid inside a real parent window, with injected keys and sent mouse messages, and
// checks the cells, the editor and what the parent was told. A test normally calls Make first,
// then switches on the modes it needs, acts, and pumps, since injected keys just wait in the queue
// until then. GridParent logs the notifications that the grid did not keep for itself, and its
// answer fields let a test refuse a change or claim the context menu. Cell texts name their own
// row and column, which is how the tests recognise the cell being edited.
void Pump() { vx::user::PumpPendingMessages(); }

// The grid's parent: records what reaches it and may answer the context-menu notification.
class GridParent : public CWnd {
 public:
  // One logged notification. For codes that OnNotify has no case for, item and sub_item stay -1
  // and param stays 0.
  struct Seen {
    UINT code;
    int item;
    int sub_item;
    LPARAM param;
  };
  std::vector<Seen> seen;
  // The result given for the context-menu notification. Non-zero means the parent has dealt with
  // it, and the grid then shows no menu.
  LRESULT context_answer = 0;
  BOOL refuse_changes = FALSE;  // the answer to LVN_ITEMCHANGING
  POINT context_point = {0, 0};
  CMenu* context_menu = nullptr;
  int context_calls = 0;

 protected:
  // The order decides what is logged. The context-menu notification is counted and answered at
  // once, without an entry in seen. Next the base class offers the notification to the grid, and
  // what the grid keeps is not logged either. Just the remainder, which a real parent would have
  // to handle, ends up in seen.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm->code == UINT(WKGN_CONTEXTMENU)) {
      auto* cm = reinterpret_cast<WKGRIDCONTEXTMENU*>(nm);
      ++context_calls;
      context_point = cm->info->point;
      context_menu = cm->info->menu;
      *result = context_answer;
      return TRUE;
    }
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;  // the grid kept it
    const bool answer = nm->code == LVN_ITEMCHANGING;
    // A TRUE result for LVN_ITEMCHANGING refuses the change. It counts only if this method also
    // returns TRUE, hence the answer flag in the return below.
    if (answer) *result = refuse_changes;
    if (nm->code == LVN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
      // The text is built from the lParam the parent receives, so a row with the value 4711 reads
      // "cb4711", and any other value in its place would show up in the text. lstrcpynA keeps
      // within the caller's buffer, terminator included.
      if (di->item.mask & LVIF_TEXT) lstrcpynA(di->item.pszText, ("cb" + std::to_string(di->item.lParam)).c_str(), di->item.cchTextMax);
    }
    Seen s = {nm->code, -1, -1, 0};
    switch (nm->code) {
      case LVN_BEGINLABELEDITA:
      case LVN_ENDLABELEDITA:
      case LVN_GETDISPINFOA:
      case LVN_SETDISPINFOA: {
        // The edit and text notifications carry an LVITEM, the ones in the next group an
        // NMLISTVIEW. Their fields lie at different places, so each group must be read through its
        // own structure.
        auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
        s = {nm->code, di->item.iItem, di->item.iSubItem, di->item.lParam};
        break;
      }
      case LVN_ITEMCHANGING:
      case LVN_ITEMCHANGED:
      case LVN_INSERTITEM:
      case LVN_DELETEITEM:
      case LVN_COLUMNCLICK: {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
        s = {nm->code, lv->iItem, lv->iSubItem, lv->lParam};
        break;
      }
      default:
        break;
    }
    seen.push_back(s);
    return answer ? TRUE : FALSE;
  }
};

// Counts the last-row hook; its check-box style may be chosen (nothing in the system does).
class CountingGrid : public CWKGridList {
 public:
  void SetCheckStyle(UINT style) { m_nCheckStyle = style; }
  int last_visible_calls = 0;
  void OnLastItemVisible() override { ++last_visible_calls; }
};

class GridList : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    // The resource handle is shared by the whole process, so TearDown sets it back to null for the
    // tests that follow.
    AfxSetResourceHandle(LoadLibraryA("Halvyn"));
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "grid",
                                 WS_POPUP | WS_VISIBLE, 10, 10, 460, 260, nullptr, nullptr));
  }
  void TearDown() override {
    // Not every test makes grid_; one works with a list view of its own.
    if (grid_.m_hWnd) grid_.DestroyWindow();
    parent_.DestroyWindow();
    // The hook may hold references to locals of a test that has already returned, so it must not
    // outlive the test.
    vx::user::SetModalTestHook(nullptr);
    AfxSetResourceHandle(nullptr);
  }
  // A grid of `rows` rows and the columns "Name", "Number", "Pages", "Note".
  void Make(int rows, DWORD extra_style = 0, int height = 240) {
    // The 440 pixel width holds the four columns of 100 without scrolling. A small height makes a
    // list that scrolls vertically.
    ASSERT_TRUE(grid_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | extra_style,
                             CRect(0, 0, 440, height), &parent_, 100));
    const char* names[] = {"Name", "Number", "Pages", "Note"};
    for (int c = 0; c < 4; ++c) grid_.InsertColumn(c, names[c], LVCFMT_LEFT, 100, c);
    for (int r = 0; r < rows; ++r) {
      grid_.InsertItem(r, ("Row " + std::to_string(r)).c_str());
      // Each text names its place: row 1, column 2 holds "1.2", while column 0 holds "Row 1".
      for (int c = 1; c < 4; ++c) grid_.SetItemText(r, c, (std::to_string(r) + "." + std::to_string(c)).c_str());
    }
    Pump();
  }
  // Where the grid's editor is, and in which cell (from its text).
  HWND Editor() { return reinterpret_cast<HWND>(grid_.SendMessage(LVM_GETEDITCONTROL)); }
  // Holds the modifier down around the key and pumps at the end, so on return the key has been
  // handled and an edit it opens or ends can be checked at once.
  void Key(UINT vk, UINT modifier = 0) {
    if (modifier) vx::user::InjectKey(modifier, true);
    vx::user::InjectKeyPress(vk);
    if (modifier) vx::user::InjectKey(modifier, false);
    Pump();
  }
  std::string Text(HWND window) {
    char text[256] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
  }

  GridParent parent_;
  CountingGrid grid_;
};

// One step of keyboard editing: the columns that may be edited, the cell where the edit starts,
// the key, and the cell in which the next editor must appear.
struct NavCase {
  const char* name;
  std::vector<int> editable;
  int row, column;  // the cell being edited
  UINT key, modifier;
  int next_row, next_column;  // -1: no further edit
};

class GridNavigation : public GridList, public ::testing::WithParamInterface<NavCase> {};

TEST_P(GridNavigation, EndKeyOpensTheNextCell) {
  const NavCase& c = GetParam();
  Make(3);
  // This has to follow Make, because a column index is refused while the column does not exist.
  for (int column : c.editable) grid_.SetColumnEditable(TRUE, column);
  ASSERT_NE(grid_.EditCell(c.row, c.column), nullptr);
  Pump();
  HWND first = Editor();
  ASSERT_NE(first, nullptr);
  // The editor starts with the cell's own text, which proves that the edit opened in the asked
  // cell before the key is tried.
  EXPECT_EQ(Text(first), c.column == 0 ? "Row " + std::to_string(c.row)
                                       : std::to_string(c.row) + "." + std::to_string(c.column));
  Key(c.key, c.modifier);
  HWND next = Editor();
  if (c.next_row < 0) {
    EXPECT_EQ(next, nullptr) << "no further edit";
    return;
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Text(next), c.next_column == 0 ? "Row " + std::to_string(c.next_row)
                                           : std::to_string(c.next_row) + "." + std::to_string(c.next_column));
  // The editor lies over the cell it edits.
  RECT cell, placed;
  grid_.GetCellRect(&cell, c.next_row, c.next_column, FALSE);
  ::GetWindowRect(next, &placed);
  POINT corner = {placed.left, placed.top};
  grid_.ScreenToClient(&corner);
  // A cell that begins left of the visible area has a negative left edge; the editor is then
  // expected at 0.
  EXPECT_EQ(corner.x, std::max<LONG>(cell.left, 0));
  EXPECT_EQ(corner.y, cell.top);
}

// The grid has three rows. With columns 1 and 3 editable, Tab from 1 skips 2 and lands on 3, and
// from 3 it returns to 1 in the same row. Up and Down keep the column and wrap between rows 0 and
// 2. With one editable column Tab finds no other cell, so the edit just ends, and Enter ends it
// even though column 2 could follow.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridNavigation,
    ::testing::Values(NavCase{"TabRight", {1, 3}, 0, 1, VK_TAB, 0, 0, 3},
                      NavCase{"TabFromLastGoesToFirstOfSameRow", {1, 3}, 1, 3, VK_TAB, 0, 1, 1},
                      NavCase{"ShiftTabLeft", {1, 3}, 0, 3, VK_TAB, VK_SHIFT, 0, 1},
                      NavCase{"ShiftTabFromFirstGoesToLast", {0, 2}, 2, 0, VK_TAB, VK_SHIFT, 2, 2},
                      NavCase{"InsertLikeTab", {1, 2}, 0, 1, VK_INSERT, 0, 0, 2},
                      NavCase{"CtrlInsertLikeTab", {1, 2}, 0, 1, VK_INSERT, VK_CONTROL, 0, 2},
                      NavCase{"DownSameColumn", {2}, 0, 2, VK_DOWN, 0, 1, 2},
                      NavCase{"CtrlDownLikeDown", {2}, 1, 2, VK_DOWN, VK_CONTROL, 2, 2},
                      NavCase{"DownFromLastRowWraps", {2}, 2, 2, VK_DOWN, 0, 0, 2},
                      NavCase{"UpFromFirstRowWraps", {1}, 0, 1, VK_UP, 0, 2, 1},
                      NavCase{"OnlyEditableColumnEndsTheEdit", {1}, 1, 1, VK_TAB, 0, -1, -1},
                      NavCase{"EnterEndsTheEdit", {1, 2}, 1, 1, VK_RETURN, 0, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridList, AnAcceptedEditWritesTheCellAndTheParentSeesTheColumn) {
  Make(3);
  grid_.SetColumnEditable(TRUE, 2);
  ASSERT_NE(grid_.EditCell(1, 2), nullptr);
  Pump();
  ::SetWindowTextA(Editor(), "12");
  Key(VK_RETURN);
  EXPECT_EQ(std::string(grid_.GetItemText(1, 2)), "12");
  EXPECT_EQ(std::string(grid_.GetItemText(1, 0)), "Row 1") << "column 0 keeps its label";
  // The check inside the loop would pass unnoticed if no such notification came, so the flag
  // demands at least one.
  bool end_seen = false;
  for (const auto& s : parent_.seen)
    if (s.code == LVN_ENDLABELEDITA) {
      end_seen = true;
      EXPECT_EQ(s.sub_item, 2);
    }
  EXPECT_TRUE(end_seen);
}

TEST_F(GridList, NoEditOfAColumnThatIsNotEditable) {
  Make(2);
  grid_.SetColumnEditable(TRUE, 1);
  // Column 1 is editable and column 2 is not, so the refusal has to come from the column asked
  // for, not from the grid as a whole.
  EXPECT_EQ(grid_.EditCell(0, 2), nullptr);
  Pump();
  EXPECT_EQ(Editor(), nullptr);
  for (const auto& s : parent_.seen) EXPECT_NE(s.code, LVN_BEGINLABELEDITA) << "a refused edit is not announced";
}

struct TypeCase {
  const char* name;
  UINT vk;
  std::vector<int> editable;
  const char* expected_text;  // nullptr: no edit starts
  bool beep;
};

class GridTypeToEdit : public GridList, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(GridTypeToEdit, TypedCharacterStartsAnEditOfTheFocusedRow) {
  const TypeCase& c = GetParam();
  Make(3);
  grid_.SetTypeToEdit(TRUE);
  for (int column : c.editable) grid_.SetColumnEditable(TRUE, column);
  // The focus picks the row to edit. Row 1 is used so that an edit wrongly started in the first
  // row would be noticed.
  grid_.SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  grid_.SetFocus();
  Pump();
  // Discards earlier beeps, so the check at the end hears just those caused by the key.
  vx::user::TakeBeepsForTesting();
  Key(c.vk);
  HWND editor = Editor();
  if (!c.expected_text) {
    EXPECT_EQ(editor, nullptr);
  } else {
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(editor), c.expected_text);
    DWORD start = 0, end = 0;
    ::SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Start and end are equal, so nothing is selected; a selected first character would be
    // replaced by the second one typed.
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u) << "the caret after the typed character";
    RECT cell, placed;
    // The editable columns are listed in ascending order, so the front one is the leftmost, where
    // the edit must open.
    grid_.GetCellRect(&cell, 1, c.editable.front(), FALSE);
    ::GetWindowRect(editor, &placed);
    POINT corner = {placed.left, placed.top};
    grid_.ScreenToClient(&corner);
    EXPECT_EQ(corner.x, cell.left);
  }
  EXPECT_EQ(!vx::user::TakeBeepsForTesting().empty(), c.beep);
}

// The key 'K' without Shift types "k", and with columns 2 and 3 editable the edit opens in 2.
// Escape, Enter and Backspace neither start an edit nor beep. A letter that finds no editable
// column beeps instead.
INSTANTIATE_TEST_SUITE_P(Keys, GridTypeToEdit,
                         ::testing::Values(TypeCase{"Letter", 'K', {2, 3}, "k", false},
                                           TypeCase{"Digit", '7', {1}, "7", false},
                                           TypeCase{"Escape", VK_ESCAPE, {1}, nullptr, false},
                                           TypeCase{"Enter", VK_RETURN, {1}, nullptr, false},
                                           TypeCase{"Backspace", VK_BACK, {1}, nullptr, false},
                                           TypeCase{"NoEditableColumnBeeps", 'K', {}, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });


// Check boxes: what a click, a double click and Space do for each check-box style.
struct CheckCase {
  const char* name;
  UINT style;
  const char* how;  // "click", "dblclk", "space"
  std::vector<int> after_each;  // the row's state after each of three actions
};

class GridChecks : public GridList, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(GridChecks, ActionsCycleTheBoxAndKeepTheSelection) {
  const CheckCase& c = GetParam();
  Make(4);
  grid_.SetCheckStyle(c.style);
  ASSERT_TRUE(grid_.SetCheckBoxes(TRUE));
  EXPECT_EQ(grid_.GetCheck(1), 0) << "existing rows get an unchecked box";
  // Clicks go to row 1 while row 2 is selected, so a click that moved the selection would show.
  // Space acts on the focused row, which is why its target is row 2.
  grid_.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  grid_.SetFocus();
  Pump();
  RECT bounds;
  grid_.GetItemRect(1, &bounds, LVIR_BOUNDS);
  // Six pixels in from the row's left edge lies on the check box; 150 pixels in lies in column 1,
  // well away from it. Double clicks use the second point, so they must toggle from the text too.
  CPoint box(bounds.left + 6, (bounds.top + bounds.bottom) / 2);
  CPoint text(bounds.left + 150, (bounds.top + bounds.bottom) / 2);
  const int target = std::string(c.how) == "space" ? 2 : 1;
  for (size_t i = 0; i < c.after_each.size(); ++i) {
    if (std::string(c.how) == "click") {
      grid_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
      grid_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(box.x, box.y));
    } else if (std::string(c.how) == "dblclk") {
      grid_.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(text.x, text.y));
    } else {
      Key(VK_SPACE);
    }
    Pump();
    EXPECT_EQ(grid_.GetCheck(target), c.after_each[i]) << "after action " << i + 1;
  }
  if (std::string(c.how) == "click") {
    EXPECT_EQ(grid_.GetCurSel(), 2) << "a click on a box leaves the selection alone";
    EXPECT_EQ(grid_.GetSelectedCount(), 1u);
  }
}

// Starting from 0, the automatic two-state box goes 1, 0, 1 and the three-state one 1, 2, 0. The
// plain styles leave the box unchanged, whether by click or by Space.
INSTANTIATE_TEST_SUITE_P(
    Styles, GridChecks,
    ::testing::Values(CheckCase{"AutoClick", BS_AUTOCHECKBOX, "click", {1, 0, 1}},
                      CheckCase{"AutoDoubleClick", BS_AUTOCHECKBOX, "dblclk", {1, 0, 1}},
                      CheckCase{"AutoSpace", BS_AUTOCHECKBOX, "space", {1, 0, 1}},
                      CheckCase{"Auto3StateClick", BS_AUTO3STATE, "click", {1, 2, 0}},
                      CheckCase{"PlainCheckBoxNeverToggles", BS_CHECKBOX, "click", {0, 0, 0}},
                      CheckCase{"Plain3StateNeverToggles", BS_3STATE, "space", {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridList, CheckBoxRulesForRowsBlocksAndBadIndexes) {
  Make(5);
  EXPECT_EQ(grid_.GetCheck(0), 0) << "no check boxes: 0";
  EXPECT_FALSE(grid_.SetCheck(0, 1));
  ASSERT_TRUE(grid_.SetCheckBoxes(TRUE));
  EXPECT_FALSE(grid_.SetCheck(0, 2)) << "no indeterminate state for the automatic two-state box";
  EXPECT_EQ(grid_.GetCheck(0), 0);
  // Out-of-range rows are refused, not passed to the list view as "every row".
  EXPECT_FALSE(grid_.SetCheck(7, 1));
  EXPECT_FALSE(grid_.SetCheck(-2, 1));
  EXPECT_EQ(grid_.GetCheck(7), 0);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(grid_.GetCheck(r), 0);

  // A block of selected rows follows the toggled row.
  for (int r : {1, 2, 3}) grid_.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  // SetCheck must change row 3 alone, although rows 1 to 3 are selected. Had row 2 been checked
  // along with it, the toggle below would bring row 2 back to 0.
  grid_.SetCheck(3, 1);
  // Row 2 goes from 0 to 1 and the other selected rows take that new state. They are not toggled
  // one by one: row 3 was already 1 and stays 1 instead of falling to 0.
  grid_.ToggleCheck(2);
  EXPECT_EQ(grid_.GetCheck(1), 1);
  EXPECT_EQ(grid_.GetCheck(2), 1);
  EXPECT_EQ(grid_.GetCheck(3), 1);
  EXPECT_EQ(grid_.GetCheck(0), 0) << "unselected rows keep theirs";
  EXPECT_EQ(grid_.GetCheck(4), 0);

  // New rows get an unchecked box unless they bring a state image of their own.
  EXPECT_EQ(grid_.GetCheck(grid_.InsertItem(5, "plain")), 0);
  LVITEMA own = {};
  own.mask = LVIF_TEXT | LVIF_STATE;
  own.iItem = 6;
  own.pszText = const_cast<char*>("checked");
  // State images count from 1: image 1 is the unchecked box and image 2 the checked one, so this
  // row must read as 1.
  own.state = INDEXTOSTATEIMAGEMASK(2);
  own.stateMask = LVIS_STATEIMAGEMASK;
  EXPECT_EQ(grid_.GetCheck(grid_.InsertItem(&own)), 1);

  grid_.SetCheckBoxes(FALSE);
  grid_.SetCheckBoxes(TRUE);
  for (int r = 0; r < grid_.GetItemCount(); ++r) EXPECT_EQ(grid_.GetCheck(r), 0) << "off and on again clears every box";
}

TEST_F(GridList, ColumnIndexesAreChecked) {
  Make(2);
  // Four columns make 0 to 3 the valid indexes. For setting, -1 stands for all columns and the
  // call returns 4; for asking, -1 is just another bad index.
  EXPECT_EQ(grid_.SetColumnEditable(TRUE, 4), -1);
  EXPECT_EQ(grid_.SetColumnEditable(TRUE, -5), -1);
  EXPECT_FALSE(grid_.IsColumnEditable(4));
  EXPECT_FALSE(grid_.IsColumnEditable(-1));
  EXPECT_EQ(grid_.SetColumnEditable(TRUE, -1), 4);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(grid_.IsColumnEditable(c));
  grid_.DeleteColumn(1);
  EXPECT_EQ(grid_.GetColumnCount(), 3);
  // Three columns are left after the deletion, so index 3 is now out of range although it was
  // editable a moment ago.
  EXPECT_FALSE(grid_.IsColumnEditable(3));
}

// Sorting: twice reverses and turns the arrow, another column starts ascending; the parent and
// every accessor see the callers' values, 64-bit ones too, never the cells that carry them.
TEST_F(GridList, SortingKeepsTheCallersItemData) {
  Make(0);
  const char* names[] = {"delta", "Alpha", "charlie", "bravo"};
  // One value needs more than 32 bits and one is negative, so cutting the value to 32 bits or
  // losing its sign would be caught.
  const LPARAM data[] = {LPARAM(0x7123456789AB), 11, 22, -33};
  for (int r = 0; r < 4; ++r) {
    grid_.InsertItem(r, names[r]);
    grid_.SetItemData(r, DWORD_PTR(data[r]));
    // Column 1 holds 9, 8, 7, 6 in the order of insertion, so sorting by it must reverse the rows.
    grid_.SetItemText(r, 1, std::to_string(9 - r).c_str());
  }
  // The values are already stored at this point, so switching sorting on has to wrap existing item
  // data, not just that of rows added later.
  ASSERT_TRUE(grid_.SetSortable(TRUE));
  EXPECT_EQ(grid_.GetItemDataState(), CWKGridList::kWrapped);
  parent_.seen.clear();
  // Sends the parent the notification that a click on a column header causes. The parent's
  // OnNotify passes it to the base class, and through it the grid gets to sort.
  auto click = [&](int column) {
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = grid_.m_hWnd;
    nm.hdr.idFrom = 100;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = column;
    parent_.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&nm));
  };
  auto order = [&]() {
    std::string out;
    for (int r = 0; r < grid_.GetItemCount(); ++r) out += std::string(grid_.GetItemText(r, 0)) + " ";
    return out;
  };
  auto header = [&]() { return static_cast<CWKGridHeader*>(grid_.GetHeaderCtrl()); };
  click(0);
  EXPECT_EQ(order(), "Alpha bravo charlie delta ");
  EXPECT_EQ(header()->GetSortColumn(), 0);
  EXPECT_EQ(header()->GetSortDirection(), 1);
  click(0);
  EXPECT_EQ(order(), "delta charlie bravo Alpha ");
  EXPECT_EQ(header()->GetSortDirection(), -1);
  click(1);
  // The rows were given bravo 6, charlie 7, Alpha 8 and delta 9, and the descending order of
  // column 0 is not carried over.
  EXPECT_EQ(order(), "bravo charlie Alpha delta ") << "another column starts ascending (6 7 8 9)";
  EXPECT_EQ(header()->GetSortDirection(), 1);
  for (const auto& s : parent_.seen) EXPECT_NE(s.code, LVN_COLUMNCLICK) << "the grid keeps the clicks";

  for (int r = 0; r < 4; ++r) {
    const std::string name(grid_.GetItemText(r, 0));
    // The name leads back to the index at insertion, so each value is checked against the row it
    // was given to, wherever sorting has moved that row.
    const int original = name == "delta" ? 0 : name == "Alpha" ? 1 : name == "charlie" ? 2 : 3;
    EXPECT_EQ(LPARAM(grid_.GetItemData(r)), data[original]) << name;
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = data[original];
    // The search uses the caller's value, although the list view itself stores something else
    // while the data is wrapped.
    EXPECT_EQ(grid_.FindItem(&find), r) << name;
  }
  LVFINDINFOA missing = {};
  missing.flags = LVFI_PARAM;
  missing.lParam = 12345;
  EXPECT_EQ(grid_.FindItem(&missing), -1);

  // The parent's notifications carry the callers' values.
  parent_.seen.clear();
  grid_.SetItemData(0, DWORD_PTR(LPARAM(0x5555AAAA5555)));
  grid_.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  grid_.InsertItem(4, "echo");
  grid_.SetItemData(4, 77);
  // The parent must still be given 77 here, so the caller's value has to be available until the
  // delete notification has gone out.
  grid_.DeleteItem(4);
  bool changed = false, deleted = false;
  for (const auto& s : parent_.seen) {
    if (s.code == LVN_ITEMCHANGED && s.item == 2) {
      changed = true;
      EXPECT_EQ(s.param, LPARAM(grid_.GetItemData(2)));
    }
    if (s.code == LVN_DELETEITEM) {
      deleted = true;
      EXPECT_EQ(s.param, 77);
    }
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(LPARAM(grid_.GetItemData(0)), LPARAM(0x5555AAAA5555));

  // Wrapping back hands the values to the list view itself; the conversion is not announced.
  parent_.seen.clear();
  grid_.SetSortable(FALSE);
  for (const auto& s : parent_.seen)
    if (int(s.code) <= int(LVN_FIRST) && int(s.code) > int(LVN_FIRST) - 100) ADD_FAILURE() << "parent saw " << int(s.code);
  EXPECT_EQ(LPARAM(grid_.GetItemData(0)), LPARAM(0x5555AAAA5555));
  // With sorting off no column counts as sorted, which is reported as -1.
  EXPECT_EQ(grid_.GetSortColumn(), -1);
}

// Rows whose texts the parent supplies: the parent is asked with the caller's value, not the
// cell that carries it.
TEST_F(GridList, TextCallbacksCarryTheCallersValueWhileWrapped) {
  Make(0);
  // Sorting is switched on while the list is empty, so the row below is wrapped as it is inserted.
  grid_.SetSortable(TRUE);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // The list view stores no text for such an item and asks its parent with LVN_GETDISPINFO
  // whenever it needs one.
  item.pszText = LPSTR_TEXTCALLBACKA;
  item.lParam = 4711;
  ASSERT_EQ(grid_.InsertItem(&item), 0);
  EXPECT_EQ(std::string(grid_.GetItemText(0, 0)), "cb4711");
  bool asked = false;
  for (const auto& s : parent_.seen)
    if (s.code == LVN_GETDISPINFOA) {
      asked = true;
      EXPECT_EQ(s.param, 4711);
    }
  EXPECT_TRUE(asked);
}

TEST_F(GridList, ParentMayRefuseACellChange) {
  Make(2);
  // The value is set before the wrapping starts and needs more than 32 bits; the last check
  // expects it back whole.
  grid_.SetItemData(1, DWORD_PTR(LPARAM(0x1234567890)));
  grid_.SetSortable(TRUE);
  parent_.refuse_changes = TRUE;
  EXPECT_FALSE(grid_.SetCellText(1, 2, "changed"));
  // The text that Make wrote is still there, so the refusal came before anything was changed.
  EXPECT_EQ(std::string(grid_.GetItemText(1, 2)), "1.2");
  parent_.refuse_changes = FALSE;
  parent_.seen.clear();
  EXPECT_TRUE(grid_.SetCellText(1, 2, "changed"));
  EXPECT_EQ(std::string(grid_.GetItemText(1, 2)), "changed");
  // One change gives exactly one question and one report, in that order; a second pair would mean
  // that the parent was told twice.
  ASSERT_EQ(parent_.seen.size(), 2u);
  EXPECT_EQ(parent_.seen[0].code, UINT(LVN_ITEMCHANGING));
  EXPECT_EQ(parent_.seen[1].code, UINT(LVN_ITEMCHANGED));
  EXPECT_EQ(parent_.seen[1].sub_item, 2);
  EXPECT_EQ(parent_.seen[1].param, LPARAM(0x1234567890)) << "the caller's value, not the cell";
}

// A list view made elsewhere (a dialog's control) and taken over: the grid sets itself up and
// takes the header over too.
TEST_F(GridList, TakingOverAnExistingListView) {
  HWND raw = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 0, 300, 150,
                               parent_.m_hWnd, reinterpret_cast<HMENU>(101), nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>("Name");
  column.cx = 100;
  ::SendMessageA(raw, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  ::SendMessageA(raw, LVM_SETBKCOLOR, 0, LPARAM(RGB(1, 2, 3)));
  CWKGridList grid;
  // The window existed before the class was attached, so the set-up has to happen here. The odd
  // background colour given to it just before must have been replaced by the system's window
  // colour.
  ASSERT_TRUE(grid.SubclassWindow(raw));
  EXPECT_EQ(grid.GetBkColor(), COLORREF(::GetSysColor(COLOR_WINDOW)));
  CWnd* header = grid.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_NE(dynamic_cast<CWKGridHeader*>(header), nullptr) << "the header is the grid's own";
  // The grid object is a local, so its window is destroyed while the object still exists.
  grid.DestroyWindow();
}

TEST_F(GridList, AnEmptyListSorts) {
  Make(0);
  grid_.SetSortable(TRUE);
  // Sorting no rows still counts as success, and the column is remembered.
  EXPECT_TRUE(grid_.SortColumn(2));
  EXPECT_EQ(grid_.GetSortColumn(), 2);
  EXPECT_TRUE(grid_.DeleteAllItems());
}

TEST_F(GridList, DeletingAtTheEndOfAScrolledListScrollsOneRowFirst) {
  Make(30, 0, 120);
  const int per_page = grid_.GetCountPerPage();
  // These checks guard the premise: some rows fit, but not all 30, so the list really scrolls.
  ASSERT_GT(per_page, 0);
  ASSERT_LT(per_page, 30);
  grid_.EnsureVisible(29, FALSE);
  Pump();
  const int top = grid_.GetTopIndex();
  ASSERT_GT(top, 0);
  grid_.DeleteItem(29);
  // Without the extra scroll, deleting the last row would leave an empty line at the bottom of the
  // view.
  EXPECT_EQ(grid_.GetTopIndex(), top - 1) << "the view stays full";
  EXPECT_EQ(grid_.GetItemCount(), 29);
  grid_.EnsureVisible(0, FALSE);
  grid_.DeleteItem(5);
  // At the top of the list, with rows still below the view, there is no gap to fill, so the view
  // must not move.
  EXPECT_EQ(grid_.GetTopIndex(), 0);
}

TEST_F(GridList, ContextMenuGoesToTheParentFirst) {
  Make(2);
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 501, "&Open");
  grid_.SetContextMenu(&menu);
  std::vector<POINT> tracked;
  // A tracked menu would wait for a user. The hook notes where it would have opened and answers 0,
  // as if nothing had been chosen.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind == vx::user::ModalRequest::Kind::Menu) tracked.push_back(r.where);
    return 0;
  });
  parent_.context_answer = 1;
  grid_.SendMessage(WM_CONTEXTMENU, WPARAM(grid_.m_hWnd), MAKELPARAM(120, 80));
  EXPECT_EQ(parent_.context_calls, 1);
  EXPECT_EQ(parent_.context_menu, &menu);
  EXPECT_EQ(parent_.context_point.x, 120);
  EXPECT_TRUE(tracked.empty()) << "the parent's answer ends it";

  parent_.context_answer = 0;
  // Windows sends the position (-1, -1) when the menu is asked for from the keyboard. The parent
  // gets it unchanged, and the grid still opens its menu once.
  grid_.SendMessage(WM_CONTEXTMENU, WPARAM(grid_.m_hWnd), MAKELPARAM(-1, -1));
  EXPECT_EQ(parent_.context_point.x, -1) << "the keyboard's position as it came";
  EXPECT_EQ(parent_.context_point.y, -1);
  ASSERT_EQ(tracked.size(), 1u);

  grid_.SetContextMenu(nullptr);
  grid_.SendMessage(WM_CONTEXTMENU, WPARAM(grid_.m_hWnd), MAKELPARAM(10, 10));
  EXPECT_EQ(tracked.size(), 1u) << "no menu, nothing tracked";
  // The third call shows that the parent is asked even when the grid has no menu set.
  EXPECT_EQ(parent_.context_calls, 3);
}

struct VisibleCase {
  const char* name;
  int column;
  BOOL partial_ok;
  int scroll_before;  // horizontal scroll first
  BOOL result;
  int scroll_after;   // expected horizontal position (the first column's left edge, negated)
};

class GridEnsureCell : public GridList, public ::testing::WithParamInterface<VisibleCase> {};

TEST_P(GridEnsureCell, ScrollsTheCellIn) {
  const VisibleCase& c = GetParam();
  Make(3);
  grid_.SetColumnWidth(3, 300);  // 600 pixels of columns in a 440-pixel grid
  if (c.scroll_before) grid_.SendMessage(LVM_SCROLL, WPARAM(c.scroll_before), 0);
  Pump();
  EXPECT_EQ(grid_.EnsureCellVisible(1, c.column, c.partial_ok), c.result);
  RECT first;
  // The first row's left edge moves to minus the distance scrolled, so its negative is the scroll
  // position.
  grid_.GetItemRect(0, &first, LVIR_BOUNDS);
  EXPECT_EQ(-first.left, c.scroll_after);
}

// Column 3 covers 300 to 600, so bringing in its right edge takes 600 - 440 = 160 pixels. When
// partial display is enough, the strip from 300 to 440 already satisfies the call and nothing
// moves. After a scroll of 100, column 0 comes back to position 0. Invalid columns return FALSE
// and leave the position alone.
INSTANTIATE_TEST_SUITE_P(Cells, GridEnsureCell,
                         ::testing::Values(VisibleCase{"VisibleStays", 1, FALSE, 0, TRUE, 0},
                                           VisibleCase{"RightEdgeComesIn", 3, FALSE, 0, TRUE, 600 - 440},
                                           VisibleCase{"PartlyShownIsEnoughWhenAllowed", 3, TRUE, 0, TRUE, 0},
                                           VisibleCase{"LeftEdgeWins", 0, FALSE, 100, TRUE, 0},
                                           VisibleCase{"NoSuchColumn", 4, FALSE, 0, FALSE, 0},
                                           VisibleCase{"NegativeColumn", -1, FALSE, 0, FALSE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridList, LastRowHookFiresOncePerKey) {
  Make(30, 0, 120);
  grid_.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  grid_.SetFocus();
  Pump();
  // This moves the focus from row 0 to row 1, with the last row still far below the view, so the
  // hook must stay silent.
  Key(VK_DOWN);
  EXPECT_EQ(grid_.last_visible_calls, 0);
  Key(VK_END);
  EXPECT_EQ(grid_.last_visible_calls, 1) << "down and up of one key report once";
  Key(VK_UP);
  EXPECT_EQ(grid_.last_visible_calls, 1) << "still visible: nothing new";
  // Home takes the last row out of view again, so the next End counts as a new arrival and raises
  // the count to 2.
  Key(VK_HOME);
  Key(VK_END);
  EXPECT_EQ(grid_.last_visible_calls, 2);
}

}  // namespace
