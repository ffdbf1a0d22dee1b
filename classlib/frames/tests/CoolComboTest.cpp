// The cool combo box: its painted states, the arrow's points, the hot state shared with its edit
// and list, one tooltip text for all three, and the owner-drawn heights.
#include <gtest/gtest.h>

#include <string>

#include "classlib/frames/controls/WKCoolComboBox.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

// The five values differ, so a pixel read back tells which system colour painted it. SetUp pairs
// them with the colour indexes by position, so its two arrays must keep the same order.
constexpr COLORREF kHilight = RGB(250, 250, 250), kShadow = RGB(120, 120, 120), kDark = RGB(20, 20, 20),
                   kFace = RGB(200, 200, 200), kWindow = RGB(255, 255, 230);

// The first two points are the ends of the arrow's base and the third is its tip. Closed, the base
// runs from (5, 10) to (11, 10) with the tip three rows lower at (8, 13). Dropped, each coordinate
// is one greater, which moves the whole arrow a pixel right and down.
TEST(CoolComboArrow, PointsForAButtonClosedAndDropped) {
  struct Case {
    RECT button;
    BOOL dropped;
    POINT want[3];
  } cases[] = {
      {{0, 2, 17, 20}, FALSE, {{5, 10}, {11, 10}, {8, 13}}},
      {{0, 2, 17, 20}, TRUE, {{6, 11}, {12, 11}, {9, 14}}},
  };
  for (const Case& c : cases) {
    POINT got[3];
    vx::frames::ComboArrowPoints(c.button, c.dropped, got);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].x, c.want[i].x) << "dropped " << c.dropped << " point " << i;
      EXPECT_EQ(got[i].y, c.want[i].y) << "dropped " << c.dropped << " point " << i;
    }
  }
}

// The host is a popup at screen (100, 100) and the box stands at (10, 10) inside it. MouseTo takes
// host coordinates and At takes the box's own, so MouseTo(10 + 40, 10 + 5) goes to the point that
// At calls (40, 5).
struct CoolCombo : ::testing::Test {
  // The tests advance this clock by hand, so the polls that end the hot state come at known
  // moments.
  vx::kernel::ManualClock clock;
  CWnd host;
  CWKCoolComboBox combo;
  CEdit other;

  void SetUp() override {
    const INT idx[] = {COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DFACE, COLOR_WINDOW};
    const COLORREF col[] = {kHilight, kShadow, kDark, kFace, kWindow};
    ASSERT_TRUE(SetSysColors(5, idx, col));
    InitCommonControls();
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 160, 150, 184), &host, 2));
  }
  void TearDown() override {
    if (combo.m_hWnd) combo.DestroyWindow();
    host.DestroyWindow();
    // The installed clock is a member of this fixture, so it is taken out before the fixture is
    // destroyed.
    vx::kernel::SetClockForTesting(nullptr);
  }
  // The items keep the order they are added in, as none of the styles passed here sorts them. The
  // height of 120 includes the room for the list, so it does not tell how high the closed box is.
  void Make(DWORD style) {
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, CRect(10, 10, 160, 130), &host, 1));
    for (const char* s : {"Fit page", "Fit width", "100%"}) combo.AddString(s);
    combo.SetCurSel(0);
    Pump();
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  void MouseTo(int x, int y) {
    vx::user::InjectMouseMove(100 + x, 100 + y);
    Pump();
  }
  void Repaint() {
    ::RedrawWindow(combo.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
  }
  // A pixel of the combo, in its own client coordinates.
  COLORREF At(int x, int y) { return vx::frames::test::SurfacePixel(host.m_hWnd, 10 + x, 10 + y); }
  // The lower edge of the closed box is the height of the selection field, which index -1 asks
  // for, plus 6. A 16-pixel field gives 22, and the last row of the box is then 21.
  int FieldBottom() { return int(combo.SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6; }
  int Count(COLORREF colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) == colour;
    return n;
  }
};

TEST_F(CoolCombo, DropDownListPaintsFlatHotAndDisabled) {
  Make(CBS_DROPDOWNLIST);
  // The box is 150 wide (160 - 10). Two pixels of border and a 16-pixel button put the button at
  // 132 to 148.
  const int B = FieldBottom(), bl = 150 - 2 - 16, br = bl + 16;
  POINT arrow[3];
  vx::frames::ComboArrowPoints(RECT{bl, 2, br, B - 2}, FALSE, arrow);

  Repaint();
  EXPECT_FALSE(combo.IsHighlighted());
  EXPECT_EQ(At(5, 0), kFace) << "flat: no outer line";
  EXPECT_EQ(At(1, B / 2), kWindow) << "flat: the field's left column";
  EXPECT_EQ(At(bl, B / 2), kHilight) << "flat: the button's outline";
  EXPECT_EQ(At(arrow[0].x, arrow[0].y), kDark) << "the arrow's base";
  EXPECT_EQ(At(arrow[1].x, arrow[1].y), kDark);
  EXPECT_EQ(At(arrow[2].x, arrow[2].y), kDark) << "the arrow's tip";
  EXPECT_EQ(At(arrow[0].x - 1, arrow[0].y), kFace) << "nothing left of the arrow";
  EXPECT_EQ(At(arrow[2].x, arrow[2].y + 1), kFace) << "nothing below the tip";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-combo-flat.png");

  MouseTo(10 + 40, 10 + 5);
  EXPECT_TRUE(combo.IsHighlighted());
  Repaint();
  EXPECT_EQ(At(5, 0), kShadow) << "hot: shadow on top";
  EXPECT_EQ(At(0, 5), kShadow) << "hot: shadow on the left";
  EXPECT_EQ(At(149, 5), kHilight) << "hot: highlight on the right";
  EXPECT_EQ(At(5, B - 1), kHilight) << "hot: highlight at the bottom";
  EXPECT_EQ(At(bl + 1, B / 2), kHilight) << "hot: raised button";
  EXPECT_EQ(At(br - 1, B / 2), kShadow);
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-combo-hot.png");

  // Host point (280, 190) is clear of the box, which still stays hot until its next poll.
  // Advancing 150 ms makes that poll due and Pump delivers it, so the box is flat before it is
  // disabled.
  MouseTo(280, 190);
  clock.Advance(150);
  Pump();
  EXPECT_FALSE(combo.IsHighlighted());
  combo.EnableWindow(FALSE);
  Repaint();
  EXPECT_EQ(At(1, B / 2), kHilight) << "disabled: highlight rectangle inside";
  EXPECT_EQ(At(bl + 3, B / 2), kFace) << "disabled: plain button";
  EXPECT_EQ(At(arrow[2].x, arrow[2].y), kDark);
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-combo-disabled.png");
}

TEST_F(CoolCombo, DroppedButtonIsPressedAndItsArrowMoves) {
  Make(CBS_DROPDOWNLIST);
  const int B = FieldBottom(), bl = 150 - 2 - 16, br = bl + 16;
  combo.ShowDropDown(TRUE);
  Repaint();
  POINT arrow[3];
  vx::frames::ComboArrowPoints(RECT{bl, 2, br, B - 2}, TRUE, arrow);
  EXPECT_EQ(At(bl + 4, 2), kShadow) << "pressed: shadow along the top";
  EXPECT_EQ(At(arrow[2].x, arrow[2].y), kDark);
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-combo-dropped.png");
  combo.ShowDropDown(FALSE);
  Pump();
  EXPECT_FALSE(combo.GetDroppedState());
}

TEST_F(CoolCombo, AnExistingComboTakenOverPaintsCool) {
  // Created through the API, so the edit and the list already exist when SubclassWindow attaches
  // the object, and they have to be found then.
  HWND made = ::CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 150, 120, host.m_hWnd,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(combo.SubclassWindow(made));
  EXPECT_EQ(combo.GetCoolEdit().m_hWnd, ::GetDlgItem(made, vx::frames::kComboEditId)) << "taken over at once";
  EXPECT_EQ(combo.GetCoolList().m_hWnd, ::GetDlgItem(made, vx::frames::kComboListId));
  MouseTo(10 + 140, 10 + 5);  // over the drop button, the combo's own
  Repaint();
  EXPECT_TRUE(combo.IsHighlighted());
  EXPECT_EQ(At(5, 0), kShadow) << "the combo's own painting runs";
}

TEST_F(CoolCombo, WithTheCoolLookOffTheBoxPaintsAsAnyComboBox) {
  Make(CBS_DROPDOWNLIST);
  // Pixel (5, 0) tells the looks apart: shadow in the ordinary frame, face colour in the flat cool
  // one. The same window is switched both ways.
  combo.EnableCoolLook(FALSE);
  Repaint();
  EXPECT_EQ(At(5, 0), kShadow) << "the ordinary sunken field";
  combo.EnableCoolLook(TRUE);
  Repaint();
  EXPECT_EQ(At(5, 0), kFace);
}

TEST_F(CoolCombo, SimpleComboHasNoButton) {
  Make(CBS_SIMPLE);
  Repaint();
  EXPECT_EQ(Count(kDark, 100, 0, 150, 20), 0) << "no arrow";
  EXPECT_EQ(Count(kHilight, 100, 0, 150, 20), 0) << "no button outline";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-combo-simple.png");
}

TEST_F(CoolCombo, EditAndListAreTakenOverAndFocusInTheEditKeepsTheBoxHot) {
  Make(CBS_DROPDOWN);
  ASSERT_EQ(combo.GetCoolEdit().m_hWnd, ::GetDlgItem(combo.m_hWnd, vx::frames::kComboEditId));
  ASSERT_EQ(combo.GetCoolList().m_hWnd, ::GetDlgItem(combo.m_hWnd, vx::frames::kComboListId));
  EXPECT_EQ(combo.GetCoolEdit().m_pComboBox, &combo);

  combo.GetCoolEdit().SetFocus();
  Pump();
  EXPECT_TRUE(combo.IsHighlighted());
  // The mouse goes away so that the focus alone can hold the box hot. 600 ms leaves room for four
  // polls of 150 ms, and none of them may end the hot state.
  MouseTo(280, 190);
  clock.Advance(600);
  Pump();
  EXPECT_TRUE(combo.IsHighlighted()) << "the focus is in the edit";
  // No time passes between here and the checks, so losing the focus must itself end the hot state
  // of both the box and its edit.
  other.SetFocus();
  Pump();
  EXPECT_FALSE(combo.IsHighlighted());
  EXPECT_FALSE(combo.GetCoolEdit().IsHighlighted());
}

TEST_F(CoolCombo, ClosingTheListRechecksTheMouse) {
  Make(CBS_DROPDOWNLIST);
  MouseTo(10 + 40, 10 + 5);
  ASSERT_TRUE(combo.IsHighlighted());
  combo.ShowDropDown(TRUE);
  // The clock is not advanced in this test, so no poll can come due, and closing the list must
  // check the mouse itself.
  MouseTo(280, 190);
  combo.ShowDropDown(FALSE);
  Pump();
  EXPECT_FALSE(combo.IsHighlighted()) << "close-up finds the mouse elsewhere";
}

TEST_F(CoolCombo, OneTooltipTextForComboEditAndList) {
  Make(CBS_DROPDOWN);
  ASSERT_TRUE(combo.SetTooltipText("Zoom"));
  EXPECT_EQ(std::string(combo.GetTooltipText()), "Zoom");
  EXPECT_EQ(std::string(combo.GetCoolEdit().GetTooltipText()), "Zoom");
  EXPECT_EQ(std::string(combo.GetCoolList().GetTooltipText()), "Zoom");
  ASSERT_TRUE(combo.SetTooltipText(""));
  EXPECT_EQ(combo.GetTooltip().GetToolCount(), 0);
  EXPECT_EQ(combo.GetCoolEdit().GetTooltip().GetToolCount(), 0);
  EXPECT_EQ(combo.GetCoolList().GetTooltip().GetToolCount(), 0);
}

TEST_F(CoolCombo, OwnerDrawnHeightsComeFromTheFont) {
  Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // Items are measured as the list is made, with the font the combo box has then.
  HDC dc = ::GetDC(nullptr);
  // The expected height is measured here with DEFAULT_GUI_FONT, since Make sets no font. List
  // items are one pixel taller than the sample: a sample 13 high gives items of 14.
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE sample;
  ::GetTextExtentPoint32A(dc, "ygaQ!|", 6, &sample);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  EXPECT_EQ(combo.GetSampleHeight(), sample.cy);
  EXPECT_EQ(int(combo.GetCoolList().SendMessage(LB_GETITEMHEIGHT, 0)), sample.cy + 1);

  CFont big;
  ASSERT_TRUE(big.CreatePointFont(140, "Arial"));
  combo.SetFont(big);
  Pump();
  TEXTMETRICA tm;
  dc = ::GetDC(nullptr);
  old = ::SelectObject(dc, big.m_hObject);
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  EXPECT_EQ(combo.GetTextHeight(), int(tm.tmHeight));
  EXPECT_EQ(int(combo.SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))), int(tm.tmHeight) + 1) << "the selection field";
  // The box outlives the local font, which is destroyed at the end of this scope, so it has to let
  // go of it first.
  combo.SetFont(nullptr);
}

TEST_F(CoolCombo, ItemsCompareWithoutCase) {
  Make(CBS_DROPDOWNLIST);
  combo.AddString("fit PAGE");
  // CompareItem is called directly with just the two indexes set, so the texts have to come from
  // the box's own items.
  COMPAREITEMSTRUCT ci = {};
  ci.itemID1 = 0;  // "100%" sorts nowhere: the list is unsorted, so indexes follow the adds
  ci.itemID2 = 3;
  EXPECT_EQ(combo.CompareItem(&ci), 0) << "\"Fit page\" and \"fit PAGE\"";
  ci.itemID2 = 1;
  EXPECT_LT(combo.CompareItem(&ci), 0);
  ci.itemID1 = UINT(-1);
  EXPECT_LT(combo.CompareItem(&ci), 0) << "no item is empty text";
}

}  // namespace
