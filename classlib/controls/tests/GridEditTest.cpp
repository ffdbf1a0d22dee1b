// The grid's cell editor: where it goes whatever the list view asks for, and which key ended it.
#include <gtest/gtest.h>

#include <string>

#include "classlib/controls/WKGridEdit.h"
#include "platform/mfc/mfc.h"

namespace {

// Tests the cell editor on a bare Edit window subclassed inside a plain popup that stands in for
// the grid. Each placement test sets the editor's rules and text first, then calls Ask, which
// plays the list view's part by moving and sizing the window, and compares where the window really
// landed in the parent's client coordinates. The key tests inject key presses, pump the queue and
// read back the ending key, the modifiers and the focus. The parent's 300 pixel width is shared by
// the cases in which the editor is cut off.
class GridEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "grid",
                               WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    HWND edit = ::CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 40, 20, grid_.m_hWnd,
                                  nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit_.SubclassWindow(edit));
  }
  void TearDown() override {
    // The editor is a child of grid_, so it goes while its parent still exists.
    if (edit_.m_hWnd) edit_.DestroyWindow();
    grid_.DestroyWindow();
  }
  CRect Placed() {
    CRect r;
    edit_.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates while a child is placed in its parent's client
    // coordinates, so both corners are converted before anything is compared.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    grid_.ScreenToClient(&corners[0]);
    grid_.ScreenToClient(&corners[1]);
    return CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  // What the list view does as the user types: move and size its editor.
  CRect Ask(int x, int y, int cx, int cy, UINT flags = 0) {
    // The extra flags leave z-order and activation alone, so a request changes nothing but place
    // and size. With SWP_NOMOVE the x and y are ignored.
    edit_.SetWindowPos(nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    return Placed();
  }

  CWnd grid_;
  CWKGridEdit edit_;
};

TEST_F(GridEdit, PositionAndHeightHoldWhateverTheListViewAsks) {
  edit_.SetPosition(CPoint(120, 36));
  edit_.SetHeight(17);
  // The asked place (4, 30) and height 24 lose to the forced ones; only the width 80 survives: 120
  // + 80 = 200 and 36 + 17 = 53.
  EXPECT_EQ(Ask(4, 30, 80, 24), CRect(120, 36, 200, 53)) << "the list view's width is kept";
  EXPECT_EQ(Ask(0, 0, 90, 22, SWP_NOMOVE), CRect(120, 36, 210, 53)) << "a size-only request";
}

struct WidthCase {
  const char* name;
  const char* text;
  int x;         // forced left edge
  int extra;     // -1: the width does not follow the text
  int asked_cx;  // what the list view asks for
  int expected_cx;
};

class GridEditWidth : public GridEdit, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(GridEditWidth, Rules) {
  const WidthCase& c = GetParam();
  edit_.SetWindowText(c.text);
  edit_.SetPosition(CPoint(c.x, 10));
  // A negative extra leaves SetWidth uncalled, so the editor keeps the width rule it starts with.
  if (c.extra >= 0) edit_.SetWidth(c.extra);
  EXPECT_EQ(Ask(0, 10, c.asked_cx, 20).Width(), c.expected_cx);
}

// One character counts 10 pixels, so 10 + 5 = 15. At x 250 the grid has 300 - 250 = 50 pixels
// left, so the asked 100 is cut. At 260 the text wants more than the asked 30 and gets the 40 that
// are left.
INSTANTIATE_TEST_SUITE_P(
    Editor, GridEditWidth,
    ::testing::Values(WidthCase{"OneCharacterIsTenPlusExtra", "7", 20, 5, 100, 15},
                      WidthCase{"EmptyTextIsTheExtraAlone", "", 20, 15, 100, 15},
                      WidthCase{"FittingEditorKeepsTheListViewsWidth", "abc", 20, -1, 100, 100},
                      WidthCase{"CutAtTheGridsRightEdge", "abc", 250, -1, 100, 50},
                      WidthCase{"FollowingTheTextIsCutToo", "a rather long cell text", 260, 4, 30, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// The width of a longer text follows its laid-out characters: it grows as text is added.
TEST_F(GridEdit, WidthGrowsWithTheText) {
  edit_.SetPosition(CPoint(10, 10));
  edit_.SetWidth(15);
  edit_.SetWindowText("12");
  int two = Ask(0, 10, 40, 20).Width();
  edit_.SetWindowText("12345678");
  int eight = Ask(0, 10, 40, 20).Width();
  EXPECT_GT(two, 15);
  // Taking off the extra 15 leaves the part that belongs to the text; eight digits against two
  // make the factor 4.
  EXPECT_NEAR(eight - 15, 4 * (two - 15), 4) << "digits of one width: four times the text";
}

TEST_F(GridEdit, PendingTextArrivesWithTheNextSizeChange) {
  edit_.SetText("+49 30 1234");
  CString text;
  edit_.GetWindowText(text);
  EXPECT_EQ(std::string(text), "");
  Ask(0, 0, 120, 20);
  edit_.GetWindowText(text);
  EXPECT_EQ(std::string(text), "+49 30 1234");
}

struct KeyCase {
  const char* name;
  UINT modifier;  // 0, VK_SHIFT or VK_CONTROL
  UINT key;
  UINT end_key;   // 0: the edit is not ended by a navigation key
};

class GridEditKeys : public GridEdit, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridEditKeys, EndKeyAndModifiersAreRecordedAndTheGridTakesTheFocus) {
  const KeyCase& c = GetParam();
  edit_.SetFocus();
  vx::user::PumpPendingMessages();
  if (c.modifier) vx::user::InjectKey(c.modifier, true);
  vx::user::InjectKeyPress(c.key);
  if (c.modifier) vx::user::InjectKey(c.modifier, false);
  vx::user::PumpPendingMessages();
  // None of the cases expects 99 or 2, so the checks below also show that all three outputs are
  // written, even when the answer is FALSE.
  UINT key = 99;
  BOOL shift = 2, ctrl = 2;
  EXPECT_EQ(edit_.GetEndKey(&key, &shift, &ctrl), c.end_key != 0);
  EXPECT_EQ(key, c.end_key);
  EXPECT_EQ(shift, c.end_key && c.modifier == VK_SHIFT);
  EXPECT_EQ(ctrl, c.end_key && c.modifier == VK_CONTROL);
  EXPECT_EQ(::GetFocus(), c.end_key ? grid_.m_hWnd : edit_.m_hWnd);
}

INSTANTIATE_TEST_SUITE_P(Editor, GridEditKeys,
                         ::testing::Values(KeyCase{"Tab", 0, VK_TAB, VK_TAB},
                                           KeyCase{"ShiftTab", VK_SHIFT, VK_TAB, VK_TAB},
                                           KeyCase{"Insert", 0, VK_INSERT, VK_INSERT},
                                           KeyCase{"Up", 0, VK_UP, VK_UP},
                                           KeyCase{"CtrlDown", VK_CONTROL, VK_DOWN, VK_DOWN},
                                           KeyCase{"LetterEndsNothing", 0, 'A', 0},
                                           KeyCase{"LeftEndsNothing", 0, VK_LEFT, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridEdit, ResetForgetsThePreviousEdit) {
  edit_.SetFocus();
  vx::user::InjectKeyPress(VK_UP);
  vx::user::PumpPendingMessages();
  // The outputs may be null when just the answer is wanted.
  ASSERT_TRUE(edit_.GetEndKey(nullptr, nullptr, nullptr));
  edit_.SetPosition(CPoint(50, 50));
  edit_.Reset();
  EXPECT_FALSE(edit_.GetEndKey(nullptr, nullptr, nullptr));
  // With the forced position forgotten the request is obeyed exactly: 5 + 70 = 75 and 6 + 20 = 26.
  EXPECT_EQ(Ask(5, 6, 70, 20), CRect(5, 6, 75, 26));
}

}  // namespace
