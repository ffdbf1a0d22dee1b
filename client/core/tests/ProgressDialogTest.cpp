// The send progress window over a job's notifications: shown at the first page, the bar over all
// pages from the second notification on, hidden at the end; cancel sends only for a shown job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/core/mainwindow/ProgressDialog.h"
#include "client/core/tests/RecordFixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using Progress = RecordFixture;

std::string Text(HWND dlg, int id) {
  char text[256] = {};
  ::GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

TEST_F(Progress, PagesMoveTheBarOverTheWholeJob) {
  ProgressDialog dlg(nullptr);
  ASSERT_NE(dlg.m_hWnd, nullptr);
  EXPECT_FALSE(dlg.IsWindowVisible());
  HeldRecord job(MakeJob({.id = 7, .log = 2}));
  RecordSet(job.get(), fsr::kTotalPages, int16_t(3));
  RecordSet(job.get(), fsr::kCurrentPage, int16_t(2));
  RecordSet(job.get(), fsr::kProgress, int16_t(50));
  // The first page notification only shows the window.
  dlg.OnSendStatus14(job.get());
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetBar().GetPos(), 0);
  EXPECT_EQ(dlg.GetRangeMax(), 300);
  dlg.OnSendStatus14(job.get());
  EXPECT_EQ(dlg.GetBar().GetPos(), 150);
  EXPECT_EQ(Text(dlg.m_hWnd, kProgressStatus), "Sending page 2 of 3");
  PumpMessages();
  const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(dir);
  ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vx::gdi::SaveBitmapPng(vx::gdi::GetWindowSurfaceBitmap(reinterpret_cast<uintptr_t>(dlg.m_hWnd)),
                         (dir + "/dlg144_headless.png").c_str());
  // Another job going back to the queue leaves this one shown; the end of the session hides it.
  HeldRecord other(MakeJob({.id = 8, .log = 1}));
  dlg.OnPendingAdded(other.get());
  EXPECT_TRUE(dlg.IsWindowVisible());
  dlg.OnSessionStatus18(job.get());
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetBar().GetPos(), 0);
  EXPECT_EQ(dlg.GetJobId(), 0);
}

TEST_F(Progress, CancelSendsOnlyForAShownJob) {
  ProgressDialog dlg(nullptr);
  dlg.ShowWindow(SW_SHOW);
  ::SendMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(fake_.Count("_FaxCancel@8"), 0);
  HeldRecord job(MakeJob({.id = 9, .log = 2}));
  RecordSet(job.get(), fsr::kTotalPages, int16_t(1));
  dlg.OnSendStatus4(job.get());
  EXPECT_TRUE(dlg.IsWindowVisible());
  ::SendMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(fake_.Count("_FaxCancel@8"), 1);
  EXPECT_EQ(dlg.GetJobId(), 0);
}

}  // namespace
}  // namespace vx::client::testing
