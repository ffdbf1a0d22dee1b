/*
 * Drives a list control inside a parent window by sending it the messages that header clicks,
 * mouse clicks and keys produce, then reads back its rows, its selection and what the parent
 * received. The fixture fills the list with the same three rows before each test and marks the
 * first bold. Text, item data and the bold mark are checked separately, so a sort that moves one
 * without the others fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/controls/ListCtrlEx.h"
#include "client/core/tests/ClientFixture.h"
#include "platform/comctl/comctl.h"
#include "platform/comctl/header.h"
#include "platform/comctl/listview.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/winapp.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// A parent that records what the list sends it.
class Parent : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> got;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Other messages are left out so that a test can compare the whole sequence exactly; the
    // recorded ones still go on to the base class.
    if (message == WM_NEXTDLGCTL || message == WM_COMMAND) got.emplace_back(message, wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ListEx : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "Recipients", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360,
                                 220, nullptr, nullptr));
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{5, 5, 345, 180}, &parent_, 1010));
    list_.AddColumn("Name", 0, 150);
    list_.AddColumn("Fax number", 1, 150);
    const char* rows[][2] = {{"Carol", "030 3"}, {"alice", "030 1"}, {"Bob", "030 2"}};
    for (int i = 0; i < 3; ++i) {
      list_.AddItem(i, 0, rows[i][0]);
      list_.AddItem(i, 1, rows[i][1]);
      // The data remembers the insertion row: Carol 100, alice 101, Bob 102. Sorted by name
      // upwards it therefore reads 101, 102, 100.
      list_.SetItemData(i, 100 + i);
    }
    list_.SetItemBold(0, TRUE);
    PumpMessages();
  }
  // Destroying the parent also destroys the list's window, while both C++ objects still exist.
  void TearDown() override { parent_.DestroyWindow(); }

  // A header notifies its parent, which is the list, so the message goes there directly and needs
  // no mouse position. SendMessage returns after the handler has run, so the new order can be read
  // at once.
  void ClickHeader(int column) {
    NMHEADERA click{};
    click.hdr.hwndFrom = list_.GetHeaderCtrl()->GetSafeHwnd();
    click.hdr.code = HDN_ITEMCLICKA;
    click.iItem = column;
    click.iButton = 0;
    list_.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
  }
  std::string Column(int c) {
    std::string all;
    for (int i = 0; i < list_.GetItemCount(); ++i) all += std::string(list_.GetItemText(i, c).GetString()) + "|";
    return all;
  }
  std::string Data() {
    std::string all;
    for (int i = 0; i < list_.GetItemCount(); ++i) all += std::to_string(list_.GetItemData(i)) + "|";
    return all;
  }

  // Members are built in this order and destroyed in reverse, so the application object outlives
  // both window objects.
  CWinApp app_{"Brindle"};
  Parent parent_;
  CListCtrlEx list_;
};

TEST_F(ListEx, HeaderClicksSortWholeRows) {
  EXPECT_TRUE(list_.GetStyle() & LVS_OWNERDRAWFIXED);
  ClickHeader(0);  // as the language sorts names, not byte-wise (which puts capitals first)
  EXPECT_EQ(Column(0), "alice|Bob|Carol|");
  EXPECT_EQ(Column(1), "030 1|030 2|030 3|");
  EXPECT_EQ(Data(), "101|102|100|");
  EXPECT_FALSE(list_.IsItemBold(0));
  EXPECT_TRUE(list_.IsItemBold(2));
  ClickHeader(0);
  EXPECT_EQ(Column(0), "Carol|Bob|alice|");
  EXPECT_EQ(Data(), "100|102|101|");
  EXPECT_TRUE(list_.IsItemBold(0));
  // A click on another column starts upwards again, although the last sort by name ran downwards.
  ClickHeader(1);
  EXPECT_EQ(Column(1), "030 1|030 2|030 3|");
  EXPECT_EQ(Column(0), "alice|Bob|Carol|");
  EXPECT_TRUE(list_.IsItemBold(2));
  // Only columns 0 and 1 exist.
  EXPECT_FALSE(list_.SortByColumn(2, TRUE));
  list_.SetItemData(0, 7);
  EXPECT_EQ(list_.GetItemData(0), 7u);
  PumpMessages();
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.GetSafeHwnd()), (dir + "/list-ctrl-ex-sorted.png").c_str());
  list_.EnableSort(FALSE);
  ClickHeader(0);
  EXPECT_EQ(Column(0), "alice|Bob|Carol|");
}

TEST_F(ListEx, SetSelectedItemClampsTheIndex) {
  struct Case {
    int index, selected;
  } cases[] = {{-1, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}};
  for (const Case& c : cases) {
    list_.SetSelectedItem(c.index);
    EXPECT_EQ(list_.GetNextSelectedItem(-1), c.selected) << c.index;
    // The search starts after the given row, so -1 shows that the previous case's selection was
    // cleared.
    EXPECT_EQ(list_.GetNextSelectedItem(c.selected), -1) << "one row only";
    EXPECT_TRUE(list_.GetItemState(c.selected, LVIS_FOCUSED)) << c.index;
  }
  // With no rows there is no index to clamp to, so nothing becomes selected.
  list_.DeleteAllItems();
  list_.SetSelectedItem(0);
  EXPECT_EQ(list_.GetNextSelectedItem(-1), -1);
}

TEST_F(ListEx, ClicksOnEmptySpaceKeepTheSelection) {
  list_.SetSelectedItem(1);
  // The list is 175 pixels high and its three rows end above y 160, so this point hits no row.
  list_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 160));
  list_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 160));
  EXPECT_EQ(list_.GetNextSelectedItem(-1), 1);
  CRect row;
  list_.GetItemRect(2, &row, LVIR_BOUNDS);
  // The height is taken from the row itself, so the click lands on it whatever the font.
  list_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, row.CenterPoint().y));
  list_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, row.CenterPoint().y));
  EXPECT_EQ(list_.GetNextSelectedItem(-1), 2);
}

TEST_F(ListEx, TabLeavesAndEscCancels) {
  EXPECT_TRUE(list_.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
  list_.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  // WM_KEYDOWN does not carry the Shift state, so the key is held down separately and released
  // before Esc.
  vx::user::InjectKey(VK_SHIFT, true);
  list_.SendMessage(WM_KEYDOWN, VK_TAB, 0);
  vx::user::InjectKey(VK_SHIFT, false);
  list_.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  using Got = std::vector<std::pair<UINT, WPARAM>>;
  // For WM_NEXTDLGCTL, 0 moves to the next control and 1 to the previous one.
  EXPECT_EQ(parent_.got, (Got{{WM_NEXTDLGCTL, 0}, {WM_NEXTDLGCTL, 1}, {WM_COMMAND, IDCANCEL}}));
}

}  // namespace
}  // namespace vx::client::testing
