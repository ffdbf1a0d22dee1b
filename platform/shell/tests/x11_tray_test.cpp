// Tray icons on X11 under an X server of the test's own: docked into a tiny XEmbed tray
// (tools/xtest/xtray) when one runs, a small window of their own when none does (one that never
// takes the keyboard from the window a person types into, stays out of task lists and goes into a
// tray that starts later); a click sent with xdotool reaches the icon's callback message either way.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/shell.h"
#include "platform/user/icons.h"
#include "platform/user/user.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr UINT kCallback = WM_APP + 7;
constexpr UINT kIconId = 3;

std::mutex g_mu;
std::vector<std::pair<WPARAM, LPARAM>> g_callbacks;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kCallback) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_callbacks.emplace_back(wp, lp);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

bool Called(LPARAM mouse_message) {
  std::lock_guard<std::mutex> lock(g_mu);
  for (auto& [wp, lp] : g_callbacks)
    if (wp == kIconId && lp == mouse_message) return true;
  return false;
}

// A line from a child's output, waiting at most `seconds`.
std::string ReadLine(FILE* f, int seconds) {
  pollfd p{fileno(f), POLLIN, 0};
  char line[256];
  if (poll(&p, 1, seconds * 1000) <= 0 || !fgets(line, sizeof line, f)) return "";
  return line;
}

class X11Tray : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "TrayOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "TrayOwner", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    ASSERT_TRUE(vx::user::X11DisplayActive());
  }
  void TearDown() override {
    if (tray_pid_ > 0) {
      kill(tray_pid_, SIGTERM);
      waitpid(tray_pid_, nullptr, 0);
    }
    if (tray_) fclose(tray_);
    if (owner_) DestroyWindow(owner_);
    if (dpy_) XCloseDisplay(dpy_);
  }

  // Starts the test tray and waits until it runs; false (the case skipped) when it is not built.
  bool StartTray() {
    const char* build = getenv("VX_BUILD_DIR");
    std::string tool = std::string(build ? build : ".") + "/bin/vx_xtray";
    if (access(tool.c_str(), X_OK) != 0) {
      ADD_FAILURE() << "the test tray is not built: " << tool;
      return false;
    }
    int out[2];
    if (pipe(out) != 0) return false;
    tray_pid_ = fork();
    if (tray_pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(tool.c_str(), "vx_xtray", (char*)nullptr);
      _exit(127);
    }
    close(out[1]);
    tray_ = fdopen(out[0], "r");
    return tray_ && ReadLine(tray_, 20) == "ready\n";
  }
  // The window the tray says it docked next (0: none within 20 s); its place in `x`, `y`.
  unsigned long Docked(int* x = nullptr, int* y = nullptr) {
    std::istringstream docked(ReadLine(tray_, 20));
    std::string word;
    unsigned long xid = 0;
    int dx = -1, dy = -1;
    docked >> word >> xid >> dx >> dy;
    if (x) *x = dx;
    if (y) *y = dy;
    return word == "docked" ? xid : 0;
  }
  bool Viewable(unsigned long xid) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy_, xid, &a) && a.map_state == IsViewable;
  }
  // The icon's window once it is viewable (0: not within the time).
  unsigned long ViewableIconWindow() {
    unsigned long xid = 0;
    vx::xtest::PumpUntil([&] {
      xid = vx::user::X11TrayIconWindow(vx::shell::TrayIconKey(owner_, kIconId));
      return xid && Viewable(xid);
    });
    return xid && Viewable(xid) ? xid : 0;
  }
  // Atoms of a 32-bit list property of the window.
  std::vector<Atom> Atoms(unsigned long xid, const char* name) {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> out;
    if (XGetWindowProperty(dpy_, xid, XInternAtom(dpy_, name, False), 0, 32, False, XA_ATOM, &got, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < count; ++i) out.push_back(reinterpret_cast<Atom*>(data)[i]);
    if (data) XFree(data);
    return out;
  }
  bool Has(const std::vector<Atom>& atoms, const char* name) {
    const Atom a = XInternAtom(dpy_, name, False);
    return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
  }

  void AddIcon() {
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner_;
    nid.uID = kIconId;
    nid.uFlags = NIF_MESSAGE | NIF_TIP | NIF_ICON;
    nid.uCallbackMessage = kCallback;
    nid.hIcon = LoadIconA(nullptr, "FAX");
    strcpy(nid.szTip, "Fax server: ready");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
  }

  unsigned long IconWindow() {
    unsigned long xid = 0;
    vx::xtest::PumpUntil([&] { return (xid = vx::user::X11TrayIconWindow(vx::shell::TrayIconKey(owner_, kIconId))) != 0; });
    return xid;
  }

  // Clicks the screen point with xdotool and waits for the callback of the press and the release.
  void ClickAndExpectCallbacks(int x, int y) {
    std::string cmd = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                      " click 1 >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_TRUE(vx::xtest::PumpUntil([] { return Called(WM_LBUTTONDOWN) && Called(WM_LBUTTONUP); }));
    // The owner opens its menu at the cursor: that is where the click was.
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, x);
    EXPECT_EQ(cursor.y, y);
  }

  vx::xtest::Xvfb xvfb_;
  FILE* tray_ = nullptr;  // the test tray's output
  pid_t tray_pid_ = -1;
  Display* dpy_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(X11Tray, IconDocksIntoTheTrayAndClicksReachTheCallback) {
  ASSERT_TRUE(StartTray());
  AddIcon();
  unsigned long xid = IconWindow();
  ASSERT_NE(xid, 0u);
  int x = -1, y = -1;
  EXPECT_EQ(Docked(&x, &y), xid);
  char* tip = nullptr;
  ASSERT_TRUE(XFetchName(dpy_, xid, &tip));
  EXPECT_STREQ(tip, "Fax server: ready");
  XFree(tip);

  ClickAndExpectCallbacks(x + 12, y + 12);
}

TEST_F(X11Tray, WithoutATrayTheIconIsAWindowOfItsOwn) {
  AddIcon();
  unsigned long xid = IconWindow();
  ASSERT_NE(xid, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(vx::xtest::PumpUntil([&] {
    return XGetWindowAttributes(dpy_, xid, &a) && a.map_state == IsViewable;
  }));
  int x, y;
  ::Window child;
  XTranslateCoordinates(dpy_, xid, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x + a.width, 1024);  // at the bottom right of the screen
  EXPECT_EQ(y + a.height, 768);
  ClickAndExpectCallbacks(x + a.width / 2, y + a.height / 2);

  // The window shows the icon's own pixels: a plain red icon given to it fills it with red.
  std::vector<uint32_t> red(16 * 16, 0x00FF0000);
  std::vector<uint8_t> opaque(16 * 16 / 8, 0);
  ICONINFO info = {TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, opaque.data()), CreateBitmap(16, 16, 1, 32, red.data())};
  HICON red_icon = CreateIconIndirect(&info);
  ASSERT_NE(red_icon, nullptr);
  NOTIFYICONDATAA change{};
  change.cbSize = sizeof change;
  change.hWnd = owner_;
  change.uID = kIconId;
  change.uFlags = NIF_ICON;
  change.hIcon = red_icon;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &change));
  auto red_share = [&] {
    XImage* image = XGetImage(dpy_, xid, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return 0.0;
    int n = 0;
    for (int py = 0; py < a.height; ++py)
      for (int px = 0; px < a.width; ++px) n += (XGetPixel(image, px, py) & 0xFFFFFF) == 0xFF0000;
    XDestroyImage(image);
    return double(n) / (a.width * a.height);
  };
  EXPECT_TRUE(vx::xtest::PumpUntil([&] { return red_share() > 0.9; })) << "red share " << red_share();

  // Deleting the icon takes its window away.
  NOTIFYICONDATAA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner_;
  nid.uID = kIconId;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
  EXPECT_EQ(vx::user::X11TrayIconWindow(vx::shell::TrayIconKey(owner_, kIconId)), 0u);
}

// With a window manager and no tray, the stand-in comes up while a person types into another
// window: the keys still go there, and the stand-in asks never to take them, is a dock (kept in
// place, above, on every desktop) left out of task lists and pagers, bottom right.
TEST_F(X11Tray, TheStandInNeverTakesTheKeyboardAndStaysOutOfTaskLists) {
  vx::xtest::WindowManager manager;
  std::string why;
  ASSERT_TRUE(manager.Start(&why)) << why;
  vx::xtest::XInput person;
  ASSERT_TRUE(person.ok()) << "no XTest extension";
  // The window the person types into, given the keyboard as a window manager gives it.
  const ::Window typing = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 300, 200, 300, 150, 0, 0, 0xFFFFFF);
  XStoreName(dpy_, typing, "Sender");
  XSelectInput(dpy_, typing, KeyPressMask);
  XMapWindow(dpy_, typing);
  XSync(dpy_, False);
  ASSERT_TRUE(vx::xtest::PumpUntil([&] { return Viewable(typing); })) << "the typing window did not show";
  ASSERT_TRUE(vx::xtest::PumpUntil([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    if (focus != typing) XSetInputFocus(dpy_, typing, RevertToParent, CurrentTime);
    return focus == typing;
  })) << "the typing window has no keyboard";

  AddIcon();
  const unsigned long xid = ViewableIconWindow();
  ASSERT_NE(xid, 0u) << "no stand-in";
  XWMHints* hints = XGetWMHints(dpy_, xid);
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE((hints->flags & InputHint) && !hints->input) << "the stand-in may take the keyboard";
  XFree(hints);
  EXPECT_TRUE(Has(Atoms(xid, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DOCK"));
  const std::vector<Atom> state = Atoms(xid, "_NET_WM_STATE");
  EXPECT_TRUE(Has(state, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(Has(state, "_NET_WM_STATE_SKIP_PAGER"));
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(dpy_, xid, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x + 24, 1024) << "not at the bottom right";
  EXPECT_EQ(y + 24, 768);

  // A key typed now reaches the typing window.
  vx::xtest::PumpUntil([] { return false; }, 1);  // the window manager's time to act on the stand-in
  ASSERT_TRUE(person.Press("a"));
  XEvent ev;
  EXPECT_TRUE(vx::xtest::PumpUntil([&] { return XCheckWindowEvent(dpy_, typing, KeyPressMask, &ev) != False; }))
      << "the key went elsewhere";
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  EXPECT_EQ(focus, typing);
  person.Keep(person.GrabScreen(), "x11-input/tray-stand-in-with-openbox.png");
  XDestroyWindow(dpy_, typing);
}

// An icon standing in goes into a tray that starts later, and stands in again when that tray goes.
TEST_F(X11Tray, TheStandInGoesIntoATrayThatStartsLaterAndBackWhenItGoes) {
  AddIcon();
  const unsigned long standing = ViewableIconWindow();
  ASSERT_NE(standing, 0u) << "no stand-in";
  ASSERT_TRUE(StartTray());
  const unsigned long docked = Docked();
  EXPECT_NE(docked, 0u) << "the icon did not go into the tray";
  EXPECT_EQ(docked, vx::user::X11TrayIconWindow(vx::shell::TrayIconKey(owner_, kIconId)));
  EXPECT_FALSE(Viewable(standing)) << "the stand-in stays beside the tray";
  kill(tray_pid_, SIGTERM);
  waitpid(tray_pid_, nullptr, 0);
  tray_pid_ = -1;
  const unsigned long again = ViewableIconWindow();
  ASSERT_NE(again, 0u) << "the icon went with the tray";
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(dpy_, again, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x + 24, 1024) << "not at the bottom right";
  EXPECT_EQ(y + 24, 768);
}

}  // namespace
