/*
 * Lays out and paints the items of a bitmap menu. DistributeSpace turns an item's rectangle and
 * the column widths kept by the menu into button, image, text and shortcut rectangles, which the
 * drawing methods then take along with the item's state bits. The base class helpers are static
 * and keep no state, so a look passes its metrics, colours and flags in. GDI objects are made for
 * a single call and deleted in it, after the old ones are selected back. The window-level methods
 * of the Classic look hand their work on to the default handling.
 */
#include "classlib/frames/skins/WKMenuSkin.h"

#include <algorithm>

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "platform/user/draw_state.h"
#include "platform/user/icons.h"

namespace {
// DistributeCommon reads entry 0 as the left margin, entry 2 as the gap between image column and
// text, and entry 4 as the right margin.
const int kClassicMetrics[10] = {2, 0, 8, 2, 3, 4, 3, 8, 0, 12};

// Takes a COLOR_ index, not a colour value. The brush belongs to the system and must not be
// deleted.
void FillColour(CDC* pDC, const CRect& rc, int nColour) { ::FillRect(pDC->m_hDC, &rc, ::GetSysColorBrush(nColour)); }

// The end point is not drawn, so callers pass the exclusive right edge of a rectangle as x2.
void Line(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, clr);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pen);
  ::MoveToEx(pDC->m_hDC, x1, y1, nullptr);
  ::LineTo(pDC->m_hDC, x2, y2);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(pen);
}
}  // namespace

// ---- Shared ---------------------------------------------------------------------------------
CSize CWKMenuSkin::ImageSize(const MenuItemImage* pImage) {
  if (!pImage || !pImage->pImageList) return CSize(0, 0);
  IMAGEINFO info = {};
  // The size comes from the normal image, even for an item that will show its selected one. A
  // failed lookup counts as no image, and the layout then gives an image rectangle of no width or
  // height.
  if (!pImage->pImageList->GetImageInfo(pImage->nIndex, &info)) return CSize(0, 0);
  return CSize(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top);
}

// An nSelectedIndex of -1 means there is no separate selected image. pImage must not be null here;
// DrawImage tests it first.
int CWKMenuSkin::ImageIndex(UINT nState, const MenuItemImage* pImage) {
  return (nState & ODS_SELECTED) && pImage->nSelectedIndex != -1 ? pImage->nSelectedIndex : pImage->nIndex;
}

void CWKMenuSkin::DistributeCommon(const int* m, MenuItemImage* pImage, const CRect& rcItem, CRect* pImageRect,
                                   CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu) {
  CSize img = ImageSize(pImage);
  int top = rcItem.top + (rcItem.Height() - img.cy) / 2;
  pImageRect->SetRect(rcItem.left + m[0], top, rcItem.left + m[0] + img.cx, top + img.cy);
  int textTop = rcItem.top + (rcItem.Height() - pMenu->m_nTextHeight) / 2;
  // Text starts after the image column rather than after this item's own image, so labels line up
  // whatever the image size. With the Classic metrics and a 16-pixel column it starts 2 + 8 + 16 =
  // 26 pixels in.
  int textLeft = rcItem.left + m[0] + m[2] + pMenu->m_nImageColumnWidth;
  pText->SetRect(textLeft, textTop, textLeft + pMenu->m_nTextColumnWidth, textTop + pMenu->m_nTextHeight);
  // The shortcut column keeps to the right edge, moved halfway into the gap before it.
  int right = rcItem.right - m[4];
  int left = right - pMenu->m_nShortcutColumnWidth;
  // Example: item right edge 200, right margin 3 and a shortcut column of 40 give 157 to 197. If
  // the text ends at 126 the gap is 31, so the column moves left by 15 to 142 to 182.
  int shift = (left - pText->right) / 2;
  pShortcut->SetRect(left - shift, pText->top, right - shift, pText->bottom);
}

void CWKMenuSkin::DrawInsertMarkBand(CDC* pDC, const CRect& rcItem, BOOL bBefore) {
  int left = rcItem.left + 2, right = rcItem.right - 2;
  // The mark straddles the boundary between two items. An item ending at 60 gives a top of 58, and
  // so does an item starting at 60 with bBefore set, so "after this one" and "before the next"
  // draw in the same place.
  int top = bBefore ? rcItem.top - 2 : rcItem.bottom - 2;
  int bottom = top + 3;
  // The outline has two full rows, top + 1 and top + 2, and its ends flare out by one row above
  // and below.
  POINT pts[] = {{left, top},         {left + 1, top + 1}, {right - 1, top + 1}, {right, top},  {right, bottom},
                 {right - 1, bottom - 1}, {left + 1, bottom - 1}, {left, bottom}, {left, top}};
  ::Polyline(pDC->m_hDC, pts, 9);
}

void CWKMenuSkin::DrawGlyph(CDC* pDC, const char* pszGlyph, const CRect& rc, COLORREF clr) {
  LOGFONTA lf = {};
  lf.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
  lf.lfWeight = FW_NORMAL;
  // Marlett is a symbol font, so the character set has to say so for the digits passed in to come
  // out as glyphs.
  lf.lfCharSet = SYMBOL_CHARSET;
  lstrcpyA(lf.lfFaceName, "Marlett");
  HFONT font = ::CreateFontIndirectA(&lf);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, font);
  int mode = ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  COLORREF oldClr = ::SetTextColor(pDC->m_hDC, clr);
  CRect r = rc;
  ::DrawTextA(pDC->m_hDC, pszGlyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(pDC->m_hDC, oldClr);
  ::SetBkMode(pDC->m_hDC, mode);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(font);
}

void CWKMenuSkin::DrawLabelAndShortcut(CDC* pDC, const CString& strText, const CRect& rcText, const CRect& rcShortcut,
                                       COLORREF clr, UINT nFlags) {
  CString label = strText, shortcut;
  // Only the first tab splits: "Open\tCtrl+O" gives the label "Open" and the shortcut "Ctrl+O".
  // Without a tab the whole text is the label and the shortcut stays empty.
  if (int tab = strText.Find('\t'); tab >= 0) {
    label = strText.Left(tab);
    shortcut = strText.Mid(tab + 1);
  }
  COLORREF old = ::SetTextColor(pDC->m_hDC, clr);
  int mode = ::SetBkMode(pDC->m_hDC, TRANSPARENT);
  DrawStateA(pDC->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(label)), label.GetLength(),
             rcText.left, rcText.top, rcText.Width(), rcText.Height(), nFlags);
  if (!shortcut.IsEmpty()) {
    // The shortcut is measured first so that it can end at the right edge of its rectangle: with
    // the edge at 182 and a width of 34 it starts at 148.
    CRect calc(0, 0, 0, 0);
    ::DrawTextA(pDC->m_hDC, shortcut, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    DrawStateA(pDC->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(shortcut)), shortcut.GetLength(),
               rcShortcut.right - calc.Width(), rcShortcut.top, calc.Width(), rcShortcut.Height(), nFlags);
  }
  ::SetBkMode(pDC->m_hDC, mode);
  ::SetTextColor(pDC->m_hDC, old);
}

// ---- Classic --------------------------------------------------------------------------------
const int* CWKMenuSkinClassic::GetMetrics() { return kClassicMetrics; }

HBRUSH CWKMenuSkinClassic::CreateCheckerBrush() {
  // One-bit rows alternately 0xAA and 0x55, word-aligned; bit 0 takes the text colour and bit 1
  // the background colour of the context the brush paints in, so the colours are set in a
  // small colour bitmap instead.
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the memory context, whose initial bitmap is
  // monochrome and would give a one-bit result.
  HBITMAP bmp = ::CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = ::SelectObject(mem, bmp);
  COLORREF c0 = ::GetSysColor(COLOR_MENU), c1 = ::GetSysColor(COLOR_3DHILIGHT);
  for (int y = 0; y < 8; ++y) {
    int row = (y % 2 == 0) ? 0xAA : 0x55;
    // The highest bit is the leftmost pixel. Row 0 (0xAA) starts with the highlight and row 1
    // (0x55) with the menu colour, which gives the one-pixel chequer.
    for (int x = 0; x < 8; ++x) ::SetPixel(mem, x, y, (row >> (7 - x)) & 1 ? c1 : c0);
  }
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  // The brush keeps its own copy of the pattern, so the bitmap can be deleted straight afterwards.
  HBRUSH brush = ::CreatePatternBrush(bmp);
  ::DeleteObject(bmp);
  return brush;
}

void CWKMenuSkinClassic::DistributeSpace(UINT, MenuItemImage* pImage, const CRect& rcItem, CRect* pButton,
                                         CRect* pImageRect, CRect* pText, CRect* pShortcut, CWKBitmapMenu* pMenu) {
  DistributeCommon(GetMetrics(), pImage, rcItem, pImageRect, pText, pShortcut, pMenu);
  *pButton = *pImageRect;
  // The button frames the image by 2 pixels on each side. With the left margin of 2 it starts
  // exactly at the item's left edge, and a 16-pixel image gives a 20-pixel button.
  pButton->InflateRect(2, 2);
}

void CWKMenuSkinClassic::DrawBackground(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcItem,
                                        const CRect& rcButton, CWKBitmapMenu* pMenu) {
  const int* m = GetMetrics();
  bool selected = nState & ODS_SELECTED, checked = nState & ODS_CHECKED, hidden = nState & WKMIS_HIDDEN;
  bool checkOnly = pImage && pImage->bCheckOnly;
  // Made on every call and deleted at the end, so any early return added below has to delete it
  // too.
  HBRUSH checker = CreateCheckerBrush();
  // The button area is chequered for a checked item that is not selected, and for a hidden item
  // unless its image is a mere check mark. A selected check-only item gets the highlight instead,
  // so its bar runs on under the image column.
  if ((hidden && !checkOnly) || (checked && !selected)) ::FillRect(pDC->m_hDC, &rcButton, checker);
  else if (selected && !checked && checkOnly) FillColour(pDC, rcButton, COLOR_HIGHLIGHT);
  else FillColour(pDC, rcButton, COLOR_MENU);
  if (!hidden || selected) {
    int d = checked ? 2 : checkOnly ? -1 : 1;
    CRect row = rcItem;
    row.bottom -= 1;
    // The row begins where the button ends, or further right if a small image leaves the button
    // short of the image column. With a margin of 2, a 16-pixel column and a 16-pixel image, the
    // button ends at 20 against 19 for a plain item, so 20 is used.
    row.left = std::max<int>(rcButton.right, m[0] + pMenu->m_nImageColumnWidth + d);
    FillColour(pDC, row, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  } else {
    ::FillRect(pDC->m_hDC, &rcItem, checker);
    // A run of hidden items reads as one sunken panel: the dark line is drawn on its first item
    // alone and the light line on its last. A selected item takes the branch above and gets
    // neither.
    if (nState & WKMIS_HIDDEN_FIRST) Line(pDC, rcItem.left, rcItem.top, rcItem.right, rcItem.top, ::GetSysColor(COLOR_BTNSHADOW));
    if (nState & WKMIS_HIDDEN_LAST)
      Line(pDC, rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom - 1, ::GetSysColor(COLOR_3DHILIGHT));
  }
  ::DeleteObject(checker);
}

void CWKMenuSkinClassic::DrawButton(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcButton, CWKBitmapMenu*) {
  CRect r = rcButton;
  // Checked wins over selected, so a checked item stays sunken under the cursor. The raised edge
  // is kept for enabled items with a real image.
  if (nState & ODS_CHECKED) ::DrawEdge(pDC->m_hDC, &r, BDR_SUNKENOUTER, BF_RECT);
  else if ((nState & ODS_SELECTED) && !(nState & (ODS_GRAYED | ODS_DISABLED)) && pImage && pImage->pImageList &&
           !pImage->bCheckOnly)
    ::DrawEdge(pDC->m_hDC, &r, BDR_RAISEDINNER, BF_RECT);
}

void CWKMenuSkinClassic::DrawImage(CDC* pDC, UINT nState, MenuItemImage* pImage, const CRect& rcImage, CWKBitmapMenu*) {
  if (!pImage || !pImage->pImageList) return;
  if (pImage->bCheckOnly && !(nState & ODS_CHECKED)) return;
  int index = ImageIndex(nState, pImage);
  if (!(nState & (ODS_GRAYED | ODS_DISABLED))) {
    pImage->pImageList->Draw(pDC, index, rcImage.TopLeft(), ILD_TRANSPARENT);
    return;
  }
  // The disabled look is drawn from an icon, so the image is extracted as one. That icon is a new
  // object owned by this method, which destroys it after drawing.
  HICON icon = pImage->pImageList->ExtractIcon(index);
  DrawStateA(pDC->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, rcImage.left, rcImage.top, 0, 0,
             DST_ICON | DSS_DISABLED);
  ::DestroyIcon(icon);
}

void CWKMenuSkinClassic::DrawText(CDC* pDC, UINT nState, const CString& strText, const CRect& rcText,
                                  const CRect& rcShortcut, CWKBitmapMenu*) {
  // Grey wins over the highlight text colour, but the disabled drawing effect is dropped on a
  // selected item, which then shows plain grey text on the highlight.
  bool disabled = nState & (ODS_GRAYED | ODS_DISABLED), selected = nState & ODS_SELECTED;
  DrawLabelAndShortcut(pDC, strText, rcText, rcShortcut,
                       ::GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT),
                       DST_PREFIXTEXT | (disabled && !selected ? DSS_DISABLED : 0));
}

void CWKMenuSkinClassic::DrawSeparator(CDC* pDC, const CRect& rcItem, CWKBitmapMenu*) {
  CRect r = rcItem;
  r.DeflateRect(2, 0);
  int mid = (r.top + r.bottom) / 2;
  // The etched edge is two pixels thick and just its top side is drawn. For an item from 0 to 8
  // the middle is 4 and the line fills rows 3 and 4.
  CRect line(r.left, mid - 1, r.right, mid + 1);
  ::DrawEdge(pDC->m_hDC, &line, EDGE_ETCHED, BF_TOP);
}

void CWKMenuSkinClassic::DrawCustomizeFrame(CDC* pDC, const CRect& rcItem, CWKBitmapMenu*) {
  // The null last rectangle means there is no earlier frame to erase. The frame is drawn by
  // inverting, so a second call at the same place would remove it.
  pDC->DrawDragRect(&rcItem, CSize(2, 2), nullptr, CSize(0, 0));
}

void CWKMenuSkinClassic::DrawInsertMark(CDC* pDC, const CRect& rcItem, BOOL bBefore, CWKBitmapMenu*) {
  DrawInsertMarkBand(pDC, rcItem, bBefore);
}

// Background and text go through the menu rather than straight to this class's own methods. The
// background comes first, as it would otherwise cover the arrow and the label. No button edge or
// image is drawn here.
void CWKMenuSkinClassic::DrawSubmenuItem(CDC* pDC, UINT nState, const CString& strText, MenuItemImage* pImage,
                                         const CRect* pRects, CWKBitmapMenu* pMenu) {
  // pRects: item, button, image, text, shortcut.
  pMenu->DrawBackground(pDC, nState, pImage, pRects[0], pRects[1]);
  // Outside customisation the platform draws the arrow itself.
  if (pMenu->IsCustomizeMode())
    DrawGlyph(pDC, "8", pRects[4], ::GetSysColor((nState & (ODS_GRAYED | ODS_DISABLED)) ? COLOR_BTNSHADOW : COLOR_MENUTEXT));
  pMenu->DrawText(pDC, nState, strText, pRects[3], pRects[4]);
}

// Draws the glyph alone, so the caller has to have painted the background.
void CWKMenuSkinClassic::DrawExpansionItem(CDC* pDC, const CRect& rcItem, UINT nState, CWKBitmapMenu*) {
  int colour = (nState & (ODS_GRAYED | ODS_DISABLED)) ? COLOR_GRAYTEXT : (nState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  DrawGlyph(pDC, "6", rcItem, ::GetSysColor(colour));
}

LRESULT CWKMenuSkinClassic::MenuWindowProc(WNDPROC pfnSaved, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // This look handles no message itself; the saved procedure must still be called or the menu
  // window would stop working.
  return ::CallWindowProcA(pfnSaved, hWnd, nMsg, wParam, lParam);
}

// Default passes on the message the window is currently handling, so this and DrawShadowedItem are
// meant to be called from within a message handler.
void CWKMenuSkinClassic::DrawPopupFrame(CWnd* pWnd) { pWnd->Default(); }
void CWKMenuSkinClassic::DrawShadowedItem(CWnd* pWnd) { pWnd->Default(); }
// Leaves the height as the caller set it.
void CWKMenuSkinClassic::MeasureExpansionItem(UINT*, CWKBitmapMenu*) {}
