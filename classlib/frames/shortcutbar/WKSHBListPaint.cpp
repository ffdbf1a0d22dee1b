// The list's painting: items through memory bitmaps, frames, scroll buttons and the insert mark.
#include "classlib/frames/shortcutbar/SHBOffscreen.h"
#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/skins/WKShortcutBarSkin.h"

using vx::frames::ShiftChannels;

namespace {
// GetKeyState sets the high bit while the key is held, which makes the SHORT negative.
bool LeftButtonDown() { return ::GetKeyState(VK_LBUTTON) < 0; }

// Within 64 of black by the mean absolute channel difference.
bool NearBlack(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 <= 64; }
}  // namespace

// ---- Painting -----------------------------------------------------------------------------------

void CWKSHBListCtrl::Repaint(int nItem) {
  if (!m_hWnd || nItem < 0) return;
  const CRect r = GetItemRect(nItem);
  if (!r.IsRectEmpty()) InvalidateRect(&r, FALSE);
}

void CWKSHBListCtrl::Paint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  CDC* dc = CDC::FromHandle(hdc);
  CRect client;
  GetClientRect(&client);
  // The buttons go first and are then cut out of the clip region, so neither the background fill
  // nor the items below can paint over them.
  if (!(GetBarStyle() & SHBS_NOSCROLLBUTTONS)) {
    DrawScrollButtons(dc);
    for (const CRect* b : {&m_rectScrollUp, &m_rectScrollDown})
      if (!b->IsRectEmpty()) ::ExcludeClipRect(hdc, b->left, b->top, b->right, b->bottom);
  }
  dc->FillSolidRect(&client, GetListBkColor());
  LOGFONTA lf{};
  CFont group_font;
  if (m_pBar) {
    m_pBar->GetGroupTextFont(m_hGroup, &lf);
    group_font.CreateFontIndirect(&lf);
  }
  // The handle belongs to group_font, which therefore has to live until the loop over the items is
  // done. Without a bar the list's own font serves.
  HGDIOBJ font = m_pBar ? HGDIOBJ(group_font.m_hObject) : HGDIOBJ(GetFont());
  for (auto& [i, content] : m_mapItemRects) {
    const CRect r = GetItemRect(i);
    CRect visible;
    if (!::IntersectRect(&visible, &r, &client)) continue;
    // The item is composed in a memory bitmap of its own size, so DrawItem works in coordinates
    // that start at the item's corner, not at the list's.
    vx::frames::DrawOffscreen(hdc, r.TopLeft(), r.Size(), font, [&](HDC mem) {
      DRAWITEMSTRUCT dis = vx::frames::EntireItem(ODT_LISTVIEW, UINT(GetDlgCtrlID()), UINT(i), m_hWnd, mem, r.Size());
      dis.itemData = GetItemData(i);
      DrawItem(&dis);
    });
  }
  // The mark comes last because it lies across the items and their gaps.
  DrawInsertMark(dc);
  ::EndPaint(m_hWnd, &ps);
}

void CWKSHBListCtrl::DrawFrame(CDC* pDC, const CRect& rect, bool hot, bool pressed) {
  if (m_pBar) {
    m_pBar->GetSkin()->DrawItemFrame(pDC, rect, hot, pressed, this);
    return;
  }
  const COLORREF bk = GetListBkColor();
  // The edge colours are derived from the background, one lighter and one darker. Swapping them
  // turns the raised frame into a sunken one.
  const COLORREF light = ShiftChannels(bk, 64), dark = ShiftChannels(bk, -128);
  CRect r = rect;
  if (pressed) pDC->Draw3dRect(&r, dark, light);
  else pDC->Draw3dRect(&r, light, dark);
}

// Serves both Paint and CreateDragImage. The parent is asked first and a nonzero answer means it
// has drawn the item itself. A drag image skips that question as well as the hot and pressed
// looks.
void CWKSHBListCtrl::DrawItem(LPDRAWITEMSTRUCT pDrawItem) {
  const int item = int(pDrawItem->itemID);
  if (!m_bDrawingDragImage && Notify(SHBN_DRAWITEM, item, reinterpret_cast<LPARAM>(pDrawItem))) return;
  CDC* dc = CDC::FromHandle(pDrawItem->hDC);
  CRect area = pDrawItem->rcItem;
  dc->FillSolidRect(&area, GetListBkColor());
  const CRect image = m_mapImageRects[item], label = m_mapTextRects[item];
  const DWORD style = GetBarStyle();
  if (!m_bDrawingDragImage) {
    // The pressed look also needs the mouse button to be down at this moment, so m_nPressedItem
    // alone does not sink the frame.
    const bool pressed_down = item == m_nPressedItem && LeftButtonDown();
    if (item == m_nHotItem) DrawFrame(dc, image, true, pressed_down);
    else if ((style & SHBS_PRESSSELECTED) && item == m_nSelectedItem) DrawFrame(dc, image, false, true);
  }
  const bool large = GetView() == SHBVIEW_LARGEICON;
  // The image list and the image index are asked of the list view control itself through
  // DefWindowProc.
  auto* images = reinterpret_cast<HIMAGELIST>(DefWindowProc(LVM_GETIMAGELIST, large ? LVSIL_NORMAL : LVSIL_SMALL, 0));
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = item;
  DefWindowProc(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
  // The two pixels leave room for the frame drawn around the image rectangle.
  if (images && lv.iImage >= 0) ImageList_Draw(images, lv.iImage, pDrawItem->hDC, image.left + 2, image.top + 2, ILD_TRANSPARENT);

  const CString text = GetItemText(item, 0);
  if (text.IsEmpty()) return;
  ::SetBkMode(pDrawItem->hDC, TRANSPARENT);
  ::SetTextColor(pDrawItem->hDC, GetListTextColor());
  CFont underlined;
  HGDIOBJ old = nullptr;
  if ((style & SHBS_UNDERLINEHOT) && item == m_nHotItem && !m_bDrawingDragImage) {
    // Starts from the font the caller selected, so the hot text differs from the normal text by
    // its underline alone.
    LOGFONTA lf{};
    ::GetObjectA(::GetCurrentObject(pDrawItem->hDC, OBJ_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    underlined.CreateFontIndirect(&lf);
    old = ::SelectObject(pDrawItem->hDC, underlined.m_hObject);
  }
  // Large icons have a centred label that may wrap, in a copy of the rectangle shrunk by 2 on each
  // side. The other views keep it on one line.
  CRect r = label;
  if (large) {
    r.DeflateRect(2, 2);
    ::DrawTextA(pDrawItem->hDC, text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
  } else {
    ::DrawTextA(pDrawItem->hDC, text, text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER);
  }
  // The old font must be back in the DC before underlined is destroyed, since a font should not be
  // deleted while selected.
  if (old) ::SelectObject(pDrawItem->hDC, old);
}

void CWKSHBListCtrl::DrawScrollButtons(CDC* pDC) {
  const bool down = LeftButtonDown();
  if (!m_rectScrollUp.IsRectEmpty()) {
    CRect r = m_rectScrollUp;
    ::DrawFrameControl(pDC->m_hDC, &r, DFC_SCROLL, DFCS_SCROLLUP | (m_bScrollingUp && down ? DFCS_PUSHED : 0));
  }
  if (!m_rectScrollDown.IsRectEmpty()) {
    CRect r = m_rectScrollDown;
    ::DrawFrameControl(pDC->m_hDC, &r, DFC_SCROLL, DFCS_SCROLLDOWN | (m_bScrollingDown && down ? DFCS_PUSHED : 0));
  }
}

// Gives the client area that DrawInsertMark touches for a position, or an empty rectangle when the
// position is out of range. The heights here and the row counts there must be changed together.
CRect CWKSHBListCtrl::MarkArea(int nPos) const {
  CRect client;
  GetClientRect(&client);
  const int count = int(m_mapItemRects.size());
  if (nPos < 0 || nPos > count) return CRect();
  // Position 0 is handled before the end position, so an empty list stops here and rbegin below
  // has an item to refer to.
  if (nPos == 0) return CRect(client.left, client.top + kInset, client.right, client.top + kInset + 10);
  if (nPos == count) {
    // Item rectangles do not include scrolling, hence the origin is subtracted. With a last bottom
    // of 120 and an origin of 30, y is 91 and the area covers rows 81 to 91.
    const int y = m_mapItemRects.rbegin()->second.bottom + 1 - m_ptOrigin.y;
    return CRect(client.left, y - 10, client.right, y + 1);
  }
  const int middle = m_mapItemRects.at(nPos).top - kItemGap / 2 - m_ptOrigin.y;
  // The wedges reach 6 rows to either side of the middle line, so 7 rows each way cover them.
  return CRect(client.left, middle - 7, client.right, middle + 8);
}

void CWKSHBListCtrl::RepaintMark(int nPos) {
  const CRect area = MarkArea(nPos);
  if (!area.IsRectEmpty() && m_hWnd) InvalidateRect(&area, FALSE);
}

void CWKSHBListCtrl::DrawInsertMark(CDC* pDC) {
  const int count = int(m_mapItemRects.size());
  // A position outside 0 to count, such as a negative one, means there is no mark to draw.
  if (m_nInsertPos < 0 || m_nInsertPos > count) return;
  CRect client, overlap;
  GetClientRect(&client);
  const CRect area = MarkArea(m_nInsertPos);
  if (!::IntersectRect(&overlap, &area, &client)) return;
  const COLORREF colour = NearBlack(GetListBkColor()) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  CPen pen(PS_SOLID, 1, colour);
  HDC dc = pDC->m_hDC;
  HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
  auto hline = [dc](int x1, int x2, int y) {
    ::MoveToEx(dc, x1, y, nullptr);
    ::LineTo(dc, x2, y);
  };
  // A line across the width with right-angled wedges at both ends, of `rows` rows going `dir`.
  auto mark = [&](int y, int rows, int dir) {
    for (int i = 1; i <= rows; ++i) {
      // The rows shrink by one pixel as they leave the line: with 10 rows the runs are 9, 8 and so
      // on down to 1, and the tenth is empty. LineTo leaves out its end point, so a run has
      // exactly that many pixels.
      const int run = rows - i;
      if (run <= 0) continue;
      hline(client.left, client.left + run, y + dir * i);
      hline(client.right - run, client.right, y + dir * i);
    }
  };
  if (m_nInsertPos == 0) {
    const int y = client.top + kInset;
    hline(client.left, client.right, y);
    mark(y, 10, 1);
  } else if (m_nInsertPos == count) {
    const int y = m_mapItemRects.rbegin()->second.bottom + 1 - m_ptOrigin.y;
    hline(client.left, client.right, y);
    mark(y, 10, -1);
  } else {
    const int y = m_mapItemRects.at(m_nInsertPos).top - kItemGap / 2 - m_ptOrigin.y;
    hline(client.left, client.right, y);
    // Between two items the wedges go both ways. At either end of the list they point inward only.
    mark(y, 7, 1);
    mark(y, 7, -1);
  }
  ::SelectObject(dc, old);
}

CImageList* CWKSHBListCtrl::CreateDragImage(int nItem) {
  const CRect r = GetItemRect(nItem);
  if (r.IsRectEmpty() || !m_hWnd) return nullptr;
  // DrawItem reads this flag, so it must be set around the drawing and cleared again before the
  // next normal paint.
  m_bDrawingDragImage = TRUE;
  CImageList* list = vx::frames::DrawToImageList(m_hWnd, r.Size(), GetFont(), [&](HDC mem) {
    DRAWITEMSTRUCT dis = vx::frames::EntireItem(ODT_LISTVIEW, UINT(GetDlgCtrlID()), UINT(nItem), m_hWnd, mem, r.Size());
    DrawItem(&dis);
  });
  m_bDrawingDragImage = FALSE;
  return list;
}

