// What the grid's rows look like on screen: dotted grid lines, the full-row highlight, the check
// boxes in column 0; and a screenshot of a working grid.
#include <gtest/gtest.h>

#include <string>

#include "classlib/controls/WKGridList.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// Builds a real grid in a popup window and reads pixels back from the screen to check how rows are
// drawn. Each test calls Make to fill five rows, sets grid options, then calls Paint so that the
// drawing is finished before At samples a point. Row supplies the row rectangles, so expected
// positions follow the control's own layout. At and Row both work in the grid's client
// coordinates.
void Pump() { vx::user::PumpPendingMessages(); }

class GridPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    AfxSetResourceHandle(LoadLibraryA("Halvyn"));
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "grid",
                                 WS_POPUP | WS_VISIBLE, 10, 10, 460, 220, nullptr, nullptr));
  }
  void TearDown() override {
    grid_.DestroyWindow();
    parent_.DestroyWindow();
    AfxSetResourceHandle(nullptr);
  }
  // The extra style bits go in at creation. The columns are 150, 120 and 60 wide, 330 in all, and
  // the pixel positions in the tests rely on those widths.
  void Make(DWORD extra_style = 0) {
    ASSERT_TRUE(grid_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | extra_style,
                             CRect(5, 5, 445, 205), &parent_, 100));
    grid_.InsertColumn(0, "Recipient", LVCFMT_LEFT, 150);
    grid_.InsertColumn(1, "Number", LVCFMT_LEFT, 120, 1);
    grid_.InsertColumn(2, "Pages", LVCFMT_RIGHT, 60, 2);
    const char* names[] = {"Mara Lind", "Otto Brenner", "Ilse Kamp", "Jonas Weyer", "Petra Sand"};
    for (int r = 0; r < 5; ++r) {
      grid_.InsertItem(r, names[r]);
      grid_.SetItemText(r, 1, ("+49 30 55" + std::to_string(1000 + r * 37)).c_str());
      grid_.SetItemText(r, 2, std::to_string(r + 1).c_str());
    }
  }
  COLORREF At(int x, int y) {
    CClientDC dc(&grid_);
    return dc.GetPixel(x, y);
  }
  RECT Row(int r) {
    RECT rect;
    grid_.GetItemRect(r, &rect, LVIR_BOUNDS);
    return rect;
  }
  // UpdateWindow paints the invalidated grid at once; Pump then handles whatever that left in the
  // queue, so later pixel reads see a settled picture.
  void Paint() {
    grid_.Invalidate();
    grid_.UpdateWindow();
    Pump();
  }

  CWnd parent_;
  CWKGridList grid_;
};

const COLORREF kGrid = RGB(200, 0, 0);

TEST_F(GridPixels, GridLinesAreDottedFromEvenRowsAndUnderEveryRow) {
  Make();
  grid_.ShowGrid(TRUE, kGrid, FALSE);
  Paint();
  BOOL shown = FALSE;
  COLORREF colour = 0;
  grid_.GetGridState(&shown, &colour);
  EXPECT_TRUE(shown);
  EXPECT_EQ(colour, kGrid);
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    RECT row = Row(r);
    // Under each row: every other pixel.
    const int y = row.bottom - 1;
    int dots = 0, gaps = 0;
    // The 320 sampled pixels stay inside the 330 covered by columns, so alternating dots give
    // about 160 of each; the tolerance is two.
    for (int x = 0; x < 320; ++x) (At(x, y) == kGrid ? dots : gaps)++;
    EXPECT_NEAR(dots, 160, 2);
    EXPECT_NEAR(gaps, 160, 2);
    // Takes pixels in pairs, 10 and 11, then 12 and 13: exactly one of each pair must have the
    // grid colour.
    for (int x = 10; x < 300; x += 2) ASSERT_NE(At(x, y) == kGrid, At(x + 1, y) == kGrid) << "alternating at " << x;
    // At each column's right edge, dots on even y, whatever the row's top.
    const int x = row.left + 150 - 1;
    // Parity is that of the client y, not the offset within the row, so dots stay in step from one
    // row to the next. The row's last line is left out because the horizontal dots run there.
    for (int yy = row.top; yy < row.bottom - 1; ++yy) EXPECT_EQ(At(x, yy) == kGrid, yy % 2 == 0) << "y " << yy;
  }
  grid_.SetGridDirections(FALSE, TRUE);
  Paint();
  // Two neighbouring pixels are read because a dotted line would colour just one of them.
  EXPECT_NE(At(50, Row(1).bottom - 1), kGrid);
  EXPECT_NE(At(51, Row(1).bottom - 1), kGrid) << "no horizontal lines";
}

// Erasing leaves the rows alone: they repaint over themselves, without a blank first.
TEST_F(GridPixels, EraseSparesTheRows) {
  Make();
  Paint();
  RECT client, last = Row(4);
  grid_.GetClientRect(&client);
  CClientDC dc(&grid_);
  const COLORREF marker = RGB(10, 200, 30);
  // Paints over the whole client area with a colour the grid does not use, so any pixel touched
  // afterwards shows.
  dc.FillSolidRect(&client, marker);
  grid_.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC));
  EXPECT_EQ(dc.GetPixel(200, (Row(1).top + Row(1).bottom) / 2), marker) << "a row is not erased";
  EXPECT_EQ(dc.GetPixel(200, last.bottom + 10), marker) << "the caller's DC keeps its clip";
  Pump();
  // The test never invalidates after the fill, so handling the pending messages alone must bring
  // the rows back.
  EXPECT_NE(dc.GetPixel(Row(1).left + 300, (Row(1).top + Row(1).bottom) / 2), marker) << "the rows repainted";
}

// One combination of focus and extra list style, with whether the selected row should then show
// the highlight colour.
struct HighlightCase {
  const char* name;
  bool focused;
  DWORD style;
  bool highlighted;
};

class GridHighlight : public GridPixels, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(GridHighlight, FullRowHighlight) {
  const HighlightCase& c = GetParam();
  Make(c.style);
  grid_.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  if (c.focused) {
    grid_.SetFocus();
  } else {
    parent_.SetFocus();
  }
  Paint();
  RECT row = Row(2);
  const int y = (row.top + row.bottom) / 2;
  // Past the right-aligned text of the last column, and at the right end of the first.
  for (int x : {int(row.left) + 148, int(row.left) + 300, int(row.left) + 320}) {
    EXPECT_EQ(At(x, y), ::GetSysColor(c.highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << "x " << x;
  }
  // Row 1 is not selected, so it must keep the window colour in every case.
  EXPECT_EQ(At(row.left + 300, (Row(1).top + Row(1).bottom) / 2), ::GetSysColor(COLOR_WINDOW)) << "other rows plain";
}

INSTANTIATE_TEST_SUITE_P(Rows, GridHighlight,
                         ::testing::Values(HighlightCase{"Focused", true, 0, true},
                                           HighlightCase{"NotFocused", false, 0, false},
                                           HighlightCase{"NotFocusedShowSelAlways", false, LVS_SHOWSELALWAYS, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridPixels, CheckBoxesInColumnZeroAndAScreenshot) {
  Make();
  ASSERT_TRUE(grid_.SetCheckBoxes(TRUE));
  // Checked before sorting: row 1 is Otto Brenner, and in descending order only Petra Sand comes
  // before him, so row 1 is expected again.
  grid_.SetCheck(1, 1);
  grid_.ShowGrid(TRUE, RGB(160, 160, 160), FALSE);
  grid_.SetSortable(TRUE);
  grid_.SortColumn(0);
  grid_.SetColumnEditable(TRUE, 1);
  Paint();
  // Sorted (descending: a fresh grid's direction) Petra Sand, Otto Brenner, Mara Lind, ...; the
  // checked row went with its text.
  int checked_row = -1;
  for (int r = 0; r < 5; ++r)
    if (grid_.GetCheck(r) == 1) checked_row = r;
  // Stops here if no row is checked, since -1 must not be used as a row index below.
  ASSERT_GE(checked_row, 0);
  EXPECT_EQ(std::string(grid_.GetItemText(0, 0)), "Petra Sand");
  EXPECT_EQ(checked_row, 1);
  EXPECT_EQ(std::string(grid_.GetItemText(checked_row, 0)), "Otto Brenner");
  for (int r = 0; r < 5; ++r) {
    RECT row = Row(r);
    // Centres a height of 13 in the row: a row 17 high gives an offset of 2. The lower bound of 0
    // keeps the start inside a shorter row.
    const int top = row.top + std::max<int>(0, (row.bottom - row.top - 13) / 2);
    EXPECT_EQ(At(row.left + 5, top + 8), r == checked_row ? RGB(0, 0, 0) : RGB(255, 255, 255)) << "row " << r;
    EXPECT_EQ(At(row.left + 1, top + 6), RGB(128, 128, 128)) << "the box's frame, row " << r;
    EXPECT_EQ(At(row.left, top + 6), ::GetSysColor(COLOR_WINDOW)) << "magenta is transparent, row " << r;
  }

  // Column 1 was made editable above; the editor is left open so that it appears in the
  // screenshot.
  ASSERT_NE(grid_.EditCell(3, 1), nullptr);
  Pump();
  grid_.UpdateWindow();
  Pump();
  std::string dir = vx::test::BuildPath("test-artefacts");
  // The result is ignored because the call also fails when the directory already exists; the save
  // below is what is checked.
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(parent_.m_hWnd), (dir + "/grid_list.png").c_str()));
}

}  // namespace
