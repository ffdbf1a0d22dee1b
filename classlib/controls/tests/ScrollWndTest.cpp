// The scroll window: zoom limits and steps, placement of small content, the scroll-bar rules,
// keys, the wheel, smooth page scrolling on the system clock, the context menu and rubber-band
// zoom, driven headless through the window system's hooks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/controls/WKScrollWnd.h"
#include "classlib/controls/tests/Hosted.h"
#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"

namespace {

// Three clearly different colours, so that one pixel read back tells whether it lies in the
// content, in its top left corner or outside.
constexpr COLORREF kContent = RGB(40, 90, 200), kCorner = RGB(220, 30, 30), kOutside = RGB(200, 200, 200);

// Paints its content (blue, a red 10 by 10 corner) and grey around it; records every scroll step.
class ContentWnd : public CWKScrollWnd {
 public:
  UINT lines = 3;  // wheel lines for the tests of the wheel rule
  // Steps and times grow together, one entry in each for a scroll that moved, so the same index in
  // both describes the same step.
  std::vector<CSize> steps;
  std::vector<DWORD> times;

  UINT GetMouseScrollLines() override { return lines; }
  // The base class does the scrolling and its answer decides what is recorded: a call at the end
  // of the range that moves nothing leaves no entry. The answer is passed on unchanged, so
  // recording does not disturb the caller.
  BOOL OnScrollBy(CSize by, BOOL do_scroll) override {
    BOOL moved = CWKScrollWnd::OnScrollBy(by, do_scroll);
    if (moved) {
      steps.push_back(by);
      times.push_back(GetTickCount());
    }
    return moved;
  }
  void OnPaint() {
    CPaintDC dc(this);
    CBrush grey;
    grey.Attach(::CreateSolidBrush(kOutside));
    // The grey goes down before OnPrepareDC, while the DC still works in plain client pixels.
    // After OnPrepareDC the origin and scale are those of the scrolled and zoomed content.
    FillOutsideRect(&dc, &grey);
    OnPrepareDC(&dc);
    // From here on coordinates are logical: the rectangle is the unzoomed size, and the DC's
    // mapping puts it in place. An ETO_OPAQUE call without text just fills the rectangle with the
    // background colour.
    CRect all(0, 0, m_totalLog.cx, m_totalLog.cy);
    ::SetBkColor(dc.m_hDC, kContent);
    ::ExtTextOutA(dc.m_hDC, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    CRect corner(0, 0, 10, 10);
    ::SetBkColor(dc.m_hDC, kCorner);
    ::ExtTextOutA(dc.m_hDC, 0, 0, ETO_OPAQUE, &corner, nullptr, 0, nullptr);
  }
  DECLARE_MESSAGE_MAP()
};
// Without this map WM_PAINT would go to the base class, and the pixel checks would find none of
// the colours above.
BEGIN_MESSAGE_MAP(ContentWnd, CWKScrollWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

using Host = vx::classlib::test::Hosted<ContentWnd>;

// The room the bars take from the client area: the vertical bar costs width, the horizontal one
// height.
CSize Bars() { return CSize(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)); }

TEST(ScrollWnd, ZoomIsClampedAndTheSameZoomChangesNothing) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(0, 0), CSize(0, 0));
  // SetZoomLevel returns the level it replaces, here the initial 100. The 5 is raised to the lower
  // limit of 10, so 1000 by 800 becomes 100 by 80.
  EXPECT_EQ(h.view.SetZoomLevel(5), 100);
  EXPECT_EQ(h.view.GetZoomLevel(), 10);
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(100, 80));
  // The 10 coming back shows that the clamped level was stored, not the 5 that was asked for. 5000
  // is then cut to 1000 percent, ten times the logical size.
  EXPECT_EQ(h.view.SetZoomLevel(5000), 10);
  EXPECT_EQ(h.view.GetZoomLevel(), 1000);
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(10000, 8000));
  // A position away from the origin, so that a repeated zoom which laid out the content again
  // would show as a moved position.
  h.view.ScrollToDevicePosition(CPoint(500, 400));
  EXPECT_EQ(h.view.SetZoomLevel(1000), 1000);
  EXPECT_EQ(h.Position(), CPoint(500, 400));
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(10000, 8000));
}

TEST(ScrollWnd, DefaultStepsFollowTheZoomedContentAndKeepWithTheZoom) {
  Host h;
  // The zoom is set before there is any content, and must still apply to the sizes given next.
  h.view.SetZoomLevel(200);
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(0, 0), CSize(0, 0));
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(2000, 1600));
  // With no steps given, a page is a tenth of the zoomed content (2000 / 10 = 200) and a line a
  // tenth of a page (200 / 10 = 20).
  EXPECT_EQ(h.view.GetPageSize(), CSize(200, 160));
  EXPECT_EQ(h.view.GetLineSize(), CSize(20, 16));
  // Only the content is rescaled by a later zoom. The default steps stay as worked out at 200
  // percent; recomputed at 50 percent the page would be 50 by 40.
  h.view.SetZoomLevel(50);
  EXPECT_EQ(h.view.GetDeviceSize(), CSize(500, 400));
  EXPECT_EQ(h.view.GetPageSize(), CSize(200, 160));
  // Given steps are in logical units: a tenth of a millimetre maps to the screen's pixels.
  h.view.SetScrollSizes(MM_LOMETRIC, CSize(1000, 1000), CSize(100, 100), CSize(0, 0));
  // The pixel values depend on the screen's resolution, so only sign and ratio are checked. The y
  // axis of a metric mapping mode points up, yet sizes in device units must come out positive.
  EXPECT_GT(h.view.GetDeviceSize().cy, 0);
  EXPECT_GT(h.view.GetPageSize().cy, 0);
  EXPECT_EQ(h.view.GetLineSize().cy, h.view.GetPageSize().cy / 10);
}

TEST(ScrollWnd, SmallContentIsPlacedAtEachOfNinePositions) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(100, 100), CSize(0, 0), CSize(0, 0));
  // The client area is 300 by 200, which leaves 200 by 100 free around the content. Positions run
  // left to right, then top to bottom, in halves of that space: 4 is the centre at (100, 50), 8
  // the bottom right at (200, 100).
  const CPoint want[10] = {{0, 0},     {100, 0},   {200, 0},   {0, 50}, {100, 50},
                           {200, 50},  {0, 100},   {100, 100}, {200, 100}, {0, 0}};
  // The loop runs one past the last position on purpose: 9 is out of range and has to fall back to
  // the top left.
  for (int align = 0; align <= 9; ++align) {
    h.view.SetContentAlignment(align);
    EXPECT_EQ(h.view.GetViewportOrigin(nullptr), want[align]) << align;
  }
  // Drawn where placed, with the outside filled.
  h.view.SetContentAlignment(4);
  h.Paint();
  // Centred, the content covers x 100 to 199 and y 50 to 149, with its red corner starting at
  // exactly (100, 50). The grey samples lie to the left, below, to the right and above.
  EXPECT_EQ(h.Pixel(100, 50), kCorner);
  EXPECT_EQ(h.Pixel(150, 100), kContent);
  EXPECT_EQ(h.Pixel(99, 50), kOutside);
  EXPECT_EQ(h.Pixel(150, 151), kOutside);
  EXPECT_EQ(h.Pixel(201, 100), kOutside);
  EXPECT_EQ(h.Pixel(150, 10), kOutside);
  EXPECT_TRUE(h.SavePng("scroll_window_centred.png"));
}

TEST(ScrollWnd, ScrollBarStateFollowsTheRules) {
  Host h;
  // The client size handed in is the area without bars, the same 300 by 200 the hosted window has;
  // otherwise its styles could not match the expected needs.
  const CSize b = Bars(), client(300, 200);
  struct Case {
    const char* what;
    CSize content;
    // A range is the content size less the client size that remains once the needed bars are taken
    // off; below zero it is spare room. With a bar 16 wide, content 292 wide and 201 high needs
    // the vertical bar, which leaves 284, so the width overflows by 8 and needs a bar too.
    CSize need, range;
  } cases[] = {
      {"fits", CSize(300, 200), CSize(0, 0), CSize(0, 0)},
      {"just wider", CSize(301, 100), CSize(1, 0), CSize(1, -100 + b.cy)},
      {"just higher", CSize(100, 201), CSize(0, 1), CSize(-200 + b.cx, 1)},
      {"both", CSize(301, 201), CSize(1, 1), CSize(1 + b.cx, 1 + b.cy)},
      // Higher than the client: the vertical bar takes room, so the width no longer fits.
      {"higher, width inside the bar", CSize(300 - b.cx / 2, 201), CSize(1, 1),
       CSize(-(b.cx / 2) + b.cx, 1 + b.cy)},
      {"inside the bars", CSize(300 - b.cx, 200 - b.cy), CSize(0, 0), CSize(-b.cx, -b.cy)},
  };
  // One window goes through all the cases, so bars must also disappear: the last case needs none
  // and follows one that needs both.
  for (const Case& c : cases) {
    h.view.SetScrollSizes(MM_TEXT, c.content, CSize(0, 0), CSize(0, 0));
    CSize need, range;
    CPoint move;
    h.view.GetScrollBarState(client, need, range, move, TRUE);
    EXPECT_EQ(need, c.need) << c.what;
    EXPECT_EQ(range, c.range) << c.what;
    // The window shows the bars the content needs.
    const DWORD style = h.view.GetStyle();
    EXPECT_EQ((style & WS_HSCROLL) != 0, c.need.cx != 0) << c.what;
    EXPECT_EQ((style & WS_VSCROLL) != 0, c.need.cy != 0) << c.what;
  }
}

// Holds or releases a modifier key for GetKeyState.
void Hold(UINT vkey, bool down) {
  // GetKeyState follows the messages taken from the queue, so the injected key counts only after
  // the pump. Without it the next key press would still see the old modifier state.
  vx::user::InjectKey(vkey, down);
  vx::user::PumpPendingMessages();
}

// Hands the key straight to PreTranslateMessage, past the queue. TRUE means the window used the
// key up, FALSE that it goes on to normal dispatch.
BOOL PressKey(CWnd& wnd, UINT vkey) {
  MSG msg{wnd.m_hWnd, WM_KEYDOWN, vkey, 1, 0, {0, 0}};
  return wnd.PreTranslateMessage(&msg);
}

TEST(ScrollWnd, KeysScrollByPageLineAndToTheEnds) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(100, 80), CSize(10, 8));
  // Measured after the content is set, because the bars it brings up make the client area smaller,
  // and the end positions depend on what is left.
  const CSize client = [&] {
    CRect r;
    h.view.GetClientRect(&r);
    return r.Size();
  }();
  // The largest scroll position on each axis, where the content's last pixel meets the edge of the
  // client area.
  const CPoint far_end(1000 - client.cx, 800 - client.cy);
  struct Case {
    UINT key;
    UINT modifier;
    // Expected position after starting from (300, 300), with a page of 100 by 80 and a line of 10
    // by 8. Tab goes a page right, to 400, and Shift reverses it to 200. Home and End act on x
    // alone, and with Ctrl on y alone.
    CPoint want;
  } cases[] = {
      {VK_TAB, 0, {400, 300}},          {VK_TAB, VK_SHIFT, {200, 300}},   {VK_NEXT, 0, {300, 380}},
      {VK_PRIOR, 0, {300, 220}},        {VK_HOME, 0, {0, 300}},           {VK_HOME, VK_CONTROL, {300, 0}},
      {VK_END, 0, {far_end.x, 300}},    {VK_END, VK_CONTROL, {300, far_end.y}}, {VK_LEFT, 0, {290, 300}},
      {VK_RIGHT, 0, {310, 300}},        {VK_UP, 0, {300, 292}},           {VK_DOWN, 0, {300, 308}},
  };
  for (const Case& c : cases) {
    h.view.ScrollToDevicePosition(CPoint(300, 300));
    if (c.modifier) Hold(c.modifier, true);
    EXPECT_TRUE(PressKey(h.view, c.key)) << c.key;
    // Released before the checks, so that a modifier does not leak into the next case.
    if (c.modifier) Hold(c.modifier, false);
    EXPECT_EQ(h.Position(), c.want) << "key " << c.key << " with " << c.modifier;
  }
  // Keys outside the scrolling set go on to the window.
  EXPECT_FALSE(PressKey(h.view, VK_RETURN));
  EXPECT_FALSE(PressKey(h.view, VK_INSERT));
}

TEST(ScrollWnd, TabInADialogMovesTheFocusInstead) {
  Host h(true);
  ASSERT_NE(h.top.m_hWnd, nullptr);
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(100, 80), CSize(10, 8));
  // Tab is left unhandled here, so the dialog can use it for the focus. Page Down below still
  // scrolls its 80 pixels: the exception is for Tab, not for the keys in general.
  EXPECT_FALSE(PressKey(h.view, VK_TAB));
  EXPECT_EQ(h.Position(), CPoint(0, 0));
  EXPECT_TRUE(PressKey(h.view, VK_NEXT));
  EXPECT_EQ(h.Position(), CPoint(0, 80));
}

TEST(ScrollWnd, WheelScrollsByLinesCappedAtAPageDownward) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(1000, 2000), CSize(100, 80), CSize(10, 8));
  struct Case {
    UINT lines;
    short delta;
    // Signed pixels moved, with a line of 8 and a page of 80. Three lines down give 24, and two
    // notches 48. Twenty lines would be 160, which is cut to a page going down but not going up.
    // 0xFFFFFFFF is the system's value for scrolling by pages. A setting of 1 gives 80 up but 8
    // down.
    int moved;
  } cases[] = {
      {3, -120, 24},  {3, 120, -24},          {20, -120, 80},         {20, 120, -160},
      {1, 120, -80},  {1, -120, 8},           {0xFFFFFFFF, -120, 80}, {0xFFFFFFFF, 120, -80},
      {3, -240, 48},  {3, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at 500 leaves room both ways for the longest move, so no result is cut short by the
    // end of the content.
    h.view.ScrollToDevicePosition(CPoint(0, 500));
    h.view.lines = c.lines;
    // The wheel delta travels in the high word. The low word holds the key flags, and zero there
    // means no key is held.
    h.view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), 0);
    EXPECT_EQ(h.Position().y - 500, c.moved) << c.lines << " lines, delta " << c.delta;
  }
  // With Shift or Ctrl held the wheel is left to others.
  h.view.ScrollToDevicePosition(CPoint(0, 500));
  h.view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-120)), 0);
  EXPECT_EQ(h.Position().y, 500);
}

TEST(ScrollWnd, WheelLinesComeFromTheHelperWindowOrTheUsersSetting) {
  // The user's setting, as the desktop keeps it.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The length of 2 counts the terminating zero, as a string value needs.
  RegSetValueExA(key, "WheelScrollLines", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2);
  EXPECT_EQ(vx::classlib::ScrollZoom::ReadMouseScrollLines(), 7u);
  RegDeleteValueA(key, "WheelScrollLines");
  // With the value gone, the answer falls back to 3 lines.
  EXPECT_EQ(vx::classlib::ScrollZoom::ReadMouseScrollLines(), 3u);
  RegCloseKey(key);
  // A wheel helper's window answers for everyone.
  static UINT asked = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
  WNDCLASSA wc{};
  // A lambda has to capture nothing to serve as a window procedure, which is why the message
  // number is static rather than an ordinary local.
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    return m == asked ? 5 : DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "MouseZ";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // The helper is found by this class name and title together with the registered message, so all
  // three have to match what the lookup uses.
  HWND helper = CreateWindowExA(0, "MouseZ", "Magellan MSWHEEL", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(vx::classlib::ScrollZoom::ReadMouseScrollLines(), 5u);
  // Destroyed so that later lookups in this process do not find it and get 5.
  DestroyWindow(helper);
}

// A clock that moves 3 ms each time it is read, so waiting on it takes a few looks.
class SteppingClock : public vx::kernel::Clock {
 public:
  // Time passes only by being looked at: a wait of 10 ms ends after about four reads, with no real
  // delay and no dependence on the machine's load.
  uint64_t MonotonicMs() override { return now_ += 3; }
  int64_t UnixMs() override { return 1'700'000'000'000; }

 private:
  uint64_t now_ = 1'000'000;
};

TEST(ScrollWnd, SmoothPageScrollRunsInTimedSteps) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(300, 5000), CSize(0, 250), CSize(0, 0));
  h.view.m_bSmoothScroll = TRUE;
  SteppingClock clock;
  // The whole scroll runs inside SendMessage, so the clock need only be in place for that call. It
  // is taken out before the first assertion, as a failed ASSERT returns early and would leave a
  // pointer to a dead local.
  vx::kernel::SetClockForTesting(&clock);
  h.view.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  vx::kernel::SetClockForTesting(nullptr);
  // A page of 250 is split into twelve steps of 20, making 240, and a last one of 10 for the rest.
  std::vector<CSize> want(12, CSize(0, 20));
  want.push_back(CSize(0, 10));
  EXPECT_EQ(h.view.steps, want);
  EXPECT_EQ(h.Position(), CPoint(0, 250));
  ASSERT_EQ(h.view.times.size(), 13u);
  // Twelve steps have eleven gaps of at least 10 ms, hence 110. The short last step is left out of
  // the timing checks.
  EXPECT_GE(h.view.times[11] - h.view.times[0], 110u);
  for (size_t i = 1; i < 12; ++i) EXPECT_GE(h.view.times[i] - h.view.times[i - 1], 10u) << i;
  // Line scrolls stay plain.
  h.view.steps.clear();
  h.view.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  // A line is a tenth of the page, 25, and arrives as a single step although smooth scrolling is
  // on.
  EXPECT_EQ(h.view.steps, std::vector<CSize>{CSize(0, 25)});
}

TEST(ScrollWnd, ZoomToWindowFitsAndDoesNothingWithoutContent) {
  Host h;
  h.view.ZoomToWindow();  // no size set yet
  EXPECT_EQ(h.view.GetZoomLevel(), 100);
  // A content size of zero offers nothing to divide the window by, so the zoom has to stay as it
  // is.
  h.view.SetScrollSizes(MM_TEXT, CSize(0, 0), CSize(0, 0), CSize(0, 0));
  h.view.ZoomToWindow();
  EXPECT_EQ(h.view.GetZoomLevel(), 100);
  h.view.SetScrollSizes(MM_TEXT, CSize(600, 300), CSize(0, 0), CSize(0, 0));
  h.view.ZoomToWindow();
  // The tighter side decides: 300 / 600 allows 50 percent and 200 / 300 allows 66, so 50 shows
  // everything.
  EXPECT_EQ(h.view.GetZoomLevel(), 50);
  // Kept up on resize while fitting.
  h.view.SendMessage(WM_COMMAND, ID_WKSCROLL_FIT_TO_WINDOW, 0);
  // The resize alone must bring the new zoom, with no further call: 150 / 600 gives 25 percent,
  // less than the 50 the height would allow.
  h.view.MoveWindow(0, 0, 150, 150);
  EXPECT_EQ(h.view.GetZoomLevel(), 25);
}

// Opens the context menu and returns its text, or an empty string if none came up. The answer is
// the command id to choose, and 0 closes the menu without a choice.
std::string ShowMenu(Host& h, int answer = 0) {
  std::string shown;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    // Other modal requests are declined, so only a menu can fill in the text.
    if (r.kind != vx::user::ModalRequest::Kind::Menu) return std::nullopt;
    shown = vx::user::DescribeMenu(r.menu);
    return answer;
  });
  POINT p = {10, 10};
  // WM_CONTEXTMENU carries screen coordinates, unlike most mouse messages.
  h.view.ClientToScreen(&p);
  h.view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h.view.m_hWnd), MAKELPARAM(p.x, p.y));
  // Lets a command the menu has queued take effect before the caller looks at the window. The hook
  // is removed afterwards because it refers to locals of this function.
  vx::user::PumpPendingMessages();
  vx::user::SetModalTestHook(nullptr);
  return shown;
}

TEST(ScrollWnd, ContextMenuOffersZoomLevelsAndModes) {
  Host h;
  h.view.SetScrollSizes(MM_TEXT, CSize(600, 400), CSize(0, 0), CSize(0, 0));
  std::string menu = ShowMenu(h);
  // The whole text is compared, so a changed label, id, order or check mark fails here. Levels
  // hold consecutive ids, from 26790 for 10 % to 26802 for 1000 %.
  EXPECT_EQ(menu,
            "&Zoom\n"
            "  10 % = 26790\n  25 % = 26791\n  50 % = 26792\n  &100 % = 26793 [x]\n  200 % = 26794\n"
            "  300 % = 26795\n  400 % = 26796\n  500 % = 26797\n  600 % = 26798\n  700 % = 26799\n"
            "  800 % = 26800\n  900 % = 26801\n  1000 % = 26802\n"
            "Zoom to &window = 26803\n-\n&Fit to window = 26804\n&Rubber-band zoom = 26805\n"
            "&Smooth scrolling = 26806\n");
  // A chosen level is set; away from 100 % the way back is offered.
  ShowMenu(h, 26794);
  EXPECT_EQ(h.view.GetZoomLevel(), 200);
  menu = ShowMenu(h);
  EXPECT_NE(menu.find("200 % = 26794 [x]"), std::string::npos) << menu;
  // The way back uses the same id, 26793, as the 100 % entry in the submenu, so both lead to one
  // command.
  EXPECT_NE(menu.find("Zoom to &window = 26803\n&100 % = 26793\n-"), std::string::npos) << menu;
  // Fitting: zoom levels and zoom-to-window greyed, no way back to 100 %, the mode checked.
  ShowMenu(h, ID_WKSCROLL_FIT_TO_WINDOW);
  EXPECT_TRUE(h.view.m_bFitToWindow);
  menu = ShowMenu(h);
  EXPECT_NE(menu.find("&Zoom (grayed)"), std::string::npos) << menu;
  // The separator directly after this entry is what shows that the extra 100 % entry is missing.
  EXPECT_NE(menu.find("Zoom to &window = 26803 (grayed)\n-"), std::string::npos) << menu;
  EXPECT_NE(menu.find("&Fit to window = 26804 [x]"), std::string::npos) << menu;
  ShowMenu(h, ID_WKSCROLL_SMOOTH);
  EXPECT_TRUE(h.view.m_bSmoothScroll);
  // Without its own menu the window shows none.
  h.view.m_bContextMenu = FALSE;
  EXPECT_EQ(ShowMenu(h), "");
}

TEST(ScrollWnd, RubberBandZoomsToTheDraggedRectangle) {
  struct Case {
    const char* what;
    CPoint from, to;
    bool cancel;
    // Zero means that the level depends on the client size and is worked out below. The other two
    // cases must leave zoom and position untouched; a band 6 wide is refused although it is 30
    // high.
    int zoom;
    CPoint position;
  } cases[] = {
      {"accepted", {40, 30}, {115, 80}, false, 0, {}},
      {"cancelled", {40, 30}, {115, 80}, true, 100, {0, 0}},
      {"smaller than 8 by 8", {40, 30}, {46, 60}, false, 100, {0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh window for each case, so that every drag starts at 100 percent and at the origin.
    Host h;
    h.view.SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(0, 0), CSize(0, 0));
    h.view.m_bRubberBandZoom = TRUE;
    // The drag runs its own message loop inside the button-down message, and this hook is the way
    // into it. It moves the mouse to the far corner, then either presses Escape or releases the
    // left button, so the loop finds its input waiting.
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
      POINT p = c.to;
      h.view.ClientToScreen(&p);
      vx::user::InjectMouseMove(p.x, p.y);
      if (c.cancel)
        vx::user::InjectKeyPress(VK_ESCAPE);
      else
        vx::user::InjectMouseButton(0, false);
      return IDOK;
    });
    h.view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
    vx::user::SetModalTestHook(nullptr);
    CRect client;
    h.view.GetClientRect(&client);
    if (c.zoom) {
      EXPECT_EQ(h.view.GetZoomLevel(), c.zoom) << c.what;
      EXPECT_EQ(h.Position(), c.position) << c.what;
    } else {
      // 75 by 50 pixels grow to fill the window; their corner comes to the window's corner.
      const int zoom = std::min(client.Height() * 100 / 50, client.Width() * 100 / 75);
      EXPECT_EQ(h.view.GetZoomLevel(), zoom) << c.what;
      EXPECT_EQ(h.Position(), CPoint(40 * zoom / 100, 30 * zoom / 100)) << c.what;
    }
  }
}

}  // namespace
