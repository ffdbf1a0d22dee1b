// The report window's sample reports on an X server of the test's own: the X window shows exactly
// what the headless surface holds.
#include <gtest/gtest.h>

#include <string>

#include "client/records/ReportFrame.h"
// After the client's headers: the X headers define names they use.
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

using ReportOnX11 = ClientOnX<int>;

TEST_P(ReportOnX11, SampleReportShowsAsDrawn) {
  const int number = GetParam();
  auto* frame = new ReportFrame;
  ASSERT_TRUE(frame->CreateFrame(kReportFrameResource, WS_OVERLAPPEDWINDOW, nullptr));
  frame->MoveWindow(0, 0, 900, 640);
  frame->SetTestMode(true);
  frame->ShowReport(number == 21002 || number == 21003 ? kReceivedReport : kActivityReport);
  frame->RestoreAndShow();
  frame->SetTestCase(number);
  vx::user::PumpPendingMessages();
  EXPECT_FALSE(frame->Generator().GetRows().empty());
  vx::xtest::ExpectXShowsSurface(dpy_, frame->m_hWnd, std::to_string(number) + "-x11.png");
  frame->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportOnX11, ::testing::Values(21000, 21001, 21002, 21003, 21004, 21005));

}  // namespace
}  // namespace vx::client::testing
