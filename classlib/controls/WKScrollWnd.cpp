/*
 * Turns window messages, keys, the wheel and menu commands into calls on the ScrollZoom base,
 * which holds the sizes, the zoom and the bar arithmetic. Scroll input from keys and bars meets in
 * OnScroll, where page moves may be split into timed steps, while zoom requests end in
 * SetZoomLevel. Painting runs the other way: OnPrepareDC sets the mapping from the same zoom,
 * device size and scroll position that the input has changed. The content sizes must be set
 * through the base before zooming or painting has a meaningful result.
 */
#include "classlib/controls/WKScrollWnd.h"

#include <algorithm>
#include <string>

#include "classlib/controls/ClassLibResources.h"

IMPLEMENT_DYNCREATE(CWKScrollWnd, CWnd)

BEGIN_MESSAGE_MAP(CWKScrollWnd, CWnd)
  ON_WM_HSCROLL()
  ON_MESSAGE(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
  ON_WM_CREATE()
  ON_WM_KEYDOWN()
  ON_COMMAND_RANGE(ID_WKSCROLL_ZOOM_FIRST, ID_WKSCROLL_ZOOM_TO_WINDOW, OnZoomCommand)
  ON_COMMAND(ID_WKSCROLL_FIT_TO_WINDOW, OnToggleFitToWindow)
  ON_COMMAND(ID_WKSCROLL_RUBBER_BAND, OnToggleRubberBandZoom)
  ON_COMMAND(ID_WKSCROLL_SMOOTH, OnToggleSmoothScrolling)
END_MESSAGE_MAP()

const int CWKScrollWnd::kZoomLevels[13] = {10, 25, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

namespace {
// The thirteen level texts follow kMenuTextFirstLevel in the order of kZoomLevels (26812 to
// 26824), so a new level needs its text and its command number in step.
constexpr UINT kMenuTextZoom = 26811, kMenuTextFirstLevel = 26812, kMenuTextZoomToWindow = 26825,
               kMenuTextFit = 26826, kMenuTextRubberBand = 26827, kMenuTextSmooth = 26828;
// In device pixels, for either side of the dragged rectangle.
constexpr int kSmallestRubberBand = 8;
}  // namespace

// --- creation ----------------------------------------------------------------------------------

int CWKScrollWnd::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 makes the window's creation fail, so an Initialize that returns FALSE leaves no
  // window behind.
  if (CWnd::OnCreate(cs) == -1 || !Initialize()) return -1;
  return 0;
}

void CWKScrollWnd::PreSubclassWindow() {
  // Subclassed rather than created here: the creation hook never ran.
  if (!AfxGetThreadState()->m_pWndInit) Initialize();
  CWnd::PreSubclassWindow();
}

// --- zoom and placement ------------------------------------------------------------------------

void CWKScrollWnd::ZoomToWindow() {
  // The size includes the room of bars now showing, since content that fits will need none. An
  // empty content gives zoom 0 and leaves the level as it was. With 800 x 600 units of room and a
  // content of 2000 x 1000, the axes allow 40 and 60 per cent, and 40 is set.
  CSize size, bars;
  GetTrueClientSize(size, bars);
  const int zoom = FittingZoom(RoomInLogicalUnits(size), m_totalLog);
  if (zoom) SetZoomLevel(zoom, 0);
}

void CWKScrollWnd::SetContentAlignment(int mode) {
  m_nContentAlign = mode;
  if (m_hWnd) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The zoom multiplies the extents already on the DC, so PrepareMapMode must have run on it first,
// and a second call on the same DC would zoom it twice.
CPoint CWKScrollWnd::GetViewportOrigin(CDC* dc) {
  CClientDC* temp = dc ? nullptr : new CClientDC(this);
  ApplyZoom(dc ? dc->m_hDC : temp->m_hDC);
  delete temp;
  CPoint scroll = GetDeviceScrollPosition();
  CPoint origin(-scroll.x, -scroll.y);
  const CSize client = ClientSize();
  // The mode counts the nine places row by row: 5 gives column 2 and row 1, the right edge at
  // middle height. A value out of range falls back to the top left.
  const int align = (m_nContentAlign >= 0 && m_nContentAlign <= 8) ? m_nContentAlign : 0;
  const int column = align % 3, row = align / 3;
  // An axis with spare room takes its place from the alignment instead of the scroll position.
  // Content 200 wide in a client 500 wide starts at 150 when centred and at 300 when set to the
  // right.
  if (m_totalDev.cx < client.cx) {
    if (column == 1) origin.x = (client.cx - m_totalDev.cx) / 2;
    if (column == 2) origin.x = client.cx - m_totalDev.cx;
  }
  if (m_totalDev.cy < client.cy) {
    if (row == 1) origin.y = (client.cy - m_totalDev.cy) / 2;
    if (row == 2) origin.y = client.cy - m_totalDev.cy;
  }
  return origin;
}

void CWKScrollWnd::OnPrepareDC(CDC* dc, CPrintInfo*) {
  // The map mode sets the unzoomed extents that GetViewportOrigin then scales, so this order
  // matters. A printing DC gets neither zoom nor scroll offset.
  PrepareMapMode(dc->m_hDC);
  CPoint origin(0, 0);
  if (!dc->IsPrinting()) {
    origin = GetViewportOrigin(dc);
    ::SetWindowOrgEx(dc->m_hDC, m_rectLog.left, m_rectLog.top, nullptr);
  }
  ::SetViewportOrgEx(dc->m_hDC, origin.x, origin.y, nullptr);
}

void CWKScrollWnd::FillOutsideRect(CDC* dc, CBrush* brush) {
  // The origin is asked for on a scratch DC: the zoom it applies must not reach the caller's.
  const CPoint o = GetViewportOrigin(nullptr);
  CRect client;
  GetClientRect(&client);
  HBRUSH b = brush ? HBRUSH(brush->GetSafeHandle()) : nullptr;
  // The strips are in client pixels, so the caller's DC must still map one unit to one pixel from
  // the client's corner. For content of 200 x 100 at (150, 150), right is 350 and bottom 250.
  const int right = o.x + m_totalDev.cx, bottom = o.y + m_totalDev.cy;
  auto fill = [&](CRect r) {
    if (!r.IsRectEmpty()) ::FillRect(dc->m_hDC, &r, b);
  };
  // The right strip takes the full height, the lower and upper ones stop at its edge, and the left
  // one fills what remains beside the content, so no area is painted twice. Where the content
  // reaches past the client, the rectangle is empty and is skipped.
  fill(CRect(right, client.top, client.right, client.bottom));
  fill(CRect(0, bottom, right, client.bottom));
  if (o.y > 0) fill(CRect(0, 0, right, o.y));
  if (o.x > 0) fill(CRect(0, o.y, o.x, bottom));
}

// --- scrolling ---------------------------------------------------------------------------------

void CWKScrollWnd::OnHScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(code, 0xFF), pos, TRUE); }
// The low byte carries the horizontal code and the high byte the vertical one; 0xFF matches no
// scroll code and leaves its axis in place.
void CWKScrollWnd::OnVScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(MAKEWORD(0xFF, code), pos, TRUE); }

BOOL CWKScrollWnd::OnScroll(UINT code, UINT pos, BOOL do_scroll) {
  auto is_page = [](BYTE c) { return c == SB_PAGEUP || c == SB_PAGEDOWN; };
  // A page request that arrives during a smooth scroll goes straight to the base and moves in one
  // jump.
  if (m_bSmoothScroll && !m_bInSmoothScroll && (is_page(LOBYTE(code)) || is_page(HIBYTE(code))))
    return ScrollSmoothly(code, pos, do_scroll);
  return ScrollZoom::OnScroll(code, pos, do_scroll);
}

// Splits one move into line scrolls by lending the base a temporary line size. A page of 250
// pixels in 12 steps becomes 12 moves of 20 and a last one of 10.
BOOL CWKScrollWnd::ScrollSmoothly(UINT code, UINT, BOOL do_scroll) {
  if (m_bInSmoothScroll) return TRUE;
  m_bInSmoothScroll = TRUE;
  const BYTE low = LOBYTE(code), high = HIBYTE(code);
  bool horizontal;
  BYTE c;
  // Codes 0 to 3 are line up, line down, page up and page down. The horizontal byte is looked at
  // first, and other codes end here without a move.
  if (low <= 3) {
    horizontal = true, c = low;
  } else if (high <= 3) {
    horizontal = false, c = high;
  } else {
    m_bInSmoothScroll = FALSE;
    return TRUE;
  }
  // This is a reference to the field that the base OnScroll reads, so a path that changes it must
  // put saved_line back before it returns.
  int& line = horizontal ? m_lineDev.cx : m_lineDev.cy;
  const int saved_line = line;
  const int distance = c <= 1 ? saved_line : (horizontal ? m_pageDev.cx : m_pageDev.cy);
  const int steps = c <= 1 ? m_nLineSteps : m_nPageSteps;
  // With a step count of zero or less, or a distance shorter than the count, step is 0 and the
  // whole distance is made as the single move of rest.
  const int step = steps > 0 ? distance / steps : 0, rest = steps > 0 ? distance % steps : distance;
  const BYTE line_code = (c == 0 || c == 2) ? SB_LINEUP : SB_LINEDOWN;
  const UINT request = horizontal ? MAKEWORD(line_code, 0xFF) : MAKEWORD(0xFF, line_code);
  BOOL scrolled = FALSE;
  if (step > 0) {
    DWORD last = 0;
    for (int i = 0; i < steps; ++i) {
      // The first step starts at once. The unsigned difference of ticks stays right when the
      // counter wraps, and the loop condition keeps the Sleep argument above zero.
      if (i > 0) {
        // Waits on the system clock, so that the steps follow its time.
        for (DWORD now = GetTickCount(); now - last < m_dwStepInterval; now = GetTickCount())
          Sleep(m_dwStepInterval - (now - last));
      }
      last = GetTickCount();
      line = step;
      const BOOL ok = ScrollZoom::OnScroll(request, 0, do_scroll);
      line = saved_line;
      // The base returns FALSE once the position can't change, as at the end of the range, so the
      // remaining steps and their waits are dropped.
      if (!ok) {
        m_bInSmoothScroll = FALSE;
        return scrolled;
      }
      scrolled = TRUE;
    }
  }
  if (rest != 0) {
    line = rest;
    if (ScrollZoom::OnScroll(request, 0, do_scroll)) scrolled = TRUE;
  }
  line = saved_line;
  m_bInSmoothScroll = FALSE;
  return scrolled;
}

BOOL CWKScrollWnd::IsInDialog() const {
  // GetParent also yields the owner of a popup, so a dialog that merely owns an outer window
  // counts too.
  for (HWND w = ::GetParent(m_hWnd); w; w = ::GetParent(w)) {
    char name[64] = "";
    ::GetClassNameA(w, name, sizeof name);
    if (std::string(name) == VX_DIALOG_CLASS_NAME) return TRUE;
    // The permanent map holds only windows that already have a C++ object, so the walk creates no
    // temporary ones.
    if (CWnd* object = CWnd::FromHandlePermanent(w); object && object->IsKindOf(RUNTIME_CLASS(CDialog))) return TRUE;
  }
  return FALSE;
}

// TRUE means the key is used up, even when the content was already at its end and nothing moved.
BOOL CWKScrollWnd::HandleScrollKey(UINT key, UINT, UINT) {
  if (key < VK_TAB || key > VK_DOWN) return FALSE;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0, control = ::GetKeyState(VK_CONTROL) < 0;
  UINT message, code;
  switch (key) {
    case VK_TAB:
      // In a dialog Tab belongs to the dialog: it moves the focus.
      if (IsInDialog()) return FALSE;
      message = WM_HSCROLL, code = shift ? SB_PAGELEFT : SB_PAGERIGHT;
      break;
    case VK_PRIOR: message = WM_VSCROLL, code = SB_PAGEUP; break;
    case VK_NEXT: message = WM_VSCROLL, code = SB_PAGEDOWN; break;
    // Home and End work along the line, and with Control along the height. SB_RIGHT and SB_BOTTOM
    // share one value, as do SB_LEFT and SB_TOP, so the base handles both axes with the same
    // cases.
    case VK_END: control ? (message = WM_VSCROLL, code = SB_BOTTOM) : (message = WM_HSCROLL, code = SB_RIGHT); break;
    case VK_HOME: control ? (message = WM_VSCROLL, code = SB_TOP) : (message = WM_HSCROLL, code = SB_LEFT); break;
    case VK_LEFT: message = WM_HSCROLL, code = SB_LINELEFT; break;
    case VK_UP: message = WM_VSCROLL, code = SB_LINEUP; break;
    case VK_RIGHT: message = WM_HSCROLL, code = SB_LINERIGHT; break;
    case VK_DOWN: message = WM_VSCROLL, code = SB_LINEDOWN; break;
    default: return FALSE;
  }
  // Sent as a scroll message, the key takes the same path as a click on the bar, smooth page
  // scrolling included.
  SendMessage(message, code, 0);
  return TRUE;
}

BOOL CWKScrollWnd::PreTranslateMessage(MSG* msg) {
  // MFC also offers messages meant for child windows here, so their scroll keys move this window
  // unless they take them first.
  if (msg->message == WM_KEYDOWN &&
      HandleScrollKey(UINT(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam)))
    return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CWKScrollWnd::OnWindowPosChanged(WPARAM wParam, LPARAM lParam) {
  // Default handling goes first, so WM_SIZE has been dealt with before the bars are worked out.
  LRESULT r = Default();
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
  (void)wParam;
  // A pure move changes no size and needs no work. Map mode 0 is not a GDI mode, so the bars are
  // left alone while it stands.
  if (pos && !(pos->flags & SWP_NOSIZE)) {
    if (m_bFitToWindow)
      ZoomToWindow();
    else if (m_nMapMode)
      UpdateBars();
  }
  return r;
}

LRESULT CWKScrollWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  const UINT flags = LOWORD(wParam);
  if (flags & (MK_SHIFT | MK_CONTROL)) return FALSE;
  // The casts to short keep the sign: a wheel turned towards the user gives a negative delta, and
  // a screen left of the main one has negative coordinates.
  return DoMouseWheel(flags, short(HIWORD(wParam)), CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
}

LRESULT CWKScrollWnd::OnMouseActivate(WPARAM, LPARAM) {
  SetFocus();
  // The window takes the focus itself. This answer still lets the click through, so it can begin a
  // rubber band.
  return MA_NOACTIVATE;
}

UINT CWKScrollWnd::GetMouseScrollLines() {
  // Read at the first call and kept for the life of the process, shared by the windows of this
  // class.
  static const UINT lines = ReadMouseScrollLines();
  return lines;
}

// --- commands and the context menu -------------------------------------------------------------

void CWKScrollWnd::OnZoomCommand(UINT id) {
  // The message map admits only 26790 to 26803, so past this test the index is 0 to 12; 26793
  // gives index 3, which is 100 per cent.
  if (id == ID_WKSCROLL_ZOOM_TO_WINDOW)
    ZoomToWindow();
  else
    SetZoomLevel(kZoomLevels[id - ID_WKSCROLL_ZOOM_FIRST], 0);
}

void CWKScrollWnd::OnToggleFitToWindow() {
  m_bFitToWindow = !m_bFitToWindow;
  // Only switching on changes the zoom; switching off keeps the level that the last fit gave.
  if (m_bFitToWindow && m_hWnd) ZoomToWindow();
}

void CWKScrollWnd::OnToggleRubberBandZoom() { m_bRubberBandZoom = !m_bRubberBandZoom; }
void CWKScrollWnd::OnToggleSmoothScrolling() { m_bSmoothScroll = !m_bSmoothScroll; }

// A derived class can add items or move the point here, and FALSE keeps the menu from being shown.
BOOL CWKScrollWnd::BuildContextMenu(CMenu*, CPoint&) { return TRUE; }

LRESULT CWKScrollWnd::OnContextMenu(WPARAM wParam, LPARAM lParam) {
  if (!m_bContextMenu) return Default();
  if (HWND(wParam) != m_hWnd) return 0;
  using vx::classlib::LoadLibraryText;
  CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
  CMenu menu, zoom;
  menu.CreatePopupMenu();
  zoom.CreatePopupMenu();
  // A level is ticked only on an exact match, so a zoom such as 137, left by a fit or a rubber
  // band, ticks none.
  for (int i = 0; i < 13; ++i)
    zoom.AppendMenu(MF_STRING | (kZoomLevels[i] == m_nZoom ? MF_CHECKED : 0), ID_WKSCROLL_ZOOM_FIRST + i,
                    LoadLibraryText(kMenuTextFirstLevel + i));
  menu.AppendMenu(MF_POPUP | MF_STRING, UINT_PTR(zoom.m_hMenu), LoadLibraryText(kMenuTextZoom));
  menu.AppendMenu(MF_STRING, ID_WKSCROLL_ZOOM_TO_WINDOW, LoadLibraryText(kMenuTextZoomToWindow));
  if (m_nZoom != 100 && !m_bFitToWindow)
    menu.AppendMenu(MF_STRING, ID_WKSCROLL_ZOOM_100, LoadLibraryText(kMenuTextFirstLevel + 3));
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | (m_bFitToWindow ? MF_CHECKED : 0), ID_WKSCROLL_FIT_TO_WINDOW,
                  LoadLibraryText(kMenuTextFit));
  menu.AppendMenu(MF_STRING | (m_bRubberBandZoom ? MF_CHECKED : 0), ID_WKSCROLL_RUBBER_BAND,
                  LoadLibraryText(kMenuTextRubberBand));
  menu.AppendMenu(MF_STRING | (m_bSmoothScroll ? MF_CHECKED : 0), ID_WKSCROLL_SMOOTH,
                  LoadLibraryText(kMenuTextSmooth));
  if (m_bFitToWindow) {
    // A submenu has no command number and is reached by position, so it must stay the first item.
    menu.EnableMenuItem(0, MF_BYPOSITION | MF_GRAYED);
    menu.EnableMenuItem(ID_WKSCROLL_ZOOM_TO_WINDOW, MF_BYCOMMAND | MF_GRAYED);
  }
  if (BuildContextMenu(&menu, point)) menu.TrackPopupMenu(0, point.x, point.y, this);
  // The submenu is destroyed with the menu that holds it.
  zoom.Detach();
  menu.DestroyMenu();
  return 0;
}

// --- rubber-band zoom --------------------------------------------------------------------------

void CWKScrollWnd::OnLButtonDown(UINT, CPoint point) {
  if (!m_bRubberBandZoom || m_bFitToWindow) return;
  CRectTracker tracker;
  tracker.m_sizeMin = CSize(5, 5);
  // TRUE allows a drag up or to the left, which gives a rectangle with swapped sides;
  // NormalizeRect puts them in order before they are measured.
  if (!tracker.TrackRubberBand(this, point, TRUE)) return;
  CRect band = tracker.m_rect;
  band.NormalizeRect();
  CRect window_client, client;
  GetClientRect(&window_client);
  client = window_client;
  if (m_totalDev.cx < client.Width()) client.right = client.left + m_totalDev.cx;
  if (m_totalDev.cy < client.Height()) client.bottom = client.top + m_totalDev.cy;
  ::IntersectRect(&band, &band, &client);
  // The minimum also keeps the divisions by the band's sides below away from zero.
  if (band.IsRectEmpty() || band.Width() < kSmallestRubberBand || band.Height() < kSmallestRubberBand) return;
  // Taken before the zoom changes, while it still names the logical point at the window's top
  // left.
  const CPoint anchor = GetZoomAnchor(1);
  // The smaller ratio wins, so the whole band stays in view: a band of 200 x 100 in a window of
  // 800 x 600 at 100 per cent allows 400 and 600, and 400 is used.
  const int old_zoom = m_nZoom;
  // The band grows to fill the window.
  const int zoom = std::min(window_client.Height() * old_zoom / band.Height(),
                            window_client.Width() * old_zoom / band.Width());
  SetZoomLevel(zoom, 1);
  // Pixels become logical units at the zoom in force during the drag: in MM_TEXT, 60 pixels at 200
  // per cent are 30 units.
  const CPoint corner(anchor.x + (band.left - client.left) * 100 / old_zoom,
                      anchor.y + (band.top - client.top) * 100 / old_zoom);
  ScrollToLogicalPoint(corner, 1);
}
