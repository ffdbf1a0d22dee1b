/*
 * Adds a progress control, bitmap, cursor and font to single panes of an MFC status bar, kept in
 * four tables indexed like m_panes. SyncTables fits the tables to the pane count and has to run
 * before code indexes them by that count. The setters record what a pane wants; RecalcLayout
 * computes the pane edges, sends them to the control, and only then creates or moves the progress
 * controls, whose places are read back from the finished panes. WindowProc starts a new layout on
 * a resize, leaves painting to the skin and maps the mouse to a pane through PaneAt.
 */
#include "classlib/frames/controls/WKStatusBar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWKStatusBar, CStatusBar)

namespace {
constexpr char kPercentSample[] = "999%";
// Room a pane keeps round its text, both sides together.
constexpr int kPaneExtra = 6;
}  // namespace

namespace vx::frames {
// The height is fitted first: a taller bitmap is limited to the pane, a lower one is centred. With
// an inner rectangle from (0,0) to (100,20) and a bitmap of 16 by 10, top is 5 and spare 84, so
// the box starts at x 0, 42 or 84 for left, centre and right.
PaneImagePlacement PlacePaneImage(const CRect& inner, int cx, int cy, int nAlign) {
  int height = cy, top = inner.top;
  if (cy > inner.Height())
    height = inner.Height();
  else
    top += (inner.Height() - cy) / 2;
  const int width = std::min(cx, inner.Width());
  // The source starts as the whole bitmap, so a smaller box squeezes it; the cut codes reduce the
  // source to the box. A 40 by 30 bitmap in a 30 by 20 pane fills its box from all its pixels or
  // from its top left 30 by 20.
  PaneImagePlacement p{CRect(inner.left, top, inner.left + width, top + height), CSize(cx, cy)};
  const int spare = inner.Width() - width;
  switch (nAlign) {
    case WK_SBIMAGE_STRETCH: p.dest = inner; break;
    case WK_SBIMAGE_CENTER: p.dest.OffsetRect(spare > 0 ? spare / 2 : 0, 0); break;
    case WK_SBIMAGE_RIGHT: p.dest.OffsetRect(spare > 0 ? spare : 0, 0); break;
    case WK_SBIMAGE_LEFT_CUT: p.source = p.dest.Size(); break;
    case WK_SBIMAGE_CENTER_CUT:
      p.dest.OffsetRect(spare > 0 ? spare / 2 : 0, 0);
      p.source = p.dest.Size();
      break;
    case WK_SBIMAGE_RIGHT_CUT:
      p.dest.OffsetRect(spare > 0 ? spare : 0, 0);
      p.source = p.dest.Size();
      break;
    default: break;  // left, squeezed
  }
  return p;
}
}  // namespace vx::frames

CWKStatusBar::~CWKStatusBar() { delete m_pStatusbarSkin; }

CWKStatusbarSkin* CWKStatusBar::GetStatusbarSkin() {
  return vx::frames::LookupSkinComponent<CWKStatusbarSkinClassic>(m_pStatusbarSkin, &CWKSkin::GetStatusbarSkin);
}

// New slots are null, meaning no extra. Slots past a reduced pane count are dropped together with
// the image and progress records they own, but cursors and fonts are not owned and must outlive
// their use here.
void CWKStatusBar::SyncTables() {
  const size_t n = m_panes.size();
  m_cursors.resize(n, nullptr);
  m_images.resize(n);
  m_progress.resize(n);
  m_fonts.resize(n, nullptr);
}

void CWKStatusBar::SetPaneCursor(int nIndex, HCURSOR hCursor) {
  SyncTables();
  if (nIndex >= 0 && nIndex < GetPaneCount()) m_cursors[size_t(nIndex)] = hCursor;
}

// The font decides how wide the percentage room is, so a progress control beside that room may
// have to move.
void CWKStatusBar::SetPaneFont(int nIndex, CFont* pFont) {
  SyncTables();
  if (nIndex < 0 || nIndex >= GetPaneCount()) return;
  m_fonts[size_t(nIndex)] = pFont;
  RecalcLayout(TRUE, FALSE);
}

void CWKStatusBar::SetPaneImage(int nIndex, CBitmap* pBitmap, int nAlign, COLORREF clrTransparent) {
  SyncTables();
  if (nIndex < 0 || nIndex >= GetPaneCount()) return;
  auto& image = m_images[size_t(nIndex)];
  if (!pBitmap) {
    image.reset();
  } else {
    image = std::make_unique<WKSBIMAGE>();
    // The size is read once and stays zero if the query fails; DrawPaneImages then skips the pane.
    BITMAP info{};
    ::GetObjectA(pBitmap->m_hObject, sizeof info, &info);
    *image = {pBitmap, info.bmWidth, info.bmHeight, nAlign, clrTransparent};
  }
  if (m_hWnd) {
    CRect r;
    GetItemRect(nIndex, &r);
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

void CWKStatusBar::SetPaneProgress(int nIndex, BOOL bProgress, BOOL bRoomForPercent) {
  SyncTables();
  if (nIndex < 0 || nIndex >= GetPaneCount()) return;
  auto& record = m_progress[size_t(nIndex)];
  UINT style = GetPaneStyle(nIndex);
  if (!bProgress) {
    if (record && record->bCreated && record->ctrl.m_hWnd) record->ctrl.DestroyWindow();
    record.reset();
    SetPaneStyle(nIndex, style & ~WK_SBPS_PROGRESS);
    return;
  }
  // An existing record is kept, and with it a control already made, so a second call changes only
  // the percentage room.
  if (!record) record = std::make_unique<WKSBPROGRESS>();
  record->bRoomForPercent = bRoomForPercent;
  SetPaneStyle(nIndex, style | WK_SBPS_PROGRESS);
  if (m_hWnd) RecalcLayout(TRUE, FALSE);
}

// A record whose control has not been made yet also gives null, so callers must expect that until
// a layout has run with a window.
CProgressCtrl* CWKStatusBar::GetPaneProgress(int nIndex) {
  SyncTables();
  if (nIndex < 0 || nIndex >= GetPaneCount() || !m_progress[size_t(nIndex)]) return nullptr;
  return m_progress[size_t(nIndex)]->bCreated ? &m_progress[size_t(nIndex)]->ctrl : nullptr;
}

// A const method cannot call SyncTables, so the table's own size is tested. A pane added since the
// last sync gives null, as does the -1 of PaneAt.
HCURSOR CWKStatusBar::GetPaneCursor(int nIndex) const {
  return nIndex >= 0 && nIndex < int(m_cursors.size()) ? m_cursors[size_t(nIndex)] : nullptr;
}

CFont* CWKStatusBar::GetPaneFont(int nIndex) const {
  return nIndex >= 0 && nIndex < int(m_fonts.size()) ? m_fonts[size_t(nIndex)] : nullptr;
}

// With borders of 0, 2 and 2, an item rectangle from (100,2) to (200,22) becomes (102,3) to
// (198,21), or ends at 20 with bShrinkBottom. The empty test comes before the inset, so a tiny
// pane can return TRUE with an inverted rectangle.
BOOL CWKStatusBar::GetPaneInnerRect(int nIndex, LPRECT pRect, BOOL bShrinkBottom) {
  GetItemRect(nIndex, pRect);
  if (::IsRectEmpty(pRect)) return FALSE;
  int borders[3] = {};
  SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  pRect->left += borders[2];
  pRect->right -= borders[2];
  pRect->top += borders[0] + 1;
  pRect->bottom -= borders[0] + 1 + (bShrinkBottom ? 1 : 0);
  return TRUE;
}

int CWKStatusBar::PercentGapWidth(int nIndex) {
  CClientDC dc(this);
  CFont* font = GetPaneFont(nIndex);
  HGDIOBJ use = font ? font->m_hObject : reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  HGDIOBJ old = use ? dc.SelectObject(use) : nullptr;
  CRect measure(0, 0, 0, 0);
  dc.DrawText(kPercentSample, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  if (old) dc.SelectObject(old);
  return measure.Width();
}

// Needs synced tables, a valid index and a record that is not null, which RecalcLayout ensures.
// After a failure bCreated stays FALSE and the next layout tries again.
BOOL CWKStatusBar::CreatePaneProgress(int nIndex) {
  WKSBPROGRESS* record = m_progress[size_t(nIndex)].get();
  if (record->bCreated) return TRUE;
  CRect r;
  GetPaneInnerRect(nIndex, &r, TRUE);
  if (record->bRoomForPercent) r.left += PercentGapWidth(nIndex);
  record->rect = r;
  SetPaneText(nIndex, "");
  record->bCreated = record->ctrl.Create(WS_CHILD | WS_VISIBLE, r, this, UINT(nIndex));
  return record->bCreated;
}

void CWKStatusBar::RecalcLayout(BOOL bParts, BOOL bTexts) {
  SyncTables();
  const int count = GetPaneCount();
  if (bParts && count > 0 && m_hWnd) {
    CRect inside;
    GetClientRect(&inside);
    CalcInsideRect(inside, TRUE);
    int borders[3] = {};
    SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    const int between = borders[2];
    // The loop charges each pane one gap, but n panes have only n - 1 gaps between them, so one is
    // added back.
    int spare = inside.Width() + between;
    int stretch = 0;
    for (const Pane& p : m_panes) {
      spare -= p.width + kPaneExtra + between;
      if (p.style & SBPS_STRETCH) ++stretch;
    }
    // Take borders of 0, 2 and 2, a width of 301 and panes of 100, 50 and 50, the last two
    // stretching. Spare is 303 - 108 - 58 - 58 = 79, the shares are 39 and 40, and the right edges
    // come to 106, 203 and 301.
    std::vector<int> rights(static_cast<size_t>(count), 0);
    int left = borders[0];
    for (int i = 0; i < count; ++i) {
      const Pane& p = m_panes[size_t(i)];
      int right = left + kPaneExtra + p.width;
      // With spare at zero or below, panes keep their own widths even if the last ones run past
      // the bar's edge.
      if (p.style & SBPS_STRETCH) {
        // Each stretch pane takes its share of what is left; the last takes the remainder.
        if (spare > 0) {
          const int share = spare / stretch;
          right += share;
          spare -= share;
        }
        --stretch;
      }
      rights[size_t(i)] = right;
      left = right + between;
    }
    SendMessage(SB_SETPARTS, WPARAM(count), reinterpret_cast<LPARAM>(rights.data()));

    // This must follow SB_SETPARTS, because the inner rectangles come from the control's current
    // parts. CreatePaneProgress does nothing for a control made earlier, so the rectangle is
    // computed again to move it with its pane.
    for (int i = 0; i < count; ++i) {
      WKSBPROGRESS* record = m_progress[size_t(i)].get();
      if (!record || !(m_panes[size_t(i)].style & WK_SBPS_PROGRESS)) continue;
      const int gap = PercentGapWidth(i);
      if (!CreatePaneProgress(i)) continue;
      CRect r;
      GetPaneInnerRect(i, &r, TRUE);
      if (record->bRoomForPercent) r.left += gap;
      record->rect = r;
      record->ctrl.SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
  }
  if (bTexts && m_hWnd) {
    // Only a pane whose control text went stale is set again, so painting cannot loop.
    for (int i = 0; i < count; ++i) {
      CString shown = GetStatusBarCtrl().GetText(i);
      if (shown != m_panes[size_t(i)].text) SetPaneText(i, m_panes[size_t(i)].text, TRUE);
    }
  }
}

int CWKStatusBar::PaneAt(CPoint client) const {
  for (int i = 0; i < int(m_panes.size()); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (r.PtInRect(client)) return i;
  }
  return -1;
}

// The device context belongs to the caller, so its font, text colour and background mode are put
// back at the end.
void CWKStatusBar::DrawItem(LPDRAWITEMSTRUCT pDraw) {
  const int index = int(pDraw->itemID);
  if (index < 0 || index >= GetPaneCount()) return;
  HDC dc = pDraw->hDC;
  CFont* font = GetPaneFont(index);
  HGDIOBJ use = font ? font->m_hObject : reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  HGDIOBJ old = use ? ::SelectObject(dc, use) : nullptr;
  const int old_mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF old_colour = ::SetTextColor(
      dc, GetSysColor((m_panes[size_t(index)].style & SBPS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  CRect r = pDraw->rcItem;
  r.DeflateRect(3, 0);
  const CString& text = m_panes[size_t(index)].text;
  ::DrawTextA(dc, text, text.GetLength(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  ::SetTextColor(dc, old_colour);
  ::SetBkMode(dc, old_mode);
  if (old) ::SelectObject(dc, old);
}

void CWKStatusBar::DrawPaneImages(CDC* pDC) {
  SyncTables();
  for (int i = 0; i < GetPaneCount(); ++i) {
    const WKSBIMAGE* image = m_images[size_t(i)].get();
    if (!image || !image->pBitmap || (m_panes[size_t(i)].style & WK_SBPS_NOIMAGE)) continue;
    CRect inner;
    if (!GetPaneInnerRect(i, &inner, FALSE)) continue;
    const auto place = vx::frames::PlacePaneImage(inner, image->cx, image->cy, image->nAlign);
    const CRect& d = place.dest;
    if (d.IsRectEmpty() || place.source.cx <= 0 || place.source.cy <= 0) continue;
    HDC dest = pDC->m_hDC;
    HDC src = ::CreateCompatibleDC(dest);
    // GDI lets a bitmap be selected into only one device context at a time, so the caller must not
    // hold this one selected elsewhere.
    HGDIOBJ old_src = ::SelectObject(src, image->pBitmap->m_hObject);
    // The mask is 1 where the bitmap shows the transparent colour: made at the source's size,
    // then stretched like the bitmap.
    HDC source_mask = ::CreateCompatibleDC(dest);
    // A copy from colour to monochrome sets the bits whose pixel equals the source's background
    // colour, which is why src gets clrTransparent as its background.
    HBITMAP source_mask_bitmap = ::CreateBitmap(place.source.cx, place.source.cy, 1, 1, nullptr);
    HGDIOBJ old_source_mask = ::SelectObject(source_mask, source_mask_bitmap);
    ::SetBkColor(src, image->clrTransparent);
    ::BitBlt(source_mask, 0, 0, place.source.cx, place.source.cy, src, 0, 0, SRCCOPY);
    HDC mask = ::CreateCompatibleDC(dest);
    HBITMAP mask_bitmap = ::CreateBitmap(d.Width(), d.Height(), 1, 1, nullptr);
    HGDIOBJ old_mask = ::SelectObject(mask, mask_bitmap);
    // Mask and bitmap must drop the same columns when squeezed, so both take whole pixels.
    ::SetStretchBltMode(mask, COLORONCOLOR);
    ::StretchBlt(mask, 0, 0, d.Width(), d.Height(), source_mask, 0, 0, place.source.cx, place.source.cy, SRCCOPY);
    ::SelectObject(source_mask, old_source_mask);
    ::DeleteObject(source_mask_bitmap);
    ::DeleteDC(source_mask);
    // The background under the box, composed off screen and copied back once.
    HDC work = ::CreateCompatibleDC(dest);
    // The background is XORed with the bitmap, ANDed with the mask and XORed again. For a
    // background byte 0x5A and a bitmap byte 0x0F the first step gives 0x55. Under white mask
    // pixels it survives and the last step restores 0x5A; under black ones it becomes 0 and the
    // last step leaves 0x0F. Both stretches need the same box and mode, or the second would not
    // cancel the first.
    HBITMAP work_bitmap = ::CreateCompatibleBitmap(dest, d.Width(), d.Height());
    HGDIOBJ old_work = ::SelectObject(work, work_bitmap);
    ::BitBlt(work, 0, 0, d.Width(), d.Height(), dest, d.left, d.top, SRCCOPY);
    ::SetStretchBltMode(work, COLORONCOLOR);
    ::SetBkColor(work, RGB(255, 255, 255));
    ::SetTextColor(work, RGB(0, 0, 0));
    ::StretchBlt(work, 0, 0, d.Width(), d.Height(), src, 0, 0, place.source.cx, place.source.cy, SRCINVERT);
    ::BitBlt(work, 0, 0, d.Width(), d.Height(), mask, 0, 0, SRCAND);
    ::StretchBlt(work, 0, 0, d.Width(), d.Height(), src, 0, 0, place.source.cx, place.source.cy, SRCINVERT);
    ::BitBlt(dest, d.left, d.top, d.Width(), d.Height(), work, 0, 0, SRCCOPY);
    ::SelectObject(work, old_work);
    ::DeleteObject(work_bitmap);
    ::DeleteDC(work);
    ::SelectObject(mask, old_mask);
    ::DeleteObject(mask_bitmap);
    ::DeleteDC(mask);
    ::SelectObject(src, old_src);
    ::DeleteDC(src);
  }
}

LRESULT CWKStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (CStatusBar::WindowProc(message, wParam, lParam) == -1) return -1;
      if (!m_dcMem.CreateCompatibleDC(nullptr)) return -1;
      return 0;
    case WM_PAINT:
      GetStatusbarSkin()->DrawBar(this);
      return 0;
    case WM_SIZE: {
      // The base class takes the new size before the layout measures the bar. Pane edges may then
      // have moved, so panes with a bitmap are repainted.
      LRESULT result = CStatusBar::WindowProc(message, wParam, lParam);
      if (GetPaneCount() > 0) {
        RecalcLayout(TRUE, TRUE);
        SyncTables();
        for (int i = 0; i < GetPaneCount(); ++i) {
          if (!m_images[size_t(i)]) continue;
          CRect r;
          GetItemRect(i, &r);
          ::InvalidateRect(m_hWnd, &r, FALSE);
        }
      }
      return result;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        // The cursor's own position: this message can come before the mouse message it
        // belongs to is retrieved, so the last message's position may be an older one.
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // A point outside the panes and a pane without a cursor both give null, and the base class
        // then chooses the cursor.
        if (HCURSOR cursor = GetPaneCursor(PaneAt(pt))) {
          ::SetCursor(cursor);
          return TRUE;
        }
      }
      return CStatusBar::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDBLCLK: {
      // The casts to short keep the sign of coordinates that are negative.
      const int pane = PaneAt(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
      if (pane >= 0 && GetParent())
        GetParent()->SendMessage(WM_WKSB_PANEDBLCLK, WPARAM(GetItemID(pane)), 0);
      return 0;
    }
    case SB_SETMINHEIGHT: {
      LRESULT result = CStatusBar::WindowProc(message, wParam, lParam);
      m_nMinHeight = int(wParam);
      return result;
    }
    default:
      return CStatusBar::WindowProc(message, wParam, lParam);
  }
}
