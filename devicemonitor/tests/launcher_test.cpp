// The tray menu and the launcher: each item starts its program with exactly its arguments, from a
// folder whose name holds blanks; configuration values come through the configuration library.
#include "devicemonitor/tests/monitor_fixture.h"

using namespace devmon_test;

namespace {

// Drives the monitor's tray icon with a hook answering the menu in place of a user, and judges the
// outcome by the program starts that were recorded.
class TrayMenu : public MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    devices_.write({{"usb-1", "Vorn K31", "USB1"}});
    // The scan utility lives in the printer components' folder, under "3".
    driverFolder_ = vx::kernel::RootPath(vx::kernel::RootArea::Machine, "printer drivers", true);
    std::filesystem::create_directories(driverFolder_ + "/3");
    std::filesystem::create_symlink(buildDir() + "/bin/kestkodu", driverFolder_ + "/3/kestkodu");
    setenv("VX_PRINTER_DRIVER_DIR", driverFolder_.c_str(), 1);
  }
  void TearDown() override {
    // The hook is global and its lambda refers to a local of click() that is gone by now, so it is
    // removed before the rest is torn down.
    vx::user::SetModalTestHook(nullptr);
    MonitorFixture::TearDown();
  }
  // Clicks the icon with `mouse`, the menu answering `command`; what the menu showed.
  std::string click(UINT mouse, int command) {
    std::string shown;
    // The menu is described while it is open, and the returned command stands for the chosen item,
    // 0 for none. A click that opens no menu leaves the text empty.
    vx::user::SetModalTestHook([&](const vx::user::ModalRequest& request) {
      shown = vx::user::DescribeMenu(request.menu);
      return std::optional<int>(command);
    });
    EXPECT_TRUE(vx::shell::ClickTrayIcon(monitor_->window(), kTrayIconId, mouse));
    vx::user::PumpPendingMessages();
    return shown;
  }
  std::string driverFolder_;
};

}  // namespace

TEST_F(TrayMenu, ItemsStartTheirProgramsWithExactlyTheirArguments) {
  ASSERT_TRUE(start());
  struct Case {
    UINT mouse;
    int command;
    std::vector<std::string> argv;
  } cases[] = {
      {WM_LBUTTONDBLCLK, 0, {folder_ + "/kestwqn"}},
      {WM_RBUTTONDOWN, kCommandImaging, {folder_ + "/kestwqn"}},
      {WM_RBUTTONDOWN, kCommandSupport, {folder_ + "/kestbrox"}},
      {WM_RBUTTONDOWN, kCommandButtonSettings, {folder_ + "/kestbrox", "/m=2"}},
      {WM_RBUTTONDOWN, kCommandAdvisor, {driverFolder_ + "/3/kestkodu", "/M=K31", "R88", "/T=100"}},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    click(c.mouse, c.command);
    ++expected;
    // The programs log themselves from their own processes, so each case waits for its line before
    // the next click. The third case waits for three lines, and the last of them must be its own.
    ASSERT_TRUE(waitFor([&] { return siblingStarts().size() >= expected; })) << c.command;
    EXPECT_EQ(siblingStarts().back(), c.argv) << c.command;
  }
}

TEST_F(TrayMenu, TheMenuHoldsTheMonitorsTextsAndADismissedMenuStartsNothing) {
  ASSERT_TRUE(start());
  std::string shown = click(WM_RBUTTONDOWN, 0);
  EXPECT_NE(shown.find("Vendrix Framewell"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Pellmar des Vendrix R88"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Scan-Taste-Funktion ändern"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Beenden (Deaktiviert die Kommunikation des Vendrix R88 Series)"), std::string::npos);
  // A missing "Ratgeber" fails here too, since npos is not less than any position.
  EXPECT_LT(shown.find("Ratgeber"), shown.find("Scan-Taste")) << shown;
  click(WM_RBUTTONDOWN, 0);
  // A start that must not happen cannot be waited for, so a fixed pause gives a wrongly started
  // program time to log itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(siblingStarts().empty());
  EXPECT_TRUE(IsWindow(monitor_->window()));
}

TEST_F(TrayMenu, AConfiguredProgramStartsInPlaceOfTheSibling) {
  std::string other = vx::kernel::RootPath(vx::kernel::RootArea::User, "My Tools", true) + "/imaging viewer";
  // Both paths lead to the same recorder, but it logs the path it was started by, which tells the
  // configured program from the sibling. The blank in the name must survive as part of one
  // argument.
  std::filesystem::create_symlink(buildDir() + "/bin/kestwqn", other);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // monitor starts.
  std::ofstream(vx::kernel::RootPath(vx::kernel::RootArea::Machine, "kestprograms.ini"))
      << "[Programs]\nwqn=" << other << "\n";
  ASSERT_TRUE(start());
  click(WM_LBUTTONDBLCLK, 0);
  ASSERT_TRUE(waitFor([&] { return siblingStarts().size() == 1; }));
  EXPECT_EQ(siblingStarts()[0], std::vector<std::string>{other});
}

TEST(LauncherConfig, ValuesComeThroughTheConfigurationLibraryAndMissingOnesAreMissing) {
  writeConfig();
  Launcher launcher("kest", "/nowhere");
  EXPECT_EQ(launcher.configText(kConfigRegistryPath).value_or("?"), kConfigPath);
  EXPECT_EQ(launcher.configText(kConfigProductKey).value_or("?"), kProduct);
  EXPECT_FALSE(launcher.configText(4711).has_value());
  // Only the prefix differs from the launcher above, yet the number that was found there now gives
  // no value.
  Launcher noLibrary("none", "/nowhere");
  EXPECT_FALSE(noLibrary.configText(kConfigRegistryPath).has_value());
  // A program that does not exist is answered with 0, not an exception.
  EXPECT_EQ(noLibrary.runProgram({"/nowhere/program"}, false), 0);
}
