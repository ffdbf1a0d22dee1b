/*
 * Sends new window text to a status bar by message, by SetWindowText and through the frame's
 * message text, and checks that the panes keep what SetPaneText gave them.
 */
#include <gtest/gtest.h>

#include "client/core/controls/VyxStatusBar.h"
#include "platform/comctl/comctl.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/winapp.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

TEST(VyxStatusBar, WindowTextChangesLeaveThePanesAlone) {
  InitCommonControls();
  CWinApp app("Brindle");
  // Allocated with new because a frame window deletes itself when its window is destroyed;
  // DestroyWindow at the end therefore releases the frame, and m_bAutoDelete does the same for the
  // bar.
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  auto* status = new VyxStatusBar;  // the frame's to delete
  status->m_bAutoDelete = TRUE;
  VyxStatusBar& bar = *status;
  ASSERT_TRUE(bar.Create(frame));
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  ASSERT_TRUE(bar.SetIndicators(panes, 2));
  ASSERT_TRUE(bar.SetPaneText(0, "Page 1 of 3"));
  EXPECT_EQ(bar.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Ready")), 0);
  bar.SetWindowText("Opens a fax");
  frame->SetMessageText("Prints the fax");
  EXPECT_STREQ(bar.GetPaneText(0), "Page 1 of 3");
  ASSERT_TRUE(bar.SetPaneText(1, "100%"));
  EXPECT_STREQ(bar.GetPaneText(1), "100%");
  frame->DestroyWindow();
}

}  // namespace
}  // namespace vx::client::testing
