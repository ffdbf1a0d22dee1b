// A main window that records (and may answer) bitmap menu customisation notifications, an
// organizer for it, a 16x16 image list (a blue square on a transparent ground), and the look.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "platform/user/user.h"

namespace vx::frames::test {

constexpr COLORREF kImageBlue = RGB(0, 0, 200);

class CMenuHost : public CWnd {
 public:
  std::vector<DWORD> commands;
  std::map<DWORD, LRESULT> answers;
  CWKBitmapMenu* menu = nullptr;
  std::vector<int> counts_when_asked;  // the menu's item count as each notification came

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == WM_WKMENU_CUSTOMIZE) {
      auto* n = reinterpret_cast<WKMENUCUSTOMIZE*>(l);
      commands.push_back(n->dwCommand);
      if (menu) counts_when_asked.push_back(static_cast<int>(menu->GetMenuItemCount()));
      auto found = answers.find(n->dwCommand);
      return found == answers.end() ? 0 : found->second;
    }
    // The menus keep the states the test gave them: no command update runs.
    if (message == WM_INITMENUPOPUP) return 0;
    return CWnd::WindowProc(message, w, l);
  }
};

// A 16x16 image list of one image: a blue square on a transparent ground.
inline void MakeImageList(CImageList& images) {
  images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all = {0, 0, 16, 16}, square = {3, 3, 13, 13};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), blue = CreateSolidBrush(kImageBlue);
  FillRect(mem, &all, magenta);
  FillRect(mem, &square, blue);
  SelectObject(mem, old);
  DeleteObject(magenta);
  DeleteObject(blue);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  CBitmap b;
  b.Attach(bmp);
  images.Add(&b, RGB(255, 0, 255));
}

// A bitmap menu of the organizer with an image item and a shortcut, a checked item, a disabled
// item with an image, a separator and a submenu.
inline CWKBitmapMenu* MakeDemoMenu(CWKBitmapMenuOrganizer& organizer, CImageList& images) {
  HMENU more = CreatePopupMenu();
  AppendMenuA(more, MF_STRING, 300, "Inner");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 100, "&Send\tCtrl+S");
  AppendMenuA(m, MF_STRING | MF_CHECKED, 101, "&Print");
  AppendMenuA(m, MF_STRING | MF_GRAYED, 102, "&Delete");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
  MenuItemImage image{&images, 0, FALSE, -1};
  organizer.SetImage(100, image);
  organizer.SetImage(102, image);
  return organizer.ConvertMenu(m);
}

class MenuTest : public ::testing::Test {
 protected:
  std::unique_ptr<CWinApp> app;
  CMenuHost host;
  std::unique_ptr<CWKBitmapMenuOrganizer> organizer;
  CImageList images;

  void SetUp() override {
    vx::user::SetScreenSizeForTesting(800, 600);
    UseLook(false);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)), "host",
                              WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    organizer = std::make_unique<CWKBitmapMenuOrganizer>(host.m_hWnd);
    MakeImages();
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    vx::user::SetMonitorLayout({});
    organizer.reset();
    if (host.m_hWnd) host.DestroyWindow();
    if (app) app->m_pMainWnd = nullptr;
  }
  void UseLook(bool xp) {
    app.reset();  // the old application goes first: it clears the process's application pointer
    if (xp) {
      auto* skinned = new CWKSkinnedApp;
      app.reset(skinned);
      ASSERT_TRUE(skinned->SetCurrentSkin("Office XP"));
    } else {
      app.reset(new CWinApp("Menus"));
    }
    app->m_pMainWnd = &host;
  }
  CWKSkinXP* XPSkin() {
    auto* skinned = dynamic_cast<CWKSkinnedApp*>(app.get());
    return skinned ? dynamic_cast<CWKSkinXP*>(skinned->GetCurrentSkin()) : nullptr;
  }
  void MakeImages() { MakeImageList(images); }
};

}  // namespace vx::frames::test
