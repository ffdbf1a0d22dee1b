// The viewer frame's test cases on an X server of the test's own: the X window shows exactly what
// the headless surface holds.
#include <gtest/gtest.h>

#include <string>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/ThumbnailViewer.h"
#include "client/sending/ViewFaxFrame.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class ViewerOnX11 : public ClientFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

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
