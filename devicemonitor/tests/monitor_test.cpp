// The monitor's start-up, channels, timer, power and device events, and its tray icon.
#include "devicemonitor/tests/monitor_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/user/icons.h"

#include <atomic>
#include <thread>

using namespace devmon_test;

namespace {

class Monitor : public MonitorFixture {};

// The static vector keeps the copied icons alive after the return. Each call refills it, so a
// pointer from an earlier call must not be used afterwards. Only the first icon is looked at, and
// null means the tray is empty.
const vx::shell::TrayIcon* trayIcon() {
  static std::vector<vx::shell::TrayIcon> icons;
  icons = vx::shell::TrayIcons();
  return icons.empty() ? nullptr : &icons.front();
}

}  // namespace

TEST_F(Monitor, StartsOncePerSessionAndMinusUOnlyEndsARunningOne) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  int code = -1;
  // Refusing to run is not an error here: start returns false while the exit code is 0, and no
  // window is made. The second monitor further down ends the same way.
  EXPECT_FALSE(start("-u", &code)) << "-u with none running starts nothing";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(monitor_->window(), nullptr);

  ASSERT_TRUE(start());
  // start replaces monitor_, which would destroy the running monitor. It is moved out so that it
  // is still there when the second one looks for it.
  auto first = std::move(monitor_);
  EXPECT_EQ(first->instanceName(), CMonitor::instanceNameFor("kest", vx::session::SessionId()));
  EXPECT_EQ(first->instanceName(), "monitor_kest_" + vx::session::SessionId() + "_running");
  EXPECT_FALSE(start("", &code)) << "a second monitor of the session";
  EXPECT_EQ(code, 0);

  // Where the login manager does not know the process, the session comes from the environment.
  setenv("XDG_SESSION_ID", "other-session", 1);
  // The check runs only where the session id follows the environment variable; elsewhere the id is
  // unchanged and a further monitor would be refused.
  if (vx::session::SessionId() == "other-session") {
    EXPECT_TRUE(start()) << "another session runs its own";
    EXPECT_EQ(monitor_->instanceName(), "monitor_kest_other-session_running");
  }
  monitor_.reset();
  // The first monitor goes back into the fixture so that TearDown destroys its window.
  monitor_ = std::move(first);
}

TEST_F(Monitor, EnumeratesNetworkDevicesFirstAndOpensEveryChannel) {
  // The network device is listed between the two USB ones, so finding it at index 0 shows that the
  // order comes from the monitor and not from the list. The USB devices keep their order.
  devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"net-1", "Vorn N2", "HBN3"}, {"usb-2", "Vorn K32", "USB1"}});
  ASSERT_TRUE(start());
  ASSERT_EQ(monitor_->deviceCount(), 3);
  EXPECT_EQ(monitor_->devices()[0].portName(), "net-1");
  EXPECT_EQ(monitor_->devices()[1].portName(), "usb-1");
  EXPECT_EQ(monitor_->devices()[2].portName(), "usb-2");
  EXPECT_EQ(monitor_->countDevices("LOCAL_TRANSPORT"), 2);
  EXPECT_EQ(monitor_->countDevices("NETWORK_TRANSPORT"), 1);
  EXPECT_EQ(monitor_->countUnopened(), 0);
  for (const char* port : {"usb-1", "usb-2", "net-1"}) {
    // The fake transport's journal shows that the calls reached the library, which the monitor's
    // own counters could not prove.
    EXPECT_TRUE(devices_.journalHas(std::string("open ") + port)) << port;
    EXPECT_TRUE(devices_.journalHas(std::string("register-notifications ") + port)) << port;
  }
  ASSERT_NE(trayIcon(), nullptr);
  EXPECT_EQ(monitor_->trayIconId(), kIconWorking);
  EXPECT_EQ(trayIcon()->tip, "Vendrix Framewell ");
  EXPECT_EQ(trayIcon()->callback_message, kTrayCallback);
}

TEST_F(Monitor, FailedChannelsShowTheFailedIconAndAreRetriedOnEveryTick) {
  devices_.write({{"usb-1", "Vorn K31", "USB1", /*failOpen=*/true}});
  ASSERT_TRUE(start());
  EXPECT_EQ(monitor_->trayIconId(), kIconFailed);
  EXPECT_EQ(monitor_->countUnopened(), 1);
  // The list is rewritten without the failure flag, so the next open of the same port succeeds.
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  // send goes through SendMessageA, which returns after the window has handled the message, so the
  // results can be checked at once without pumping.
  send(WM_TIMER, kTimerId);
  EXPECT_EQ(monitor_->countUnopened(), 0);
  EXPECT_EQ(monitor_->trayIconId(), kIconWorking);

  // The library reports the channel failed: with every local device failed, the icon says so.
  ASSERT_TRUE(vx::hid::InjectFakeNotification(devices_.list(), "usb-1", 2));
  // The new state is polled for, as the notification need not have been handled when the injecting
  // call returns.
  EXPECT_TRUE(waitFor([&] { return monitor_->trayIconId() == kIconFailed; }));
  ASSERT_TRUE(vx::hid::InjectFakeNotification(devices_.list(), "usb-1", 1));
  EXPECT_TRUE(waitFor([&] { return monitor_->trayIconId() == kIconWorking; }));
}

TEST_F(Monitor, WithoutDevicesThereIsNoIconAndEachTickSaysSo) {
  ASSERT_TRUE(start());
  EXPECT_EQ(monitor_->deviceCount(), 0);
  EXPECT_EQ(trayIcon(), nullptr);
  send(WM_TIMER, kTimerId);
  send(WM_TIMER, kTimerId);
  std::string log = logText();
  size_t count = 0;
  // Start-up and the two ticks give three matches. The check accepts more, so a further report
  // does not break it.
  for (size_t at = log.find("No Devices attached!"); at != std::string::npos;
       at = log.find("No Devices attached!", at + 1))
    ++count;
  EXPECT_GE(count, 3u) << log;  // start-up and each tick
}

TEST_F(Monitor, SuspendWithoutAQueryClosesTheChannelsAndResumeReopensThem) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  ASSERT_TRUE(start());
  send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  // Journal counts add up over the whole test: the close count goes from 1 to 2 and the open count
  // from 1 through 2 to 3.
  EXPECT_EQ(devices_.journalCount("close usb-1"), 1);
  EXPECT_EQ(monitor_->countUnopened(), 1);
  send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
  // The test sends a tick after each resume message before it expects the channel to be open
  // again.
  send(WM_TIMER, kTimerId);
  EXPECT_EQ(devices_.journalCount("open usb-1"), 2);
  EXPECT_EQ(monitor_->countUnopened(), 0);

  // With a query first, the suspend itself closes nothing more.
  send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND);
  send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  EXPECT_EQ(devices_.journalCount("close usb-1"), 2);
  send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
  send(WM_TIMER, kTimerId);
  EXPECT_EQ(devices_.journalCount("open usb-1"), 3);
}

TEST_F(Monitor, AnAttachedDeviceIsPickedUpAndItsChannelOpened) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  ASSERT_TRUE(start());
  devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"usb-2", "Vorn K32", "USB1"}});
  // The device watch posts the change to the window.
  EXPECT_TRUE(pumpUntil([&] { return monitor_->deviceCount() == 2; }));
  EXPECT_TRUE(devices_.journalHas("open usb-2"));
  EXPECT_EQ(monitor_->countUnopened(), 0);
}

TEST_F(Monitor, TheBrandWordInTheConfigurationTurnsTheInkIconOn) {
  struct Case {
    const char* path;
    // The word is found anywhere in the path and its case counts: XVornX turns the flag on, while
    // vorn in lower case does not.
    int oem;
  } cases[] = {{"SOFTWARE\\Vendrix\\Vorn", 1}, {"SOFTWARE\\Vendrix\\vorn", 0}, {"SOFTWARE\\XVornX", 1}};
  for (const auto& c : cases) {
    // SetUp has already written a configuration, so it is replaced before the monitor starts and
    // reads it.
    writeConfig(c.path);
    ASSERT_TRUE(start()) << c.path;
    EXPECT_EQ(monitor_->oemFlag(), c.oem) << c.path;
    DestroyWindow(monitor_->window());
    monitor_.reset();
  }
}

TEST_F(Monitor, InOemModeALowInkLevelShowsTheInkIcon) {
  devices_.write({{"usb-1", "Vorn K31", "USB1", /*failOpen=*/true}});
  ASSERT_TRUE(start());
  ASSERT_EQ(monitor_->oemFlag(), 1);
  // The tick matters: right after start-up a device that cannot be opened gives the failed icon,
  // as the retry test checks. After a tick with the OEM flag set, the working icon is expected.
  send(WM_TIMER, kTimerId);
  // No ink information: the working icon, even with every local device failed.
  EXPECT_EQ(monitor_->trayIconId(), kIconWorking);
}

TEST_F(Monitor, ExitFromTheMenuClosesTheMonitor) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  ASSERT_TRUE(start());
  // The hook answers the popup menu with the exit command, so the test does not hang waiting for a
  // user's choice.
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) { return std::optional<int>(kCommandExit); });
  // The handle is read before the click, because the window is gone afterwards.
  HWND window = monitor_->window();
  ASSERT_TRUE(vx::shell::ClickTrayIcon(window, kTrayIconId, WM_RBUTTONDOWN));
  vx::user::PumpPendingMessages();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(trayIcon(), nullptr);
  // The hook is global and would go on answering the menus and dialogs of later tests.
  vx::user::SetModalTestHook(nullptr);
}

namespace {

// The icon the tray shows, drawn on white, as 0x00RRGGBB pixels; kept as a picture too.
std::vector<uint32_t> drawTrayIcon(const std::string& artefact) {
  std::vector<uint32_t> pixels;
  const vx::shell::TrayIcon* icon = trayIcon();
  // Without an icon the result is empty, which callers can tell from a drawn icon's 1024 pixels.
  if (!icon || !icon->icon) return pixels;
  BITMAPINFO bi{};
  // The negative height makes the bitmap top-down, so the first pixel is the upper left one. At 32
  // bits each pixel fills exactly one uint32_t.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 32, 32};
  // Transparent parts of the icon show this white, so they match neither the green nor the red
  // that is counted later.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon->icon, 32, 32, 0, nullptr, DI_NORMAL);
  // The old bitmap is selected back so that ours is free of the device context before it is saved
  // and deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  // The bits belong to the bitmap and vanish with DeleteObject, so they are copied first.
  pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 32 * 32);
  // The top byte carries no colour and would disturb the comparison with 0x00RRGGBB values.
  for (auto& p : pixels) p &= 0xFFFFFF;
  std::string folder = buildDir() + "/test-artefacts";
  std::filesystem::create_directories(folder);
  vx::gdi::SaveBitmapPng(bitmap, (folder + "/" + artefact).c_str());
  DeleteObject(bitmap);
  return pixels;
}

int countNear(const std::vector<uint32_t>& pixels, uint32_t colour) {
  int n = 0;
  for (uint32_t p : pixels) {
    int dr = int(p >> 16) - int(colour >> 16), dg = int((p >> 8) & 255) - int((colour >> 8) & 255),
        db = int(p & 255) - int(colour & 255);
    // A pixel counts when its squared distance is below 1600. Against 60,200,60 the colour
    // 80,180,60 gives 400 + 400 = 800 and counts, while 60,240,60 gives exactly 1600 and does not.
    // The comparison adds 0 or 1.
    n += dr * dr + dg * dg + db * db < 40 * 40;
  }
  return n;
}

}  // namespace

TEST_F(Monitor, TheTrayShowsTheWorkingIconAndTheFailedOneWhenEveryLocalDeviceFailed) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  // This replaces the configuration from SetUp, whose path contains the brand word, and must come
  // before start.
  writeConfig("SOFTWARE\\Vendrix\\Plain");  // no ink icon
  ASSERT_TRUE(start());
  auto working = drawTrayIcon("kestrune_icon_working.png");
  ASSERT_FALSE(working.empty());
  EXPECT_GT(countNear(working, 0x3cc83c), 3) << "the green light of a working device";
  EXPECT_EQ(countNear(working, 0xc81e1e), 0);

  ASSERT_TRUE(vx::hid::InjectFakeNotification(devices_.list(), "usb-1", 2));
  ASSERT_TRUE(waitFor([&] { return monitor_->trayIconId() == kIconFailed; }));
  auto failed = drawTrayIcon("kestrune_icon_failed.png");
  EXPECT_GT(countNear(failed, 0xc81e1e), 20) << "the red mark of a failed device";
  EXPECT_EQ(countNear(failed, 0x3cc83c), 0);
}

TEST_F(Monitor, ReportsArrivingWhileTheListIsRebuiltReadNoFreedEntry) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"usb-2", "Vorn K32", "USB1"}});
  ASSERT_TRUE(start());
  // The handle is taken once, before the rebuilding starts, so the thread itself does not read the
  // device list through the fixture.
  int handle = handleOf("usb-2");
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  // End-of-session presses look the device up by its handle, as the library's threads do.
  std::thread presses([&] {
    // Byte 0 is the report id and byte 6 the button code; 153 ends a session. No session was
    // begun, so the presses do lookups without leaving scan messages.
    const uint8_t press[8] = {1, 0, 0, 0, 0, 0, 153, 0};
    while (!stop) {
      CMonitor::reportCallback(1, handle, press, 8);
      ++served;
    }
  });
  // Each message makes the monitor rebuild its device list on this thread while the other thread
  // keeps looking up a handle.
  for (int i = 0; i < 20; ++i) send(WM_DEVMODECHANGE);
  stop = true;
  // The thread must be joined before the checks, and before TearDown destroys the monitor it calls
  // into.
  presses.join();
  // Without at least one served report the test would pass without any overlap being possible.
  EXPECT_GT(served.load(), 0);
  EXPECT_EQ(monitor_->deviceCount(), 2);
  EXPECT_EQ(monitor_->countUnopened(), 0);
}

TEST_F(Monitor, ARestartedShellGetsTheIconBack) {
  devices_.write({{"usb-1", "Vorn K31", "USB1"}});
  ASSERT_TRUE(start());
  NOTIFYICONDATAA gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = monitor_->window();
  gone.uID = kTrayIconId;
  // The icon is removed behind the monitor's back, by window and id, which is how things stand
  // after a shell restart.
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
  ASSERT_EQ(trayIcon(), nullptr);
  // Registering the same text gives the same message number everywhere in the session, so this
  // matches the number the monitor registered.
  send(RegisterWindowMessageA("TaskbarCreated"));
  ASSERT_NE(trayIcon(), nullptr);
  EXPECT_EQ(monitor_->trayIconId(), kIconWorking);
  EXPECT_EQ(trayIcon()->tip, "Vendrix Framewell ");
}
