// The main window in the developer's test cases on an X server of the test's own: the X window
// shows exactly what the headless surface holds. Both pictures are kept under the case number.
#include <gtest/gtest.h>

#include <string>

#include "client/core/JobRecord.h"
#include "client/core/mainwindow/ProgressDialog.h"
#include "client/core/mainwindow/VendrixFaxDlg.h"
#include "client/core/tests/ClientOnX.h"

namespace vx::client::testing {
namespace {

using MainWindowOnX = ClientOnX<int>;

TEST_P(MainWindowOnX, ShowsAsItRendersHeadless) {
  const int testCase = GetParam();
  const std::string name = "dlg" + std::to_string(testCase);
  int pictures = 0;
  onModal = [&](HWND dlg) {
    if (pictures++ == 0) {
      vx::xtest::WindowPictures shot;
      const bool shown = vx::xtest::XShowsSurface(dpy_, dlg, &shot);
      vx::xtest::SavePixelsPng(shot.surface, shot.width, shot.height, name + "_headless.png");
      if (!shot.x.empty()) vx::xtest::SavePixelsPng(shot.x, shot.width, shot.height, name + "_x11.png");
      EXPECT_TRUE(shown) << vx::xtest::FirstDifference(shot.x, shot.surface, shot.width);
    }
    // The main window has no Cancel: it closes through its close sequence.
    ::SendMessageA(dlg, WM_CLOSE, 0, 0);
    return IDOK;
  };
  CVendrixFaxDlg dlg;
  dlg.SetTestMode(true);
  dlg.SetTestCase(testCase);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(pictures, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowOnX, ::testing::Range(5000, 5011),
                         [](const ::testing::TestParamInfo<int>& info) { return "dlg" + std::to_string(info.param); });

// Keeps what X shows of `window` (and the headless picture) under `name`; true when they agree.
bool KeepXPicture(Display* dpy, HWND window, const std::string& name) {
  vx::xtest::WindowPictures shot;
  const bool shown = vx::xtest::XShowsSurface(dpy, window, &shot);
  vx::xtest::SavePixelsPng(shot.surface, shot.width, shot.height, name + "_headless.png");
  if (!shot.x.empty()) vx::xtest::SavePixelsPng(shot.x, shot.width, shot.height, name + "_x11.png");
  EXPECT_TRUE(shown) << name << ": " << vx::xtest::FirstDifference(shot.x, shot.surface, shot.width);
  return shown;
}

using MainWindowPartsOnX = ClientOnX<int>;

// The lists' context menus (200 sent, 201 received) over the sample records, and the progress
// window at page 2 of 3, half way: the bar's colour fills half of the whole job's range.
TEST_F(MainWindowPartsOnX, ContextMenusAndProgressShowAsRendered) {
  CVendrixFaxDlg dlg;
  dlg.SetTestMode(true);
  dlg.SetTestCase(5000);
  ASSERT_TRUE(dlg.Create(kMainDialogTemplate));
  dlg.ShowWindow(SW_SHOW);
  std::vector<std::string> menus;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::Menu) return std::nullopt;
    const std::string name = menus.size() == 0 ? "menu200" : "menu201";
    menus.push_back(vx::user::DescribeMenu(r.menu));
    KeepXPicture(dpy_, r.window, name);
    return 0;
  });
  for (CFaxListCtrl* list : {dlg.GetSentFaxList(), dlg.GetReceivedFaxList()}) {
    list->SelectItemClamped(0);
    RECT at;
    ::GetWindowRect(list->m_hWnd, &at);
    WKGRIDCONTEXTMENUINFO info{nullptr, {at.left + 40, at.top + 40}};
    WKGRIDCONTEXTMENU notify{{list->m_hWnd, UINT_PTR(list->GetDlgCtrlID()), UINT(WKGN_CONTEXTMENU)}, &info};
    ::SendMessageA(dlg.m_hWnd, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
  }
  vx::user::SetModalTestHook(nullptr);
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_NE(menus[0].find("Retry"), std::string::npos) << menus[0];
  EXPECT_EQ(menus[1].find("Retry"), std::string::npos) << menus[1];
  dlg.DestroyWindow();

  ProgressDialog progress(nullptr);
  LPVOID job = AllocFaxRecord();
  RecordSet(job, fsr::kID, int32_t(7));
  RecordSet(job, fsr::kTotalPages, int16_t(3));
  RecordSet(job, fsr::kCurrentPage, int16_t(2));
  RecordSet(job, fsr::kProgress, int16_t(50));
  progress.OnSendStatus14(job);  // shows the window
  progress.OnSendStatus14(job);  // moves the bar
  FreeFaxRecord(job);
  ASSERT_TRUE(KeepXPicture(dpy_, progress.m_hWnd, "dlg144"));
  RECT bar;
  ::GetWindowRect(::GetDlgItem(progress.m_hWnd, kProgressBar), &bar);
  RECT top;
  ::GetWindowRect(progress.m_hWnd, &top);
  vx::xtest::WindowPictures shot;
  vx::xtest::XShowsSurface(dpy_, progress.m_hWnd, &shot);
  const int y = bar.top + 3 - top.top;  // above the bar's text
  int filled = 0;
  for (int x = bar.left - top.left; x < bar.right - top.left; ++x)
    filled += shot.x[size_t(y) * shot.width + x] == 0xA7A7D7;  // the bar's colour, 0xRRGGBB
  const int width = bar.right - bar.left;
  EXPECT_NEAR(filled, width / 2, width / 8) << filled << " of " << width;
}

}  // namespace
}  // namespace vx::client::testing
