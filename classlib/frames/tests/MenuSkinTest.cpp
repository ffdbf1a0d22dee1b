// What the menu skins paint: the Classic checker button and check-only images on a memory
// context, and an open flat-look popup under a tool bar button (shadow ramp from the desktop's
// pixels, no darkening on a second paint, the frame joined to the button, raised hot images and
// disabled silhouettes), with pictures kept for a person to look at.
#include <string>
#include <vector>

#include "classlib/frames/menus/WKBitmapMenuWnd.h"
#include "classlib/frames/tests/Goldens.h"
#include "classlib/frames/tests/MenuFixture.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"

namespace vx::frames::test {
namespace {

constexpr COLORREF kDesk = RGB(180, 120, 60);  // what lies under the popup

// A memory context to draw on, white at first.
struct Canvas {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Canvas(int cx, int cy) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
    RECT all = {0, 0, cx, cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST_F(MenuTest, ClassicCheckerButtonAndCheckOnlyImage) {
  CWKMenuSkinClassic skin;
  CWKBitmapMenu m;
  m.CreatePopupMenu();
  m.m_nImageColumnWidth = 16;
  Canvas c(60, 30);
  CDC dc;
  dc.Attach(c.dc);
  MenuItemImage check{&images, 0, TRUE, -1};
  CRect item(0, 0, 60, 24), button(0, 2, 20, 22);
  skin.DrawBackground(&dc, ODS_CHECKED, &check, item, button, &m);
  // Rows alternate 0xAA and 0x55: bit 1 (the highlight) at even x on even rows.
  for (int y = 2; y < 22; ++y)
    for (int x = 0; x < 20; ++x) {
      bool bit = (((y % 2 == 0) ? 0xAA : 0x55) >> (7 - x % 8)) & 1;
      ASSERT_EQ(c.At(x, y), GetSysColor(bit ? COLOR_3DHILIGHT : COLOR_MENU)) << x << "," << y;
    }
  // The row beside the button is plain menu colour.
  EXPECT_EQ(c.At(40, 10), GetSysColor(COLOR_MENU));

  // A check-only image shows only while the item is checked.
  CRect image(30, 4, 46, 20);
  skin.DrawImage(&dc, 0, &check, image, &m);
  EXPECT_EQ(c.At(38, 12), GetSysColor(COLOR_MENU));
  skin.DrawImage(&dc, ODS_CHECKED, &check, image, &m);
  EXPECT_EQ(c.At(38, 12), kImageBlue);
  EXPECT_EQ(c.At(31, 5), GetSysColor(COLOR_MENU));  // the image's ground stays transparent
  dc.Detach();
}

// The flat look's popup, opened under the first button of a tool bar.
class XPPopupTest : public MenuTest {
 protected:
  CWKCoolToolBar bar;
  CWKBitmapMenu* menu = nullptr;

  void SetUp() override {
    MenuTest::SetUp();
    UseLook(true);
    InitCommonControls();
    // The host paints one colour: the desktop the shadow is made of.
    host.DestroyWindow();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(kDesk)), "host", WS_POPUP | WS_VISIBLE,
                              0, 0, 800, 600, nullptr, nullptr));
    app->m_pMainWnd = &host;
    organizer = std::make_unique<CWKBitmapMenuOrganizer>(host.m_hWnd);
    ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
    const UINT ids[] = {1, 2};
    ASSERT_TRUE(bar.SetButtons(ids, 2));
    bar.GetToolBarCtrl().SetImageList(&images);
    bar.SetWindowPos(nullptr, 40, 20, 400, 40, SWP_NOZORDER);
    host.UpdateWindow();
    bar.UpdateWindow();

    menu = MakeDemoMenu(*organizer, images);
  }

  // Opens the menu under button 1; `look` runs while it shows with the popup window.
  void Open(const std::function<void(HWND)>& look) {
    // As a click on the button's arrow leaves it: pressed, and named the dropped one.
    bar.m_nDroppedButton = 1;
    bar.GetToolBarCtrl().PressButton(1, TRUE);
    bar.Invalidate();
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      look(r.window);
      return 0;
    });
    menu->TrackPopupMenu(&bar, &host);
    vx::user::SetModalTestHook(nullptr);
    bar.GetToolBarCtrl().PressButton(1, FALSE);
  }
  static void Hover(HWND popup, int item_y) { SendMessage(popup, WM_MOUSEMOVE, 0, MAKELPARAM(20, item_y)); }
  static int Ramp(int n, int from_end, int depth) {
    if (from_end < 4) return 3 * (from_end + 1) * depth;
    return n < 4 ? 0 : n < 8 ? 3 * (n - 3) * depth : 15 * depth;
  }
  static COLORREF Scaled(COLORREF c, int k) {
    return RGB(GetRValue(c) * (255 - k) / 255, GetGValue(c) * (255 - k) / 255, GetBValue(c) * (255 - k) / 255);
  }
};

TEST_F(XPPopupTest, ShadowRampFromTheDesktopAndNoDarkeningOnRepaint) {
  std::vector<COLORREF> first, second, expected;
  CRect win;
  HDC desk = nullptr;  // what lies under the popup: the host and the tool bar over it
  Open([&](HWND popup) {
    GetWindowRect(popup, &win);
    desk = GetWindowDC(GetDesktopWindow());
    for (int pass = 0; pass < 2; ++pass) {
      auto& out = pass ? second : first;
      for (int c = 0; c < 4; ++c)
        for (int n = 0; n < win.Height(); ++n) out.push_back(SurfacePixel(popup, win.Width() - 1 - c, n));
      for (int r = 0; r < 4; ++r)
        for (int n = 0; n < win.Width() - 4; ++n) out.push_back(SurfacePixel(popup, n, win.Height() - 1 - r));
      RedrawWindow(popup, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    }
    SaveArtefact(popup, "menu-xp-popup-shadow.png");
  });
  auto under = [&](int x, int y) { return GetPixel(desk, win.left + x, win.top + y); };
  for (int c = 0; c < 4; ++c)
    for (int n = 0; n < win.Height(); ++n)
      expected.push_back(Scaled(under(win.Width() - 1 - c, n), Ramp(n, win.Height() - 1 - n, c + 1)));
  for (int r = 0; r < 4; ++r)
    for (int n = 0; n < win.Width() - 4; ++n)
      expected.push_back(Scaled(under(n, win.Height() - 1 - r), Ramp(n, 99, r + 1)));
  EXPECT_EQ(under(win.Width() - 1, win.Height() - 10), kDesk);  // the host, not the menu itself
  ReleaseDC(GetDesktopWindow(), desk);
  ASSERT_GT(win.Height(), 40);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, first);
}

TEST_F(XPPopupTest, FrameJoinsTheButtonAndHotImagesLookRaised) {
  CRect button;
  bar.GetItemRect(0, &button);
  MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  CWKSkinXP* skin = XPSkin();
  ASSERT_NE(skin, nullptr);
  COLORREF joined = 0, border = 0, raised = 0, image = 0, silhouette = 0, silhouette_ground = 0;
  CRect win;
  Open([&](HWND popup) {
    GetWindowRect(popup, &win);
    EXPECT_EQ(win.top, button.bottom - 1);  // the menu hangs from the button's bottom
    // On the screen the open menu lies under its button, over the window it belongs to: the
    // button above it, the menu's own pixels below, the host's colour beside both.
    CRect area(button.left - 30, button.top - 20, win.right + 30, win.bottom + 30);
    const ScreenPicture screen = SaveScreenArtefact(area, {popup}, "menu-xp-popup-under-button.png");
    EXPECT_NE(screen.At(button.CenterPoint().x, button.top + 2), kDesk) << "the tool bar's button";
    EXPECT_EQ(screen.At(win.left + win.Width() / 2, win.top + win.Height() / 2),
              SurfacePixel(popup, win.Width() / 2, win.Height() / 2));
    EXPECT_EQ(screen.At(win.right + 20, win.top + win.Height() / 2), kDesk);
    // Over the button the frame's top line is gone; beyond it the line is there.
    joined = SurfacePixel(popup, button.left - win.left + button.Width() / 2, 0);
    border = SurfacePixel(popup, win.Width() - 10, 0);
    // Item 0 (an image) hot: the image one pixel up-left, its silhouette one pixel down-right.
    Hover(popup, 5);
    CRect client;
    GetClientRect(popup, &client);
    POINT origin = {0, 0};
    MapWindowPoints(popup, nullptr, &origin, 1);
    int ox = origin.x - win.left, oy = origin.y - win.top;
    const int* m = CWKBitmapMenu::GetMenuSkin()->GetMetrics();
    int item_h = std::max(m[5] + menu->m_nTextHeight, m[6] + 18);
    int img_x = ox + m[0], img_y = oy + (item_h - 16) / 2;
    image = SurfacePixel(popup, img_x + 3 - 1, img_y + 3 - 1);    // the square's first pixel, raised
    raised = SurfacePixel(popup, img_x + 13, img_y + 13);          // past the raised square: silhouette
    SaveArtefact(popup, "menu-xp-popup-hot.png");
    // Item 2 (disabled, an image) hot: one-colour silhouette in place, no raised image.
    int y2 = 2 * item_h + item_h / 2;
    Hover(popup, y2);
    int img2_y = oy + 2 * item_h + (item_h - 16) / 2;
    silhouette = SurfacePixel(popup, img_x + 8, img2_y + 8);
    silhouette_ground = SurfacePixel(popup, img_x + 1, img2_y + 1);
  });
  EXPECT_EQ(joined, skin->GetBackgroundColor());
  EXPECT_EQ(border, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(image, kImageBlue);
  EXPECT_EQ(raised, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(silhouette, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_NE(silhouette_ground, GetSysColor(COLOR_BTNSHADOW));
}

// Exact pictures of the open popup (hot first item, checked, disabled, separator, submenu) in
// both looks, under the first button of a tool bar.
class PopupGoldenTest : public MenuTest {
 protected:
  void Check(bool xp, const char* golden) {
    UseLook(xp);
    InitCommonControls();
    host.DestroyWindow();
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, CreateSolidBrush(RGB(180, 120, 60))), "host",
                              WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    app->m_pMainWnd = &host;
    organizer = std::make_unique<CWKBitmapMenuOrganizer>(host.m_hWnd);
    CWKCoolToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100));
    const UINT ids[] = {1};
    ASSERT_TRUE(bar.SetButtons(ids, 1));
    bar.SetWindowPos(nullptr, 20, 20, 200, 40, SWP_NOZORDER);
    CWKBitmapMenu* menu = MakeDemoMenu(*organizer, images);
    bar.m_nDroppedButton = 1;
    std::string diff = "not shown";
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
      SendMessage(r.window, WM_MOUSEMOVE, 0, MAKELPARAM(20, 5));
      CRect win;
      GetWindowRect(r.window, &win);
      diff = CompareWithGolden(r.window, CRect(0, 0, win.Width(), win.Height()), golden);
      SaveArtefact(r.window, std::string(golden) + ".png");
      return 0;
    });
    menu->TrackPopupMenu(&bar, &host);
    vx::user::SetModalTestHook(nullptr);
    EXPECT_EQ(diff, "");
    bar.DestroyWindow();
  }
};

TEST_F(PopupGoldenTest, Classic) { Check(false, "menu-popup-classic.txt"); }
TEST_F(PopupGoldenTest, XP) { Check(true, "menu-popup-xp.txt"); }

}  // namespace
}  // namespace vx::frames::test
