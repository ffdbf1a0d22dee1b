// The viewer frame's test cases on an X server of the test's own: the X window shows exactly what
// the headless surface holds.
#include <gtest/gtest.h>

#include <string>

#include "client/sending/ThumbnailViewer.h"
#include "client/sending/ViewFaxFrame.h"
// After the client's headers: the X headers define names they use.
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

using ViewerOnX11 = ClientOnX<int>;

TEST_P(ViewerOnX11, TestCaseShowsAsDrawn) {
  auto* frame = new ViewFaxFrame;
  ASSERT_TRUE(frame->CreateFrame(kViewerResource, 0xCF0000, nullptr, nullptr));
  frame->MoveWindow(0, 0, 720, 520);
  frame->RestoreAndShow();
  frame->SetTestCase(GetParam());
  vx::user::PumpPendingMessages();
  EXPECT_EQ(frame->Thumbnails()->List().GetItemCount(), 1);
  vx::xtest::ExpectXShowsSurface(dpy_, frame->m_hWnd, std::to_string(GetParam()) + "-x11.png");
  frame->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerOnX11, ::testing::Values(20000, 20001, 20002, 20003, 20004));

}  // namespace
}  // namespace vx::client::testing
