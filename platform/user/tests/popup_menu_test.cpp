// Popup menus as "#32768" windows (superclassed, owner-drawn), WM_PRINT, and monitor layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// Opens popup menus with TrackPopupMenu and inspects them from a hook set with SetModalTestHook,
// which gets the menu's window while it is up and returns the item to choose. Results leave the
// hook through captured locals and are checked after tracking ends. OwnerProc measures and paints
// the owner-drawn items in known colours, so single pixels tell which item was drawn where. The
// last test leaves menus aside and checks monitor lookup. g_saved must be set before SuperProc
// gets its first message, and it has to stay valid afterwards, since nothing here unregisters that
// class.
WNDPROC g_saved = nullptr;
std::vector<UINT> g_seen;  // messages the superclass procedure saw

// Logs first, then hands every message to the system class's procedure, which does the actual menu
// work. Passing them to DefWindowProcA instead would lose that work.
LRESULT CALLBACK SuperProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_seen.push_back(m);
  return CallWindowProcA(g_saved, h, m, w, l);
}

// The owner answers for owner-drawn items: 30 high, 120 wide, painted in one colour per item.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MEASUREITEM) {
    auto* ms = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    // Answers only when the 0xBEEF given to AppendMenuA comes back as itemData. If it got lost on
    // the way, the item would keep another size and the 120 by 60 client check would fail.
    if (ms->CtlType != ODT_MENU || ms->itemData != 0xBEEF) return FALSE;
    ms->itemWidth = 120;
    ms->itemHeight = 30;
    return TRUE;
  }
  if (m == WM_DRAWITEM) {
    auto* ds = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    // Item 11 is red and any other item is blue.
    HBRUSH b = CreateSolidBrush(ds->itemID == 11 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    FillRect(ds->hDC, &ds->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return DefWindowProcA(h, m, w, l);
}

HWND MakeOwner() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "PopupOwner";
  // Runs again in each test that calls MakeOwner. The result is ignored because the class stays
  // registered after the first call, and window creation needs only the name.
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PopupOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
}

TEST(PopupMenuWindow, SuperclassedOwnerDrawnPopupShowsInItsWindow) {
  WNDCLASSA wc = {};
  ASSERT_TRUE(GetClassInfoA(nullptr, "#32768", &wc));
  EXPECT_TRUE(wc.style & CS_DROPSHADOW);
  // Has to be read before lpfnWndProc is overwritten below, or SuperProc would call itself without
  // end.
  g_saved = wc.lpfnWndProc;
  wc.style = (wc.style & ~CS_DROPSHADOW) | CS_SAVEBITS;
  wc.lpfnWndProc = SuperProc;
  ASSERT_NE(RegisterClassA(&wc), 0);  // an application class may take the system class's name
  WNDCLASSA back = {};
  ASSERT_TRUE(GetClassInfoA(nullptr, "#32768", &back));
  EXPECT_EQ(back.lpfnWndProc, &SuperProc);
  EXPECT_FALSE(back.style & CS_DROPSHADOW);

  HWND owner = MakeOwner();
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_OWNERDRAW, 11, reinterpret_cast<LPCSTR>(0xBEEF));
  AppendMenuA(m, MF_OWNERDRAW, 12, reinterpret_cast<LPCSTR>(0xBEEF));
  RECT client = {}, win = {};
  COLORREF first = 0, second = 0;
  // Runs inside TrackPopupMenu, the only time the popup window exists. The 12 returned here is the
  // chosen command, which TPM_RETURNCMD makes the result of the call.
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    EXPECT_NE(r.window, nullptr);
    char cls[32] = {};
    GetClassNameA(r.window, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32768");
    GetClientRect(r.window, &client);
    GetWindowRect(r.window, &win);
    HDC dc = GetDC(r.window);
    // With items 30 high, y = 5 falls in the first item (0 to 29) and y = 45 in the second (30 to
    // 59).
    first = GetPixel(dc, 5, 5);
    second = GetPixel(dc, 5, 45);
    ReleaseDC(r.window, dc);
    return 12;
  });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 60, 0, owner, nullptr), 12);
  // The hook holds references to this test's locals, so it must be removed before they go out of
  // scope.
  SetModalTestHook(nullptr);
  EXPECT_EQ(client.right, 120);
  // Two items of 30 each, with no client space around them.
  EXPECT_EQ(client.bottom, 60);
  EXPECT_EQ(win.left, 50);
  EXPECT_EQ(win.top, 60);
  EXPECT_EQ(first, RGB(255, 0, 0));
  EXPECT_EQ(second, RGB(0, 0, 255));
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), WM_CREATE), g_seen.end());
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), WM_PAINT), g_seen.end());
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), WM_DESTROY), g_seen.end());  // gone after tracking
  DestroyMenu(m);
  DestroyWindow(owner);
}

// The window printed (WM_PRINT, frame and client) on white into a memory DC of that size, which
// `read` looks at.
void PrintWindowInto(HWND window, int width, int height, const std::function<void(HDC)>& read) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all = {0, 0, width, height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT);
  read(mem);
  // The bitmap must be out of the DC before it is deleted, and read has to be finished by then.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST(PopupMenuWindow, PrintDrawsTheClientIntoTheCallersContext) {
  HWND owner = MakeOwner();
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_OWNERDRAW, 11, reinterpret_cast<LPCSTR>(0xBEEF));
  COLORREF at_client = 0, in_frame = 0;
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    PrintWindowInto(r.window, 200, 100, [&](HDC mem) {
      POINT origin = {0, 0};
      // The client origin in screen coordinates, less the window's corner, gives the thickness of
      // the frame; 2 more pixels lead safely into the item.
      MapWindowPoints(r.window, nullptr, &origin, 1);
      RECT w;
      GetWindowRect(r.window, &w);
      at_client = GetPixel(mem, origin.x - w.left + 2, origin.y - w.top + 2);
      // If the client were drawn without its offset, the red item would cover this corner and the
      // check for white would fail.
      in_frame = GetPixel(mem, 0, 0);
    });
    return 0;
  });
  TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
  SetModalTestHook(nullptr);
  EXPECT_EQ(at_client, RGB(255, 0, 0));  // the client moved to its place inside the frame
  EXPECT_EQ(in_frame, RGB(255, 255, 255));
  DestroyMenu(m);
  DestroyWindow(owner);
}

// The default item (a tray icon's double-click choice) stands in bold: the same text in it has
// more ink than in a plain item.
TEST(PopupMenuWindow, TheDefaultItemIsDrawnBold) {
  HWND owner = MakeOwner();
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "Open the program");
  AppendMenuA(m, MF_STRING, 2, "Open the program");
  // TRUE means by position, so 1 is the second item, the one with ID 2. That is why the lower half
  // is expected to have more ink.
  SetMenuDefaultItem(m, 1, TRUE);
  int ink[2] = {0, 0};
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    RECT w;
    GetWindowRect(r.window, &w);
    const int width = w.right - w.left, height = w.bottom - w.top;
    PrintWindowInto(r.window, width, height, [&](HDC mem) {
      // Inside the frame, whose dark edges would count for the lower item alone.
      const int edge = 4;
      for (int y = edge; y < height - edge; ++y)
        for (int x = edge; x < width - edge; ++x) {
          const COLORREF c = GetPixel(mem, x, y);
          // Counts dark pixels, those with all three channels below 96, into index 0 for the upper
          // item and 1 for the lower. Splitting at half the height relies on both items being
          // equally high.
          if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) ++ink[y < height / 2 ? 0 : 1];
        }
    });
    return 0;
  });
  TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
  SetModalTestHook(nullptr);
  // Without any plain ink the comparison below would pass on almost nothing.
  EXPECT_GT(ink[0], 0);
  // Bold must add more than a fifth: with 100 dark pixels in the plain item, the default one needs
  // at least 121.
  EXPECT_GT(ink[1], ink[0] * 6 / 5) << "plain " << ink[0] << ", default " << ink[1];
  DestroyMenu(m);
  DestroyWindow(owner);
}

TEST(PopupMenuWindow, DesktopReadShowsWindowsButNotPopupMenus) {
  HWND owner = MakeOwner();
  // Uses the class that MakeOwner registers, so MakeOwner has to run first.
  HWND red = CreateWindowExA(0, "PopupOwner", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(red);
  RECT all = {0, 0, 50, 50};
  HBRUSH b = CreateSolidBrush(RGB(200, 10, 10));
  // Painted directly, because the class has no background brush and OwnerProc does not handle
  // WM_PAINT.
  FillRect(dc, &all, b);
  DeleteObject(b);
  ReleaseDC(red, dc);
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_OWNERDRAW, 12, reinterpret_cast<LPCSTR>(0xBEEF));  // paints blue over the window
  COLORREF under_menu = 0, beside = 0;
  SetModalTestHook([&](const ModalRequest&) -> std::optional<int> {
    HDC desk = GetWindowDC(GetDesktopWindow());
    // This point lies in the red window (100 to 149) and also under the menu opened at 105, 105,
    // whose item would be blue. Red here shows that the desktop read leaves the menu out.
    under_menu = GetPixel(desk, 110, 110);
    // Outside the red window, the menu and the owner, so the bare desktop colour is expected.
    beside = GetPixel(desk, 300, 300);
    ReleaseDC(GetDesktopWindow(), desk);
    return 0;
  });
  TrackPopupMenu(m, TPM_RETURNCMD, 105, 105, 0, owner, nullptr);
  SetModalTestHook(nullptr);
  EXPECT_EQ(under_menu, RGB(200, 10, 10));
  EXPECT_EQ(beside, GetSysColor(COLOR_DESKTOP));
  DestroyMenu(m);
  DestroyWindow(red);
  DestroyWindow(owner);
}

TEST(Monitors, LayoutNearestAndWorkArea) {
  SetMonitorLayout({{0, 0, 800, 600}, {800, 100, 1824, 868}});
  struct Case {
    POINT p;
    DWORD flags;
    RECT expect;
  };
  // The point 900, 50 is on no monitor: it lies 50 above the second and about 100 to the right of
  // the first, so the second is nearest.
  const Case cases[] = {
      {{10, 10}, MONITOR_DEFAULTTONEAREST, {0, 0, 800, 600}},
      {{900, 200}, MONITOR_DEFAULTTONEAREST, {800, 100, 1824, 868}},
      {{900, 50}, MONITOR_DEFAULTTONEAREST, {800, 100, 1824, 868}},  // above the second, nearest to it
      {{900, 50}, MONITOR_DEFAULTTOPRIMARY, {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    MONITORINFO mi = {};
    // GetMonitorInfoA reads cbSize to tell which structure it was given, so it must be set before
    // the call.
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(c.p, c.flags), &mi));
    EXPECT_TRUE(EqualRect(&mi.rcMonitor, &c.expect)) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(MonitorFromPoint({900, 50}, MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO second = {};
  second.cbSize = sizeof second;
  // Flags of 0 are MONITOR_DEFAULTTONULL, which is enough because the point is inside the second
  // monitor.
  GetMonitorInfoA(MonitorFromPoint({900, 200}, 0), &second);
  EXPECT_EQ(second.dwFlags, 0u);
  EXPECT_TRUE(EqualRect(&second.rcWork, &second.rcMonitor));  // no task bar there
  // The layout outlives the test, so it is put back for those that run later.
  SetMonitorLayout({});
}

}  // namespace
}  // namespace vx::user::test
