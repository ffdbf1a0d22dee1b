// The bar's layout, expanding (with its slide) and painting.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "classlib/frames/shortcutbar/SHBOffscreen.h"
#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/shortcutbar/WKShortcutBar.h"

using vx::frames::ShiftChannels;

// Stacks the headers from the top, then gives the leftover height to the content of the expanded
// group and pushes the headers after it down. With a client 300 high, three headers of 20, a gap
// of 2 and the middle one expanded, the stack ends at 64, room is 236, the content spans 42 to 278
// before margins, and the last header moves from 44 to 280, ending at the bottom edge.
void CWKShortcutBar::CalculateBoundRects() {
  m_rectContent.SetRectEmpty();
  for (auto& [h, r] : m_mapHeaderRects) r.SetRectEmpty();
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  int y = client.top;
  int last_bottom = client.top;
  for (int order = 0; order < GetGroupCount(); ++order) {
    const HSHBGROUP h = FindGroupByOrder(order);
    if (!h) continue;
    CRect r(client.left, y, client.right, y + GetGroupHeaderHeight(h));
    m_mapHeaderRects[h] = r;
    last_bottom = r.bottom;
    y = r.bottom + m_nGap;
  }
  // With no room left or no expanded group the headers stay stacked and m_rectContent stays empty,
  // which ShowContent, ExpandGroup and Paint each test for.
  if (last_bottom >= client.bottom || !m_hExpandedGroup) return;
  const CRect expanded = GetGroupHeaderRect(m_hExpandedGroup);
  const int room = client.bottom - last_bottom;
  CRect content(client.left, expanded.bottom, client.right, expanded.bottom + room);
  content.DeflateRect(m_rectMargins.left, m_rectMargins.top, m_rectMargins.right, m_rectMargins.bottom);
  // Margins larger than the room would turn the rectangle inside out, so only a positive size is
  // stored.
  if (content.Width() > 0 && content.Height() > 0) m_rectContent = content;
  for (auto& [h, r] : m_mapHeaderRects)
    if (r.top >= expanded.bottom + m_nGap) r.OffsetRect(0, room);
}

void CWKShortcutBar::ShowContent(BOOL bRepaint) {
  if (!m_hWnd) return;
  for (auto& [h, g] : m_mapGroups) {
    if (h == m_hExpandedGroup) continue;
    if (CWnd* other = GetGroupChildWnd(h); other && other->IsWindowVisible()) other->ShowWindow(SW_HIDE);
  }
  CWnd* content = GetGroupChildWnd(m_hExpandedGroup);
  if (!content) return;
  if (m_rectContent.IsRectEmpty()) {
    content->ShowWindow(SW_HIDE);
    return;
  }
  content->SetWindowPos(nullptr, m_rectContent.left, m_rectContent.top, m_rectContent.Width(), m_rectContent.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  content->ShowWindow(SW_SHOW);
  if (bRepaint) ::RedrawWindow(content->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Returns the previously expanded group whether or not the change went through, so
// m_hExpandedGroup tells the outcome. Zero collapses the bar; an unknown group, or a nonzero
// answer to SHBN_EXPANDGROUP, leaves everything but the hover state as it was.
HSHBGROUP CWKShortcutBar::ExpandGroup(HSHBGROUP hGroup) {
  if (m_hWnd) KillTimer(kHoverExpandTimer);
  m_hHoverGroup = 0;
  const HSHBGROUP old = m_hExpandedGroup;
  if (hGroup == old) return old;
  if (hGroup && !Group(hGroup)) return old;
  if (Notify(SHBN_EXPANDGROUP, hGroup, -1, 0)) return old;
  // Set before the slide, because the headers painted during it take their image and weight from
  // m_hExpandedGroup.
  m_hExpandedGroup = hGroup;
  if ((m_dwBarStyle & SHBS_ANIMATEEXPAND) && old && hGroup && !m_rectContent.IsRectEmpty() && GetGroupOrder(old) >= 0)
    AnimateExpand(old, hGroup);
  // The slide works on the old rectangles and may stop short of the end, so the layout is computed
  // only now, which puts the headers in their exact places.
  CalculateBoundRects();
  if (CWnd* previous = GetGroupChildWnd(old)) previous->ShowWindow(SW_HIDE);
  if (m_hWnd) Invalidate(FALSE);
  ShowContent(TRUE);
  Notify(SHBN_GROUPEXPANDED, hGroup, -1, 0);
  return old;
}

// For a content 200 high, steps is 10: five frames of 20 pixels, then two of 40, move the headers
// 180 pixels, with a 10 ms sleep after each. Below 40 pixels no frame runs, which also keeps 100 /
// steps from dividing by zero.
void CWKShortcutBar::AnimateExpand(HSHBGROUP hOld, HSHBGROUP hNew) {
  const int old_order = GetGroupOrder(hOld), new_order = GetGroupOrder(hNew);
  const bool up = old_order < new_order;  // the headers between slide up towards the old group
  std::vector<HSHBGROUP> sliding;
  // From order 0 to 2 the headers 1 and 2 slide up; from 2 back to 0 the same two slide down.
  for (int o = std::min(old_order, new_order) + 1; o <= std::max(old_order, new_order); ++o)
    if (HSHBGROUP h = FindGroupByOrder(o)) sliding.push_back(h);
  CRect content = m_rectContent;
  const int steps = content.Height() / 20;
  CWnd* old_content = GetGroupChildWnd(hOld);
  // Each frame slides by a step of 20 pixels; from half-way on by 40, counting two steps.
  for (int counter = 0; counter < steps - 1;) {
    const bool fast = counter >= steps / 2;
    const int step = fast ? 40 : 20;
    // Collects each header's place before and after the move, so the repaint also covers the strip
    // it leaves.
    CRect moved;
    for (HSHBGROUP h : sliding) {
      // A reference into the map, since Paint reads the shifted rectangle during the immediate
      // redraw.
      CRect& r = m_mapHeaderRects[h];
      ::UnionRect(&moved, &moved, &r);
      r.OffsetRect(0, up ? -step : step);
      ::UnionRect(&moved, &moved, &r);
    }
    if (up) content.bottom -= step;
    else content.top += step;
    if (old_content && content.Height() > 0)
      old_content->SetWindowPos(nullptr, content.left, content.top, content.Width(), content.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    ::RedrawWindow(m_hWnd, &moved, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::Sleep(DWORD(100 / steps));
    counter += fast ? 2 : 1;
  }
}

void CWKShortcutBar::RepaintHeader(HSHBGROUP hGroup) {
  if (!m_hWnd || !hGroup) return;
  CRect r = GetGroupHeaderRect(hGroup);
  if (!r.IsRectEmpty()) InvalidateRect(&r, FALSE);
}

// Headers are cut out of the region and so are not overpainted; the content is not, and relies on
// the clip that Paint sets.
void CWKShortcutBar::FillBackground(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  CRgn area;
  area.CreateRectRgnIndirect(&client);
  for (auto& [h, r] : m_mapHeaderRects) {
    CRgn header;
    header.CreateRectRgnIndirect(&r);
    ::CombineRgn(HRGN(area.m_hObject), HRGN(area.m_hObject), HRGN(header.m_hObject), RGN_DIFF);
  }
  const COLORREF colour = m_hExpandedGroup ? GetGroupBkColor(m_hExpandedGroup) : GetSkin()->GetBackgroundColor(this);
  CBrush brush(colour);
  ::FillRgn(pDC->m_hDC, HRGN(area.m_hObject), HBRUSH(brush.m_hObject));
}

void CWKShortcutBar::Paint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  CDC* dc = CDC::FromHandle(hdc);
  CRect client;
  GetClientRect(&client);
  // The clip is for the background alone. It must be undone before the headers are drawn, since
  // during a slide they pass over the old content rectangle.
  const int saved = ::SaveDC(hdc);
  if (!m_rectContent.IsRectEmpty())
    ::ExcludeClipRect(hdc, m_rectContent.left, m_rectContent.top, m_rectContent.right, m_rectContent.bottom);
  FillBackground(dc);
  ::RestoreDC(hdc, saved);
  for (int order = 0; order < GetGroupCount(); ++order) {
    const HSHBGROUP h = FindGroupByOrder(order);
    const CRect r = GetGroupHeaderRect(h);
    CRect visible;
    if (!h || r.IsRectEmpty() || !::IntersectRect(&visible, &r, &ps.rcPaint)) continue;
    vx::frames::DrawOffscreen(hdc, r.TopLeft(), r.Size(), m_font.m_hObject, [&](HDC mem) {
      DRAWITEMSTRUCT dis = vx::frames::EntireItem(0, UINT(GetDlgCtrlID()), UINT(h), m_hWnd, mem, r.Size());
      DrawGroupHeader(&dis);
    });
  }
  ::EndPaint(m_hWnd, &ps);
}

void CWKShortcutBar::DrawGroupHeader(LPDRAWITEMSTRUCT pDrawItem) {
  if (Notify(SHBN_DRAWHEADER, HSHBGROUP(pDrawItem->itemID), -1, reinterpret_cast<LPARAM>(pDrawItem))) return;
  const HSHBGROUP h = HSHBGROUP(pDrawItem->itemID);
  CDC* dc = CDC::FromHandle(pDrawItem->hDC);
  const bool dragged = h == m_hDraggedGroup;
  COLORREF face = GetGroupHeaderBkColor(h);
  if (dragged) face = RGB(255 - GetRValue(face), 255 - GetGValue(face), 255 - GetBValue(face));
  const COLORREF light = ShiftChannels(face, 64), dark = ShiftChannels(face, -128);

  CRect r = pDrawItem->rcItem;
  // Draws two nested one-pixel frames and shrinks r by 2 on each side, leaving the inside for the
  // face fill.
  auto frame = [&](COLORREF tl1, COLORREF br1, COLORREF tl2, COLORREF br2) {
    dc->Draw3dRect(&r, tl1, br1);
    r.DeflateRect(1, 1);
    dc->Draw3dRect(&r, tl2, br2);
    r.DeflateRect(1, 1);
  };
  if ((m_dwBarStyle & SHBS_BUTTONHEADERS) && !dragged && !m_bDrawingDragImage) {
    // A button looks sunken only while the pointer is on the pressed header; once it leaves, the
    // header shows the same raised frame as a hot one.
    if (!m_hPressedGroup && h == m_hHotGroup) frame(light, dark, face, dark);
    else if (m_hPressedGroup && h == m_hPressedGroup && h == m_hHotGroup) frame(dark, face, dark, light);
    else if (m_hPressedGroup && h == m_hPressedGroup) frame(light, dark, face, dark);
    else frame(light, dark, face, face);
  } else {
    frame(light, dark, light, dark);
  }
  dc->FillSolidRect(&r, face);
  CSize space;
  ::GetTextExtentPoint32A(pDrawItem->hDC, " ", 1, &space);
  CRect text_area = r;
  text_area.DeflateRect(2 * space.cx, 0, 2 * space.cx, 0);

  const int image = h == m_hExpandedGroup ? GetGroupImageExpanded(h) : GetGroupImage(h);
  if (image >= 0 && m_pImageList && m_pImageList->m_hImageList) {
    IMAGEINFO info{};
    m_pImageList->GetImageInfo(image, &info);
    m_pImageList->Draw(dc, image, text_area.TopLeft(), ILD_TRANSPARENT);
    text_area.left += info.rcImage.right - info.rcImage.left;
  }
  const CString text = GetGroupText(h);
  if (!text_area.IsRectEmpty() && !text.IsEmpty()) {
    LOGFONTA lf;
    GetGroupHeaderTextFont(h, &lf);
    // A weight of 0 counts as 400, so it becomes 700; 800 would give 1100 and is held at 1000.
    if ((m_dwBarStyle & SHBS_BOLDEXPANDED) && h == m_hExpandedGroup)
      lf.lfWeight = std::min(1000, int(lf.lfWeight ? lf.lfWeight : 400) + 300);
    CFont font;
    font.CreateFontIndirect(&lf);
    // The old font goes back in below before this one is destroyed, as a selected font must not be
    // deleted.
    HGDIOBJ old = ::SelectObject(pDrawItem->hDC, font.m_hObject);
    ::SetBkMode(pDrawItem->hDC, TRANSPARENT);
    COLORREF ink = GetGroupHeaderTextColor(h);
    if (dragged) ink = RGB(255 - GetRValue(ink), 255 - GetGValue(ink), 255 - GetBValue(ink));
    ::SetTextColor(pDrawItem->hDC, ink);
    ::DrawTextA(pDrawItem->hDC, text, text.GetLength(), &text_area, GetGroupHeaderTextFormat(h));
    ::SelectObject(pDrawItem->hDC, old);
  }
  if (m_hDraggedGroup && h == m_hDropTargetGroup && !dragged)
    DrawDropMarker(dc, pDrawItem->rcItem, face, GetGroupOrder(h) < GetGroupOrder(m_hDraggedGroup));
}

namespace {
// Red, unless the header is itself close to red: then blue.
COLORREF MarkerColour(COLORREF face) {
  // Average channel distance from pure red: RGB(200, 60, 60) gives 175 / 3 = 58 and a blue marker,
  // RGB(192, 192, 192) gives 447 / 3 = 149 and a red one.
  const int diff = std::abs(GetRValue(face) - 255) + std::abs(GetGValue(face) - 0) + std::abs(GetBValue(face) - 0);
  return diff / 3 <= 64 ? RGB(0, 0, 255) : RGB(255, 0, 0);
}
}  // namespace

void CWKShortcutBar::DrawDropMarker(CDC* pDC, const CRect& rect, COLORREF headerColour, bool above) {
  const COLORREF colour = MarkerColour(headerColour);
  CRect r = rect;
  pDC->Draw3dRect(&r, colour, colour);
  r.DeflateRect(4, 4);
  HDC dc = pDC->m_hDC;
  CPen pen(PS_SOLID, 1, colour);
  HGDIOBJ old = ::SelectObject(dc, pen.m_hObject);
  // LineTo leaves out its end point, so exactly width pixels are drawn.
  auto hline = [dc](int x, int y, int width) {
    ::MoveToEx(dc, x, y, nullptr);
    ::LineTo(dc, x + width, y);
  };
  // An 8-pixel arrow: a 3-pixel shaft of 6 rows and a head of rows 8, 6, 4 and 2 wide.
  auto arrow = [&](int left, int tip_y, int dir) {
    // Rows run from the tip backwards: dir 1 points down and builds upwards, -1 the reverse.
    int y = tip_y;
    for (int width : {2, 4, 6, 8}) {
      hline(left + (8 - width) / 2, y, width);
      y -= dir;
    }
    for (int i = 0; i < 6; ++i, y -= dir) hline(left + 3, y, 3);
  };
  if (above) {
    arrow(r.left, r.top, -1);
    arrow(r.right - 8, r.top, -1);
  } else {
    arrow(r.left, r.bottom - 1, 1);
    arrow(r.right - 8, r.bottom - 1, 1);
  }
  ::SelectObject(dc, old);
}

CImageList* CWKShortcutBar::CreateGroupDragImage(HSHBGROUP hGroup) {
  const CRect r = GetGroupHeaderRect(hGroup);
  if (r.IsRectEmpty() || !m_hWnd) return nullptr;
  // Makes DrawGroupHeader use the plain frame even for a button header; it has to be cleared again
  // or the bar's own headers would keep that look.
  m_bDrawingDragImage = TRUE;
  CImageList* list = vx::frames::DrawToImageList(m_hWnd, r.Size(), m_font.m_hObject, [&](HDC mem) {
    DRAWITEMSTRUCT dis = vx::frames::EntireItem(0, UINT(GetDlgCtrlID()), UINT(hGroup), m_hWnd, mem, r.Size());
    DrawGroupHeader(&dis);
  });
  m_bDrawingDragImage = FALSE;
  return list;
}
