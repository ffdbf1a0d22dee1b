// A gallery of the common controls in one window, for the headless pixel test and the X11
// screenshot: a report list view, a flat and a list-style tool bar with drop-downs, a status bar,
// ten tabs with their up-down, a progress bar, an up-down with its buddy and a date-time picker.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/comctl/pixels.h"

namespace vx::comctl::test {

// Builds one popup window filled with common controls and hands back their handles, so that
// different tests can draw and probe the same picture. BuildGallery registers the classes, makes
// the frame, has GalleryImages draw the shared image list and then adds the controls, with y
// carrying the top of the next row downwards. The struct has no destructor: the caller destroys
// the frame, which takes its child windows with it, and afterwards the image list, which the two
// tool bars and the list view use until then.
struct Gallery {
  HWND frame = nullptr, flat_bar = nullptr, list_bar = nullptr, list = nullptr, status = nullptr;
  HWND tabs = nullptr, progress = nullptr, spin_buddy = nullptr, spin = nullptr, date = nullptr, combo = nullptr;
  HIMAGELIST images = nullptr;
};

// Send and Open sit on both bars, so an identifier names a button only within its own bar.
enum { kGalleryNew = 2001, kGalleryOpen, kGallerySend, kGalleryPrint, kGalleryView };

// Four 16 x 15 pictures: a page, a folder, an arrow, a printer, each in its own colour.
inline HIMAGELIST GalleryImages() {
  // Must stay equal to the RGB(255, 0, 255) given to ImageList_AddMasked below; pixels left in
  // this colour become transparent.
  const uint32_t kKey = 0xFF00FF;
  const uint32_t kColours[] = {0xFFFFFF, 0xE0C040, 0x2060D0, 0x606060};
  std::vector<uint32_t> px(size_t(64) * 15, kKey);
  for (int k = 0; k < 4; ++k)
    for (int y = 1; y < 14; ++y)
      for (int x = 2; x < 14; ++x) {
        bool edge = y == 1 || y == 13 || x == 2 || x == 13;
        // Only the third picture is cut to a shape: row 7 covers x 2 to 12, but rows 1 and 13 just
        // x 8 to 12, so it tapers to the left.
        bool shape = k == 2 ? (x - 2 >= std::abs(y - 7) * 1 && x < 13) : true;
        // Picture k begins 16 * k pixels into a 64-pixel row: k = 2, x = 5, y = 7 lands on 7 * 64
        // + 32 + 5 = 485.
        if (shape) px[size_t(y) * 64 + size_t(k) * 16 + size_t(x)] = edge ? 0x000000 : kColours[k];
      }
  HBITMAP strip = MakeBitmap(px.data(), 64, 15);
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 4, 4);
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  return list;
}

// For a separator the image argument is its width in pixels, so 180 with TBSTYLE_SEP makes the gap
// for the combo box. The text is passed on as a bare pointer and has to live until the button is
// added.
inline TBBUTTON GalleryButton(int image, int command, BYTE style, const char* text) {
  TBBUTTON b = {};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  // An index of 0 would name the first string in the bar's own pool; -1 stands for no text.
  b.iString = text ? reinterpret_cast<INT_PTR>(text) : -1;
  return b;
}

inline Gallery BuildGallery() {
  InitCommonControls();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = "CommonControlGallery";
  // A second gallery in the same process finds the class already there; the failure is ignored and
  // the first registration serves.
  RegisterClassA(&wc);
  Gallery g;
  g.frame = CreateWindowExA(0, "CommonControlGallery", "Common controls", WS_POPUP | WS_VISIBLE, 40, 40, 640, 420,
                            nullptr, nullptr, nullptr, nullptr);
  g.images = GalleryImages();
  auto child = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, g.frame,
                           reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  };
  // The flat bar across the top: images only, a drop-down with its arrow, a combo box on a wide separator.
  g.flat_bar = child(TOOLBARCLASSNAMEA, "", TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, 1);
  SendMessageA(g.flat_bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  SendMessageA(g.flat_bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(g.images));
  SendMessageA(g.flat_bar, TB_SETMAXTEXTROWS, 0, 0);
  TBBUTTON flat[] = {GalleryButton(0, kGalleryNew, TBSTYLE_BUTTON, nullptr), GalleryButton(1, kGalleryOpen, TBSTYLE_BUTTON, nullptr),
                     GalleryButton(0, 0, TBSTYLE_SEP, nullptr), GalleryButton(2, kGallerySend, TBSTYLE_BUTTON, nullptr),
                     GalleryButton(3, kGalleryPrint, TBSTYLE_DROPDOWN, nullptr), GalleryButton(0, 0, TBSTYLE_SEP, nullptr),
                     GalleryButton(180, 0, TBSTYLE_SEP, nullptr)};
  SendMessageA(g.flat_bar, TB_ADDBUTTONSA, 7, reinterpret_cast<LPARAM>(flat));
  RECT sep;
  // Item 6 is the 180-pixel separator, so a button added before it would shift this index. The
  // rectangle is in the bar's client coordinates, which suit the combo box as the bar's child.
  SendMessageA(g.flat_bar, TB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&sep));
  g.combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, sep.left, sep.top + 1, 180, 120,
                            g.flat_bar, reinterpret_cast<HMENU>(40), nullptr, nullptr);
  SendMessageA(g.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fine resolution"));
  SendMessageA(g.combo, CB_SETCURSEL, 0, 0);
  RECT top;
  GetWindowRect(g.flat_bar, &top);
  // The flat bar is created 0 x 0 and sizes itself, so the rows below start from its measured
  // height.
  int y = top.bottom - top.top;
  // The list-style bar: texts beside the images.
  g.list_bar = child(TOOLBARCLASSNAMEA, "", TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                     0, y, 640, 26, 2);
  SendMessageA(g.list_bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  SendMessageA(g.list_bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(g.images));
  TBBUTTON listed[] = {GalleryButton(2, kGallerySend, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, "Send fax"),
                       GalleryButton(1, kGalleryOpen, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, "Receive"),
                       GalleryButton(0, kGalleryView, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, "View")};
  SendMessageA(g.list_bar, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(listed));
  y += 28;
  // The report list view.
  g.list = child(WC_LISTVIEWA, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 6, y, 360, 300, 3);
  SendMessageA(g.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SendMessageA(g.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g.images));
  // Without LVS_SHAREIMAGELISTS the list view would destroy the image list along with itself,
  // though the tool bars use it too and the caller destroys it.
  SetWindowLongA(g.list, GWL_STYLE, GetWindowLongA(g.list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
  const char* kColumns[] = {"Recipient", "Pages", "Sent"};
  const int kWidths[] = {150, 60, 140};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNA col = {LVCF_TEXT | LVCF_WIDTH | LVCF_FMT};
    col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    col.cx = kWidths[c];
    col.pszText = const_cast<char*>(kColumns[c]);
    SendMessageA(g.list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
  }
  const char* kRows[][3] = {{"Ada Byron", "3", "12/1/2026 9:14"},  {"Grace Murray", "12", "12/2/2026 16:02"},
                            {"Alan Mathison", "1", "12/3/2026 8:30"}, {"Edsger Wybe", "7", "12/4/2026 11:45"},
                            {"Barbara Jane", "2", "12/5/2026 13:20"}, {"Donald Ervin", "40", "12/6/2026 10:05"}};
  for (int i = 0; i < 6; ++i) {
    LVITEMA it = {LVIF_TEXT | LVIF_IMAGE};
    it.iItem = i;
    it.iImage = i % 4;
    it.pszText = const_cast<char*>(kRows[i][0]);
    SendMessageA(g.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    for (int c = 1; c < 3; ++c) {
      LVITEMA sub = {};
      sub.iSubItem = c;
      sub.pszText = const_cast<char*>(kRows[i][c]);
      SendMessageA(g.list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    }
  }
  // Nothing here takes the focus, so LVS_SHOWSELALWAYS is what keeps this selection visible.
  LVITEMA sel = {};
  sel.state = sel.stateMask = LVIS_SELECTED;
  SendMessageA(g.list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
  // Ten tabs in 260 pixels, with what they hold.
  g.tabs = child(WC_TABCONTROLA, "", 0, 374, y, 260, 300, 4);
  for (int i = 0; i < 10; ++i) {
    std::string t = "Page " + std::to_string(i + 1);
    TCITEMA it = {TCIF_TEXT};
    it.pszText = t.data();
    SendMessageA(g.tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it));
  }
  g.progress = child(PROGRESS_CLASSA, "", PBS_SMOOTH, 390, y + 40, 228, 18, 5);
  SendMessageA(g.progress, PBM_SETPOS, 60, 0);
  g.spin_buddy = child("Edit", "", WS_BORDER | ES_NUMBER, 390, y + 72, 80, 22, 6);
  // UDS_AUTOBUDDY picks the window created just before, so the edit must come directly ahead of
  // this line. The up-down then places itself against its buddy, which is why its own position is
  // 0, 0.
  g.spin = child(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY, 0, 0, 16, 22, 7);
  SendMessageA(g.spin, UDM_SETRANGE32, 1, 99);
  SendMessageA(g.spin, UDM_SETPOS32, 0, 3);
  g.date = child(DATETIMEPICK_CLASSA, "", DTS_SHORTDATEFORMAT, 390, y + 106, 160, 22, 8);
  // A fixed date, since a picker starts with today's and the picture would change daily.
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 13;
  SendMessageA(g.date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  // The status bar with three parts and its grip.
  g.status = child(STATUSCLASSNAMEA, "", SBARS_SIZEGRIP, 0, 0, 0, 0, 9);
  int parts[] = {200, 420, -1};
  SendMessageA(g.status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
  SendMessageA(g.status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("6 faxes"));
  // One leading tab centres a status text, two align it right.
  SendMessageA(g.status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("\tModem ready"));
  SendMessageA(g.status, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("\t\tCOM1"));
  RedrawWindow(g.frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return g;
}

}  // namespace vx::comctl::test
