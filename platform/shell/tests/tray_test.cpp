// The headless tray record: add, modify, delete, tips, and clicks that reach the owner.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shell/shell.h"

namespace vx::shell {
namespace {

// Drives the headless tray through the public shell calls and checks the record that TrayIcons
// returns, plus the message a click leaves in the owner's queue. Both tests share one process-wide
// record and count on it being empty at the start: the first deletes its icon again, the second
// leaves two behind. Each test creates its own owner window, and the result of registering the
// class a second time is ignored.
HWND Owner() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TrayOwner";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "TrayOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TEST(Tray, AddModifyDeleteAndClick) {
  HWND owner = Owner();
  NOTIFYICONDATAA d = {};
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;  // the old, short layout
  d.hWnd = owner;
  d.uID = 0;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = 2025;
  strcpy(d.szTip, "Server idle");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));  // already there
  ASSERT_EQ(TrayIcons().size(), 1u);
  EXPECT_EQ(TrayIcons()[0].tip, "Server idle");
  // Only the tip is flagged, so the callback message set by the add has to survive the modify.
  d.uFlags = NIF_TIP;
  strcpy(d.szTip, "Sending 1 of 3");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
  EXPECT_EQ(TrayIcons()[0].tip, "Sending 1 of 3");
  EXPECT_EQ(TrayIcons()[0].callback_message, 2025u);

  ASSERT_TRUE(ClickTrayIcon(owner, 0, WM_LBUTTONDBLCLK));
  // A click is posted, not sent, so it has to be taken from the queue; wParam carries the icon id
  // and lParam the mouse message.
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, owner, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 2025u);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(m.lParam, WM_LBUTTONDBLCLK);
  EXPECT_FALSE(ClickTrayIcon(owner, 7, WM_LBUTTONDOWN));

  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
  EXPECT_TRUE(TrayIcons().empty());
  // Smaller than the shortest accepted layout, so the call fails before the record is looked at.
  d.cbSize = 10;
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
}

TEST(Tray, TipsAreCutToTheirFieldAndAtCharacters) {
  HWND owner = Owner();
  NOTIFYICONDATAA d = {};
  d.cbSize = NOTIFYICONDATAA_V1_SIZE;
  d.hWnd = owner;
  d.uFlags = NIF_TIP;
  memset(d.szTip, 'x', sizeof d.szTip);  // no terminator anywhere
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
  // The array is longer, but the V1 size limits the tip to 64 bytes, the last kept for the
  // terminator: 63 remain.
  EXPECT_EQ(TrayIcons()[0].tip, std::string(63, 'x'));
  // A two-byte character that would straddle the end is left out.
  memset(d.szTip, 'y', 62);
  d.szTip[62] = '\xc3';
  d.szTip[63] = '\xa9';
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
  EXPECT_EQ(TrayIcons()[0].tip, std::string(62, 'y'));
  NOTIFYICONDATAW w = {};
  w.cbSize = sizeof w;
  w.hWnd = owner;
  w.uID = 1;
  w.uFlags = NIF_TIP | NIF_STATE;
  // The state is read only because cbSize covers the full structure; with the V1 size the flag
  // would be dropped.
  w.dwState = w.dwStateMask = NIS_HIDDEN;
  std::u16string tip = u"Fax \u00e9t\u00e9";
  memcpy(w.szTip, tip.c_str(), (tip.size() + 1) * sizeof(WCHAR));
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &w));
  ASSERT_EQ(TrayIcons().size(), 2u);
  EXPECT_EQ(TrayIcons()[1].tip, "Fax \xc3\xa9t\xc3\xa9");
  EXPECT_TRUE(TrayIcons()[1].hidden);
}

}  // namespace
}  // namespace vx::shell
