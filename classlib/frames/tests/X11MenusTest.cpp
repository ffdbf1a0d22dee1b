// An open flat-look popup under a tool bar button, and the menu bar over a maximised MDI child,
// on an X server of the test's own: the X windows show what the headless surfaces hold; the
// screenshots are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classlib/frames/menus/WKMenuBar.h"
#include "classlib/frames/tests/MenuFixture.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::frames::test {
namespace {

// The X screen round the open menu, kept as a picture: the menu lies under its button.
void ExpectScreenShowsPopupUnderButton(Display* dpy, CWKCoolToolBar& bar, HWND popup) {
  CRect button, win;
  bar.GetItemRect(0, &button);
  // Maps both corners of the rectangle as two points, from the bar to the screen.
  MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  GetWindowRect(popup, &win);
  // The bottom edge is exclusive, so the popup covers the button's last row and the two share a
  // border line.
  EXPECT_EQ(win.top, button.bottom - 1);
  XWindowAttributes root = {};
  XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root);
  // A margin of 20 pixels round button and menu, then cut to the screen: beyond it, at() would
  // read outside the pixel array.
  CRect area(button.left - 20, button.top - 20, win.right + 20, win.bottom + 20);
  { const CRect screen_rect(0, 0, root.width, root.height); ::IntersectRect(&area, &area, &screen_rect); }
  std::vector<uint32_t> screen, crop;
  const COLORREF centre = SurfacePixel(popup, win.Width() / 2, win.Height() / 2);
  // A COLORREF keeps red in its lowest byte, the X pixels keep blue there, so the channels are
  // swapped. RGB(180, 120, 60) becomes 0xB4783C, the host's background looked for at the end.
  const uint32_t want = (GetRValue(centre) << 16) | (GetGValue(centre) << 8) | GetBValue(centre);
  auto at = [&](int x, int y) { return screen[size_t(y) * root.width + size_t(x)]; };
  // X shows drawing with a delay, so the screen is fetched again until the menu's centre has its
  // colour. The wait can also run out, which is why that pixel is checked once more below.
  vx::xtest::PumpUntil([&] {
    screen = vx::xtest::XWindowPixels(dpy, DefaultRootWindow(dpy), root.width, root.height);
    return !screen.empty() && at(win.CenterPoint().x, win.CenterPoint().y) == want;
  }, 5);
  ASSERT_FALSE(screen.empty());
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) crop.push_back(at(x, y));
  vx::xtest::SavePixelsPng(crop, area.Width(), area.Height(), "x11-menu-xp-popup-under-button.png");
  EXPECT_EQ(at(win.CenterPoint().x, win.CenterPoint().y), want) << "the menu on the screen";
  // The host's own colour here would mean that no button is drawn above the menu.
  EXPECT_NE(at(button.CenterPoint().x, button.top + 2), 0xB4783Cu) << "the button above it";
}

void ShowPopupUnderButton(Display* dpy) {
  auto app = std::make_unique<CWKSkinnedApp>();
  ASSERT_TRUE(app->SetCurrentSkin("Office XP"));
  CMenuHost host;  // keeps the items' states as made
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(RGB(180, 120, 60))), "Menus",
                            WS_POPUP | WS_VISIBLE, 20, 20, 420, 260, nullptr, nullptr));
  app->m_pMainWnd = &host;
  CWKBitmapMenuOrganizer organizer(host.m_hWnd);
  CImageList images;
  MakeImageList(images);
  CWKCoolToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
  const UINT ids[] = {1, 2};
  ASSERT_TRUE(bar.SetButtons(ids, 2));
  bar.GetToolBarCtrl().SetImageList(&images);
  bar.SetWindowPos(nullptr, 10, 10, 300, 40, SWP_NOZORDER);
  CWKBitmapMenu* menu = MakeDemoMenu(organizer, images);
  // As a click on the button's arrow leaves it: pressed, and named the dropped one.
  bar.m_nDroppedButton = 1;
  // PressButton takes a command ID: 1 is the first button, the one measured by index 0 in
  // ExpectScreenShowsPopupUnderButton.
  bar.GetToolBarCtrl().PressButton(1, TRUE);
  bar.Invalidate();
  bool looked = false;
  // TrackPopupMenu does not return while the menu is open, so the checks run from this hook,
  // inside the call. The flag proves that they ran; without it, a hook that was never called would
  // pass.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    SendMessage(r.window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 5));  // the first item hot
    vx::xtest::ExpectXShowsSurface(dpy, r.window, "x11-menu-xp-popup.png");
    ExpectScreenShowsPopupUnderButton(dpy, bar, r.window);
    looked = true;
    return 0;
  });
  menu->TrackPopupMenu(&bar, &host);
  // The hook refers to local variables and must not outlive them.
  vx::user::SetModalTestHook(nullptr);
  EXPECT_TRUE(looked);
  // Cleared while the host is still there, so the application, which outlives it, keeps no pointer
  // to a dead window.
  app->m_pMainWnd = nullptr;
  host.DestroyWindow();
}

void ShowMenuBarOverMaximisedChild(Display* dpy, bool xp) {
  std::unique_ptr<CWinApp> app_owner(xp ? new CWKSkinnedApp : new CWinApp("MenuBar"));
  if (xp) ASSERT_TRUE(static_cast<CWKSkinnedApp*>(app_owner.get())->SetCurrentSkin("Office XP"));
  CWinApp& app = *app_owner;
  // Frame and child delete themselves when their windows are destroyed, so neither is deleted
  // here. The bar is owned by its unique_ptr.
  auto* frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 480, 320, nullptr, nullptr));
  app.m_pMainWnd = frame;
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&Open");
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(menu, MF_STRING, 300, "&Help");
  auto bar = std::make_unique<CWKMenuBar>();
  ASSERT_TRUE(bar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 59392));
  ASSERT_TRUE(bar->SetMenu(menu, frame));
  auto* child = new CMDIChildWnd;
  ASSERT_TRUE(child->Create(nullptr, "Fax 1", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 200, 150), frame));
  frame->MDIMaximize(child);
  // Follows the maximising, as the bar now has to carry the child's icon and buttons; the layout
  // is then worked out anew before anything is compared.
  bar->UpdateMDIIcon(TRUE);
  frame->RecalcLayout();
  const std::string look = xp ? "xp" : "classic";
  vx::xtest::ExpectXShowsSurface(dpy, frame->m_hWnd, "x11-menu-bar-maximised-child-" + look + ".png");
  // The child's close button is drawn on the bar in either look.
  CRect bar_win, frame_win;
  bar->GetWindowRect(&bar_win);
  frame->GetWindowRect(&frame_win);
  // Rectangle 0 is the close button, relative to the bar's window. Subtracting the window origins
  // turns its pixels into positions on the frame's surface, where those unlike the face colour are
  // counted. A bare bar would count close to none.
  const CRect close = bar->GetMDIButtonRects()[0];
  int drawn = 0;
  for (int y = close.top; y < close.bottom; ++y)
    for (int x = close.left; x < close.right; ++x)
      drawn += SurfacePixel(frame->m_hWnd, bar_win.left - frame_win.left + x, bar_win.top - frame_win.top + y) !=
               GetSysColor(COLOR_3DFACE);
  EXPECT_GT(drawn, 10) << look;
  // The bar lets go of its window and is freed before the frame and the menu it shows are
  // destroyed.
  bar->DestroyWindow();
  bar.reset();
  frame->DestroyWindow();
  // Takes the File popup with it, since a menu owns its submenus.
  DestroyMenu(menu);
}

TEST(MenusOnX11, PopupUnderAButtonAndMenuBarShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  ShowPopupUnderButton(dpy);
  ShowMenuBarOverMaximisedChild(dpy, false);
  ShowMenuBarOverMaximisedChild(dpy, true);
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace vx::frames::test
