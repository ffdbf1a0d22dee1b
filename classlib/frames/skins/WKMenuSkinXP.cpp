/*
 * Paints menu items in a flat two-tone look and handles popup window messages so that each popup
 * gets its own frame and shadow. The item methods paint one row from rectangles that
 * DistributeSpace lays out, with most colours asked of m_pSkin at paint time. MenuWindowProc
 * enlarges the window by kShadow, takes that margin out of the client area again, and has
 * PaintFrame draw border and shadow around the client. A stack entry made at WM_CREATE and deleted
 * at WM_DESTROY keeps the shadow's colours, which WM_PRINT and WM_NCPAINT share through
 * PaintFrame.
 */
#include "classlib/frames/skins/WKMenuSkinXP.h"

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "classlib/frames/menus/WKBitmapMenuWnd.h"
#include "classlib/frames/skins/WKSkin.h"
#include "platform/user/draw_state.h"
#include "platform/user/icons.h"

namespace {
// Indices 0 to 2 are read directly below: with an image column of 16 the tinted strip ends at x =
// 16 + 5 + 3 = 24 and a separator line starts at 15 + 16 + 3 = 34. DistributeCommon receives the
// whole table too, so check the item layout after changing a value.
const int kXPMetrics[10] = {3, 5, 15, 12, 6, 10, 4, 3, 16, 16};
// The window enlargement, the client area reduction, the frame size and the shadow loops must all
// use this one width. The fade at the shadow's ends is written out in steps of four points and
// does not follow a change here.
constexpr int kShadow = 4;

void FillColor(CDC* pDC, const CRect& rc, COLORREF clr) {
  HBRUSH b = ::CreateSolidBrush(clr);
  ::FillRect(pDC->m_hDC, &rc, b);
  ::DeleteObject(b);
}

void FrameColor(CDC* pDC, const CRect& rc, COLORREF clr) {
  HBRUSH b = ::CreateSolidBrush(clr);
  ::FrameRect(pDC->m_hDC, &rc, b);
  ::DeleteObject(b);
}

// A rectangle outlined in a 1-pixel pen and filled with a brush.
void OutlinedRect(CDC* pDC, const CRect& rc, COLORREF pen, COLORREF brush) {
  HPEN p = ::CreatePen(PS_SOLID, 1, pen);
  HBRUSH b = ::CreateSolidBrush(brush);
  // The old pen and brush are kept because a GDI object must be out of the context before it is
  // deleted.
  HGDIOBJ op = ::SelectObject(pDC->m_hDC, p), ob = ::SelectObject(pDC->m_hDC, b);
  ::Rectangle(pDC->m_hDC, rc.left, rc.top, rc.right, rc.bottom);
  ::SelectObject(pDC->m_hDC, op);
  ::SelectObject(pDC->m_hDC, ob);
  ::DeleteObject(p);
  ::DeleteObject(b);
}

// Scales each channel by (255 - k) / 255, so k = 0 returns the colour unchanged and k = 60 turns
// 200 into 152. The factors used by the shadow stay within 0 to 60.
COLORREF Darken(COLORREF c, int k) {
  auto ch = [&](int v) { return static_cast<BYTE>(v * (255 - k) / 255); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// The ramp factor of the n-th point from a shadow's start (0..3 unchanged, then rising) and of
// the n-th from its end; `depth` is the line's distance from the shadow's outer edge + 1.
int RampAtStart(int n, int depth) { return n < 4 ? 0 : n < 8 ? 3 * (n - 3) * depth : 15 * depth; }
}  // namespace

const int* CWKMenuSkinXP::GetMetrics() { return kXPMetrics; }

void CWKMenuSkinXP::DistributeSpace(UINT, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton,
                                    CRect* pImageRect, CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu) {
  // Must come first: it fills in the image rectangle that the check-only case below shifts.
  DistributeCommon(GetMetrics(), pImage, rcItem, pImageRect, pText, pShortcut, pMenu);
  pButton->SetRect(rcItem.left + 1, rcItem.top + 1, rcItem.left + 1 + pMenu->m_nImageColumnWidth + 4, rcItem.bottom - 1);
  // Centres a check mark in the button, less one pixel: a column of 16 gives a button 20 wide, so
  // an image 16 wide moves right by (20 - 16) / 2 - 1 = 1.
  if (pImage && pImage->bCheckOnly) pImageRect->OffsetRect((pButton->Width() - pImageRect->Width()) / 2 - 1, 0);
}

void CWKMenuSkinXP::DrawBackground(CDC* pDC, UINT nState, MenuItemImage*, const CRect& rcItem, const CRect&,
                                   CWKBitmapMenu* pMenu) {
  // A selected item that is disabled falls through to the plain background, so it never looks hot.
  if ((nState & ODS_SELECTED) && !(nState & (ODS_GRAYED | ODS_DISABLED))) {
    OutlinedRect(pDC, rcItem, m_pSkin->GetHighlightBorderColor(), m_pSkin->GetHotItemColor());
    return;
  }
  FillColor(pDC, rcItem, m_pSkin->GetMenuBackgroundColor());
  CRect strip = rcItem;
  // This is an absolute x and not an offset from rcItem.left, the same reckoning as in
  // DrawSeparator, so the strip runs on unbroken from items to separators.
  strip.right = pMenu->m_nImageColumnWidth + GetMetrics()[1] + GetMetrics()[0];
  FillColor(pDC, strip, (nState & WKMIS_HIDDEN) ? m_pSkin->GetDarkFaceColor() : m_pSkin->GetBackgroundColor());
}

void CWKMenuSkinXP::DrawButton(CDC* pDC, UINT nState, MenuItemImage*, const CRect& rcButton, CWKBitmapMenu*) {
  if (!(nState & ODS_CHECKED)) return;
  OutlinedRect(pDC, rcButton, m_pSkin->GetHighlightBorderColor(),
               (nState & ODS_SELECTED) ? m_pSkin->GetPressedItemColor() : m_pSkin->GetCheckedItemColor());
}

void CWKMenuSkinXP::DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage, CWKBitmapMenu*) {
  if (!pImage || !pImage->pImageList) return;
  // A check-only image stands for the check itself, so an unchecked item shows nothing.
  if (pImage->bCheckOnly && !(nState & ODS_CHECKED)) return;
  int index = ImageIndex(nState, pImage);
  if (nState & (ODS_GRAYED | ODS_DISABLED)) {
    // The extracted icon belongs to this method and has to be destroyed after drawing.
    HICON icon = pImage->pImageList->ExtractIcon(index);
    DrawStateA(pDC->m_hDC, ::GetSysColorBrush(COLOR_BTNSHADOW), nullptr, reinterpret_cast<LPARAM>(icon), 0, rcImage.left,
               rcImage.top, 0, 0, DST_ICON | DSS_MONO);
    ::DestroyIcon(icon);
    return;
  }
  // A checked item is left out of the raised look and takes the plain draw at the end, inside the
  // box DrawButton painted.
  if ((nState & ODS_SELECTED) && !(nState & ODS_CHECKED)) {
    // Hot: the silhouette one pixel down-right, the image one pixel up-left, so it looks raised.
    CSize size = ImageSize(pImage);
    HDC mem = ::CreateCompatibleDC(pDC->m_hDC);
    HBITMAP mask = ::CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    HGDIOBJ old = ::SelectObject(mem, mask);
    ImageList_Draw(pImage->pImageList->m_hImageList, index, mem, 0, 0, ILD_MASK);
    HGDIOBJ oldBrush = ::SelectObject(pDC->m_hDC, ::GetSysColorBrush(COLOR_BTNSHADOW));
    // Blitting a 1-bit bitmap to a colour context turns 0 bits into the text colour and 1 bits
    // into the background colour. Both must therefore be pure black and white for the raster
    // operation to act as a mask.
    COLORREF oldText = ::SetTextColor(pDC->m_hDC, RGB(0, 0, 0));
    COLORREF oldBk = ::SetBkColor(pDC->m_hDC, RGB(255, 255, 255));
    ::BitBlt(pDC->m_hDC, rcImage.left + 1, rcImage.top + 1, size.cx, size.cy, mem, 0, 0, 0xB8074A);
    ::SetTextColor(pDC->m_hDC, oldText);
    ::SetBkColor(pDC->m_hDC, oldBk);
    ::SelectObject(pDC->m_hDC, oldBrush);
    ::SelectObject(mem, old);
    ::DeleteObject(mask);
    ::DeleteDC(mem);
    pImage->pImageList->Draw(pDC, index, CPoint(rcImage.left - 1, rcImage.top - 1), ILD_TRANSPARENT);
    return;
  }
  pImage->pImageList->Draw(pDC, index, rcImage.TopLeft(), ILD_TRANSPARENT);
}

void CWKMenuSkinXP::DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText,
                             const CRect& rcShortcut, CWKBitmapMenu*) {
  bool disabled = nState & (ODS_GRAYED | ODS_DISABLED);
  DrawLabelAndShortcut(pDC, strText, rcText, rcShortcut,
                       disabled ? m_pSkin->GetLighterShadowColor() : ::GetSysColor(COLOR_MENUTEXT), DST_PREFIXTEXT);
}

void CWKMenuSkinXP::DrawSeparator(CDC* pDC, const CRect& rcItem, CWKBitmapMenu* pMenu) {
  const int* m = GetMetrics();
  FillColor(pDC, rcItem, m_pSkin->GetMenuBackgroundColor());
  CRect strip = rcItem;
  strip.right = pMenu->m_nImageColumnWidth + m[1] + m[0];
  FillColor(pDC, strip, m_pSkin->GetBackgroundColor());
  int mid = (rcItem.top + rcItem.bottom) / 2;
  // A rectangle from mid to mid + 1 is one pixel high, because FillRect leaves out the bottom
  // edge.
  FillColor(pDC, CRect(m[2] + pMenu->m_nImageColumnWidth + m[0], mid, rcItem.right, mid + 1), m_pSkin->GetLighterShadowColor());
}

void CWKMenuSkinXP::DrawCustomizeFrame(CDC* pDC, const CRect& rcItem, CWKBitmapMenu*) {
  CRect r = rcItem;
  FrameColor(pDC, r, ::GetSysColor(COLOR_BTNTEXT));
  // The second frame lies just inside the first, which makes a border two pixels thick.
  r.DeflateRect(1, 1);
  FrameColor(pDC, r, ::GetSysColor(COLOR_BTNTEXT));
}

void CWKMenuSkinXP::DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore, CWKBitmapMenu*) {
  DrawInsertMarkBand(pDC, rcItem, bBefore);
}

void CWKMenuSkinXP::DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage,
                                    const CRect* pRects, CWKBitmapMenu* pMenu) {
  // Goes through the menu instead of calling this class's own methods. Slots 0 and 1 serve the
  // background, 3 and 4 the text; slot 2 is not read, so no image is drawn.
  pMenu->DrawBackground(pDC, nState, pImage, pRects[0], pRects[1]);
  pMenu->DrawText(pDC, nState, strText, pRects[3], pRects[4]);
}

void CWKMenuSkinXP::DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState, CWKBitmapMenu*) {
  DrawGlyph(pDC, "6", rcItem,
            (nState & (ODS_GRAYED | ODS_DISABLED)) ? m_pSkin->GetLighterShadowColor() : ::GetSysColor(COLOR_MENUTEXT));
}

// Takes the normal height in and gives a little over half of it back: 19 becomes 19 / 2 + 1 = 10.
void CWKMenuSkinXP::MeasureExpansionItem(UINT* pHeight, CWKBitmapMenu*) { *pHeight = *pHeight / 2 + 1; }

void CWKMenuSkinXP::DrawPopupFrame(CWnd* pWnd) {
  CWindowDC dc(pWnd);
  CRect rc;
  pWnd->GetWindowRect(&rc);
  rc.OffsetRect(-rc.left, -rc.top);
  // The cast is unchecked, so the caller must pass a CWKBitmapMenuPopupWnd. Its menu may be null,
  // and the strip is then computed with a column width of 0.
  CWKBitmapMenu* menu = static_cast<CWKBitmapMenuPopupWnd*>(pWnd)->GetBitmapMenu();
  FillColor(&dc, rc, m_pSkin->GetMenuBackgroundColor());
  int strip = (menu ? menu->m_nImageColumnWidth : 0) + GetMetrics()[0] + 7;
  FillColor(&dc, CRect(rc.left, rc.top + 2, rc.left + strip, rc.top + 2 + rc.Height() - 4), m_pSkin->GetBackgroundColor());
  FrameColor(&dc, rc, ::GetSysColor(COLOR_BTNSHADOW));
}

void CWKMenuSkinXP::DrawShadow(CDC* pDC, const CRect& rc, CPoint ptScreen, const CRect& rcExclude, CDWordArray* pCache) {
  bool replay = pCache && pCache->GetSize() > 0;
  INT_PTR next = 0;
  HWND desktop = ::GetDesktopWindow();
  // A replay takes every colour from the cache, so the desktop context is needed only when pixels
  // are read.
  HDC source = replay ? nullptr : ::GetWindowDC(desktop);
  auto put = [&](int x, int y, int k) {
    // Excluded points are skipped before the cache is touched, when recording and when replaying
    // alike. The cache holds no coordinates, so a replay matches only if the size, the excluded
    // area and the loop order are the same as at recording.
    if (rcExclude.PtInRect(CPoint(x, y))) return;
    COLORREF c;
    if (replay) {
      if (next >= pCache->GetSize()) return;
      c = pCache->GetAt(next++);
    } else {
      c = Darken(::GetPixel(source, ptScreen.x + x, ptScreen.y + y), k);
      if (pCache) pCache->Add(c);
    }
    ::SetPixelV(pDC->m_hDC, x, y, c);
  };
  int height = rc.Height(), width = rc.Width();
  for (int c = 0; c < kShadow; ++c) {
    int x = rc.right - 1 - c;
    for (int n = 0; n < height; ++n) {
      int fromEnd = height - 1 - n;
      // Fades the band at both ends and strengthens it inward. In the innermost column (c = 3) the
      // factor is 0 for the first four points, then 12, 24, 36 and 48, then 60, and it falls
      // through 48, 36 and 24 to 12 at the bottom.
      int k = fromEnd < 4 ? 3 * (fromEnd + 1) * (c + 1) : RampAtStart(n, c + 1);
      put(x, rc.top + n, k);
    }
  }
  for (int r = 0; r < kShadow; ++r) {
    int y = rc.bottom - 1 - r;
    // Stops kShadow short of the right edge because the columns above already cover the corner;
    // drawing it again would darken it twice and add entries to the cache.
    for (int n = 0; n < width - kShadow; ++n) put(rc.left + n, y, RampAtStart(n, r + 1));
  }
  if (source) ::ReleaseDC(desktop, source);
}

void CWKMenuSkinXP::PaintFrame(CDC* pDC, HWND hWnd, const CRect& rcWindow, CPoint ptScreen, CWKBitmapMenu* pMenu) {
  CRect frame = rcWindow;
  frame.right -= kShadow;
  frame.bottom -= kShadow;
  CRect open = pMenu->GetOpenButtonRect();
  // The button rectangle is in screen coordinates; the drawing and the comparisons with the frame
  // below use window coordinates.
  open.OffsetRect(-ptScreen.x, -ptScreen.y);
  WKPOPUPWND* entry = pMenu->GetPopupWndStack().Find(hWnd);
  // The whole window rectangle goes in, since the shadow fills its outermost four pixels. Without
  // a stack entry for the window the shadow is computed afresh and not recorded.
  DrawShadow(pDC, rcWindow, ptScreen, open, entry ? &entry->arrColors : nullptr);
  CRect inner = frame;
  inner.DeflateRect(3, 3);
  // Saves the clip region, so that the exclusion of the inner area below ends with this method.
  // That exclusion keeps the fills off the items already drawn there.
  int saved = ::SaveDC(pDC->m_hDC);
  ::ExcludeClipRect(pDC->m_hDC, inner.left, inner.top, inner.right, inner.bottom);
  FillColor(pDC, frame, m_pSkin->GetMenuBackgroundColor());
  int strip = pMenu->m_nImageColumnWidth + GetMetrics()[0] + 8;
  FillColor(pDC, CRect(frame.left, frame.top + 2, frame.left + strip, frame.top + 2 + frame.Height() - 4),
            m_pSkin->GetBackgroundColor());
  FrameColor(pDC, frame, ::GetSysColor(COLOR_BTNSHADOW));
  // Where the button touches the frame the line goes, so that button and menu look joined.
  if (!open.IsRectEmpty()) {
    CRect join = open;
    if (open.bottom == frame.top || open.top == frame.bottom) {
      join.DeflateRect(1, 0);
      // Stretches the button by a pixel so that it covers the frame line it touches. A button (0,
      // -22, 23, 0) above a frame with top 0 becomes (1, -23, 22, 1), which paints over row 0 from
      // x = 1 to 21 and leaves the side lines standing.
      join.InflateRect(0, 1);
      FillColor(pDC, join, m_pSkin->GetBackgroundColor());
    } else if (open.right == frame.left || open.left == frame.right) {
      join.InflateRect(1, 0);
      join.DeflateRect(0, 1);
      FillColor(pDC, join, m_pSkin->GetBackgroundColor());
    }
  }
  ::RestoreDC(pDC->m_hDC, saved);
}

LRESULT CWKMenuSkinXP::MenuWindowProc(WNDPROC pfnSaved, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWKBitmapMenu* menu = CWKBitmapMenu::GetTrackingMenu();
  // Everything below needs the menu being tracked; without one the window keeps its saved
  // behaviour.
  if (!menu) return ::CallWindowProcA(pfnSaved, hWnd, nMsg, wParam, lParam);
  switch (nMsg) {
    case WM_CREATE: {
      auto* entry = new WKPOPUPWND;
      entry->hWnd = hWnd;
      // Starts empty, which DrawShadow takes as the sign to record, and grows by 1024 entries at a
      // time because a shadow adds one per pixel.
      entry->arrColors.SetSize(0, 1024);
      menu->GetPopupWndStack().AddHead(entry);
      break;
    }
    case WM_DESTROY: {
      CWKPopupWndStack& stack = menu->GetPopupWndStack();
      for (POSITION pos = stack.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the position of the current entry has to be kept for RemoveAt.
        POSITION at = pos;
        WKPOPUPWND* entry = stack.GetNext(pos);
        if (entry->hWnd == hWnd) {
          stack.RemoveAt(at);
          delete entry;
          break;
        }
      }
      m_mapPositions.RemoveKey(hWnd);
      break;
    }
    case WM_ERASEBKGND: return 0;
    case WM_NCCALCSIZE: {
      // The shadow lies outside the client area, right and below.
      LRESULT r = ::CallWindowProcA(pfnSaved, hWnd, nMsg, wParam, lParam);
      // lParam points to a RECT or to an NCCALCSIZE_PARAMS, which begins with one, so the cast
      // fits both forms of the message.
      RECT* rc = reinterpret_cast<RECT*>(lParam);
      rc->right -= kShadow;
      rc->bottom -= kShadow;
      return r;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOSIZE)) {
        // Makes room for the shadow: a popup of 100 by 200 becomes 104 by 204, and WM_NCCALCSIZE
        // takes the 4 pixels off the client area again.
        pos->cx += kShadow;
        pos->cy += kShadow;
      }
      // Remembers the requested position for WM_PRINT, which prefers it to the window rectangle.
      if (!(pos->flags & SWP_NOMOVE)) m_mapPositions.SetAt(hWnd, CPoint(pos->x, pos->y));
      break;
    }
    case WM_NCPAINT: {
      CRect rc;
      ::GetWindowRect(hWnd, &rc);
      CPoint screen = rc.TopLeft();
      rc.OffsetRect(-rc.left, -rc.top);
      CDC dc;
      // A window context must go back through ReleaseDC, so it is detached below before the CDC's
      // destructor could delete it.
      dc.Attach(::GetWindowDC(hWnd));
      PaintFrame(&dc, hWnd, rc, screen, menu);
      ::ReleaseDC(hWnd, dc.Detach());
      return 0;
    }
    case WM_PRINT: {
      MSG msg;
      // Dispatches the queued messages first, pending paints included, because PaintFrame may read
      // the desktop pixels for the shadow next.
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      CRect rc;
      ::GetWindowRect(hWnd, &rc);
      CPoint screen = rc.TopLeft();
      // Leaves the window rectangle's corner in place when no position was recorded.
      m_mapPositions.Lookup(hWnd, screen);
      rc.OffsetRect(-rc.left, -rc.top);
      HDC target = reinterpret_cast<HDC>(wParam);
      CDC mem;
      mem.Attach(::CreateCompatibleDC(target));
      HBITMAP bmp = ::CreateCompatibleBitmap(target, rc.Width(), rc.Height());
      HGDIOBJ old = ::SelectObject(mem.m_hDC, bmp);
      // Shifts the client drawing in by the 3 pixels PaintFrame keeps for the border. PaintFrame
      // runs afterwards and excludes the area within, so the printed items survive.
      POINT org;
      ::SetViewportOrgEx(mem.m_hDC, 3, 3, &org);
      ::CallWindowProcA(pfnSaved, hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.m_hDC), PRF_CLIENT);
      ::SetViewportOrgEx(mem.m_hDC, org.x, org.y, nullptr);
      PaintFrame(&mem, hWnd, rc, screen, menu);
      ::BitBlt(target, 0, 0, rc.Width(), rc.Height(), mem.m_hDC, 0, 0, SRCCOPY);
      ::SelectObject(mem.m_hDC, old);
      ::DeleteObject(bmp);
      ::DeleteDC(mem.Detach());
      return 0;
    }
    default: break;
  }
  return ::CallWindowProcA(pfnSaved, hWnd, nMsg, wParam, lParam);
}

void CWKMenuSkinXP::DrawShadowedItem(CWnd* pWnd) {
  PAINTSTRUCT ps;
  CDC dc;
  dc.Attach(::BeginPaint(pWnd->m_hWnd, &ps));
  CRect rc;
  pWnd->GetClientRect(&rc);
  CRect button = rc;
  button.right -= kShadow;
  button.bottom -= kShadow;
  // The cast is unchecked: the window must be a CWKShadowedItemWnd, and the call belongs in its
  // paint handling because of BeginPaint.
  int dir = static_cast<CWKShadowedItemWnd*>(pWnd)->GetDirection();
  HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = ::SelectObject(dc.m_hDC, pen);
  auto line = [&](int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc.m_hDC, x1, y1, nullptr);
    ::LineTo(dc.m_hDC, x2, y2);
  };
  // r and b are the last pixels inside the button. LineTo leaves out its end point, which is why
  // the lines run to r + 1 or b + 1.
  int l = button.left, t = button.top, r = button.right - 1, b = button.bottom - 1;
  // The three sides away from the menu.
  if (dir != 4) line(l, t, l, b + 1);       // left, unless the menu opened to the left
  if (dir != 8) line(l, t, r + 1, t);       // top, unless it opened upward
  if (dir != 2) line(r, t, r, b + 1);       // right, unless it opened to the right
  if (dir != 1) line(l, b, r + 1, b);       // bottom, unless it opened downward
  ::SelectObject(dc.m_hDC, old);
  ::DeleteObject(pen);
  CRect screen;
  pWnd->GetWindowRect(&screen);
  // The shadow only where the button does not touch the menu.
  CRect exclude(0, 0, 0, 0);
  if (dir == 1) exclude.SetRect(rc.left, button.bottom, rc.right, rc.bottom);
  if (dir == 2) exclude.SetRect(button.right, rc.top, rc.right, rc.bottom);
  DrawShadow(&dc, rc, screen.TopLeft(), exclude, nullptr);
  ::EndPaint(pWnd->m_hWnd, &ps);
}
