// Tool and status bars in a frame: what LoadToolBar and the button calls give, rows wrapped for
// each edge and for a floating width, a derived bar's own layout step, update handlers enabling
// buttons at idle time, indicators with a stretching pane, and the frame's message line.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/clock.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/bar_frame.h"

namespace {

using vx::mfc::test::BarFrame;

TEST(ToolBars, LoadedButtonsInfoAndText) {
  BarFrame f;
  CToolBar& bar = *f.a;
  EXPECT_TRUE(bar.GetStyle() & TBSTYLE_FLAT);
  EXPECT_EQ(TBSTYLE_FLAT, 0x0800);
  ASSERT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.GetItemID(0), UINT(ID_FILE_NEW));
  EXPECT_EQ(bar.CommandToIndex(ID_FILE_SAVE), 3);
  EXPECT_EQ(bar.GetButtonStyle(2), UINT(TBBS_SEPARATOR));
  EXPECT_TRUE(bar.m_sizeButton == CSize(23, 22));
  EXPECT_TRUE(bar.m_sizeImage == CSize(16, 15));
  UINT id = 0, style = 0;
  int image = -1;
  bar.GetButtonInfo(3, id, style, image);
  EXPECT_EQ(id, UINT(ID_FILE_SAVE));
  EXPECT_EQ(image, 2) << "images are taken by the buttons in order, past the separator";

  // A separator made 180 wide holds a combo box: the buttons after it move along.
  CRect save_before;
  bar.GetItemRect(3, &save_before);
  bar.SetButtonInfo(2, ID_FAX_SEND, TBBS_SEPARATOR, 180);
  f.frame->RecalcLayout();
  CRect gap, save_after;
  bar.GetItemRect(2, &gap);
  bar.GetItemRect(3, &save_after);
  EXPECT_EQ(gap.Width(), 180);
  EXPECT_EQ(save_after.left - save_before.left, 180 - 8);

  bar.SetButtonStyle(0, TBBS_BUTTON | TBBS_DISABLED);
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_FILE_NEW));
  EXPECT_EQ(bar.GetButtonStyle(0), UINT(TBBS_BUTTON | TBBS_DISABLED));

  // A text widens the buttons; the bar's layout follows the size they now have.
  ASSERT_TRUE(bar.SetButtonText(1, "Open"));
  EXPECT_STREQ(bar.GetButtonText(1), "Open");
  EXPECT_GT(bar.m_sizeButton.cy, 22);
  f.frame->RecalcLayout();
  CRect r;
  bar.GetWindowRect(&r);
  EXPECT_EQ(r.Height(), bar.m_sizeButton.cy + 2 + 2 + 1);
  EXPECT_FALSE(CToolBar().LoadToolBar(9999)) << "no such resource";
  ASSERT_NE(::FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_BADBAR), MAKEINTRESOURCEA(241)), nullptr);
  EXPECT_FALSE(bar.LoadToolBar(IDR_BADBAR)) << "a count beyond the resource's end";
  EXPECT_EQ(bar.GetCount(), 4) << "and the bar keeps its buttons";
}

TEST(ToolBars, RowsForEachEdgeAndFloatingWidth) {
  BarFrame f;
  CToolBar& bar = *f.a;
  // Along a horizontal edge one row; down a vertical one a button a row, the separator a gap.
  CSize across = bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
  EXPECT_TRUE(across == CSize(3 * 23 + 8 + 4 + 4 + 8, 22 + 2 + 2 + 1));
  CSize down = bar.CalcDynamicLayout(-1, LM_VERTDOCK | LM_COMMIT);
  EXPECT_EQ(down.cx, 23 + 4 + 4);
  EXPECT_EQ(down.cy, 3 * 22 + 8 + 2 + 2 + 1 + 8);
  std::vector<bool> wrapped;
  for (int i = 0; i < bar.GetCount(); ++i) wrapped.push_back((bar.GetButtonStyle(i) & TBBS_WRAPPED) != 0);
  EXPECT_EQ(wrapped, (std::vector<bool>{true, false, true, false})) << "committed to the control";
  CRect save;
  bar.GetItemRect(3, &save);
  EXPECT_EQ(save.left, 0);
  EXPECT_EQ(save.top, 2 * 22 + 8);

  // Floating: rows no wider than asked; by height, the narrowest rows that fit.
  bar.SetBarStyle(bar.GetBarStyle() | CBRS_FLOATING);
  CSize two_rows = bar.CalcDynamicLayout(2 * 23 + 4 + 4, LM_HORZ | LM_COMMIT);
  EXPECT_EQ(two_rows.cx, 2 * 23 + 4 + 4);
  EXPECT_EQ(bar.m_nMRUWidth, 2 * 23) << "the width it floats at next";
  CSize by_height = bar.CalcDynamicLayout(22, LM_HORZ | LM_LENGTHY);
  EXPECT_EQ(by_height.cy, 22 + 2 + 2 + 1) << "one row fits 22 pixels";
  CSize mru = bar.CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
  EXPECT_EQ(mru.cx, two_rows.cx);
}

// A bar that keeps every button on one row whatever it is asked: its own WrapToolBar is used.
class COneRowBar : public CToolBar {
 public:
  int wraps = 0;

 protected:
  int WrapToolBar(TBBUTTON* buttons, int count, int) override {
    ++wraps;
    for (int i = 0; i < count; ++i) buttons[i].fsState &= BYTE(~TBSTATE_WRAP);
    return 1;
  }
};

TEST(ToolBars, ADerivedBarsLayoutStepIsUsed) {
  BarFrame f(false);
  auto* bar = new COneRowBar;
  bar->m_bAutoDelete = TRUE;
  ASSERT_TRUE(bar->CreateEx(f.frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR + 3));
  ASSERT_TRUE(bar->LoadToolBar(IDR_MAINBAR));
  bar->EnableDocking(CBRS_ALIGN_ANY);
  f.frame->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_GT(bar->wraps, 0);
  CRect r;
  bar->GetWindowRect(&r);
  // On the left edge, yet one row across: three buttons and the separator, the padding beside
  // (4 each side) and above and below (2 each, and the border line below).
  EXPECT_EQ(r.Width(), 3 * 23 + 8 + 4 + 4);
  EXPECT_EQ(r.Height(), 22 + 2 + 2 + 1);
}

class CUpdatingFrame : public CFrameWnd {
 public:
  BOOL can_send = FALSE;
  void OnUpdateSend(CCmdUI* ui) { ui->Enable(can_send); }
  void OnUpdatePage(CCmdUI* ui) { ui->SetText("Page 2"); }
  void OnNew() {}
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CUpdatingFrame, CFrameWnd)
  ON_UPDATE_COMMAND_UI(ID_FAX_SEND, OnUpdateSend)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_PAGE, OnUpdatePage)
  ON_COMMAND(ID_FILE_NEW, OnNew)
END_MESSAGE_MAP()

TEST(ToolBars, IdleUpdatesEnableButtonsAndSetPanes) {
  BarFrame f;
  // The same bars in a frame with handlers.
  f.frame->DestroyWindow();
  f.frame = new CUpdatingFrame;
  auto* frame = static_cast<CUpdatingFrame*>(f.frame);
  frame->CreateEx(0, nullptr, "Updates", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 640, 480, nullptr, nullptr);
  auto* bar = new CToolBar;
  bar->m_bAutoDelete = TRUE;
  bar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR);
  bar->LoadToolBar(IDR_FAXBAR);
  auto* status = new CStatusBar;
  status->m_bAutoDelete = TRUE;
  status->Create(frame);
  const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_PAGE};
  ASSERT_TRUE(status->SetIndicators(indicators, 2));
  frame->RecalcLayout();

  CWinApp app("Updates");
  app.m_pMainWnd = frame;
  app.OnIdle(0);
  EXPECT_FALSE(bar->GetToolBarCtrl().IsButtonEnabled(ID_FAX_SEND)) << "its handler says no";
  EXPECT_FALSE(bar->GetToolBarCtrl().IsButtonEnabled(ID_FILE_OPEN)) << "no handler at all";
  EXPECT_STREQ(status->GetPaneText(1), "Page 2");
  EXPECT_TRUE(bar->GetToolBarCtrl().IsButtonEnabled(ID_FILE_NEW)) << "it has a command handler";
  frame->can_send = TRUE;
  app.OnIdle(0);
  EXPECT_TRUE(bar->GetToolBarCtrl().IsButtonEnabled(ID_FAX_SEND));

  // The frame's message line is the first pane; the idle message comes back after.
  frame->SetMessageText("Dialling 555 0100");
  EXPECT_STREQ(status->GetPaneText(0), "Dialling 555 0100");
  EXPECT_STREQ(status->GetStatusBarCtrl().GetText(0), "Dialling 555 0100");
  frame->SetMessageText(UINT(0));
  CString idle;
  idle.LoadString(AFX_IDS_IDLEMESSAGE);
  EXPECT_STREQ(status->GetPaneText(0), idle);
  app.m_pMainWnd = nullptr;
}

TEST(ToolBars, ButtonTipsComeFromTheCommandsStringsDockedOrFloating) {
  vx::kernel::ManualClock clock;
  vx::kernel::SetClockForTesting(&clock);
  BarFrame f;
  f.b->SetBarStyle(f.b->GetBarStyle() | CBRS_TOOLTIPS);
  auto* bar = new CToolBar;
  bar->m_bAutoDelete = TRUE;
  ASSERT_TRUE(bar->CreateEx(f.frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                            AFX_IDW_TOOLBAR + 5));
  ASSERT_TRUE(bar->LoadToolBar(IDR_FAXBAR));
  bar->EnableDocking(CBRS_ALIGN_ANY);
  f.frame->DockControlBar(bar);
  HWND tip = reinterpret_cast<HWND>(bar->SendMessage(TB_GETTOOLTIPS));
  ASSERT_NE(tip, nullptr);
  auto hover = [&](int index) -> std::string {
    CRect r;
    bar->GetItemRect(index, &r);
    CPoint at = r.CenterPoint();
    CPoint screen = at;
    bar->ClientToScreen(&screen);
    SetCursorPos(screen.x, screen.y);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    vx::user::PumpPendingMessages();  // the move the cursor's arrival posts, before the delay runs
    clock.Advance(int(GetDoubleClickTime()) + 10);
    vx::user::PumpPendingMessages();
    char text[64] = "";
    GetWindowTextA(tip, text, sizeof text);
    return IsWindowVisible(tip) ? text : "";
  };
  EXPECT_EQ(hover(0), "Send") << "the part of the command's string after the newline";
  f.frame->FloatControlBar(bar, CPoint(300, 300));
  ASSERT_TRUE(bar->IsFloating());
  bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-50, -50));
  EXPECT_EQ(hover(1), "Open") << "the frame still answers while the bar floats";
  vx::kernel::SetClockForTesting(nullptr);
}

TEST(StatusBars, TheStretchingPaneTakesWhatTheOthersLeave) {
  BarFrame f;
  CStatusBar& bar = *f.status;
  ASSERT_EQ(bar.CommandToIndex(ID_INDICATOR_LINE), 2);
  CRect client, first, page, line;
  bar.GetClientRect(&client);
  bar.GetItemRect(0, &first);
  bar.GetItemRect(1, &page);
  bar.GetItemRect(2, &line);
  EXPECT_LT(first.right, page.left + 4);
  EXPECT_GE(line.right, client.right - 4) << "the panes end at the bar's end";
  int page_width = page.Width();
  // The frame grows: only the stretching pane does.
  f.frame->SetWindowPos(nullptr, 0, 0, 800, 480, SWP_NOMOVE | SWP_NOZORDER);
  CRect wider_first, wider_page;
  bar.GetItemRect(0, &wider_first);
  bar.GetItemRect(1, &wider_page);
  EXPECT_EQ(wider_first.Width() - first.Width(), 160);
  EXPECT_EQ(wider_page.Width(), page_width);
  // A pane given a width of its own keeps it; a pane turned off shows no text.
  UINT id = 0, style = 0;
  int width = 0;
  bar.GetPaneInfo(1, id, style, width);
  bar.SetPaneInfo(1, id, style, 200);
  bar.GetItemRect(1, &wider_page);
  EXPECT_GE(wider_page.Width(), 200);
  bar.SetPaneStyle(2, bar.GetPaneStyle(2) | SBPS_DISABLED);
  EXPECT_STREQ(bar.GetStatusBarCtrl().GetText(2), "");
  EXPECT_STREQ(bar.GetPaneText(2), "Line idle") << "the text is kept for when it comes back";
}

}  // namespace
