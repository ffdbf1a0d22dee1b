// Cool controls: hot at once under the mouse, flat again within one poll once it leaves unless
// the control has the focus, and the disabled border.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/frames/controls/WKCoolCtrl.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/kernel/clock.h"

namespace {

// MouseTo takes screen coordinates here, so the tests add the host's origin themselves: (100 + 50,
// 100 + 20) is host point (50, 20), inside the first edit, and (100 + 250, 100 + 100) is clear of
// both edits.
struct CoolDesk : ::testing::Test {
  vx::kernel::ManualClock clock;
  CWnd host;
  CWKCoolCtrl<CEdit> edit;
  CEdit other;

  void SetUp() override {
    // The border pens take the colours of the first border painted.
    const INT idx[] = {COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DFACE};
    const COLORREF col[] = {RGB(250, 250, 250), RGB(120, 120, 120), RGB(20, 20, 20), RGB(200, 200, 200)};
    ASSERT_TRUE(SetSysColors(4, idx, col));
    InitCommonControls();
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "host",
                              WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr, nullptr));
    // WS_EX_CLIENTEDGE gives the edit a border two pixels deep, whose outer and inner lines are
    // what the border test reads.
    ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, "Edit", nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 34), &host, 1));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 60, 150, 84), &host, 2));
    Pump();
  }
  void TearDown() override {
    host.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }
  static void Pump() { vx::user::PumpPendingMessages(); }
  void MouseTo(int x, int y) {
    vx::user::InjectMouseMove(x, y);
    Pump();
  }
  // Advancing the clock only makes a timer due; its message reaches the control when the queue is
  // pumped.
  void Advance(int ms) {
    clock.Advance(ms);
    Pump();
  }
};

TEST_F(CoolDesk, HotAtOnceAndFlatWithinOnePollAfterTheMouseLeaves) {
  EXPECT_FALSE(edit.IsHighlighted());
  MouseTo(100 + 50, 100 + 20);
  EXPECT_TRUE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), vx::frames::kCoolHotTimer);
  MouseTo(100 + 250, 100 + 100);
  // The poll timer started when the mouse came over the edit and the clock has not moved since, so
  // the first poll is due at exactly 150 ms. At 149 the edit is still hot although the mouse has
  // left.
  Advance(149);
  EXPECT_TRUE(edit.IsHighlighted()) << "no poll yet";
  Advance(1);
  EXPECT_FALSE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), 0u) << "the poll stops with the hot state";
}

TEST_F(CoolDesk, FocusKeepsTheHotLookUntilItGoesElsewhere) {
  edit.SetFocus();
  Pump();
  EXPECT_TRUE(edit.IsHighlighted());
  MouseTo(100 + 50, 100 + 20);
  MouseTo(100 + 250, 100 + 100);
  // Four periods of 150 ms pass with the mouse away, so a poll that ignored the focus would show.
  Advance(600);
  EXPECT_TRUE(edit.IsHighlighted());
  other.SetFocus();
  Pump();
  EXPECT_FALSE(edit.IsHighlighted());
}

TEST_F(CoolDesk, ABuddySpinKeepsTheEditHot) {
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, CRect(0, 0, 16, 24), &host, 5));
  spin.SetBuddy(&edit);
  Pump();
  ASSERT_EQ(vx::frames::FindBuddySpin(edit.m_hWnd), spin.m_hWnd);
  // SetBuddy moves a UDS_ALIGNRIGHT spin to the edit's right-hand edge, so its place is read after
  // that call and not taken from the rectangle it was created with.
  CRect at;
  spin.GetWindowRect(&at);
  MouseTo(100 + 20, 100 + 20);
  ASSERT_TRUE(edit.IsHighlighted());
  MouseTo(at.CenterPoint().x, at.CenterPoint().y);
  Advance(600);
  EXPECT_TRUE(edit.IsHighlighted()) << "the cursor over the edit's spin";
  MouseTo(100 + 250, 100 + 100);
  Advance(150);
  EXPECT_FALSE(edit.IsHighlighted());
}

TEST_F(CoolDesk, TurnedOffTheLookIgnoresMouseAndFocus) {
  edit.EnableCoolLook(FALSE);
  MouseTo(100 + 50, 100 + 20);
  EXPECT_FALSE(edit.IsHighlighted());
  EXPECT_EQ(edit.GetTimer(), 0u);
  edit.SetFocus();
  Pump();
  EXPECT_FALSE(edit.IsHighlighted());
}

TEST_F(CoolDesk, BorderLinesFlatRaisedAndDisabled) {
  auto at = [&](int x, int y) { return vx::frames::test::SurfacePixel(host.m_hWnd, 10 + x, 10 + y); };
  auto paint = [&] {
    // The border belongs to the non-client area: SWP_FRAMECHANGED has it recalculated and
    // RDW_FRAME has it painted, which invalidating the client area alone would not do.
    edit.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
  };
  paint();
  EXPECT_EQ(at(5, 0), RGB(20, 20, 20)) << "flat: dark outer line";
  MouseTo(100 + 50, 100 + 20);
  paint();
  EXPECT_EQ(at(5, 0), RGB(120, 120, 120)) << "hot: shadow on top";
  EXPECT_EQ(at(5, 1), RGB(20, 20, 20)) << "hot: dark shadow inside";
  MouseTo(100 + 250, 100 + 100);
  Advance(150);
  edit.EnableWindow(FALSE);
  paint();
  EXPECT_EQ(at(5, 0), RGB(250, 250, 250)) << "disabled: highlight outer line";
  EXPECT_EQ(at(5, 1), RGB(120, 120, 120)) << "disabled: shadow inner line";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-edit-disabled.png");
}

TEST_F(CoolDesk, TheTooltipToolFollowsTheSizeAndKeepsItsText) {
  ASSERT_TRUE(edit.SetTooltipText("Fax number"));
  edit.SetWindowPos(nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  TOOLINFO ti;
  ASSERT_TRUE(edit.GetTooltip().GetToolInfo(&ti, &edit, vx::frames::kCoolToolId));
  CRect client;
  edit.GetClientRect(&client);
  EXPECT_EQ(CRect(ti.rect), client);
  EXPECT_EQ(std::string(edit.GetTooltipText()), "Fax number");
  // The count stays at one because the resize must change the rectangle of the tool that is there,
  // not add a second.
  EXPECT_EQ(edit.GetTooltip().GetToolCount(), 1);
}

TEST_F(CoolDesk, EachKindOfControlKeepsThePenColoursOfItsFirstBorder) {
  auto repaint = [&](CWnd& w) {
    w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ::RedrawWindow(w.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
  };
  // The edit's border has to be painted before the dark colour changes, so that its pens are made
  // from RGB(20, 20, 20). The list is another instantiation of the template and first paints after
  // the change, so its pens take the new colour.
  repaint(edit);
  const INT dark = COLOR_3DDKSHADOW;
  const COLORREF now = RGB(60, 0, 0);
  ASSERT_TRUE(SetSysColors(1, &dark, &now));
  CWKCoolCtrl<CListBox> list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(160, 10, 260, 60), &host, 4));
  repaint(list);
  repaint(edit);
  EXPECT_EQ(vx::frames::test::SurfacePixel(host.m_hWnd, 160 + 5, 10), now) << "the list's pens are new";
  EXPECT_EQ(vx::frames::test::SurfacePixel(host.m_hWnd, 10 + 5, 10), RGB(20, 20, 20)) << "the edit's are as made";
  // The list is a local object and would go out of scope with its window still alive under the
  // host, so the window is destroyed first.
  list.DestroyWindow();
}

struct KeyEater : CWKCoolCtrl<CEdit> {
  BOOL HandleKey(UINT key) override { return key == VK_F2; }
};

TEST_F(CoolDesk, AKeyTheControlHandlesIsEaten) {
  KeyEater eater;
  ASSERT_TRUE(eater.Create(WS_CHILD | WS_VISIBLE, CRect(160, 10, 250, 34), &host, 3));
  MSG f2 = {eater.m_hWnd, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
  MSG f3 = {eater.m_hWnd, WM_KEYDOWN, VK_F3, 0, 0, {0, 0}};
  // A nonzero result tells MFC that the message is dealt with and must not be dispatched. F2
  // therefore goes no further, while F3 carries on as usual.
  EXPECT_TRUE(eater.PreTranslateMessage(&f2));
  EXPECT_FALSE(eater.PreTranslateMessage(&f3));
  eater.DestroyWindow();
}

TEST_F(CoolDesk, FlatScrollBarShowsAThumbOnlyWhenThereIsMoreThanAPage) {
  // The list keeps its bar while its items fit (a list box otherwise hides it then), so the flat
  // bar shows its buttons without a thumb.
  CWKCoolCtrl<CListBox> list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL,
                          CRect(160, 10, 260, 110), &host, 4));
  // The bar lies inside the border, right of the client area: x 160+1+client width, y 10+1 ...
  CRect client;
  list.GetClientRect(&client);
  // With a one-pixel border the client area is 98 high, so the track between the two 16-pixel
  // arrow buttons is rows 16 to 81 of the bar.
  const int bar_x = 160 + 1 + client.right, top = 10 + 1, length = client.bottom, button = 16;
  // The thumb's left edge has the highlight colour, so the rows found in the bar's first column
  // are those the thumb covers. The arrow buttons show the same colour there and are left out of
  // the scan. Rows are counted from the bar's top.
  auto hilight_rows = [&] {
    std::vector<int> rows;
    for (int y = top + button; y < top + length - button; ++y)
      if (vx::frames::test::SurfacePixel(host.m_hWnd, bar_x, y) == RGB(250, 250, 250)) rows.push_back(y - top);
    return rows;
  };
  auto paint = [&] {
    ::RedrawWindow(list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
  };
  for (const char* s : {"Fine", "Standard", "Draft"}) list.AddString(s);
  paint();
  EXPECT_EQ(vx::frames::test::SurfacePixel(host.m_hWnd, bar_x, top), RGB(250, 250, 250)) << "the top arrow button";
  EXPECT_TRUE(hilight_rows().empty()) << "the page covers every item: no thumb";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-list-full-page.png");

  for (int i = 0; i < 60; ++i) list.AddString("more");
  paint();
  std::vector<int> rows = hilight_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), button) << "at the top the thumb starts where the track does";
  // A list box does not scroll past its last full page, so asking for the last item puts the list,
  // and with it the thumb, at the end.
  list.SetTopIndex(list.GetCount() - 1);
  paint();
  rows = hilight_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.back(), length - button) << "the thumb stays inside the track";
  EXPECT_GT(rows.front(), length / 2) << "at the end the thumb sits at the track's end";
  vx::frames::test::SaveArtefact(host.m_hWnd, "cool-list-thumb.png");
  list.DestroyWindow();
}

}  // namespace
