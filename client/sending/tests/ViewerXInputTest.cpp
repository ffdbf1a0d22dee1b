// The viewer on a two-page fax at "Fit width", worked as a person works it at an X display: the
// mouse and keys go through the X server (XTest), and the page pane scrolls to the bottom of the
// first page by its scroll bar, by the wheel and by the keys.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "client/core/tests/FrameSurface.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/FaxViewerWnd.h"
#include "client/sending/ViewFaxFrame.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
// After the client's headers: the X headers define names they use.
#include "client/core/tests/XInputDesk.h"

namespace vx::client::testing {
namespace {

class ViewerByHand : public RecordFixture {
 protected:
  void SetUp() override {
    std::string why;
    if (!desk_.Start(false, &why)) GTEST_SKIP() << why;
    setenv("VX_DISPLAY", "x11", 1);
    RecordFixture::SetUp();
    frame_ = new ViewFaxFrame;
    if (!frame_->CreateFrame(kViewerResource, 0xCF0000, nullptr, nullptr)) {
      frame_ = nullptr;
      FAIL() << "the frame was not created";
    }
    frame_->MoveWindow(10, 10, 1000, 700);
    frame_->RestoreAndShow();
    HeldRecord held(MakeJob({.id = 7, .log = 16, .fileList = WriteFaxTiff("rx.tif", 2, 0)}));
    frame_->LoadFax(held.get());
    frame_->SelectZoomEntry(kZoomEntryFitWidth);
    frame_->ApplyZoom(kZoomEntryFitWidth);
    SettleFrame(frame_);
    pane_ = frame_->PagePane();
    // The frame is on the X display and has the keyboard before the hand moves.
    ASSERT_TRUE(vx::xtest::PumpUntil([&] { return vx::user::X11WindowOf(VxHandleToUlong(frame_->m_hWnd)) != 0; }));
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    RecordFixture::TearDown();
  }

  int Pan() const { return pane_->m_bitmapWindow.GetPanOffset().y; }
  // The farthest the pane scrolls down: the page's zoomed height less the pane's.
  int Bottom() const {
    CRect client;
    pane_->GetClientRect(&client);
    return pane_->m_bitmapWindow.GetZoomedSize().cy - client.Height();
  }
  bool ReachesBottom() {
    return vx::xtest::PumpUntil([&] { return Pan() == Bottom(); }, 10);
  }
  // Back to the top once the hand's last events are in: on a busy machine the X server can still
  // be delivering a drag's last moves or its release, which would scroll the pane again.
  void BackToTheTop() {
    ASSERT_TRUE(vx::xtest::PumpUntil([] { return ::GetCapture() == nullptr; }, 10)) << "a drag never ended";
    EXPECT_TRUE(vx::xtest::PumpUntil([&] {
      pane_->SendMessage(WM_VSCROLL, SB_TOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      vx::user::PumpPendingMessages();
      return Pan() == 0;
    }, 10)) << "the pane stays at " << Pan();
  }
  // The pane's vertical scroll bar, on the screen.
  RECT VerticalBar() const {
    RECT client;
    ::GetClientRect(pane_->m_hWnd, &client);
    ::MapWindowPoints(pane_->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  }

  XInputDesk desk_;
  ViewFaxFrame* frame_ = nullptr;
  FaxViewerWnd* pane_ = nullptr;
};

TEST_F(ViewerByHand, FitWidthScrollsToTheBottomOfThePageByBarWheelAndKeys) {
  ASSERT_GT(Bottom(), 100) << "at Fit width the page is not taller than the pane";
  EXPECT_TRUE(pane_->GetStyle() & WS_VSCROLL);
  desk_.Shot("viewer-fit-width-top");
  // The thumb dragged to the foot of its track.
  const RECT bar = VerticalBar();
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  desk_.Drag(POINT{(bar.left + bar.right) / 2, bar.top + arrow + 4}, POINT{(bar.left + bar.right) / 2, bar.bottom - 2});
  EXPECT_TRUE(ReachesBottom()) << "the thumb's drag left the pane at " << Pan() << " of " << Bottom();
  desk_.Shot("viewer-fit-width-bottom-by-bar");
  // Clicks on the track below the thumb, a page at a time.
  BackToTheTop();
  for (int i = 0; i < 8 && Pan() != Bottom(); ++i) {
    const int before = Pan();
    desk_.Click(POINT{(bar.left + bar.right) / 2, bar.bottom - arrow - 3});
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return Pan() > before; }, 10)) << "a click on the track did nothing";
  }
  EXPECT_TRUE(ReachesBottom()) << "the track's clicks left the pane at " << Pan();
  // The wheel over the page.
  BackToTheTop();
  const POINT middle = XInputDesk::Middle(RECT{bar.left - 300, bar.top + 100, bar.left - 100, bar.top + 200});
  desk_.Wheel(middle, 40);
  EXPECT_TRUE(ReachesBottom()) << "the wheel left the pane at " << Pan();
  desk_.Shot("viewer-fit-width-bottom-by-wheel");
  // Page Down and Down, the pane clicked first to take the keyboard.
  BackToTheTop();
  desk_.Click(middle);
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return ::GetFocus() == pane_->m_hWnd; }, 10)) << "the click gave the pane no focus";
  for (int i = 0; i < 8; ++i) desk_.Press("Next");
  EXPECT_TRUE(ReachesBottom()) << "Page Down left the pane at " << Pan();
  BackToTheTop();
  desk_.Press("Down");
  EXPECT_TRUE(vx::xtest::PumpUntil([&] { return Pan() > 0; }, 10)) << "Down did not scroll";
}

// A sent fax whose file was cut after its first page: a box over the viewer says how many of the
// pages the log counts could be read; the person reads it and clicks its OK, and the status bar
// goes on saying it beside the page number.
TEST_F(ViewerByHand, ACutSentFaxIsToldInABoxThePersonClosesAndInTheStatusBar) {
  const auto firstPage = std::filesystem::file_size(WriteFaxTiff("one.txf", 1));
  shared::FaxSendRecord record = MakeJob({.id = 8, .log = 4, .fileList = WriteFaxTiff("sent.txf", 3)});
  std::filesystem::resize_file(vx::test::Root() + "/sent.txf", firstPage);
  record.Set(fsr::kTotalPages, int16_t(3));
  HeldRecord held(record);

  vx::user::SetModalTestHook(nullptr);  // nobody but the person answers the box
  {
    PersonAtTheScreen person([&](vx::xtest::XInput& x) {
      const Window box = x.WaitForTopLevel(LoadResourceString(57355).GetString());
      if (!box) {
        ADD_FAILURE() << "no box over the viewer";
        return;
      }
      x.Keep(x.Settled(x.Box(box)), "x11-input/viewer-cut-sent-fax-box.png");
      HWND shown = ::FindWindowA(nullptr, LoadResourceString(57355).GetString());
      const vx::xtest::XBox ok = WhereOnScreen(x, ::GetDlgItem(shown, kMessageBoxButtons[0]));
      x.ClickAt(ok.x + ok.width / 2, ok.y + ok.height / 2);
      if (!vx::xtest::PollUntil([&] { return x.FindTopLevel(LoadResourceString(57355).GetString()) == 0; }, 10000))
        ADD_FAILURE() << "OK left the box open";
    });
    frame_->LoadFax(held.get());
    vx::xtest::PumpUntil([&] { return person.done(); }, 60);
  }
  SettleFrame(frame_);
  EXPECT_EQ(frame_->GetPageCount(), 1);
  EXPECT_EQ(std::string(frame_->StatusBar().GetPaneText(0).GetString()),
            "Page 1 of 1 - The file of this fax is damaged: 1 of its 3 pages could be read.");
  // The status bar shows it on the screen: ink along the bar's text.
  RECT bar;
  ::GetWindowRect(frame_->StatusBar().m_hWnd, &bar);
  EXPECT_TRUE(vx::xtest::PumpUntil([&] { return desk_.DarkPixels(RECT{bar.left, bar.top, bar.left + 400, bar.bottom}) > 200; }, 10))
      << "the status bar's text is not on the screen";
  desk_.Shot("viewer-cut-sent-fax");
}

}  // namespace
}  // namespace vx::client::testing
