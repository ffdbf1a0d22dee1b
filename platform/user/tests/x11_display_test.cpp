// The X11 display under an X server of the test's own (Xvfb): a window appears with its title,
// place and pixels exactly as the headless surface holds them; a click and typed text sent with
// xdotool arrive as the window's messages. Screenshots go to the build's test-artefacts folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"
#include "platform/user/window_station.h"
#include "platform/user/x11/x11_display.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#ifdef VX_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

namespace {

std::mutex g_mu;
std::vector<std::string> g_events;  // "down x y", "up x y", "char c"

void Note(const std::string& e) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_events.push_back(e);
}

std::vector<std::string> Events() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_events;
}

// Text, rectangles and a bitmap in the client area.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
      HGDIOBJ old = SelectObject(dc, red);
      Rectangle(dc, 10, 10, 110, 60);
      SelectObject(dc, old);
      DeleteObject(red);
      RECT frame{130, 10, 200, 60};
      FrameRect(dc, &frame, (HBRUSH)GetStockObject(BLACK_BRUSH));
      SetBkMode(dc, TRANSPARENT);
      TextOutA(dc, 10, 80, "Hello from X11", 14);
      static const BYTE checker[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
      HBITMAP bm = CreateBitmap(8, 8, 1, 1, checker);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old_bm = SelectObject(mem, bm);
      StretchBlt(dc, 220, 10, 32, 32, mem, 0, 0, 8, 8, SRCCOPY);
      SelectObject(mem, old_bm);
      DeleteDC(mem);
      DeleteObject(bm);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      Note("down " + std::to_string((short)LOWORD(lp)) + " " + std::to_string((short)HIWORD(lp)));
      return 0;
    case WM_LBUTTONUP:
      Note("up " + std::to_string((short)LOWORD(lp)) + " " + std::to_string((short)HIWORD(lp)));
      return 0;
    case WM_LBUTTONDBLCLK:
      Note("dbl " + std::to_string((short)LOWORD(lp)) + " " + std::to_string((short)HIWORD(lp)));
      return 0;
    case WM_MOUSEWHEEL:
      Note("wheel " + std::to_string((short)HIWORD(wp)));
      return 0;
    case WM_CHAR:
      Note(wp < 0x80 ? "char " + std::string(1, (char)wp) : "char U+" + std::to_string(wp));
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

using vx::xtest::PumpUntil;
using vx::xtest::SavePixelsPng;

// A program's first window, with VX_DISPLAY as args[0] says ("-": not set) and DISPLAY as the
// test left it: 0 when it went to X and a person sees it (the window station says so), 1 when it
// stayed headless and nobody does, 2 when the two disagree.
VX_CHILD(first_window_on) {
  if (args.at(0) == "-")
    unsetenv("VX_DISPLAY");
  else
    setenv("VX_DISPLAY", args.at(0).c_str(), 1);
  HWND window = CreateWindowExA(0, "STATIC", "first", WS_POPUP | WS_VISIBLE, 10, 10, 50, 20, nullptr, nullptr,
                                nullptr, nullptr);
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed);
  const bool shown = vx::user::X11DisplayActive(), seen = (flags.dwFlags & WSF_VISIBLE) != 0;
  DestroyWindow(window);
  return shown != seen ? 2 : shown ? 0 : 1;
}

// A desktop program shows on the display DISPLAY names with no variable of ours; headless only
// when asked (VX_DISPLAY=none) or with a choice it does not know. Each start on the display
// records the session for programs started from outside it.
TEST(X11DisplayChoice, WindowsGoToDisplayUnlessHeadlessIsAskedFor) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  if (!xvfb.Start(&why)) GTEST_SKIP() << why;
  const std::string record = vx::test::Root() + "/user/desktop-session";
  const struct {
    const char* vx_display;
    int outcome;
  } cases[] = {{"-", 0}, {"x11", 0}, {"none", 1}, {"wayland", 1}};
  for (const auto& c : cases) {
    unlink(record.c_str());
    EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("first_window_on", {c.vx_display})), c.outcome)
        << "VX_DISPLAY=" << c.vx_display;
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("\nDISPLAY=" + xvfb.display() + "\n") != std::string::npos, c.outcome == 0)
        << "VX_DISPLAY=" << c.vx_display << ": " << text;
  }
  unsetenv("DISPLAY");
  EXPECT_EQ(vx::test::WaitChild(vx::test::SpawnChild("first_window_on", {"-"})), 1) << "no DISPLAY";
}

class X11Display : public vx::xtest::OnTestDisplay<> {
 protected:
  void SetUp() override {
    OnTestDisplay::SetUp();
    if (IsSkipped()) return;

    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "X11Test";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "X11Test", "Fax on X11", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                            40, 50, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    UpdateWindow(hwnd_);
    top_ = (uint32_t)(uintptr_t)hwnd_;
    ASSERT_TRUE(PumpUntil([&] { return vx::user::X11WindowOf(top_) != 0; })) << "no X window appeared";
    xid_ = vx::user::X11WindowOf(top_);
  }
  void TearDown() override {
    if (hwnd_) DestroyWindow(hwnd_);
    OnTestDisplay::TearDown();
  }

  HWND hwnd_ = nullptr;
  uint32_t top_ = 0;
  unsigned long xid_ = 0;
};

TEST_F(X11Display, WindowShowsTheHeadlessPixelsWithTitleAndPlace) {
  int w, h;
  std::vector<uint32_t> want = vx::xtest::SurfacePixels(top_, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  std::vector<uint32_t> got;
  bool same = PumpUntil([&] {
    got = vx::xtest::XWindowPixels(dpy_, xid_, w, h);
    return got == want;
  });
  SavePixelsPng(want, w, h, "x11_window_headless.png");
  SavePixelsPng(got, w, h, "x11_window_screen.png");
  ASSERT_TRUE(same) << vx::xtest::FirstDifference(got, want, w);
  // Red rectangle, text and the black frame are there (not a blank window that happens to match).
  size_t red = 0, black = 0;
  for (uint32_t p : got) red += p == 0xC81E1E, black += p == 0;
  EXPECT_GT(red, 3000u);
  EXPECT_GT(black, 200u);

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(dpy_, xid_, &name));
  EXPECT_STREQ(name, "Fax on X11");
  XFree(name);
  int x, y;
  ::Window child;
  XTranslateCoordinates(dpy_, xid_, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);

  // A new title and place follow.
  SetWindowTextA(hwnd_, "Renamed");
  SetWindowPos(hwnd_, nullptr, 70, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(PumpUntil([&] {
    XTranslateCoordinates(dpy_, xid_, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    char* n = nullptr;
    bool renamed = XFetchName(dpy_, xid_, &n) && std::string(n) == "Renamed";
    if (n) XFree(n);
    return renamed && x == 70 && y == 90;
  }));
}

TEST_F(X11Display, ClicksWheelAndTypedTextArriveAsMessages) {
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  SetFocus(hwnd_);
  POINT client{25, 35};
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  std::string id = std::to_string(xid_);
  std::string click = "xdotool mousemove --sync " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
                      " click 1 >/dev/null 2>&1";
  std::string type = "xdotool windowfocus --sync " + id + " type --delay 150 'Hi!é€' >/dev/null 2>&1";
  // Two quick clicks in one place make a double click (the pause keeps the single click above out
  // of it); button 4 turns the wheel away from the user.
  std::string more = "sleep 1; xdotool click --repeat 2 --delay 80 1 click 4 >/dev/null 2>&1";
  std::thread driver([&] {
    EXPECT_EQ(system(click.c_str()), 0);
    EXPECT_EQ(system(type.c_str()), 0);
    EXPECT_EQ(system(more.c_str()), 0);
  });
  auto has = [](const std::string& e) {
    for (auto& x : Events())
      if (x == e) return true;
    return false;
  };
  bool all = PumpUntil([&] { return has("char U+8364") && has("wheel 120"); });
  driver.join();
  EXPECT_TRUE(all);
  std::vector<std::string> chars, mouse;
  for (auto& e : Events()) (e.rfind("char", 0) == 0 ? chars : mouse).push_back(e);
  // Letters without a key of their own on the keyboard come as their UTF-16 units.
  EXPECT_EQ(chars, (std::vector<std::string>{"char H", "char i", "char !", "char U+233", "char U+8364"}));
  // The first click of the pair comes long after the single one: only the second is a double.
  EXPECT_EQ(mouse, (std::vector<std::string>{"down 25 35", "up 25 35", "down 25 35", "up 25 35",
                                             "dbl 25 35", "up 25 35", "wheel 120"}));
}

// The clipboard's text travels both ways through the CLIPBOARD selection with another X client
// (the test's own connection plays that client).
TEST_F(X11Display, ClipboardTextTravelsThroughTheXSelection) {
  Atom clipboard = XInternAtom(dpy_, "CLIPBOARD", False), utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
  Atom prop = XInternAtom(dpy_, "PEER_PROP", False);
  ::Window peer = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);

  // Ours to the peer.
  const char ours[] = "Fax 555 \xC3\xA9";
  ASSERT_TRUE(OpenClipboard(hwnd_));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof ours);
  std::memcpy(GlobalLock(mem), ours, sizeof ours);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  XConvertSelection(dpy_, clipboard, utf8, prop, peer, CurrentTime);
  XFlush(dpy_);
  XEvent ev;
  bool answered = PumpUntil([&] { return XCheckTypedWindowEvent(dpy_, peer, SelectionNotify, &ev); }, 5);
  ASSERT_TRUE(answered) << "no answer from the clipboard's owner";
  ASSERT_EQ(ev.xselection.property, prop);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(dpy_, peer, prop, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Fax 555 \xC3\xA9");
  XFree(data);

  // The peer's to ours: it takes the selection and answers requests from a thread of its own.
  XSetSelectionOwner(dpy_, clipboard, peer, CurrentTime);
  XSync(dpy_, False);
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop) {
      XEvent req;
      if (!XCheckTypedWindowEvent(dpy_, peer, SelectionRequest, &req)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      const std::string text = "From the peer \xC3\xBC";
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = req.xselectionrequest.requestor;
      reply.selection = req.xselectionrequest.selection;
      reply.target = req.xselectionrequest.target;
      reply.property = req.xselectionrequest.property;
      XChangeProperty(dpy_, reply.requestor, reply.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
      XSendEvent(dpy_, reply.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(dpy_);
    }
  });
  ASSERT_TRUE(OpenClipboard(hwnd_));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  std::u16string text = got ? static_cast<const char16_t*>(GlobalLock(got)) : u"<none>";
  if (got) GlobalUnlock(got);
  CloseClipboard();
  stop = true;
  server.join();
  EXPECT_EQ(text, u"From the peer \u00FC");
  XDestroyWindow(dpy_, peer);
}

// The cursor the window system sets shows on the X screen: the text cursor over an edit, the
// arrow over a button, each the same image as the X font cursor of that look.
TEST_F(X11Display, CursorShapesShowAsXFontCursors) {
#ifndef VX_HAVE_XFIXES
  GTEST_SKIP() << "built without libxfixes-dev: the shown cursor cannot be read";
#else
  if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  int event_base, error_base;
  if (!XFixesQueryExtension(dpy_, &event_base, &error_base)) GTEST_SKIP() << "no XFIXES on the X server";
  vx::user::RegisterStandardControls();
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 120, 100, 24, hwnd_, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE, 150, 120, 80, 24, hwnd_, nullptr, nullptr,
                                nullptr);
  auto move_to = [](int x, int y) {
    std::string cmd = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
  };
  auto image = [&] {
    std::vector<unsigned long> px;
    if (XFixesCursorImage* c = XFixesGetCursorImage(dpy_)) {
      px.assign(c->pixels, c->pixels + c->width * c->height);
      px.push_back(c->width);
      XFree(c);
    }
    return px;
  };
  // What X shows for a font cursor, on a window of the test's own far from ours (each at its own
  // place: a move to where the pointer already is never ends its --sync wait).
  auto reference = [&](unsigned shape) {
    ::Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 600, 300 + (int)shape, 20, 20, 0, 0, 0);
    XDefineCursor(dpy_, w, XCreateFontCursor(dpy_, shape));
    XMapWindow(dpy_, w);
    XSync(dpy_, False);
    move_to(610, 310 + (int)shape);
    std::vector<unsigned long> px = image();
    XDestroyWindow(dpy_, w);
    XSync(dpy_, False);
    return px;
  };
  std::vector<unsigned long> ibeam = reference(XC_xterm), arrow = reference(XC_left_ptr);
  ASSERT_NE(ibeam, arrow);
  for (auto [hwnd, want, name] : {std::tuple{edit, &ibeam, "edit"}, std::tuple{button, &arrow, "button"}}) {
    POINT p{20, 10};
    ClientToScreen(hwnd, &p);
    std::thread mover([&] { move_to(p.x, p.y); });
    EXPECT_TRUE(PumpUntil([&] { return image() == *want; }, 5)) << "wrong cursor over the " << name;
    mover.join();
  }
#endif
}

// The X input focus is the activation: giving it to a window activates that window (and focuses
// it); taking it to a window of no program of ours leaves none active.
TEST_F(X11Display, XFocusActivatesAndDeactivates) {
  HWND other = CreateWindowExA(0, "X11Test", "Other", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 400, 50, 120, 80,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return vx::user::X11WindowOf((uint32_t)(uintptr_t)other) != 0; }));
  ::Window other_xid = vx::user::X11WindowOf((uint32_t)(uintptr_t)other);
  // With no window manager the driver gives the X focus to the window activated, once it is
  // mapped; until then the X focus still lies on hwnd_ and focusing hwnd_ would change nothing.
  auto x_focus = [&] {
    ::Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &w, &revert);
    return w;
  };
  ASSERT_TRUE(PumpUntil([&] { return x_focus() == other_xid; })) << "the X focus did not follow the activation";
  ::Window stranger = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 20, 20, 0, 0, 0);
  XMapWindow(dpy_, stranger);
  auto focus_x = [&](::Window w) {
    // The window must be viewable before it can take the focus.
    PumpUntil([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
    });
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XSync(dpy_, False);
  };

  focus_x(xid_);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd_ && GetFocus() == hwnd_; }))
      << "active " << GetActiveWindow() << " focus " << GetFocus();
  focus_x(other_xid);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }));
  focus_x(stranger);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr && GetFocus() == nullptr; }));
  XDestroyWindow(dpy_, stranger);
  DestroyWindow(other);
}

TEST_F(X11Display, MonitorsComeFromTheXServer) {
  int cx = DisplayWidth(dpy_, DefaultScreen(dpy_)), cy = DisplayHeight(dpy_, DefaultScreen(dpy_));
  // Two monitors side by side on the server's screen, the right one primary.
  Window root = DefaultRootWindow(dpy_);
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo m = {};
    m.name = XInternAtom(dpy_, i ? "VX-RIGHT" : "VX-LEFT", False);
    m.primary = i == 1;
    m.x = i * (cx / 2);
    m.width = cx / 2;
    m.height = cy;
    m.mwidth = 100;
    m.mheight = 100;
    m.noutput = 0;
    XRRSetMonitor(dpy_, root, &m);
  }
  XSync(dpy_, False);
  MONITORINFO right = {};
  right.cbSize = sizeof right;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint({cx - 10, 10}, MONITOR_DEFAULTTONEAREST), &right));
  RECT want = {cx / 2, 0, cx / 2 + cx / 2, cy};
  EXPECT_TRUE(EqualRect(&right.rcMonitor, &want));
  EXPECT_EQ(right.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  MONITORINFO left = {};
  left.cbSize = sizeof left;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST), &left));
  EXPECT_EQ(left.rcMonitor.right, cx / 2);
  EXPECT_EQ(left.dwFlags, 0u);
  XRRDeleteMonitor(dpy_, root, XInternAtom(dpy_, "VX-LEFT", False));
  XRRDeleteMonitor(dpy_, root, XInternAtom(dpy_, "VX-RIGHT", False));
  XSync(dpy_, False);
}

}  // namespace
