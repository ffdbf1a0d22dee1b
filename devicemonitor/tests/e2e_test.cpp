// The device monitor as a user meets it: kestrune started as a program over the fake transport,
// a scan button pressed on the device, and the scan handler scanning through SANE's test scanner
// into the user's scanned folder; and its icon docking in an X tray.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "devicemonitor/ScanHandoff.h"
#include "devicemonitor/tests/monitor_fixture.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/session/tests/fake_login.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/window_pixels.h"
#include "tools/xtest/xvfb.h"

using namespace devmon_test;
namespace fs = std::filesystem;

namespace {

pid_t startProgram(const std::vector<std::string>& argv, int* out = nullptr) {
  int pipeFds[2] = {-1, -1};
  if (out && pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (out) {
      dup2(pipeFds[1], 1);
      close(pipeFds[0]);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (out) {
    close(pipeFds[1]);
    *out = pipeFds[0];
  }
  return pid;
}

// The exit code, or -1 when the program has not ended within `seconds`.
int waitExit(pid_t pid, double seconds = 10) {
  int status = 0;
  bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> scans() {
  std::vector<fs::path> files;
  std::string folder = vx::kernel::RootPath(vx::kernel::RootArea::User, "Scanned");
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".tif") files.push_back(entry.path());
  return files;
}

std::string readLine(int fd, double seconds) {
  std::string line;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

class DeviceMonitorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    writeConfig();
    devices_.write({{"usb-1", "Vorn K31", "USB1"}});
    setenv("SANE_CONFIG_DIR", (std::string(getenv("VX_SOURCE_DIR")) + "/devicemonitor/tests/sane").c_str(), 1);
    setenv("VX_SCAN_DEVICE", "test", 1);
  }
  void TearDown() override {
    if (monitor_ > 0) {
      kill(monitor_, SIGKILL);
      waitpid(monitor_, nullptr, 0);
    }
    if (trayPid_ > 0) {
      kill(trayPid_, SIGTERM);
      waitpid(trayPid_, nullptr, 0);
    }
  }
  std::string program() const { return buildDir() + "/bin/kestrune"; }
  void startMonitor() {
    monitor_ = startProgram({program()});
    ASSERT_GT(monitor_, 0);
    ASSERT_TRUE(waitFor([&] { return devices_.journalHas("register-notifications usb-1"); }, 20))
        << "the monitor never opened the device's channel";
  }
  void stopMonitor() {
    EXPECT_EQ(waitExit(startProgram({program(), "-u"})), 0);
    EXPECT_EQ(waitExit(monitor_), 0) << "-u ends the running monitor";
    monitor_ = -1;
  }

  // The test tray on the display, then the monitor, whose icon docks there: the icon's X window
  // and its place (0 when it did not dock).
  struct DockedIcon {
    unsigned long xid = 0;
    int x = -1, y = -1;
  };
  DockedIcon startMonitorInTray() {
    int trayOut = -1;
    trayPid_ = startProgram({buildDir() + "/bin/vx_xtray"}, &trayOut);
    EXPECT_EQ(readLine(trayOut, 20), "ready");
    startMonitor();
    std::istringstream docked(readLine(trayOut, 20));
    std::string word;
    DockedIcon icon;
    docked >> word >> icon.xid >> icon.x >> icon.y;
    if (word != "docked") icon.xid = 0;
    return icon;
  }

  FakeDevices devices_;
  pid_t monitor_ = -1, trayPid_ = -1;
};

}  // namespace

TEST_F(DeviceMonitorProgram, AScanButtonScansTheMessagesAreaAtItsResolution) {
  startMonitor();
  EXPECT_EQ(waitExit(startProgram({program()})), 0) << "a second monitor of the session ends at once";

  // 75 dpi, 4 x 6 inches: 300 x 450 pixels.
  ASSERT_TRUE(vx::hid::InjectFakeReport(devices_.list(), "usb-1", {1, 0, 0x81, 0, 0, 0, 1, 0}));
  ASSERT_TRUE(waitFor([] { return scans().size() == 1; }, 30)) << "no scan arrived";
  std::ifstream in(scans()[0], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::string error;
  auto tiff = vx::imaging::TiffReader::Open(bytes, &error);
  ASSERT_TRUE(tiff) << error;
  // SANE's test scanner takes the area in whole millimetres.
  EXPECT_NEAR(tiff->info().width, 300, 3);
  EXPECT_NEAR(tiff->info().height, 450, 3);
  EXPECT_NEAR(tiff->info().xdpi, 75, 0.5);
  // The handler took the message it scanned from.
  EXPECT_TRUE(waitFor([] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    char name[256];
    DWORD size = sizeof name;
    bool any = RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return !any;
  }));

  // Two presses within a second give two scans.
  ASSERT_TRUE(vx::hid::InjectFakeReport(devices_.list(), "usb-1", {1, 0, 0x81, 0, 0, 0, 1, 0}));
  ASSERT_TRUE(vx::hid::InjectFakeReport(devices_.list(), "usb-1", {1, 1, 0x81, 0, 0, 0, 3, 1}));
  EXPECT_TRUE(waitFor([] { return scans().size() == 3; }, 30)) << scans().size() << " scans";
  stopMonitor();
}

TEST_F(DeviceMonitorProgram, ChannelsAreClosedBeforeTheSystemSleeps) {
  vx::session::testing::FakeLogin login;
  std::string address = login.Start();
  ASSERT_NE(address, "");
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  startMonitor();
  ASSERT_TRUE(waitFor([&] { return login.inhibits() == 1; })) << "the monitor holds a delay lock while awake";
  login.Emit(true);
  ASSERT_TRUE(waitFor([&] { return login.NewestReleased(); }));
  EXPECT_TRUE(devices_.journalHas("close usb-1")) << "closed before the lock was let go";
  login.Emit(false);
  EXPECT_TRUE(waitFor([&] { return login.inhibits() == 2; }));
  stopMonitor();
}

TEST_F(DeviceMonitorProgram, TheIconDocksInTheXTray) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  const DockedIcon icon = startMonitorInTray();
  ASSERT_TRUE(icon.xid) << "the icon did not dock";
  const int x = icon.x;
  char* tip = nullptr;
  ASSERT_TRUE(XFetchName(dpy, icon.xid, &tip));
  EXPECT_STREQ(tip, "Vendrix Framewell ");
  XFree(tip);
  // The tray strip with the icon in it, for a person to look at; the icon is not blank.
  std::vector<uint32_t> strip;
  ASSERT_TRUE(waitFor([&] {
    strip = vx::xtest::XWindowPixels(dpy, DefaultRootWindow(dpy), 1024, 24);
    int coloured = 0;
    for (int row = 0; row < 24; ++row)
      for (int col = x; col < x + 24 && col < 1024; ++col) {
        uint32_t p = strip[size_t(row) * 1024 + col];
        coloured += p != 0xFFFFFF && p != 0;
      }
    return coloured > 50;
  }));
  vx::xtest::SavePixelsPng(strip, 1024, 24, "kestrune_tray.png");
  stopMonitor();
  XCloseDisplay(dpy);
}

// The override-redirect window another client mapped over the screen (a menu), or 0.
static unsigned long shownPopup(Display* dpy, unsigned long except) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (children[i] != except && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
        a.override_redirect && a.width > 40)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// A right click on the docked icon opens the monitor's menu at the pointer, and its last item ends
// the monitor.
TEST_F(DeviceMonitorProgram, ARightClickOpensTheMenuAtTheIconAndItsLastItemEndsTheMonitor) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  const DockedIcon icon = startMonitorInTray();
  ASSERT_TRUE(icon.xid) << "the icon did not dock";
  const int clickX = icon.x + 12, clickY = icon.y + 12;
  const std::string click = "xdotool mousemove --sync " + std::to_string(clickX) + " " + std::to_string(clickY) +
                            " click 3 >/dev/null 2>&1";
  ASSERT_EQ(system(click.c_str()), 0);
  unsigned long menu = 0;
  ASSERT_TRUE(waitFor([&] { return (menu = shownPopup(dpy, icon.xid)) != 0; }, 20)) << "no menu opened";
  XWindowAttributes a{};
  ASSERT_TRUE(waitFor([&] { return XGetWindowAttributes(dpy, menu, &a) && a.height > 40; }));
  const int screenWidth = DisplayWidth(dpy, DefaultScreen(dpy)), screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
  // Above the pointer, or below it where the screen has no room above (a tray along the top).
  EXPECT_TRUE(std::abs(a.y + a.height - clickY) <= 2 || std::abs(a.y - clickY) <= 2)
      << "the menu is not at the pointer: " << a.x << "," << a.y << " " << a.width << "x" << a.height;
  EXPECT_LE(a.x + a.width, screenWidth) << "the menu runs off the screen";
  EXPECT_GE(a.x + a.width, clickX) << "the menu is not at the icon";
  std::vector<uint32_t> screen;
  ASSERT_TRUE(waitFor([&] {
    screen = vx::xtest::XWindowPixels(dpy, DefaultRootWindow(dpy), screenWidth, screenHeight);
    return screen[size_t(a.y + 8) * screenWidth + (a.x + 8)] != 0;  // the menu is painted
  }));
  vx::xtest::SavePixelsPng(screen, screenWidth, screenHeight, "kestrune_tray_menu.png");

  // The last item, a few pixels above the menu's bottom edge.
  const std::string exit = "xdotool mousemove --sync " + std::to_string(a.x + a.width / 2) + " " +
                           std::to_string(a.y + a.height - 9) + " click 1 >/dev/null 2>&1";
  ASSERT_EQ(system(exit.c_str()), 0);
  EXPECT_EQ(waitExit(monitor_, 20), 0) << "the menu's last item did not end the monitor";
  monitor_ = -1;
  XCloseDisplay(dpy);
}
