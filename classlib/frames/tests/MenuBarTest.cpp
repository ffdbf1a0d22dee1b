// The menu bar driven by injected mouse and keys on a headless MDI frame: the open menu's own
// button closes it for good, a top-level command goes out at once, the system-menu position and
// the maximised child's elements, queued open requests, the shared mouse hook, keyboard
// activation, and the stored menu bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/frames/menus/WKMenuBar.h"
#include "classlib/frames/menus/WKMenuBlob.h"
#include "classlib/frames/tests/SurfacePixels.h"
#include "platform/user/user.h"

namespace vx::frames::test {
namespace {

class CRecordingFrame : public CMDIFrameWnd {
 public:
  std::vector<UINT> commands;
  int enter_loops = 0, exit_loops = 0;
  CWKMenuBar* bar = nullptr;
  std::vector<HMENU> customise_opens;  // menus the bar asked to show during customisation

  BOOL PreTranslateMessage(MSG* msg) override {
    if (bar && bar->PreTranslateFrameMessage(msg)) return TRUE;
    return CMDIFrameWnd::PreTranslateMessage(msg);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_COMMAND && l == 0) {
      commands.push_back(LOWORD(w));
      return 0;
    }
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == WM_WKTB_CUSTOMIZE &&
        reinterpret_cast<WKTBCUSTOMIZE*>(l)->dwCommand == WKMB_CUSTOMIZE_OPENMENU) {
      customise_opens.push_back(reinterpret_cast<WKMBOPENMENU*>(l)->hMenu);
      return 0;
    }
    if (message == WM_ENTERMENULOOP) ++enter_loops;
    if (message == WM_EXITMENULOOP) ++exit_loops;
    return CMDIFrameWnd::WindowProc(message, w, l);
  }
};

class MenuBarTest : public ::testing::Test {
 protected:
  CWinApp app{"MenuBar"};
  CRecordingFrame* frame = nullptr;
  std::unique_ptr<CWKMenuBar> bar_owner = std::make_unique<CWKMenuBar>();
  CWKMenuBar& bar = *bar_owner;
  HMENU menu = nullptr, file = nullptr, edit = nullptr;
  std::vector<HMENU> shown;  // menus the user saw, in order
  std::function<void(const vx::user::ModalRequest&)> while_open;

  void SetUp() override {
    vx::user::SetScreenSizeForTesting(1024, 768);
    InitCommonControls();
    frame = new CRecordingFrame;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
    app.m_pMainWnd = frame;
    frame->bar = &bar;
    file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 100, "&Open");
    AppendMenuA(file, MF_STRING, 101, "&Close");
    edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, 200, "&Copy");
    menu = CreateMenu();
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    AppendMenuA(menu, MF_STRING, 300, "&Help");
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 59392));
    ASSERT_TRUE(bar.SetMenu(menu, frame));
    frame->RecalcLayout();
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      shown.push_back(r.menu);
      if (while_open) while_open(r);
      return 0;
    });
    Pump();
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    if (bar.m_hWnd) bar.DestroyWindow();
    bar_owner.reset();  // a control bar leaves its frame before the frame goes
    frame->bar = nullptr;
    frame->DestroyWindow();
    DestroyMenu(menu);
  }
  void Pump() {
    MSG msg;
    for (int rounds = 0; rounds < 50 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++rounds) {
      if (msg.hwnd && frame->m_hWnd && (msg.hwnd == frame->m_hWnd || IsChild(frame->m_hWnd, msg.hwnd)) &&
          frame->PreTranslateMessage(&msg))
        continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  CPoint ButtonCentre(int i) {
    CRect r;
    bar.GetItemRect(i, &r);
    MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r.CenterPoint();
  }
  void Click(CPoint pt) {
    vx::user::InjectMouseClick(pt.x, pt.y);
    Pump();
  }
  CMDIChildWnd* MaximisedChild() {
    auto* child = new CMDIChildWnd;
    EXPECT_TRUE(child->Create(nullptr, "Fax 1", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 200, 150), frame));
    frame->MDIMaximize(child);
    bar.UpdateMDIIcon(TRUE);
    Pump();
    return child;
  }
};

TEST_F(MenuBarTest, ClickingTheOpenMenusButtonClosesItWithoutReopening) {
  // Clicks a little apart, so that none makes a double click.
  CPoint file_button = ButtonCentre(0);
  Click(CPoint(file_button.x - 12, file_button.y));  // opens File; the user clicks File again, which closes it
  ASSERT_EQ(shown, std::vector<HMENU>{file});
  EXPECT_EQ(bar.GetOpenMenu(), -1);
  Click(file_button);  // that click's drop-down must not open it again
  EXPECT_EQ(shown.size(), 1u);
  Click(CPoint(file_button.x + 12, file_button.y));  // a fresh click opens it
  EXPECT_EQ(shown, (std::vector<HMENU>{file, file}));
  EXPECT_EQ(frame->enter_loops, frame->exit_loops);  // every menu loop the frame saw ended
}

TEST_F(MenuBarTest, TopLevelCommandGoesOutAtOnce) {
  Click(ButtonCentre(2));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(frame->commands, std::vector<UINT>{300});
}

TEST_F(MenuBarTest, DuringCustomisationTheOwnerShowsTheMenu) {
  bar.SetCustomizeMode(TRUE);
  bar.TrackMenu(1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(frame->customise_opens, std::vector<HMENU>{edit});
  EXPECT_EQ(bar.GetOpenMenu(), -1);
  Click(ButtonCentre(2));  // a command item sends nothing while customising
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(MenuBarTest, OnlyTheLastQueuedOpenCounts) {
  bar.PostMessage(WM_OPENMENU, 0);
  bar.PostMessage(WM_OPENMENU, 2);
  bar.PostMessage(WM_OPENMENU, 1);
  Pump();
  EXPECT_EQ(shown, std::vector<HMENU>{edit});
}

TEST_F(MenuBarTest, SystemMenuPositionNeedsAMaximisedChild) {
  bar.TrackMenu(3);  // the item count: the child's system menu
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(frame->commands.empty());
  CMDIChildWnd* child = MaximisedChild();
  ASSERT_NE(bar.GetMDIIcon(), nullptr);
  bar.TrackMenu(3);
  EXPECT_EQ(shown, std::vector<HMENU>{GetSystemMenu(child->m_hWnd, FALSE)});
  CRect win;
  bar.GetWindowRect(&win);
  // Hit codes over the bar: icon, the three child buttons, a button, nothing.
  struct Case {
    CPoint at;
    int hit;
  };
  const CRect* buttons = bar.GetMDIButtonRects();
  std::vector<Case> cases = {{CPoint(10, win.Height() / 2), WKMB_HIT_ICON},
                             {buttons[0].CenterPoint(), WKMB_HIT_CLOSE},
                             {buttons[1].CenterPoint(), WKMB_HIT_RESTORE},
                             {buttons[2].CenterPoint(), WKMB_HIT_MINIMIZE}};
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.at, 2), c.hit) << c.at.x;
  CPoint first = ButtonCentre(0);
  EXPECT_EQ(bar.HitTest(first, 1), 0);
  // The icon opens the system menu too, from a click.
  Click(CPoint(win.left + 10, win.top + win.Height() / 2));
  EXPECT_EQ(shown.size(), 2u);
  vx::frames::test::SaveArtefact(frame->m_hWnd, "menu-bar-maximised-child.png");
  // The child's icon and its close button show on the bar (not the bar's face colour).
  CRect frame_win;
  frame->GetWindowRect(&frame_win);
  auto differs = [&](const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        n += vx::frames::test::SurfacePixel(frame->m_hWnd, win.left - frame_win.left + x, win.top - frame_win.top + y) !=
             GetSysColor(COLOR_BTNFACE);
    return n;
  };
  EXPECT_GT(differs(CRect(2, (win.Height() - 16) / 2, 18, (win.Height() - 16) / 2 + 16)), 10);
  EXPECT_GT(differs(buttons[0]), 10);
  // Its close button closes the child.
  CPoint close(win.left + buttons[0].CenterPoint().x, win.top + buttons[0].CenterPoint().y);
  vx::user::InjectMouseMove(close.x, close.y);
  // Press, let the bar take the mouse, then release over the same button.
  vx::user::InjectMouseButton(0, true);
  Pump();
  EXPECT_EQ(bar.GetPressedMDIElement(), WKMB_HIT_CLOSE);
  vx::user::InjectMouseButton(0, false);
  Pump();
  BOOL maximised = FALSE;
  EXPECT_EQ(frame->MDIGetActive(&maximised), nullptr);
}

TEST_F(MenuBarTest, MouseHookStaysWhileAnyBarLives) {
  int before = CWKMenuBar::GetHookUsers();
  {
    CWKMenuBar second;
    ASSERT_TRUE(second.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 59393));
    EXPECT_EQ(CWKMenuBar::GetHookUsers(), before + 1);
    second.DestroyWindow();
  }
  EXPECT_EQ(CWKMenuBar::GetHookUsers(), before);  // the first bar keeps it
  EXPECT_GE(before, 1);
}

TEST_F(MenuBarTest, KeyboardActivationMovesAndOpens) {
  frame->SetFocus();
  vx::user::InjectKeyPress(VK_F10);
  Pump();
  ASSERT_TRUE(bar.IsKeyboardActive());
  EXPECT_EQ(bar.SendMessage(TB_GETHOTITEM), 0);
  vx::user::InjectKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(bar.SendMessage(TB_GETHOTITEM), 1);
  vx::user::InjectKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(shown, std::vector<HMENU>{edit});
  EXPECT_TRUE(bar.IsKeyboardActive());  // back on its button after the menu closed
  EXPECT_EQ(bar.SendMessage(TB_GETHOTITEM), 1);
  vx::user::InjectKeyPress('F');  // a mnemonic
  Pump();
  EXPECT_EQ(shown, (std::vector<HMENU>{edit, file}));
  vx::user::InjectKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(bar.IsKeyboardActive());
  EXPECT_EQ(GetFocus(), frame->m_hWnd);  // the focus went back
}

TEST_F(MenuBarTest, StoredMenuBytesAndTheEmptyName) {
  const UINT list[] = {100};
  bar.SetCustomizeCommands(list, 1);
  bar.SetCustomizable(TRUE, TRUE);
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 5, "X");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 100, "Open");
  AppendMenuA(m, MF_SEPARATOR, 7, nullptr);
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  ASSERT_TRUE(bar.SaveMenuState(m, ""));
  BYTE* data = nullptr;
  UINT length = 0;
  ASSERT_TRUE(app.GetProfileBinary("Menu_Default~!@#$#$%^", "MenuItems", &data, &length));
  std::vector<BYTE> bytes(data, data + length);
  delete[] data;
  EXPECT_EQ(app.GetProfileInt("Menu_Default~!@#$#$%^", "MenuDataSize", -1), static_cast<int>(length));
  const std::vector<BYTE> expected = {
      3, 0, 0, 0,                                                  // items
      0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 4, 'O', 'p', 'e', 'n',  // a string item
      0, 8, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0,                       // a separator: 0x800, its id, no text
      0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 'M', 'o', 'r', 'e',
      1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 'X'};   // its submenu's block
  EXPECT_EQ(bytes, expected);

  HMENU back = CreatePopupMenu();
  ASSERT_TRUE(bar.LoadMenuState(back, nullptr));
  ASSERT_EQ(GetMenuItemCount(back), 3);
  EXPECT_EQ(GetMenuItemID(back, 0), 100u);
  EXPECT_EQ(GetMenuState(back, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  ASSERT_NE(GetSubMenu(back, 2), nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(back, 2), 0), 5u);
  DestroyMenu(back);
  DestroyMenu(m);
}

TEST(StoredMenuBlob, RefusedWholeWhenItDoesNotFitItsSize) {
  std::vector<StoredMenuItem> items(2);
  items[0].nID = 100;
  items[0].strText = "Open";
  items[1].bSubmenu = true;
  items[1].strText = "More";
  items[1].children.resize(1);
  items[1].children[0].nID = 5;
  std::vector<BYTE> bytes = EncodeMenuItems(items);
  std::vector<StoredMenuItem> out;
  ASSERT_TRUE(DecodeMenuItems(bytes.data(), bytes.size(), bytes.size(), &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].children.size(), 1u);

  struct Case {
    const char* what;
    std::vector<BYTE> data;
    size_t declared;
  };
  std::vector<BYTE> big_count = bytes;
  big_count[0] = 0xFF;
  std::vector<BYTE> big_sub = bytes;
  big_sub[bytes.size() - 14] = 0x40;  // the submenu's count
  std::vector<BYTE> longer = bytes;
  longer.push_back(0);
  const Case cases[] = {
      {"declared size smaller", bytes, bytes.size() - 1},
      {"declared size larger", bytes, bytes.size() + 1},
      {"item count beyond the bytes", big_count, big_count.size()},
      {"submenu count beyond the bytes", big_sub, big_sub.size()},
      {"bytes left over", longer, longer.size()},
  };
  for (const Case& c : cases) {
    std::vector<StoredMenuItem> kept(1);
    kept[0].nID = 42;
    EXPECT_FALSE(DecodeMenuItems(c.data.data(), c.data.size(), c.declared, &kept)) << c.what;
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(kept[0].nID, 42u) << c.what;
  }
}

}  // namespace
}  // namespace vx::frames::test
