// The shortcut bar on an X server of the test's own: the X window shows the pixels of the
// headless surface, for the bar at rest and for a list with a drop's insert mark; the
// screenshots are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/frames/shortcutbar/SHBDragBlock.h"
#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"
#include "platform/mfc/mfc.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// Gives no order in the mask, so placement is left to the bar's default.
HSHBGROUP Insert(CWKShortcutBar& bar, const char* text) {
  _tagSHB_GROUPINFO info;
  info.mask = SHBGIF_TEXT;
  info.pszText = const_cast<LPSTR>(text);
  info.nTextLength = int(strlen(text));
  return bar.InsertGroup(&info);
}

TEST(ShortcutBarOnX11, BarAndInsertMarkShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  // Without a test display the test is skipped and not failed, with the reason in the output.
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Folders",
                           WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 180, 300, nullptr, nullptr));
  CRect client;
  top.GetClientRect(&client);
  CWKShortcutBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, client, &top, 100, SHBS_BOLDEXPANDED));
  CImageList large;
  large.Create(32, 32, ILC_COLOR32 | ILC_MASK, 3, 0);
  HDC screen = ::GetDC(nullptr);
  for (COLORREF c : {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200)}) {
    CBitmap image;
    image.CreateCompatibleBitmap(screen, 32, 32);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, image.m_hObject);
    CRect all(0, 0, 32, 32);
    CBrush brush(c);
    ::FillRect(dc, &all, HBRUSH(brush.m_hObject));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // Magenta is the transparent colour and occurs in none of the three plain squares, so each is
    // drawn fully opaque.
    large.Add(&image, RGB(255, 0, 255));
  }
  ::ReleaseDC(nullptr, screen);
  Insert(bar, "Inbox");
  const HSHBGROUP outbox = Insert(bar, "Outbox");
  Insert(bar, "Archive");
  bar.ExpandGroup(outbox);
  CWKSHBListCtrl* list = bar.GetGroupListCtrl(outbox);
  ASSERT_NE(list, nullptr);
  list->SetImageList(&large, LVSIL_NORMAL);
  for (int i = 0; i < 3; ++i) list->InsertItem(i, (std::string("Fax to office ") + char('A' + i)).c_str(), i);
  // The second item is made hot by message, so its highlight doesn't depend on where a mouse
  // pointer happens to be.
  list->SendMessage(LVM_SETHOTITEM, 1);
  vx::xtest::ExpectXShowsSurface(dpy, top.m_hWnd, "x11_shortcutbar.png");

  // A drag of an item over the list, between its second and third items.
  vx::frames::SHBDragItem item;
  item.text = "Fax to office D";
  COleDataSource source;
  // The data source takes over the global memory block, so it is not freed here.
  source.CacheGlobalData(CWKSHBListCtrl::GetItemFormat(), vx::frames::WriteDragBlock(item));
  COleDataObject data;
  data.Attach(&source);
  CRect third;
  // LVM_GETITEMRECT reads the wanted kind of rectangle from the left field and then overwrites the
  // whole record with the result.
  third.left = LVIR_BOUNDS;
  list->SendMessage(LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  SHBDropTargetAction action{};
  action.pWnd = list;
  action.pDataObject = &data;
  action.x = 60;
  // Three pixels above the third item's top the pointer is nearest the gap before it, which gives
  // insert position 2, counted from zero.
  action.y = third.top - 3;
  list->SendMessage(WM_SHB_DRAGENTER, 0, reinterpret_cast<LPARAM>(&action));
  EXPECT_EQ(list->GetInsertPosition(), 2);
  vx::xtest::ExpectXShowsSurface(dpy, top.m_hWnd, "x11_shortcutbar_insert_mark.png");
  // The leave message ends the drag while the action and its data object still exist; only then is
  // the data released.
  list->SendMessage(WM_SHB_DRAGLEAVE, 0, reinterpret_cast<LPARAM>(&action));
  data.Release();
  // The windows are destroyed, the bar along with its parent, before the test's own display
  // connection is closed.
  top.DestroyWindow();
  XCloseDisplay(dpy);
}

}  // namespace
