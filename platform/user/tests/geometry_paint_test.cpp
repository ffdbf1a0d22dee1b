// Frames and client areas, positioning messages, showing, painting and the pixels it leaves.
#include <gtest/gtest.h>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/kernel.h"
#include "platform/user/tests/recorder.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace vx::user::test {
namespace {

// Checks window geometry, positioning messages, show states, painting and frames by making windows
// and reading back their rectangles, recorded messages and surface pixels. The window procedures
// here either change one answer and pass the rest to the recorder, or paint a known colour that
// SurfacePixel can find again. A painting test changes something, pumps the pending messages so
// that WM_PAINT runs, and then probes pixels. Recorded messages stay in a shared log until taken,
// and Painter reports through globals, so tests clear or read them at set points between calls.
struct FrameCase {
  const char* name;
  DWORD style, ex_style;
  BOOL menu;
  RECT insets;  // left, top, right, bottom added around the client area
};
// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AdjustWindowRectAndTheClientAreaAgree) {
  const FrameCase& c = GetParam();
  RECT r = {100, 100, 300, 200};
  // Grows the rectangle in place from client area to whole window. For "overlapped", {100, 100,
  // 300, 200} becomes {96, 77, 304, 204}.
  ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex_style));
  EXPECT_EQ(r.left, 100 - c.insets.left);
  EXPECT_EQ(r.top, 100 - c.insets.top);
  EXPECT_EQ(r.right, 300 + c.insets.right);
  EXPECT_EQ(r.bottom, 200 + c.insets.bottom);
  // A window made that size has exactly the asked client area.
  RegisterRecordingClass();
  HMENU menu = c.menu ? CreateMenu() : nullptr;
  HWND h = CreateWindowExA(c.ex_style, "Recorder", "f", c.style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, menu, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  // The client area must also land where it was asked for: its origin maps back to (100, 100)
  // whatever the frame's thickness.
  POINT origin = {0, 0};
  ClientToScreen(h, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 100);
}

// The top inset holds frame and caption: 4 + 19 for "overlapped", 3 + 19 for "dialog_frame", and
// 19 more for the menu row in "with_menu". The lambda makes each case name part of the test name,
// so names must be unique and free of spaces and punctuation other than the underscore.
INSTANTIATE_TEST_SUITE_P(
    Styles, Frames,
    ::testing::Values(FrameCase{"overlapped", WS_OVERLAPPEDWINDOW, 0, FALSE, {4, 23, 4, 4}},
                      FrameCase{"dialog_frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, FALSE, {3, 22, 3, 3}},
                      FrameCase{"with_menu", WS_OVERLAPPEDWINDOW, 0, TRUE, {4, 42, 4, 4}},
                      FrameCase{"popup_border", WS_POPUP | WS_BORDER, 0, FALSE, {1, 1, 1, 1}},
                      FrameCase{"client_edge", WS_POPUP, WS_EX_CLIENTEDGE, FALSE, {2, 2, 2, 2}},
                      FrameCase{"tool_caption", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, FALSE, {3, 18, 3, 3}},
                      FrameCase{"bare_popup", WS_POPUP, 0, FALSE, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Coordinates, NestedChildrenMapThroughEveryParent) {
  RegisterRecordingClass();
  HWND top = CreateWindowExA(0, "Recorder", "t", WS_POPUP | WS_BORDER, 50, 60, 300, 300, nullptr, nullptr, nullptr, nullptr);
  HWND a = CreateWindowExA(WS_EX_CLIENTEDGE, "Recorder", "a", WS_CHILD, 10, 20, 200, 200, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "b", WS_CHILD, 5, 7, 20, 20, a, nullptr, nullptr, nullptr);
  POINT p = {1, 1};
  ClientToScreen(b, &p);
  // Adds up from the outside in: top's position, its border, a's position in top's client area,
  // a's client edge, b's position in a's client area, then the point itself. That gives 69 across
  // and 91 down.
  EXPECT_EQ(p.x, 50 + 1 + 10 + 2 + 5 + 1);
  EXPECT_EQ(p.y, 60 + 1 + 20 + 2 + 7 + 1);
  ScreenToClient(b, &p);
  EXPECT_EQ(p.x, 1);
  POINT q[2] = {{0, 0}, {3, 4}};
  // Maps to top's client area, not to the screen, so top's position and border drop out of the
  // sum: (3, 4) becomes (20, 33).
  MapWindowPoints(b, top, q, 2);
  EXPECT_EQ(q[1].x, 3 + 5 + 2 + 10);
  EXPECT_EQ(q[1].y, 4 + 7 + 2 + 20);
  RECT r;
  GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 50 + 1 + 10 + 2 + 5);
  EXPECT_EQ(r.right - r.left, 20);
}

// WM_WINDOWPOSCHANGING comes before the change is made and points at the values about to be used,
// so editing them changes the result. The message is still handed on, so the log shows it.
LRESULT CALLBACK ClampingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(l);
    if (pos->cx > 150) pos->cx = 150;  // a window may refuse a size
  }
  return RecordingProc(h, m, w, l);
}

TEST(Positioning, MessagesInOrderAndChangesHonoured) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ClampingProc;
  wc.lpszClassName = "Clamp";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND h = CreateWindowExA(0, "Clamp", "p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // Drops what creation recorded; otherwise those messages would mix with the ones the move
  // causes.
  TheLog().Take();
  std::vector<UINT> watch = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
  // The null window to insert after would mean the top of the z-order; SWP_NOZORDER makes it
  // ignored.
  SetWindowPos(h, nullptr, 10, 10, 300, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(TheLog().Take(watch), (std::vector<std::string>{"p:POSCHANGING", "p:NCCALCSIZE", "p:POSCHANGED",
                                                            "p:MOVE", "p:SIZE"}));
  RECT r;
  GetWindowRect(h, &r);
  // 300 was asked for and ClampingProc cut it to 150; the position was left as asked.
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.left, 10);
  // SWP_NOSIZE makes the zero width and height ignored. With the size unchanged, neither
  // WM_NCCALCSIZE nor WM_SIZE is expected.
  SetWindowPos(h, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(TheLog().Take(watch), (std::vector<std::string>{"p:POSCHANGING", "p:POSCHANGED", "p:MOVE"}));
  // Deferred positions apply together.
  HWND g = CreateWindowExA(0, "Clamp", "g", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HDWP dwp = BeginDeferWindowPos(2);
  // Each call may return a different handle, so the result must replace the old one before the
  // next call.
  dwp = DeferWindowPos(dwp, h, nullptr, 1, 2, 30, 40, SWP_NOZORDER);
  dwp = DeferWindowPos(dwp, g, nullptr, 5, 6, 70, 80, SWP_NOZORDER);
  ASSERT_TRUE(EndDeferWindowPos(dwp));
  GetWindowRect(g, &r);
  EXPECT_EQ(r.left, 5);
  // Top 6 plus height 80. The width of 70 is below the clamp, so it passes unchanged.
  EXPECT_EQ(r.bottom, 86);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.top, 2);
}

// Answering FALSE to WM_QUERYOPEN refuses to leave the minimized state; everything else is
// recorded as usual.
LRESULT CALLBACK StayIconic(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_QUERYOPEN) return FALSE;
  return RecordingProc(h, m, w, l);
}

TEST(Showing, MinimizeMaximizeRestoreAndQueryOpen) {
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Recorder", "s", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr, nullptr, nullptr);
  // ShowWindow returns whether the window was visible before, not whether it succeeded. The window
  // was made without WS_VISIBLE, so the first call gives FALSE, and the SW_HIDE at the end gives
  // TRUE.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  RECT r, work;
  GetWindowRect(h, &r);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // A maximized window is measured against the work area, which can be smaller than the screen.
  EXPECT_EQ(r.right - r.left, work.right - work.left);
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  // Restoring must bring back the position and size from before SW_MAXIMIZE.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, 200);
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  // A window that refuses WM_QUERYOPEN stays minimized.
  SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(StayIconic));
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsIconic(h));
  SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
}

// ---- Painting -----------------------------------------------------------------------------
RECT g_paint_box;
// The fErase that BeginPaint reported: TRUE means the background still has to be erased by the
// painter.
BOOL g_paint_erase;
// Counts up and is not set back between tests; the first painting test expects it to start at
// zero.
int g_paints = 0;
LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    // BeginPaint also validates the update area. Without it the area would stay invalid and
    // WM_PAINT would keep coming.
    BeginPaint(h, &ps);
    g_paint_box = ps.rcPaint;
    g_paint_erase = ps.fErase;
    // A red square at the client origin.
    RECT sq = {0, 0, 10, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(ps.hdc, &sq, red);
    DeleteObject(red);
    EndPaint(h, &ps);
    return 0;
  }
  return RecordingProc(h, m, w, l);
}

void SaveWindowSurfacePngForTest(HWND top, const char* name);

// Reads one pixel of a top-level window's surface. Coordinates start at the window's outer corner,
// frame included: with a border one pixel wide, the client origin is at (1, 1).
COLORREF SurfacePixel(HWND top, int x, int y) {
  RECT all = {0, 0, 4000, 4000};
  HDC dc = vx::gdi::CreateWindowSurfaceDC(VxHandleToUlong(top), POINT{0, 0}, all);
  COLORREF c = GetPixel(dc, x, y);
  vx::gdi::ReleaseWindowSurfaceDC(dc);
  return c;
}

TEST(Painting, InvalidAreasBecomeOnePaintWithTheirBox) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Painter;
  wc.lpszClassName = "Painter";
  // A class may name a system colour in place of a brush, as the colour's index plus one; the
  // added one keeps index 0 apart from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND h = CreateWindowExA(0, "Painter", "p", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 80, nullptr,
                           nullptr, nullptr, nullptr);
  PumpPendingMessages();
  EXPECT_EQ(g_paints, 1);
  EXPECT_FALSE(g_paint_erase);  // the class brush erased it
  // The pixels: the border, the red square at the client origin, the white rest.
  EXPECT_EQ(SurfacePixel(h, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(SurfacePixel(h, 11, 11), RGB(255, 255, 255));
  EXPECT_EQ(SurfacePixel(h, 0, 40), GetSysColor(COLOR_WINDOWFRAME));

  RECT a = {10, 10, 20, 20}, b = {30, 5, 40, 15};
  // Neither call paints. The two areas gather until the pump, so one WM_PAINT reports the box
  // around both: {10, 10, 20, 20} and {30, 5, 40, 15} give {10, 5, 40, 20}.
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  PumpPendingMessages();
  EXPECT_EQ(g_paints, 2);
  EXPECT_EQ(g_paint_box.left, 10);
  EXPECT_EQ(g_paint_box.top, 5);
  EXPECT_EQ(g_paint_box.right, 40);
  EXPECT_EQ(g_paint_box.bottom, 20);
  EXPECT_FALSE(g_paint_erase);  // nothing asked for the background to be erased
  // Validated areas are not painted; UpdateWindow paints at once, without the queue.
  InvalidateRect(h, nullptr, TRUE);
  // With nothing left invalid there is no WM_PAINT to deliver, so the pump finds no message.
  ValidateRect(h, nullptr);
  EXPECT_EQ(PumpPendingMessages(), 0);
  InvalidateRect(h, &a, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(g_paints, 3);
  MSG m;
  // UpdateWindow already painted the invalid area, so the queue must not offer a second WM_PAINT
  // for it.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // A hidden window gets no WM_PAINT.
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_EQ(PumpPendingMessages(), 0);
  EXPECT_EQ(g_paints, 3);
}

TEST(Painting, ScrollingMovesPixelsAndChildrenAndInvalidatesTheBand) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Painter;
  wc.lpszClassName = "Painter";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_NE(RegisterClassA(&wc), 0);
  RegisterRecordingClass();
  HWND h = CreateWindowExA(0, "Painter", "p", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "Recorder", "c", WS_CHILD | WS_VISIBLE, 50, 50, 10, 10, h, nullptr, nullptr, nullptr);
  PumpPendingMessages();
  EXPECT_EQ(SurfacePixel(h, 5, 5), RGB(255, 0, 0));
  RECT uncovered;
  // The null rectangles mean the whole client area, without a further clip. Moving down by 20
  // bares the top 20 rows, which come back in `uncovered` and also become invalid.
  ScrollWindowEx(h, 0, 20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE | SW_SCROLLCHILDREN);
  // Painter draws red only in the first 10 rows, so red at row 25 can come only from moved pixels.
  EXPECT_EQ(SurfacePixel(h, 5, 25), RGB(255, 0, 0));  // the square moved down
  EXPECT_EQ(uncovered.top, 0);
  EXPECT_EQ(uncovered.bottom, 20);
  RECT cr;
  GetWindowRect(child, &cr);
  // The child moves with the content: 50 + 20. The parent has no frame and sits at the screen's
  // origin, so screen and client coordinates agree here.
  EXPECT_EQ(cr.top, 70);
  RECT upd;
  // FALSE asks for the update area without erasing the background.
  EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_EQ(upd.bottom, 20);
}

// Fills its whole client area, whatever it was asked to paint, with the colour in its user data.
LRESULT CALLBACK SolidPainter(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    RECT all;
    GetClientRect(h, &all);
    HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtrA(h, GWLP_USERDATA)));
    // Filling everything is deliberate: the paint DC's clip decides what reaches the surface, so
    // wrong clipping shows as a wrong colour at a probe.
    FillRect(ps.hdc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST(Painting, WindowsAboveClipTheOnesThatAskForIt) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SolidPainter;
  wc.lpszClassName = "Solid";
  ASSERT_NE(RegisterClassA(&wc), 0);
  auto make = [](DWORD style, int x, int y, int cx, int cy, HWND parent, COLORREF colour) {
    HWND h = CreateWindowExA(0, "Solid", "", style | WS_VISIBLE, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    // The colour is stored after the window is already visible. That is early enough, because the
    // first WM_PAINT waits for the pump.
    SetWindowLongPtrA(h, GWLP_USERDATA, LONG_PTR(colour));
    return h;
  };
  const COLORREF grey = RGB(128, 128, 128), red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 160, 0);
  HWND top = make(WS_POPUP | WS_CLIPCHILDREN, 0, 0, 200, 150, nullptr, grey);
  // Children made first lie above: `blue` over `red`, both clipping their siblings; `green`
  // inside `red`.
  HWND upper = make(WS_CHILD | WS_CLIPSIBLINGS, 60, 50, 100, 80, top, blue);
  // Blue covers (60, 50) to (160, 130) and red (10, 10) to (110, 90), so they overlap from (60,
  // 50) to (110, 90).
  HWND lower = make(WS_CHILD | WS_CLIPSIBLINGS, 10, 10, 100, 80, top, red);
  make(WS_CHILD, 30, 25, 40, 40, lower, green);  // reaches under `upper`: clipped by its parent's sibling
  ASSERT_EQ(GetWindow(top, GW_CHILD), upper);
  PumpPendingMessages();
  struct Probe {
    int x, y;
    COLORREF want;
  };
  // Green covers (40, 35) to (80, 75) in top's coordinates. (70, 40) is green above blue's top
  // edge; (70, 60) lies in green, red and blue, and must show blue; (150, 120) is blue alone.
  const Probe probes[] = {{5, 5, grey},    {20, 20, red},   {45, 40, green},
                          {70, 40, green}, {70, 60, blue},  {100, 70, blue}, {150, 120, blue}};
  // The trace adds the name of the step to each failure, since the same probes run after several
  // repaints.
  auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const Probe& p : probes) EXPECT_EQ(SurfacePixel(top, p.x, p.y), p.want) << p.x << "," << p.y;
  };
  check("first paint");
  // Repainting the lower window (and its child) alone leaves the window above it alone...
  RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  check("the lower window repainted");
  // ...and a parent that clips its children paints only around them.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  check("the parent repainted");
  // Moved to the top, the lower window now covers the other.
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The two points in the overlap turn green and red, while (150, 120), outside red, stays blue.
  EXPECT_EQ(SurfacePixel(top, 70, 60), green);
  EXPECT_EQ(SurfacePixel(top, 100, 70), red);
  EXPECT_EQ(SurfacePixel(top, 150, 120), blue);
  DestroyWindow(top);
}

// A change of z-order alone draws again what it changed: raised, a window shows over the sibling
// it passed; lowered, the sibling now above it shows.
TEST(Painting, RestackingShowsTheNewOrder) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SolidPainter;
  wc.lpszClassName = "SolidSibling";
  RegisterClassA(&wc);
  auto make = [](int x, int y, HWND parent, COLORREF colour) {
    // A null parent makes the top-level popup; any other parent gives a child that clips its
    // siblings.
    HWND h = CreateWindowExA(0, "SolidSibling", "", (parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP) | WS_VISIBLE, x, y,
                             100, 80, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(h, GWLP_USERDATA, LONG_PTR(colour));
    return h;
  };
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  HWND top = make(0, 0, nullptr, RGB(128, 128, 128));
  // `make` gives every window 100 by 80. The parent must grow to 200 by 150 to hold the blue
  // child, which reaches (160, 130).
  SetWindowPos(top, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  make(60, 50, top, blue);  // made first: above the other
  HWND lower = make(10, 10, top, red);
  PumpPendingMessages();
  EXPECT_EQ(SurfacePixel(top, 70, 60), blue);
  // No RedrawWindow follows, unlike in the test above: the change of order must itself cause the
  // repaint that the pump then delivers.
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  PumpPendingMessages();
  EXPECT_EQ(SurfacePixel(top, 70, 60), red) << "raised, the window does not show over the other";
  SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  PumpPendingMessages();
  EXPECT_EQ(SurfacePixel(top, 70, 60), blue) << "lowered, the other does not show over it";
  DestroyWindow(top);
}

// ---- The frame -----------------------------------------------------------------------------
void SaveWindowSurfacePngForTest(HWND top, const char* name) {
  std::string dir = vx::test::BuildPath("test-artefacts");
  // The result is ignored because the directory may already be there; a directory that could not
  // be made shows up when the save fails.
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top), (dir + "/" + name).c_str()));
}

// Pixels of `area` (surface coordinates) that have colour `c`.
int CountColour(HWND top, RECT area, COLORREF c) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += SurfacePixel(top, x, y) == c;
  return n;
}

TEST(Frame, CaptionButtonsFollowTheStyles) {
  struct Case {
    DWORD style;
    std::vector<LRESULT> buttons;
  };
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}},
      {WS_CAPTION | WS_SYSMENU, {HTCLOSE}},
      {WS_CAPTION, {}},
  };
  RegisterRecordingClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style);
    HWND h = CreateWindowExA(0, "Recorder", "Fax log", c.style | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr, nullptr, nullptr);
    PumpPendingMessages();
    POINT client = {0, 0};
    ClientToScreen(h, &client);
    int caption_height = GetSystemMetrics(SM_CYCAPTION);
    // A row through the middle of the caption. For the overlapped style the client area starts at
    // 23, so 23 - 19 / 2 gives row 14.
    int mid = client.y - caption_height / 2;
    // Which window is active decides the caption's colour, so it is looked up rather than assumed.
    COLORREF caption = GetSysColor(GetActiveWindow() == h ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // Each button lies where the hit test puts it, and most of it is drawn face, not caption.
    std::vector<LRESULT> found;
    for (int x = 0; x < 300; ++x) {
      // WM_NCHITTEST takes screen coordinates; they equal surface coordinates here because the
      // window is at (0, 0).
      LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(x, mid));
      if (hit != HTMINBUTTON && hit != HTMAXBUTTON && hit != HTCLOSE) continue;
      // The inner loop runs to the button's end and leaves x one past it, which is the slot's
      // excluded right edge. The outer loop then steps over one more column, so a button directly
      // beside this one starts its slot a column late.
      int from = x;
      while (x < 300 && SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(x, mid)) == hit) ++x;
      found.push_back(hit);
      RECT slot = {from, client.y - caption_height + 1, x, client.y - 1};
      int area = (slot.right - slot.left) * (slot.bottom - slot.top);
      // Doubling the count tests for less than half without rounding: an undrawn button would
      // leave the slot in the caption colour.
      EXPECT_LT(CountColour(h, slot, caption) * 2, area) << "button " << hit << " not drawn";
      EXPECT_GT(CountColour(h, slot, RGB(0, 0, 0)), 0) << "button " << hit << " has no glyph";
    }
    // The scan goes from left to right, so this checks the order of the buttons as well as their
    // presence. A caption without WS_SYSMENU must give an empty list.
    EXPECT_EQ(found, c.buttons);
    if (c.style == WS_OVERLAPPEDWINDOW) SaveWindowSurfacePngForTest(h, "frame_caption_buttons.png");
    DestroyWindow(h);
  }
}

TEST(Frame, MenuBarShowsTheItemsOfTheMenu) {
  RegisterRecordingClass();
  // A popup reports its item count above its flags: 8 items set the separator bit, 12 set it
  // with others; the item shows whatever its popup holds.
  for (int items : {0, 8, 12}) {
    SCOPED_TRACE(items);
    HMENU file = CreatePopupMenu();
    // The count is varied because it shares a value with the popup's flags; taken as flags, 8
    // items would make the popup look like a separator.
    for (int i = 0; i < items; ++i) AppendMenuA(file, MF_STRING, UINT_PTR(100 + i), "Item");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Options");
    HWND h = CreateWindowExA(0, "Recorder", "Fax log", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 120, nullptr, bar,
                             nullptr, nullptr);
    PumpPendingMessages();
    if (items == 8) SaveWindowSurfacePngForTest(h, "frame_menu_bar.png");
    POINT client = {0, 0};
    ClientToScreen(h, &client);
    RECT client_box;
    GetClientRect(h, &client_box);
    // The menu row lies directly above the client area and is as wide as it.
    RECT menu_row = {client.x, client.y - GetSystemMetrics(SM_CYMENU), client.x + client_box.right, client.y};
    // The bar in the menu colour, "File" in menu text at its left, the grayed "Options" after it
    // in gray text only; nothing at the right end.
    RECT first = menu_row, second = menu_row, rest = menu_row;
    // Splits the row into 40 pixels for "File", 60 for "Options" and the rest. The client area is
    // 292 wide, which leaves 192 that must be plain menu colour.
    first.right = first.left + 40;
    second.left = first.right;
    second.right = second.left + 60;
    rest.left = second.right;
    EXPECT_GT(CountColour(h, first, GetSysColor(COLOR_MENUTEXT)), 10);
    // Even one pixel in normal menu text would mean that the grayed item was drawn as an enabled
    // one.
    EXPECT_EQ(CountColour(h, second, GetSysColor(COLOR_MENUTEXT)), 0);
    EXPECT_GT(CountColour(h, second, GetSysColor(COLOR_GRAYTEXT)), 10);
    EXPECT_EQ(CountColour(h, rest, GetSysColor(COLOR_MENU)), (rest.right - rest.left) * (rest.bottom - rest.top));
    DestroyWindow(h);
  }
}

TEST(Frame, ChildFrameCaptionFollowsItsActivation) {
  RegisterRecordingClass();
  HWND parent = CreateWindowExA(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(WS_EX_MDICHILD, "Recorder", "", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, 200, 100,
                               parent, nullptr, nullptr, nullptr);
  PumpPendingMessages();
  // A point of the caption away from the title and the buttons, in the parent's surface.
  POINT spot = {10 + 100, 10 + GetSystemMetrics(SM_CYDLGFRAME) + 3};
  for (BOOL active : {TRUE, FALSE, TRUE}) {
    // Sent by hand, so only the caption's look is asked to change. The last TRUE checks that the
    // caption can turn active again after being inactive.
    SendMessageA(child, WM_NCACTIVATE, active, 0);
    PumpPendingMessages();
    EXPECT_EQ(SurfacePixel(parent, spot.x, spot.y), GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION))
        << "active " << active;
    if (active) SaveWindowSurfacePngForTest(parent, "frame_child_active.png");
  }
  DestroyWindow(parent);
}

// The owner of a dialog looks inactive while the dialog is active, and active again after it,
// however little else of the owner is drawn again in between.
TEST(Frame, ATopLevelCaptionFollowsTheActiveWindow) {
  RegisterRecordingClass();
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND owner = CreateWindowExA(0, "Recorder", "", style, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(owner);
  PumpPendingMessages();
  const POINT spot = {60, GetSystemMetrics(SM_CYDLGFRAME) + 3};  // the caption, left of the buttons
  auto looks = [&](bool active) {
    return SurfacePixel(owner, spot.x, spot.y) == GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  };
  EXPECT_TRUE(looks(true));
  // Without WS_CHILD, the window passed as parent becomes the owner, so the dialog is a top-level
  // window of its own.
  HWND dialog = CreateWindowExA(0, "Recorder", "", style, 400, 0, 200, 100, owner, nullptr, nullptr, nullptr);
  SetActiveWindow(dialog);
  PumpPendingMessages();
  EXPECT_TRUE(looks(false)) << "the owner still looks active under its dialog";
  SaveWindowSurfacePngForTest(owner, "frame_owner_inactive.png");
  DestroyWindow(dialog);
  PumpPendingMessages();
  // Destroying the active dialog must hand activation back to its owner without a call to
  // SetActiveWindow.
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(looks(true)) << "the owner looks inactive after its dialog";
  DestroyWindow(owner);
}

TEST(Painting, TheScreenDCMakesBitmapsOfTheDisplaysDepth) {
  // The null handle and the desktop window both stand for the screen and must give the same depth.
  for (HWND desktop : {HWND(nullptr), GetDesktopWindow()}) {
    HDC screen = GetDC(desktop);
    ASSERT_NE(screen, nullptr);
    // The screen DC has to be the model: a new memory DC holds a one-bit bitmap, and a bitmap made
    // to match it would be monochrome.
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 8);
    ASSERT_NE(bm, nullptr);
    BITMAP info = {};
    ASSERT_TRUE(GetObjectA(bm, sizeof info, &info));
    EXPECT_GT(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
    // A colour drawn into it off screen comes back as that colour, not black or white.
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    SetPixel(mem, 2, 2, RGB(200, 40, 40));
    EXPECT_EQ(GetPixel(mem, 2, 2), RGB(200, 40, 40));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    EXPECT_EQ(ReleaseDC(desktop, screen), 1);
  }
}

TEST(Metrics, ClassicTableAndOverrides) {
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(192, 192, 192));
  SetScreenSizeForTesting(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // The first member is the structure's size, which GetMonitorInfoA needs filled in before the
  // call.
  MONITORINFO mi = {sizeof mi};
  RECT r = {10, 10, 20, 20};
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor.right, 800);
  EXPECT_LT(mi.rcWork.bottom, 600);
  SetSystemMetricForTesting(SM_CYCAPTION, 25);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 25);
  // nullopt removes the override, and the table's own 19 shows again.
  SetSystemMetricForTesting(SM_CYCAPTION, std::nullopt);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  int lines = 0;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3);
  NONCLIENTMETRICSA ncm = {};
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_STRNE(ncm.lfStatusFont.lfFaceName, "");
  // A size that fits no form of the structure must be refused rather than partly filled.
  ncm.cbSize = 8;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 8, &ncm, 0));
}

}  // namespace
}  // namespace vx::user::test
