/*
 * Marks one column of a list header as sorted by drawing an arrow beside its title. SetSortMark
 * stores the column and direction and turns on owner drawing for that column alone, so the control
 * goes on painting the others itself. The control then calls DrawItem for the marked column, which
 * must paint background, title and arrow from the stored state.
 */
#include "classlib/controls/WKGridHeader.h"

IMPLEMENT_DYNAMIC(CWKGridHeader, CWnd)

BEGIN_MESSAGE_MAP(CWKGridHeader, CHeaderCtrl)
END_MESSAGE_MAP()

namespace {

void SetItemFormat(CHeaderCtrl& header, int column, int add, int remove) {
  HDITEMA item = {};
  item.mask = HDI_FORMAT;
  if (!header.GetItem(column, &item)) return;
  // Bits are cleared before they are added, so one named in both arguments ends up set; the other
  // format bits, such as alignment, survive.
  item.fmt = (item.fmt & ~remove) | add;
  header.SetItem(column, &item);
}

// The arrow's two strokes: light ones catch the light from the top left, dark ones lie in shadow.
void DrawArrow(CDC& dc, const RECT& item, int s, bool up) {
  const int R = item.right, B = item.bottom;
  CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = dc.SelectObject(light.GetSafeHandle());
  if (up) {
    dc.MoveTo(R - 2 * s, s - 1);
    dc.LineTo(R - 3 * s / 2, B - s);
    dc.LineTo(R - 5 * s / 2 - 2, B - s);
    dc.MoveTo(R - 5 * s / 2 - 1, B - s - 1);
    dc.SelectObject(dark.GetSafeHandle());
    dc.LineTo(R - 2 * s, s - 2);
  } else {
    dc.MoveTo(R - 3 * s / 2, s - 1);
    dc.LineTo(R - 2 * s - 1, B - s + 1);
    dc.MoveTo(R - 2 * s - 1, B - s);
    dc.SelectObject(dark.GetSafeHandle());
    dc.LineTo(R - 5 * s / 2 - 1, s - 1);
    dc.LineTo(R - 3 * s / 2, s - 1);
  }
  // The old pen goes back before light and dark are destroyed, since a pen still selected in a DC
  // can't be deleted.
  dc.SelectObject(old);
}

}  // namespace

BOOL CWKGridHeader::SetSortMark(int column, int direction) {
  // The old mark goes first, so marking the same column again with a new direction leaves it
  // owner-drawn.
  if (m_nSortColumn >= 0) SetItemFormat(*this, m_nSortColumn, HDF_STRING, HDF_OWNERDRAW);
  if (direction != 0) SetItemFormat(*this, column, HDF_OWNERDRAW, 0);
  Invalidate(TRUE);
  m_nSortColumn = column;
  m_nSortDirection = direction;
  return TRUE;
}

void CWKGridHeader::DrawItem(LPDRAWITEMSTRUCT draw) {
  CDC* dc = CDC::FromHandle(draw->hDC);
  const RECT item_rect = draw->rcItem;
  int saved = dc->SaveDC();
  ::IntersectClipRect(dc->m_hDC, item_rect.left, item_rect.top, item_rect.right, item_rect.bottom);
  ::FillRect(dc->m_hDC, &item_rect, ::GetSysColorBrush(COLOR_BTNFACE));

  const int s = 2 * dc->GetTextExtent(" ", 1).cx;

  char text[256] = "";
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  GetItem(int(draw->itemID), &item);

  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (item.fmt & HDF_CENTER) {
    flags |= DT_CENTER;
  } else if (item.fmt & HDF_RIGHT) {
    flags |= DT_RIGHT;
  }

  const bool sorted = int(draw->itemID) == m_nSortColumn;
  RECT text_rect = item_rect;
  // Pressed: the text sinks by one pixel right and two down (the whole box moves, so the
  // vertically centred text moves the full two pixels); the arrow stays where it is.
  if (draw->itemState == ODS_SELECTED) ::OffsetRect(&text_rect, 1, 2);
  // With a 4-pixel space s is 8: the arrow spans about right-22 to right-12, and the title ends at
  // right-32 after both cuts.
  if (sorted) text_rect.right -= 3 * s;
  text_rect.left += s;
  text_rect.right -= s;
  if (text_rect.left < text_rect.right) {
    int old_mode = dc->SetBkMode(TRANSPARENT);
    COLORREF old_colour = dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(text, -1, &text_rect, flags);
    dc->SetTextColor(old_colour);
    dc->SetBkMode(old_mode);
  }

  // Direction 1 points up, any other nonzero value down.
  if (m_nSortDirection != 0 && sorted) DrawArrow(*dc, item_rect, s, m_nSortDirection == 1);
  dc->RestoreDC(saved);
}
