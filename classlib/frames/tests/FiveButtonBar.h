// The bar the looks are judged by: five buttons with images, the first checked, the second hot,
// the third disabled, the fourth a drop-down, the fifth plain, 240 by 30 at the host's top left.
#pragma once

#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "platform/mfc/mfc.h"

namespace vx::frames::test {

// Five 16 by 15 images: squares of distinct colours framed in black on the masked magenta.
inline HIMAGELIST FiveImages() {
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR32 | ILC_MASK, 5, 0);
  HDC screen = ::GetDC(nullptr);
  HBITMAP strip = ::CreateCompatibleBitmap(screen, 16 * 5, 15);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, strip);
  CDC* cdc = CDC::FromHandle(dc);
  CRect all(0, 0, 80, 15);
  cdc->FillSolidRect(&all, RGB(255, 0, 255));
  const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200), RGB(220, 180, 0), RGB(0, 160, 160)};
  for (int i = 0; i < 5; ++i) {
    CRect square(i * 16 + 2, 2, i * 16 + 14, 13);
    cdc->FillSolidRect(&square, RGB(0, 0, 0));
    square.DeflateRect(1, 1);
    cdc->FillSolidRect(&square, colours[i]);
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  ImageList_AddMasked(list, strip, RGB(255, 0, 255));
  ::DeleteObject(strip);
  return list;
}

inline bool MakeFiveButtonBar(CWnd& host, CWKCoolToolBar& bar) {
  if (!bar.CreateEx(&host, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 100)) return false;
  const UINT ids[] = {101, 102, 103, 104, 105};
  if (!bar.SetButtons(ids, 5)) return false;
  HIMAGELIST images = FiveImages();
  bar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  bar.SendMessage(TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  bar.SetDropDownArrow(TRUE);
  bar.SetButtonStyle(3, TBBS_DROPDOWN);
  bar.SendMessage(TB_SETSTATE, 101, MAKELPARAM(TBSTATE_ENABLED | TBSTATE_CHECKED, 0));
  bar.SendMessage(TB_SETSTATE, 103, MAKELPARAM(0, 0));
  bar.MoveWindow(0, 0, 240, 30);
  bar.SendMessage(TB_SETHOTITEM, 1);
  ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vx::user::PumpPendingMessages();
  return true;
}

}  // namespace vx::frames::test
