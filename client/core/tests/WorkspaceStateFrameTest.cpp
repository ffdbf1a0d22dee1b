// The layout of a named window kept from one run to the next: a hidden frame placed before it is
// shown, a dialog that keeps only its placement, flat tool bars through the docking state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/core/WorkspaceStateFrame.h"
#include "platform/gdi/window_surface.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// Docking state identifies a bar by its control ID, so the bar needs a fixed one.
constexpr UINT kBarId = AFX_IDW_TOOLBAR;

// A frame that notes whether it was visible whenever it was moved or sized.
class WatchedFrame : public CFrameWnd {
 public:
  int MovesWhileVisible = 0;
  int Moves = 0;
  // Visibility is read before the base class handles the message, so it is the state in which the
  // move or size arrived.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOVE || message == WM_SIZE) {
      ++Moves;
      MovesWhileVisible += IsWindowVisible() ? 1 : 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

class StateFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed screen size keeps the result independent of the machine; the window rectangles used
    // in these tests lie well inside 1024 by 768.
    vx::user::SetScreenSizeForTesting(1024, 768);
    app_.SetRegistryKey("VendrixFax");
  }
  // The viewer's frame with one flat tool bar; it is not the application's main window.
  WatchedFrame* MakeFrame(bool visible) {
    // The frame deletes itself when its window is destroyed, and the bar does so through
    // m_bAutoDelete. Tests therefore call DestroyWindow and never delete either.
    auto* frame = new WatchedFrame;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(frame->CreateEx(0, nullptr, "Fax Viewer", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 30, 30,
                                500, 360, nullptr, nullptr));
    // The frame must allow docking before DockControlBar is called, since this call creates the
    // dock bars that receive the tool bar. The bar has to allow it as well.
    frame->EnableDocking(CBRS_ALIGN_ANY);
    bar_ = new CToolBar;
    bar_->m_bAutoDelete = TRUE;
    bar_->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0), kBarId);
    static const UINT kButtons[] = {1001, 1002};
    bar_->SetButtons(kButtons, 2);
    bar_->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(bar_);
    frame->RecalcLayout();
    return frame;
  }

  CWinApp app_{"Brindle"};
  CToolBar* bar_ = nullptr;
};

TEST_F(StateFrame, AHiddenFrameIsPlacedUnshownThenShownWithTheStoredCommand) {
  WatchedFrame* frame = MakeFrame(false);
  // Given as a CFrameWnd, the window appears in both StateFrame and StateWindow. The plain CWnd of
  // the dialog test leaves StateFrame null.
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(frame));
  EXPECT_EQ(state.StateFrame, frame);
  EXPECT_EQ(state.StateWindow, frame);
  state.m_bKeepChildFrames = state.m_bKeepSplitters = FALSE;
  state.m_bKeepDockState = FALSE;
  // Windows rejects a WINDOWPLACEMENT whose length is not set to its size.
  state.m_placement.length = sizeof state.m_placement;
  state.m_placement.showCmd = SW_SHOWNORMAL;
  state.m_placement.rcNormalPosition = {120, 90, 620, 470};
  // Creating the frame has already moved and sized it, so the counters restart here and cover
  // ApplyState alone.
  frame->Moves = frame->MovesWhileVisible = 0;
  ASSERT_TRUE(state.ApplyState());
  // Without this check the zero expected next would also hold if the frame had never been moved.
  EXPECT_GT(frame->Moves, 0);
  EXPECT_EQ(frame->MovesWhileVisible, 0) << "placed before it was shown";
  EXPECT_TRUE(frame->IsWindowVisible());
  CRect r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(120, 90, 620, 470));
  frame->DestroyWindow();
}

// Stored under the caller's name and read back by a new object, as the next run does.
TEST_F(StateFrame, ADialogKeepsOnlyItsPlacement) {
  WatchedFrame* owner = MakeFrame(true);
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), "Fax History", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 150,
                              380, 260, owner->GetSafeHwnd(), nullptr));
  CWorkspaceStateFrame stored(&dialog);
  EXPECT_EQ(stored.StateFrame, nullptr);
  stored.m_bKeepChildFrames = stored.m_bKeepSplitters = FALSE;
  ASSERT_TRUE(stored.StoreToRegistry("FaxHistoryDialog"));
  EXPECT_EQ(stored.m_pDockState->m_arrBarInfo.size(), 0u) << "no docking state read for a dialog";

  // Both changes come after storing. The dialog must return to its old place, 200 + 380 = 580 by
  // 150 + 260 = 410 at the lower right, while the owner's bar must stay floating. Had the dialog's
  // state included docking, loading it could have docked the bar again.
  dialog.MoveWindow(10, 10, 200, 120);
  owner->FloatControlBar(bar_, CPoint(700, 100));
  CWorkspaceStateFrame loaded(&dialog);
  ASSERT_TRUE(loaded.LoadFromRegistry("FaxHistoryDialog"));
  CRect r;
  dialog.GetWindowRect(&r);
  EXPECT_EQ(r, CRect(200, 150, 580, 410));
  EXPECT_TRUE(bar_->IsFloating()) << "the owner's bars are not the dialog's state";
  dialog.DestroyWindow();
  owner->DestroyWindow();
}

TEST_F(StateFrame, AFlatToolBarStaysFlatAndReturnsToItsDock) {
  WatchedFrame* frame = MakeFrame(true);
  CWorkspaceStateFrame state(static_cast<CFrameWnd*>(frame));
  state.m_bKeepChildFrames = state.m_bKeepSplitters = FALSE;
  // Stored while the bar is docked. Floating it afterwards gives the load something to undo, so
  // the final check cannot pass on an unchanged layout.
  ASSERT_TRUE(state.StoreToRegistry("ViewFaxFrame"));
  EXPECT_GT(state.m_pDockState->m_arrBarInfo.size(), 0u);

  frame->FloatControlBar(bar_, CPoint(700, 100));
  ASSERT_TRUE(bar_->IsFloating());
  CWorkspaceStateFrame loaded(static_cast<CFrameWnd*>(frame));
  ASSERT_TRUE(loaded.LoadFromRegistry("ViewFaxFrame"));
  EXPECT_FALSE(bar_->IsFloating());
  // The flat style must still be set after the bar has floated and been docked again.
  EXPECT_TRUE(bar_->GetStyle() & TBSTYLE_FLAT);

  ::RedrawWindow(frame->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Handles the messages still waiting, so the saved picture shows the finished layout. The
  // picture is for looking at; no check depends on it.
  vx::user::PumpPendingMessages();
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  CreateDirectoryA(dir.c_str(), nullptr);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(frame->GetSafeHwnd()), (dir + "/workspace-state-frame.png").c_str());
  frame->DestroyWindow();
}

}  // namespace
}  // namespace vx::client::testing
