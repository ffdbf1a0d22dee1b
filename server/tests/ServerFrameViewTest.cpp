// The server's frame holding its log window, as a user who opens the log sees it: the frame's
// first size shows the whole view, headless and on an X display (a screenshot of each is kept in
// the build's test-artefacts folder).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "server/LogWindow.h"
#include "server/ServerFrame.h"
#include "server/tests/LogWindowSupport.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>

namespace vx::server {
namespace {

using vx::xtest::PumpUntil;

class ServerFrameViewTest : public ::testing::Test {
 protected:
  // The frame and its log window as the server makes them, shown as "Show Log" shows them.
  void Open() {
    resources_ = LoadLibraryA("sarvres");
    ASSERT_NE(resources_, nullptr);
    frame_ = testing::QuietFrame(resources_);
    ASSERT_NE(frame_, nullptr);
    sink_.RegisterCategory("General Dbug Msg", kLogCatGeneral);
    sink_.RegisterCategory("Faxlist Class", kLogCatFaxlist);
    sink_.EnableAll(true);
    sink_.Write(kLogCatGeneral, "Fax server started\r");
    log_ = std::make_unique<CTolvexView>(sink_);
    ASSERT_TRUE(log_->Create(resources_, frame_->Window()));
    SendMessageA(frame_->Window(), WM_COMMAND, kCmdShowLog, 0);
    UpdateWindow(frame_->Window());
    vx::user::PumpPendingMessages();
  }
  void TearDown() override {
    log_.reset();
    frame_.reset();
    if (resources_) FreeLibrary(resources_);
  }

  // Every control of the log window lies inside the frame's client area.
  void ExpectViewInsideClientArea() {
    RECT client = {};
    GetClientRect(frame_->Window(), &client);
    int controls = 0;
    for (HWND c = GetWindow(log_->Window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++controls) {
      RECT r = {};
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, frame_->Window(), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_GE(r.left, client.left) << GetDlgCtrlID(c);
      EXPECT_GE(r.top, client.top) << GetDlgCtrlID(c);
      EXPECT_LE(r.right, client.right) << "control " << GetDlgCtrlID(c) << " is cut off at the right edge";
      EXPECT_LE(r.bottom, client.bottom) << "control " << GetDlgCtrlID(c) << " is cut off at the bottom edge";
    }
    EXPECT_GE(controls, 10);
  }

  // The frame's client point of a control's corner (the inner side of its bottom right pixel).
  POINT CornerOf(int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(log_->Window(), id), &r);
    POINT p = {r.right - 1, r.bottom - 1};
    ScreenToClient(frame_->Window(), &p);
    return p;
  }

  vx::xtest::Xvfb xvfb_;  // outlives the windows, which the fixture closes first
  HINSTANCE resources_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  LogWindowSink sink_;
  std::unique_ptr<CTolvexView> log_;
};

// 0x00RRGGBB of a system colour.
uint32_t Rgb(int index) {
  COLORREF c = GetSysColor(index);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

TEST_F(ServerFrameViewTest, TheFramesFirstSizeHoldsTheWholeLogView) {
  Open();
  ExpectViewInsideClientArea();
  int w = 0, h = 0;
  std::vector<uint32_t> px = vx::xtest::SurfacePixels(VxHandleToUlong(frame_->Window()), &w, &h);
  vx::xtest::SavePixelsPng(px, w, h, "server_log_window_headless.png");
  // The far corners of the right list box and of the last button are drawn inside the frame: a
  // list box's border there, not the frame's background or nothing at all.
  RECT window = {};
  GetWindowRect(frame_->Window(), &window);
  POINT origin = {0, 0};
  ClientToScreen(frame_->Window(), &origin);
  for (int id : {kDisabledListControl, kLogFileButton, kLogTextControl}) {
    POINT p = CornerOf(id);
    const int x = p.x + origin.x - window.left, y = p.y + origin.y - window.top;
    ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << "control " << id << " lies outside the frame's picture";
    EXPECT_NE(px[size_t(y) * size_t(w) + size_t(x)], Rgb(COLOR_BTNFACE)) << "control " << id << " is not drawn at its corner";
  }
}

TEST_F(ServerFrameViewTest, OnAnXDisplayTheLogWindowShowsWhole) {
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb_, &why);
  if (!dpy) GTEST_SKIP() << why;
  Open();
  ExpectViewInsideClientArea();
  const uint32_t top = VxHandleToUlong(frame_->Window());
  ASSERT_TRUE(PumpUntil([&] { return vx::user::X11WindowOf(top) != 0; })) << "no X window appeared";
  const unsigned long xid = vx::user::X11WindowOf(top);
  int w = 0, h = 0;
  std::vector<uint32_t> want, got;
  auto same = [&] {
    want = vx::xtest::SurfacePixels(top, &w, &h);
    got = vx::xtest::XWindowPixels(dpy, xid, w, h);
    return got == want;
  };
  bool shown = PumpUntil(same, 10);
  if (!shown) {
    RedrawWindow(frame_->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    shown = PumpUntil(same, 10);
  }
  vx::xtest::SavePixelsPng(got, w, h, "server_log_window_x11.png");
  EXPECT_TRUE(shown) << vx::xtest::FirstDifference(got, want, w);
  // The X window is as large as the frame, so nothing of the view is cut off on the screen.
  XWindowAttributes attributes = {};
  ASSERT_NE(XGetWindowAttributes(dpy, xid, &attributes), 0);
  RECT window = {};
  GetWindowRect(frame_->Window(), &window);
  EXPECT_GE(attributes.width, window.right - window.left);
  EXPECT_GE(attributes.height, window.bottom - window.top);
  log_.reset();
  frame_.reset();
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace vx::server
