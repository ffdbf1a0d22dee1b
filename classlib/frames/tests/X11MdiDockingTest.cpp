// The MDI frame with a docked document window and the strip of tabs on an X server of the test's
// own, in both looks: the X window shows the headless surface's pixels; the screenshots are kept.
#include <gtest/gtest.h>

#include <string>

#include "classlib/frames/docking/WKTabWorkspace.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/tests/MdiScene.h"
#include "platform/comctl/comctl.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

using vx::frames::test::CPageDoc;
using vx::frames::test::CPageView;

TEST(MdiDockingOnX11, ShowsTheFrameAsDrawnInBothLooks) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  CWKSkinnedApp app;
  for (const char* look : {"Classic", "Office XP"}) {
    SCOPED_TRACE(look);
    ASSERT_TRUE(app.SetCurrentSkin(look));
    auto* frame = new CWKMDIFrameWndSizeDock;  // deletes itself with its window
    frame->m_strTitle = "Faxes";
    HMENU menu = vx::frames::test::MakeMenu();
    frame->m_hMenuDefault = menu;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 720, 520, nullptr, menu));
    frame->ModifyStyle(0, FWS_ADDTOTITLE);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    app.m_pMainWnd = frame;
    auto* tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CWKMDIChildWndSizeDock), RUNTIME_CLASS(CPageView));
    app.AddDocTemplate(tmpl);
    MdiClientTabHook hook;
    ASSERT_TRUE(hook.Install(frame));
    vx::frames::test::BuildPicture(tmpl, frame);
    vx::frames::test::Pump();  // the strip takes the windows in
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    ::RedrawWindow(frame->MDIGetActive()->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    EXPECT_EQ(hook.m_wndTabs.GetItemCount(), 2) << "the two undocked windows have tabs";

    vx::xtest::WindowPictures pictures;
    bool same = vx::xtest::XShowsSurface(dpy, frame->m_hWnd, &pictures);
    std::string name = std::string("x11_mdi_docking_") + (look[0] == 'C' ? "classic" : "xp") + ".png";
    vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, name.c_str());
    EXPECT_TRUE(same) << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
    frame->SendMessage(WM_CLOSE, 0, 0);
    vx::frames::test::Pump();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
  }
  XCloseDisplay(dpy);
}

}  // namespace
