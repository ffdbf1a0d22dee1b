/*
 * Creates the server's main frame in the test process and checks its tray icon, how it closes and
 * where it finds the client's command line. The frame learns about the fax sessions through three
 * hooks, which the fixture answers from plain fields, so a test changes the server's apparent
 * state by setting a field. Window and tray messages take effect when the test pumps them, and a
 * delayed close also needs Poll(). The resources are loaded before a frame is made and freed after
 * it is gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/icons.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "server/ServerFrame.h"

namespace vx::server {
namespace {

class ServerFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryA("sarvres");
    ASSERT_NE(resources_, nullptr);
    // The hooks capture the fixture and read its fields at each call, so a change made after the
    // frame was created still counts.
    hooks_.sessions_idle = [this] { return idle_; };
    hooks_.stop_all = [this] { ++stops_; };
    hooks_.pending_count = [this] { return pending_; };
  }
  void TearDown() override { FreeLibrary(resources_); }

  HINSTANCE resources_ = nullptr;
  ServerFrameHooks hooks_;
  bool idle_ = true;
  int stops_ = 0;
  int pending_ = 0;
};

TEST_F(ServerFrameTest, TrayTipCountsQueuedFaxes) {
  CMainFrame frame(GetModuleHandleA(nullptr), resources_, false, false, hooks_);
  ASSERT_TRUE(frame.Create());
  EXPECT_EQ(FindWindowA(nullptr, kServerWindowTitle), frame.Window());
  auto icons = shell::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, "Tolvex Fax Server");
  EXPECT_EQ(icons[0].callback_message, kTrayCallbackMessage);
  // The tray shows the frame's own icon, the 32-pixel fax glyph of the resources.
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icons[0].icon, &info));
  BITMAP bitmap = {};
  ASSERT_NE(GetObjectA(info.hbmColor, sizeof bitmap, &bitmap), 0);
  EXPECT_EQ(bitmap.bmWidth, 32);
  EXPECT_EQ(bitmap.bmHeight, 32);
  // GetIconInfo hands out copies of both bitmaps, which the caller has to delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  pending_ = 2;
  // Changing the count does not touch the tip; the frame asks for it when the mouse moves over the
  // icon, and the pump delivers that message.
  ASSERT_TRUE(shell::ClickTrayIcon(frame.Window(), 0, WM_MOUSEMOVE));
  vx::user::PumpPendingMessages();
  EXPECT_EQ(shell::TrayIcons()[0].tip, "Tolvex Fax Server - 2 fax(es) waiting");
  pending_ = 0;
  shell::ClickTrayIcon(frame.Window(), 0, WM_MOUSEMOVE);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(shell::TrayIcons()[0].tip, "Tolvex Fax Server - no faxes waiting");
}

TEST_F(ServerFrameTest, HiddenFrameHasNoTrayIcon) {
  // The last flag is what differs from the other tests' frames: the window is created but no icon
  // is added.
  CMainFrame frame(GetModuleHandleA(nullptr), resources_, false, true, hooks_);
  ASSERT_TRUE(frame.Create());
  EXPECT_TRUE(shell::TrayIcons().empty());
}

TEST_F(ServerFrameTest, CloseWhileBusyStopsSessionsAndClosesOnceTheyEnded) {
  CMainFrame frame(GetModuleHandleA(nullptr), resources_, false, false, hooks_);
  ASSERT_TRUE(frame.Create());
  // With sessions still busy, the close command may only ask them to stop; the window has to stay
  // until they have ended.
  idle_ = false;
  SendMessageA(frame.Window(), WM_COMMAND, kCmdCloseServer, 0);
  vx::user::PumpPendingMessages();
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(frame.ClosePending());
  EXPECT_NE(frame.Window(), nullptr);
  EXPECT_TRUE(shell::TrayIcons().empty());  // the icon goes with the first close request
  // A second close request while the first is pending must not stop the sessions again.
  SendMessageA(frame.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(stops_, 1);
  // Polling while the sessions are busy changes nothing; the same call closes the window once
  // `idle_` is true.
  frame.Poll();
  vx::user::PumpPendingMessages();
  EXPECT_NE(frame.Window(), nullptr);
  idle_ = true;
  frame.Poll();
  vx::user::PumpPendingMessages();
  EXPECT_EQ(frame.Window(), nullptr);
}

TEST_F(ServerFrameTest, ClientCommandLineIsTheWholeRegistryValue) {
  // With no value in the registry the result is an empty string, so this check must come before
  // the key is written.
  EXPECT_EQ(CMainFrame::ClientCommandLine(), "");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClientApplicationKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // 13 + 300 + 12 = 325 characters, more than a MAX_PATH buffer of 260 holds, so a cut value would
  // show.
  const std::string command = "/opt/fax/bin/" + std::string(300, 'c') + " --from-port";
  // The null name selects the key's default value, and the size includes the closing NUL.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD(command.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(CMainFrame::ClientCommandLine(), command);
}

}  // namespace
}  // namespace vx::server
