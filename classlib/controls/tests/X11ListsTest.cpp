// The grid and the extended list box on an X server of the test's own: the X window shows the
// pixels of the headless surface; the screenshots are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/controls/WKGridList.h"
#include "classlib/controls/WKListBoxEx.h"
#include "classlib/controls/tests/SquareImages.h"
#include "platform/mfc/mfc.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace {

// Builds two top-level windows in turn, each holding one filled list control, and compares each
// with what the X server shows. The display connection and the resource module are set up once and
// serve both blocks, and each block destroys its control before the parent window. Without a
// display the test is skipped and gives the reason.
TEST(ListsOnX11, GridAndListBoxShowAsDrawn) {
  vx::xtest::Xvfb xvfb;
  std::string why;
  Display* dpy = vx::xtest::StartTestDisplay(xvfb, &why);
  if (!dpy) GTEST_SKIP() << why;
  InitCommonControls();
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Recipients",
                             WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 460, 240, nullptr, nullptr));
    CWKGridList grid;
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(5, 5, 435, 195), &top, 100));
    grid.InsertColumn(0, "Recipient", LVCFMT_LEFT, 150);
    grid.InsertColumn(1, "Number", LVCFMT_LEFT, 130, 1);
    grid.InsertColumn(2, "Pages", LVCFMT_RIGHT, 60, 2);
    const char* names[] = {"Mara Lind", "Otto Brenner", "Ilse Kamp", "Jonas Weyer"};
    // Row 3, for example, gets the number ending in 3300 + 3 * 41 = 3423 and 5 pages.
    for (int r = 0; r < 4; ++r) {
      grid.InsertItem(r, names[r]);
      grid.SetItemText(r, 1, ("+49 40 7" + std::to_string(3300 + r * 41)).c_str());
      grid.SetItemText(r, 2, std::to_string(r + 2).c_str());
    }
    grid.SetCheckBoxes(TRUE);
    // Index 2 means Ilse Kamp only because the sort comes later; the names go in unsorted so that
    // SortColumn() has rows to move.
    grid.SetCheck(2, 1);
    grid.ShowGrid(TRUE, RGB(150, 150, 150), FALSE);
    grid.SetSortable(TRUE);
    grid.SortColumn(0);
    grid.SetColumnEditable(TRUE, 1);
    // Column 1 was made editable just before. The editor stays open during the comparison, so it
    // is part of the picture.
    ASSERT_NE(grid.EditCell(1, 1), nullptr);
    vx::xtest::ExpectXShowsSurface(dpy, top.m_hWnd, "x11_grid_list.png");
    grid.DestroyWindow();
    top.DestroyWindow();
  }
  {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Modems",
                             WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 280, 200, nullptr, nullptr));
    CWKListBoxEx list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_HASSTRINGS, CRect(5, 5, 255, 155), &top, 200));
    CImageList images;
    vx::classlib::test::MakeSquareImages(images);
    list.SetImageList(&images);
    CFont bold;
    LOGFONTA lf = {};
    // A positive height is the cell height, and the zeroed fields leave the rest to the defaults.
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&lf);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    list.AddString("Office modem", WKLBI_ALL, &bold, RGB(0, 0, 160), window, CString(), 0);
    list.AddString("Line 2", WKLBI_ALL, nullptr, RGB(160, 0, 0), RGB(255, 255, 200), CString(), 1, 10);
    list.AddString("Line 3", WKLBI_ALL, nullptr, ::GetSysColor(COLOR_WINDOWTEXT), window, CString(), 0, 10);
    list.SetMRUMaxNumber(1);
    list.MoveItem(1, 0);
    list.SetCurSel(2);
    vx::xtest::ExpectXShowsSurface(dpy, top.m_hWnd, "x11_list_box.png");
    // The list was given the addresses of images and bold, which are declared later and so
    // destroyed before it; its window ends here while both still exist.
    list.DestroyWindow();
    top.DestroyWindow();
  }
  AfxSetResourceHandle(nullptr);
  // Closes the connection while xvfb is still in scope.
  XCloseDisplay(dpy);
}

}  // namespace
