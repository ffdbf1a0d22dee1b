/*
 * Paints a hooked window's background with a picture or a plain colour, and manages a set of such
 * painters. Attaching stores the picture, its placement and the reference window, then forces a
 * redraw; the resulting WM_ERASEBKGND comes back through WindowProc to DrawBackground, which gets
 * the reference area from GetImageOrigin and lays down the colour where the picture may leave
 * gaps. The organizer maps each window handle to its painter and keeps detached painters in a pool
 * for the next attachment.
 */
#include "classlib/controls/WKBackgroundPainter.h"

IMPLEMENT_DYNAMIC(CWKBackgroundPainter, CWKHookWnd)

namespace {

constexpr UINT kRepaintAll =
    RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;

// Gives the window's full size, frame included, moved to (0, 0); the erase clip and the colour
// fill both work on this area.
CRect WindowRectAtZero(HWND hWnd) {
  CRect r;
  ::GetWindowRect(hWnd, &r);
  r.OffsetRect(-r.left, -r.top);
  return r;
}

}  // namespace

CRect CWKBackgroundPainter::InnerRect(HWND hWnd) {
  CRect r;
  if (!hWnd || !::IsWindow(hWnd)) return r;
  ::GetWindowRect(hWnd, &r);
  DWORD style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
  DWORD ex_style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_EXSTYLE));
  if (style & WS_BORDER) {
    bool thick = style & WS_THICKFRAME;
    r.DeflateRect(::GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME),
                  ::GetSystemMetrics(thick ? SM_CYFRAME : SM_CYDLGFRAME));
  }
  // WS_CAPTION is WS_BORDER plus WS_DLGFRAME, so the second test alone holds for a window that has
  // only the dialog frame bit. The caption height is therefore taken off whenever WS_DLGFRAME is
  // set.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_CAPTION & ~WS_BORDER))
    r.top += ::GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  return r;
}

// A null image means plain colour. The window is hooked before the palette is realized, because
// RealizeBackgroundPalette gives up without a hooked window. The origin window is kept as a bare
// pointer, so it has to outlive the attachment. Emptying m_rectLastErase makes the first erase
// count as a move and repaint everything.
BOOL CWKBackgroundPainter::Attach(CWnd* pWnd, const CWKDIB* pImage, PaintType type, COLORREF colour, CWnd* pOrigin) {
  m_strFileName.Empty();
  HookWindow(pWnd);
  m_colour = colour;
  if (pImage)
    m_image = *pImage;
  else
    m_image.Empty();
  RealizeBackgroundPalette(FALSE, FALSE);
  m_type = type;
  m_pOrigin = pOrigin ? pOrigin : pWnd;
  m_rectLastErase.SetRectEmpty();
  if (m_hWndHooked && ::IsWindow(m_hWndHooked))
    ::RedrawWindow(m_hWndHooked, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  return TRUE;
}

void CWKBackgroundPainter::Detach(BOOL bRedraw) {
  // The handle is read before unhooking because the redraw needs it afterwards; that redraw then
  // reaches the window without this painter in the way.
  HWND hWnd = m_hWndHooked;
  UnhookWindow();
  if (bRedraw && hWnd && ::IsWindow(hWnd))
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// Returns how many palette entries changed, or 0 when there is no palette, no hooked window or no
// DC. The third argument of SelectPalette asks for background use, hence the negated bForeground.
int CWKBackgroundPainter::RealizeBackgroundPalette(BOOL bRedraw, BOOL bForeground) {
  CPalette* palette = m_image.GetPalette();
  if (!palette || !m_hWndHooked) return 0;
  HDC dc = ::GetDC(m_hWndHooked);
  if (!dc) return 0;
  HPALETTE old = ::SelectPalette(dc, *palette, !bForeground);
  int changed = static_cast<int>(::RealizePalette(dc));
  if (changed && bRedraw) ::RedrawWindow(m_hWndHooked, nullptr, nullptr, kRepaintAll);
  ::SelectPalette(dc, old, TRUE);
  ::ReleaseDC(m_hWndHooked, dc);
  return changed;
}

LRESULT CWKBackgroundPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      CRect now;
      ::GetWindowRect(m_hWndHooked, &now);
      // The new rectangle is stored before the redraw because RDW_ERASENOW sends WM_ERASEBKGND
      // back here at once. That nested call must find equal rectangles and go on to draw, or it
      // would recurse without end.
      if (now != m_rectLastErase) {
        // The window moved or changed size: a picture placed relative to another window may
        // shift everywhere, so the whole window is painted again.
        m_rectLastErase = now;
        ::RedrawWindow(m_hWndHooked, nullptr, nullptr, kRepaintAll);
        return TRUE;
      }
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      CRect area = WindowRectAtZero(m_hWndHooked);
      int saved = ::SaveDC(dc.m_hDC);
      ::IntersectClipRect(dc.m_hDC, area.left, area.top, area.right, area.bottom);
      DrawBackground(&dc);
      ::RestoreDC(dc.m_hDC, saved);
      // The DC belongs to the sender of the message, so it is detached before the wrapper's
      // destructor could delete it.
      dc.Detach();
      return TRUE;
    }
    case WM_SIZE:
      // Tile and TopLeft start from the top left corner whatever the size; the other placements
      // depend on the area's width or height and have to be drawn afresh.
      if (m_type != Tile && m_type != TopLeft)
        ::RedrawWindow(m_hWndHooked, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      break;
    case WM_SETFOCUS:
      RealizeBackgroundPalette(TRUE, TRUE);
      break;
    case WM_QUERYNEWPALETTE:
      return RealizeBackgroundPalette(TRUE, TRUE) ? TRUE : FALSE;
    case WM_PALETTECHANGED:
      // A change this window caused itself is ignored, as answering it by realizing again could
      // set off an endless round of messages.
      if (reinterpret_cast<HWND>(wParam) != m_hWndHooked) RealizeBackgroundPalette(TRUE, FALSE);
      return 0;
    default:
      break;
  }
  return CWKHookWnd::WindowProc(message, wParam, lParam);
}

// Gives the reference window's inner rectangle in screen coordinates and the offset from the
// hooked window's inner corner to it. With the reference at x = 100 and this window at x = 130,
// point.x is -30: the picture begins 30 pixels to the left of the window.
void CWKBackgroundPainter::GetImageOrigin(POINT& point, RECT& rect) {
  point = {0, 0};
  rect = {0, 0, 0, 0};
  CWnd* reference = m_pOrigin;
  CWnd* hooked = CWnd::FromHandlePermanent(m_hWndHooked);
  // A floating bar takes its docking frame as the reference, unless the bar is its own origin.
  if (auto* bar = DYNAMIC_DOWNCAST(CControlBar, hooked); bar && bar->IsFloating() && m_pOrigin != hooked)
    reference = bar->GetDockingFrame();
  HWND ref = reference ? reference->m_hWnd : m_hWndHooked;
  rect = InnerRect(ref);
  if (ref == m_hWndHooked) return;
  CRect own = InnerRect(m_hWndHooked);
  point = {rect.left - own.left, rect.top - own.top};
}

void CWKBackgroundPainter::FillBackground(CDC* pDC) {
  if (!pDC) return;
  CRect area = WindowRectAtZero(m_hWndHooked);
  HBRUSH brush = nullptr;
  bool made = false;
  // WKBP_CLASS_BRUSH has a non-zero top byte, which RGB() never produces, so it cannot clash with
  // a real colour. The class brush belongs to the window class and must not be deleted; `made`
  // marks the brushes created here.
  if (m_colour == WKBP_CLASS_BRUSH) {
    brush = reinterpret_cast<HBRUSH>(::GetClassLongPtr(m_hWndHooked, GCLP_HBRBACKGROUND));
    if (!brush) {
      brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
      made = true;
    }
  } else {
    brush = ::CreateSolidBrush(m_colour);
    made = true;
  }
  ::FillRect(pDC->m_hDC, &area, brush);
  if (made) ::DeleteObject(brush);
}

void CWKBackgroundPainter::DrawBackground(CDC* pDC) {
  if (!pDC) return;
  const CSize size = m_image.IsEmpty() ? CSize(0, 0) : m_image.GetSize();
  // An image without pixels has nothing to place (and would never step a tile forward).
  if (size.cx <= 0 || size.cy <= 0) {
    FillBackground(pDC);
    return;
  }
  // The nine placed types can leave parts of the window bare, so the colour goes down before the
  // picture.
  if (m_type != Tile && m_type != Stretch) FillBackground(pDC);

  CRect w = InnerRect(m_hWndHooked);
  POINT p;
  RECT r;
  GetImageOrigin(p, r);
  // The DC's origin lies on the surface of the window's top-level window; on the screen it is
  // that much from the top-level window's corner.
  POINT org = {0, 0};
  ::GetDCOrgEx(pDC->m_hDC, &org);
  CRect root;
  ::GetWindowRect(::GetAncestor(m_hWndHooked, GA_ROOT), &root);
  org.x += root.left;
  org.y += root.top;
  // Turns p from an offset to the window's inner corner into DC coordinates. With the top-level
  // window at x = 200 and a DC origin of 10, the DC starts at screen x = 210; an inner edge at 213
  // adds 3 to p.x.
  p.x += w.left - org.x;
  p.y += w.top - org.y;
  w.OffsetRect(-w.left, -w.top);
  const int cx = size.cx, cy = size.cy;
  const CRect source(0, 0, cx, cy);
  const int rw = r.right - r.left, rh = r.bottom - r.top;

  if (m_type == Tile) {
    // The remainder keeps its sign, so the first tile starts less than one tile before the edge:
    // -250 with a width of 100 becomes -50.
    if (p.x < 0) p.x %= cx;
    if (p.y < 0) p.y %= cy;
    for (int x = p.x; x < w.Width(); x += cx)
      for (int y = p.y; y < w.Height(); y += cy) m_image.Paint(pDC, CRect(x, y, x + cx, y + cy), source);
    return;
  }
  CRect dest;
  switch (m_type) {
    case Stretch: dest.SetRect(p.x, p.y, p.x + rw, p.y + rh); break;
    case TopLeft: dest = CRect(CPoint(p.x, p.y), size); break;
    case TopCenter: dest = CRect(CPoint(p.x + (rw - cx) / 2, p.y), size); break;
    case TopRight: dest = CRect(CPoint(p.x + rw - cx, p.y), size); break;
    case CenterLeft: dest = CRect(CPoint(p.x, p.y + (rh - cy) / 2), size); break;
    // A picture larger than the area gets a start before it and is cropped on both sides: a width
    // of 160 in an area of 100 starts at -30.
    case Center: dest = CRect(CPoint(p.x + (rw - cx) / 2, p.y + (rh - cy) / 2), size); break;
    case CenterRight: dest = CRect(CPoint(p.x + rw - cx, p.y + (rh - cy) / 2), size); break;
    case BottomLeft: dest = CRect(CPoint(p.x, p.y + rh - cy), size); break;
    case BottomCenter: dest = CRect(CPoint(p.x + (rw - cx) / 2, p.y + rh - cy), size); break;
    case BottomRight: dest = CRect(CPoint(p.x + rw - cx, p.y + rh - cy), size); break;
    default: return;
  }
  m_image.Paint(pDC, dest, source);
}

// ---- the organizer ----------------------------------------------------------------------------

CWKBackgroundPainterOrganizer::~CWKBackgroundPainterOrganizer() {
  // Either way the painters still in the map end up in the pool, which is then the single place to
  // delete them from.
  if (m_pFrame)
    StopOrganizing(FALSE);
  else
    Detach(nullptr, FALSE);
  for (INT_PTR i = 0; i < m_pool.GetSize(); ++i) delete m_pool[i];
  m_pool.RemoveAll();
}

CWKBackgroundPainter* CWKBackgroundPainterOrganizer::PainterOf(HWND hWnd) {
  CWKBackgroundPainter* painter = nullptr;
  return m_painters.Lookup(hWnd, painter) ? painter : nullptr;
}

BOOL CWKBackgroundPainterOrganizer::Attach(CWnd* pWnd, const CWKDIB* pImage, CWKBackgroundPainter::PaintType type,
                                           COLORREF colour, CWnd* pOrigin) {
  // A window that already has a painter is refused; it must be detached before it can get another
  // picture.
  if (!pWnd || !pWnd->m_hWnd || PainterOf(pWnd->m_hWnd)) return FALSE;
  CWKBackgroundPainter* painter;
  if (m_pool.GetSize() > 0) {
    painter = m_pool[0];
    m_pool.RemoveAt(0);
  } else {
    painter = new CWKBackgroundPainter;
  }
  painter->Attach(pWnd, pImage, type, colour, pOrigin);
  m_painters.SetAt(pWnd->m_hWnd, painter);
  return TRUE;
}

BOOL CWKBackgroundPainterOrganizer::Attach(CWnd* pWnd, LPCTSTR lpszResource, CWKBackgroundPainter::PaintType type,
                                           COLORREF colour, CWnd* pOrigin) {
  CWKDIB image;
  if (!image.LoadResource(lpszResource)) return FALSE;
  // The local image may go out of scope afterwards, because the painter assigns it to its own
  // m_image.
  return Attach(pWnd, &image, type, colour, pOrigin);
}

// A null window detaches all of them. A painter that no longer hooks a window skips its own Detach
// but still returns to the pool, so it is reused or deleted later.
BOOL CWKBackgroundPainterOrganizer::Detach(CWnd* pWnd, BOOL bRedraw) {
  if (!pWnd) {
    POSITION pos = m_painters.GetStartPosition();
    while (pos) {
      HWND hWnd;
      CWKBackgroundPainter* painter;
      m_painters.GetNextAssoc(pos, hWnd, painter);
      if (painter->GetHookedWindow()) painter->Detach(bRedraw);
      m_pool.Add(painter);
    }
    m_painters.RemoveAll();
    return TRUE;
  }
  CWKBackgroundPainter* painter = PainterOf(pWnd->m_hWnd);
  if (!painter) return FALSE;
  m_painters.RemoveKey(pWnd->m_hWnd);
  if (painter->GetHookedWindow()) painter->Detach(bRedraw);
  m_pool.Add(painter);
  return TRUE;
}

BOOL CWKBackgroundPainterOrganizer::StopOrganizing(BOOL bRedraw) {
  if (!m_pFrame) return FALSE;
  // The hooks are removed before the painters, so the redraws that detaching may cause do not pass
  // through them.
  for (HHOOK& hook : m_hHooks) {
    if (hook) ::UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  m_pFrame = nullptr;
  m_dwKey = 0;
  Detach(nullptr, bRedraw);
  return TRUE;
}

// Accepts a toolbar inside a visible control bar, a visible control bar, the frame's MDI client
// and a tab control directly on the frame. The first two are decided without m_pFrame, so they
// hold even when no frame is set.
BOOL CWKBackgroundPainterOrganizer::IsOrganizedWindow(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd) return FALSE;
  CWnd* parent = pWnd->GetParent();
  if (pWnd->IsKindOf(RUNTIME_CLASS(CToolBar))) {
    auto* bar = DYNAMIC_DOWNCAST(CControlBar, parent);
    if (bar && bar->IsVisible()) return TRUE;
  }
  if (auto* bar = DYNAMIC_DOWNCAST(CControlBar, pWnd); bar && bar->IsVisible()) return TRUE;
  if (!m_pFrame) return FALSE;
  if (auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pFrame); mdi && pWnd->m_hWnd == mdi->m_hWndMDIClient) return TRUE;
  char cls[64] = {};
  ::GetClassNameA(pWnd->m_hWnd, cls, sizeof cls);
  return lstrcmpiA(cls, WC_TABCONTROLA) == 0 && parent && parent->m_hWnd == m_pFrame->m_hWnd;
}
