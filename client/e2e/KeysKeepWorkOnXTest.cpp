// faxdesk on an X display, worked by keys as a person works it: the first start's sender details
// survive Enter after the focus passed over "Later", and Alt+F4 on an open menu closes the menu,
// not the window (the key itself without a window manager, the manager's close with openbox).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/e2e/FaxdeskOnX.h"

namespace vx::client::testing {
namespace {

constexpr const char* kMainWindowTitle = "Vendrix Fax";

// A text setting of the client in the user's profile ("" when there is none).
std::string StoredText(const char* section, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ClientProfileKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char value[256] = {};
  DWORD size = sizeof value - 1, type = 0;
  const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

using KeysKeepWorkOnX = FaxdeskOnX;

// The first start asks for the sender's details. A person types a name, Shift+Tab goes to "Later"
// (which shows the default border) and Tab back to the name: Enter is OK's, the details are kept
// and the first start goes on to the modem.
TEST_F(KeysKeepWorkOnX, TheFirstStartsSenderDetailsSurviveEnterAfterTabOverLater) {
  ASSERT_TRUE(WriteClientProfileInt("Settings", "FirstTime", 1));
  const Window sender = Start({}, "Sender Information");
  ASSERT_TRUE(sender) << "the first start asked for no sender";
  Settled(x_->Box(sender));
  x_->MoveTo(sender, 100, 40);  // without a window manager the keys go where the pointer is
  ASSERT_TRUE(x_->Type("Ann Sender"));
  ASSERT_TRUE(x_->Press("Shift+Tab"));
  KeepScreen("first-start-sender-on-later.png");
  ASSERT_TRUE(x_->Press("Tab"));
  KeepScreen("first-start-sender-back-on-the-name.png");
  ASSERT_TRUE(x_->Press("Return"));
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return !x_->FindTopLevel("Sender Information"); })) << "Enter did nothing";
  EXPECT_EQ(run_->Wait(2000), vx::uidrive::testing::FaxdeskRun::kStillRunning) << "faxdesk ended: Enter pressed Later";
  EXPECT_TRUE(vx::xtest::PollUntil([&] { return StoredText("UserInformation", "Name") == "Ann Sender"; }))
      << "the typed name was not kept";
  EXPECT_TRUE(x_->WaitForTopLevel("Fax Modem", 30000)) << "the first start did not go on to the modem";
  KeepScreen("first-start-after-enter.png");
}

// A menu open on the main window, then Alt+F4: the menu closes and the main window stays.
TEST_F(KeysKeepWorkOnX, AltF4OnAnOpenMenuClosesOnlyTheMenu) {
  struct Case {
    const char* name;
    bool manager;  // openbox takes Alt+F4 and asks the window to close
    bool context;  // the sent list's context menu, else File on the menu bar
  } const kCases[] = {
      {"file-menu-alt-f4", false, false},
      {"context-menu-openbox-alt-f4", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vx::xtest::WindowManager manager;
    std::string why;
    if (c.manager && !manager.Start(&why)) {
      ADD_FAILURE() << why;
      continue;
    }
    const Window main = Start({"dlg", "5000"}, kMainWindowTitle);
    ASSERT_TRUE(main) << "no main window";
    Settled(x_->Box(main));
    const std::vector<Window> before = x_->Popups();  // a window manager may keep some of its own
    const POINT client = {DialogClientOrigin().x, DialogClientOrigin().y + GetSystemMetrics(SM_CYMENU)};
    const RECT list = DialogPixels({8, 40, 308, 126});  // the sent faxes' list
    if (c.context) {
      x_->ClickAt(main, client.x + list.left + 40, client.y + list.top + 26, 3);
    } else {
      x_->ClickAt(main, FrameWidth() + 12, MenuBarMiddle());
    }
    Window menu = 0;
    ASSERT_TRUE(vx::xtest::PollUntil([&] {
      for (Window w : x_->Popups())
        if (std::find(before.begin(), before.end(), w) == before.end()) menu = w;
      return menu != 0;
    })) << "the menu did not open";
    Settled(x_->Box(menu));
    KeepScreen(std::string(c.name) + "-open.png");
    ASSERT_TRUE(x_->Press("Alt+F4"));
    EXPECT_TRUE(vx::xtest::PollUntil([&] { return x_->Box(menu).empty(); })) << "the menu stayed open";
    EXPECT_EQ(run_->Wait(2000), vx::uidrive::testing::FaxdeskRun::kStillRunning) << "Alt+F4 closed the main window";
    EXPECT_TRUE(x_->FindTopLevel(kMainWindowTitle));
    KeepScreen(std::string(c.name) + "-closed.png");
    run_.reset();
  }
}

}  // namespace
}  // namespace vx::client::testing
