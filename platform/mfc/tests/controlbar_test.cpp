// Control bars in a frame: the layout table (edge x shown), rows on one edge, a bar dragged off
// into a floating frame and docked back by a double click, the state carried to a new frame
// through the settings, idle updates, and a picture of it all with a splitter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/tests/bar_frame.h"
#include "tools/testmain/vx_test.h"

namespace {

using vx::mfc::test::BarFrame;

TEST(ControlBars, LayoutByEdgeAndVisibility) {
  vx::user::SetScreenSizeForTesting(1280, 1024);
  BarFrame f;
  f.frame->ShowControlBar(f.b, FALSE, FALSE);
  RECT client;
  f.frame->GetClientRect(&client);
  // A tool bar's thickness on each kind of edge: its 23x22 buttons and the padding (2 above and
  // below, 4 beside), with its border line below (CBRS_TOP) adding to the height; the gripper
  // lies along the bar. The status bar: a line of text and its padding.
  const int horz = 22 + 2 + 2 + 1, vert = 23 + 4 + 4;
  CRect status_rect;
  f.status->GetWindowRect(&status_rect);
  const int status = status_rect.Height();
  EXPECT_GE(status, 18);
  struct Case {
    UINT dock;
    BOOL shown;
    CRect pane;
  };
  int w = client.right, h = client.bottom;
  const Case cases[] = {
      {AFX_IDW_DOCKBAR_TOP, TRUE, CRect(0, horz, w, h - status)},
      {AFX_IDW_DOCKBAR_BOTTOM, TRUE, CRect(0, 0, w, h - status - horz)},
      {AFX_IDW_DOCKBAR_LEFT, TRUE, CRect(vert, 0, w, h - status)},
      {AFX_IDW_DOCKBAR_RIGHT, TRUE, CRect(0, 0, w - vert, h - status)},
      {AFX_IDW_DOCKBAR_TOP, FALSE, CRect(0, 0, w, h - status)},
      {AFX_IDW_DOCKBAR_LEFT, FALSE, CRect(0, 0, w, h - status)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dock) + (c.shown ? " shown" : " hidden"));
    f.frame->DockControlBar(f.a, c.dock);
    f.frame->ShowControlBar(f.a, c.shown, FALSE);
    CRect pane = f.PaneRect();
    EXPECT_TRUE(pane == c.pane) << pane.left << "," << pane.top << "," << pane.right << "," << pane.bottom;
    EXPECT_EQ(f.a->m_pDockBar, f.frame->GetControlBar(c.dock));
    if (c.shown) {
      CRect bar = f.InFrame(f.a);
      EXPECT_EQ(c.dock == AFX_IDW_DOCKBAR_LEFT || c.dock == AFX_IDW_DOCKBAR_RIGHT ? bar.Width() : bar.Height(),
                c.dock == AFX_IDW_DOCKBAR_LEFT || c.dock == AFX_IDW_DOCKBAR_RIGHT ? vert : horz);
    }
  }
  CRect strip = f.InFrame(f.status);
  EXPECT_TRUE(strip == CRect(0, h - status, w, h));

  // Two bars: in one row when dropped beside the first, in a second row otherwise.
  f.frame->DockControlBar(f.a, AFX_IDW_DOCKBAR_TOP);
  f.frame->ShowControlBar(f.a, TRUE, FALSE);
  f.frame->ShowControlBar(f.b, TRUE, FALSE);
  f.frame->DockControlBar(f.b, AFX_IDW_DOCKBAR_TOP);  // its old place on the top edge: the second row
  EXPECT_EQ(f.PaneRect().top, 2 * horz);
  CRect beside = f.InFrame(f.a);
  f.frame->ClientToScreen(reinterpret_cast<POINT*>(&beside.left));
  f.frame->ClientToScreen(reinterpret_cast<POINT*>(&beside.right));
  beside.OffsetRect(beside.Width() + 10, 0);
  f.frame->DockControlBar(f.b, AFX_IDW_DOCKBAR_TOP, &beside);
  EXPECT_EQ(f.PaneRect().top, horz);
  EXPECT_EQ(f.InFrame(f.b).left, f.InFrame(f.a).right);
  auto* top = static_cast<CDockBar*>(f.frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
  EXPECT_EQ(top->m_arrBars, (std::vector<void*>{nullptr, f.a, f.b, nullptr}));
}

TEST(ControlBars, DraggedOffItFloatsAndADoubleClickDocksItBack) {
  BarFrame f;
  CRect before = f.InFrame(f.a);
  RECT bar_screen;
  f.a->GetWindowRect(&bar_screen);
  CPoint grip(bar_screen.left + 3, bar_screen.top + 10);
  CPoint drop(grip.x + 150, grip.y + 200);  // well inside the frame, away from the edges
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    vx::user::InjectMouseMove(grip.x + 40, grip.y + 60);
    vx::user::InjectMouseMove(drop.x, drop.y);
    vx::user::InjectMouseButton(0, false);
    return IDOK;
  });
  vx::user::InjectMouseMove(grip.x, grip.y);
  f.a->m_pDockContext->StartDrag(grip);
  vx::user::SetModalTestHook(nullptr);
  ASSERT_TRUE(f.a->IsFloating());
  auto* mini = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, f.a->GetParentFrame());
  ASSERT_NE(mini, nullptr);
  RECT at;
  mini->GetWindowRect(&at);
  EXPECT_EQ(at.left, bar_screen.left + (drop.x - grip.x));
  EXPECT_EQ(at.top, bar_screen.top + (drop.y - grip.y));
  EXPECT_TRUE(mini->IsWindowVisible());
  CString title;
  mini->GetWindowText(title);
  EXPECT_STREQ(title, "Fax");
  // The top edge keeps its place while it floats.
  auto* top = static_cast<CDockBar*>(f.frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
  EXPECT_TRUE(CDockBar::IsPlaceholder(top->m_arrBars[1]));
  // Closing the floating frame hides the bar.
  mini->SendMessage(WM_CLOSE);
  EXPECT_FALSE(f.a->IsVisible());
  f.frame->ShowControlBar(f.a, TRUE, FALSE);
  EXPECT_TRUE(mini->IsWindowVisible());

  HWND mini_hwnd = mini->m_hWnd;
  mini->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  EXPECT_FALSE(f.a->IsFloating());
  EXPECT_FALSE(IsWindow(mini_hwnd));  // the emptied floating frame is gone
  EXPECT_TRUE(f.InFrame(f.a) == before);
  EXPECT_EQ(top->m_arrBars[1], f.a);
  // And a double click on a docked bar floats it where it last floated.
  f.a->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(-5, 3));  // on the gripper, not a button
  ASSERT_TRUE(f.a->IsFloating());
  f.a->GetParentFrame()->GetWindowRect(&at);
  EXPECT_EQ(at.left, bar_screen.left + (drop.x - grip.x));
}

TEST(ControlBars, DockStateThroughTheSettingsRebuildsTheLayout) {
  CWinApp app("Brindle");
  app.SetRegistryKey("VendrixFax");
  std::vector<CRect> rects;
  CPoint floating_at;
  {
    BarFrame f;
    f.frame->DockControlBar(f.b, AFX_IDW_DOCKBAR_LEFT);
    f.frame->FloatControlBar(f.a, CPoint(700, 500));
    CDockState state;
    f.frame->GetDockState(state);
    state.SaveState("Workspace-Bars");
    rects = {f.InFrame(f.b), f.PaneRect()};
    RECT r;
    f.a->GetParentFrame()->GetWindowRect(&r);
    floating_at = CPoint(r.left, r.top);
  }
  BarFrame g;
  CDockState loaded;
  ASSERT_TRUE(loaded.LoadState("Workspace-Bars"));
  // A record of a bar this frame lacks is passed over; the rest applies.
  auto* stray = new CControlBarInfo;
  stray->m_nBarID = 0xE8F0;
  stray->m_bFloating = TRUE;
  loaded.m_arrBarInfo.push_back(stray);
  g.frame->SetDockState(loaded);
  EXPECT_TRUE(g.InFrame(g.b) == rects[0]);
  EXPECT_TRUE(g.PaneRect() == rects[1]);
  ASSERT_TRUE(g.a->IsFloating());
  RECT r;
  g.a->GetParentFrame()->GetWindowRect(&r);
  EXPECT_EQ(CPoint(r.left, r.top), floating_at);
  // Back to the top edge, where it was before it floated.
  g.a->m_pDockContext->ToggleDocking();
  EXPECT_EQ(g.a->m_pDockBar, g.frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
}

TEST(ControlBars, FloatingFramesMoveOrSizeByTheirBars) {
  BarFrame f;
  f.b->SetBarStyle(f.b->GetBarStyle() | CBRS_SIZE_DYNAMIC);
  f.frame->FloatControlBar(f.a, CPoint(200, 500));
  f.frame->FloatControlBar(f.b, CPoint(600, 500));
  CWnd* fixed = f.a->GetParentFrame();
  CWnd* sizing = f.b->GetParentFrame();
  EXPECT_TRUE(fixed->GetStyle() & MFS_MOVEFRAME);
  EXPECT_FALSE(fixed->GetStyle() & WS_THICKFRAME);
  EXPECT_TRUE(sizing->GetStyle() & MFS_4THICKFRAME);
  RECT r;
  fixed->GetWindowRect(&r);
  EXPECT_EQ(fixed->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left, (r.top + r.bottom) / 2)), HTCAPTION);
  sizing->GetWindowRect(&r);
  EXPECT_EQ(sizing->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top)), HTLEFT);  // corners size one way
  EXPECT_EQ(sizing->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.right - 1, r.bottom - 1)), HTRIGHT);
  EXPECT_EQ(sizing->SendMessage(WM_NCHITTEST, 0, MAKELPARAM((r.left + r.right) / 2 - 10, r.top + 8)), HTCAPTION);
}

TEST(ControlBars, ABarOutlivingItsFloatingFrameForgetsIt) {
  BarFrame f;
  f.b->m_bAutoDelete = FALSE;
  f.frame->FloatControlBar(f.b, CPoint(300, 300));
  CWnd* floating = f.b->GetParentFrame();
  ASSERT_NE(floating, f.frame);
  floating->DestroyWindow();  // takes the bar's window with it, not the bar object
  EXPECT_EQ(f.b->m_pDockBar, nullptr);
  delete f.b;  // must not reach into the gone frame's dock bar
  f.b = nullptr;
}

TEST(ControlBars, IdleTimeUpdatesDockedAndFloatingBars) {
  CWinApp app("Idle");
  BarFrame f;
  f.frame->FloatControlBar(f.b, CPoint(300, 300));
  app.m_pMainWnd = f.frame;
  app.OnIdle(0);
  EXPECT_EQ(f.a->updates, 1);
  EXPECT_EQ(f.b->updates, 1);
  f.frame->ShowControlBar(f.a, FALSE, FALSE);
  app.OnIdle(0);
  EXPECT_EQ(f.a->updates, 1);  // a hidden bar is left alone
  app.m_pMainWnd = nullptr;
}

TEST(ControlBars, FrameWithBarsAndSplitterRendersHeadless) {
  vx::user::SetScreenSizeForTesting(1280, 1024);
  BarFrame f;
  CSplitterWnd& splitter = *f.SplitPane();
  RECT frame_rect;
  f.frame->GetWindowRect(&frame_rect);
  f.frame->FloatControlBar(f.b, CPoint(frame_rect.left + 320, frame_rect.top + 200));
  vx::user::PumpPendingMessages();
  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(f.frame->m_hWnd), (dir + "/frame_bars_splitter.png").c_str()));
  HWND mini = f.b->GetParentFrame()->m_hWnd;
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(mini), (dir + "/floating_bar.png").c_str()));
  // Facts of the picture: the first button's image on the docked and the floating bar (the
  // image centred in its button), the split bar's face, the status bar's pane texts.
  RECT first;
  f.a->GetItemRect(0, &first);
  EXPECT_EQ(first.left, 0) << "the borders and gripper lie outside the buttons";
  CClientDC a(f.a);
  EXPECT_EQ(a.GetPixel(11, 10), RGB(200, 0, 0));
  CClientDC b(f.b);
  EXPECT_EQ(b.GetPixel(11, 10), RGB(200, 0, 0));
  CClientDC s(&splitter);
  EXPECT_EQ(s.GetPixel(203, 50), GetSysColor(COLOR_BTNFACE));
  EXPECT_STREQ(f.status->GetPaneText(1), "Page 999");
}

}  // namespace
