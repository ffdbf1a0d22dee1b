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

void Pump() { vx::user::PumpPendingMessages(); }

// The grid's parent: records what reaches it and may answer the context-menu notification.
class GridParent : public CWnd {
 public:
  struct Seen {
    UINT code;
    int item;
    int sub_item;
    LPARAM param;
  };
  std::vector<Seen> seen;
  LRESULT context_answer = 0;
  POINT context_point = {0, 0};
  CMenu* context_menu = nullptr;
  int context_calls = 0;

 protected:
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
    Seen s = {nm->code, -1, -1, 0};
    switch (nm->code) {
      case LVN_BEGINLABELEDITA:
      case LVN_ENDLABELEDITA:
      case LVN_GETDISPINFOA:
      case LVN_SETDISPINFOA: {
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
    return FALSE;
  }
};

class CountingGrid : public CWKGridList {
 public:
  int last_visible_calls = 0;
  void OnLastItemVisible() override { ++last_visible_calls; }
};

class GridList : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    AfxSetResourceHandle(LoadLibraryA("Halvyn"));
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "grid",
                                 WS_POPUP | WS_VISIBLE, 10, 10, 460, 260, nullptr, nullptr));
  }
  void TearDown() override {
    if (grid_.m_hWnd) grid_.DestroyWindow();
    parent_.DestroyWindow();
    vx::user::SetModalTestHook(nullptr);
    AfxSetResourceHandle(nullptr);
  }
  // A grid of `rows` rows and the columns "Name", "Number", "Pages", "Note".
  void Make(int rows, DWORD extra_style = 0, int height = 240) {
    ASSERT_TRUE(grid_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | extra_style,
                             CRect(0, 0, 440, height), &parent_, 100));
    const char* names[] = {"Name", "Number", "Pages", "Note"};
    for (int c = 0; c < 4; ++c) grid_.InsertColumn(c, names[c], LVCFMT_LEFT, 100, c);
    for (int r = 0; r < rows; ++r) {
      grid_.InsertItem(r, ("Row " + std::to_string(r)).c_str());
      for (int c = 1; c < 4; ++c) grid_.SetItemText(r, c, (std::to_string(r) + "." + std::to_string(c)).c_str());
    }
    Pump();
  }
  // Where the grid's editor is, and in which cell (from its text).
  HWND Editor() { return reinterpret_cast<HWND>(grid_.SendMessage(LVM_GETEDITCONTROL)); }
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
  for (int column : c.editable) grid_.SetColumnEditable(TRUE, column);
  ASSERT_NE(grid_.EditCell(c.row, c.column), nullptr);
  Pump();
  HWND first = Editor();
  ASSERT_NE(first, nullptr);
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
  EXPECT_EQ(corner.x, std::max<LONG>(cell.left, 0));
  EXPECT_EQ(corner.y, cell.top);
}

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
  grid_.SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  grid_.SetFocus();
  Pump();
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
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u) << "the caret after the typed character";
    RECT cell, placed;
    grid_.GetCellRect(&cell, 1, c.editable.front(), FALSE);
    ::GetWindowRect(editor, &placed);
    POINT corner = {placed.left, placed.top};
    grid_.ScreenToClient(&corner);
    EXPECT_EQ(corner.x, cell.left);
  }
  EXPECT_EQ(!vx::user::TakeBeepsForTesting().empty(), c.beep);
}

INSTANTIATE_TEST_SUITE_P(Keys, GridTypeToEdit,
                         ::testing::Values(TypeCase{"Letter", 'K', {2, 3}, "k", false},
                                           TypeCase{"Digit", '7', {1}, "7", false},
                                           TypeCase{"Escape", VK_ESCAPE, {1}, nullptr, false},
                                           TypeCase{"Enter", VK_RETURN, {1}, nullptr, false},
                                           TypeCase{"Backspace", VK_BACK, {1}, nullptr, false},
                                           TypeCase{"NoEditableColumnBeeps", 'K', {}, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
