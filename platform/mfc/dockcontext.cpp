// Dragging bars between the frame's edges and floating frames.
#include <algorithm>
#include <cstdio>

#include "platform/mfc/controlbar.h"
#include "platform/mfc/mouse_loop.h"

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

namespace {
// This table and the one below run in parallel: entry i of both means the same edge. Their order
// is also the order in which CanDock tries the edges.
constexpr UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
constexpr DWORD kDockBarSides[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
constexpr int kDockBand = 12;  // how near an empty edge a drop must come to dock there
}  // namespace

// Finds the dock bar that a bar dropped at rect would join. The rectangle is in screen
// coordinates, and style holds the sides the bar may use. The first overlap in table order wins,
// so a rectangle touching both the top and the left edge docks at the top. nullptr means that the
// bar would float.
CDockBar* CDockContext::CanDock(const CRect& rect, DWORD style) const {
  CFrameWnd* site = m_pDockSite ? m_pDockSite : m_pBar->m_pDockSite;
  if (!site) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (!(style & kDockBarSides[i])) continue;
    auto* dock = DYNAMIC_DOWNCAST(CDockBar, site->GetControlBar(kDockBarIds[i]));
    if (!dock || !dock->m_hWnd) continue;
    CRect area;
    dock->GetWindowRect(&area);
    // An empty edge is a thin band along the frame's client area.
    if (area.Width() == 0 || area.Height() == 0) {
      CRect client;
      site->GetClientRect(&client);
      // Each call converts one corner, treating left/top and right/bottom as a POINT. A client
      // area of 800 by 600 whose corner lies at (100,100) on the screen becomes
      // (100,100)-(900,700), and its top band is then (100,100)-(900,112).
      site->ClientToScreen(reinterpret_cast<POINT*>(&client.left));
      site->ClientToScreen(reinterpret_cast<POINT*>(&client.right));
      switch (kDockBarSides[i]) {
        case CBRS_ALIGN_TOP: area.SetRect(client.left, client.top, client.right, client.top + kDockBand); break;
        case CBRS_ALIGN_BOTTOM: area.SetRect(client.left, client.bottom - kDockBand, client.right, client.bottom); break;
        case CBRS_ALIGN_LEFT: area.SetRect(client.left, client.top, client.left + kDockBand, client.bottom); break;
        default: area.SetRect(client.right - kDockBand, client.top, client.right, client.bottom); break;
      }
    }
    CRect overlap;
    if (::IntersectRect(&overlap, &area, &rect)) return dock;
  }
  return nullptr;
}

// Runs the whole drag before it returns: it measures the bar, follows the mouse with an outline,
// and docks or floats the bar once at the end. Start must be in screen coordinates, because it is
// subtracted from pointer positions converted to the screen.
void CDockContext::StartDrag(CPoint start) {
  CControlBar* bar = m_pBar;
  CFrameWnd* site = m_pDockSite ? m_pDockSite : bar->m_pDockSite;
  if (!site) return;
  CRect window;
  bar->GetWindowRect(&window);
  // Both shapes are measured once, before the loop. During the drag the target lambda only picks
  // one and shifts it.
  CSize horz = bar->CalcFixedLayout(FALSE, TRUE), vert = bar->CalcFixedLayout(FALSE, FALSE);
  m_rectDragHorz = CRect(window.TopLeft(), horz);
  m_rectDragVert = CRect(window.TopLeft(), vert);
  m_rectFrameDragHorz = m_rectDragHorz;
  m_rectFrameDragVert = m_rectDragVert;
  CPoint last = start;
  CRect shown;
  bool drawn = false;
  CWindowDC dc(site);
  RECT frame;
  site->GetWindowRect(&frame);
  auto outline = [&](const CRect& screen) {
    CRect r = screen;
    // The window DC has its origin at the frame's top left corner, so screen positions are shifted
    // by that corner. The rectangle shown before is passed along so that it is erased as the new
    // one is drawn.
    r.OffsetRect(-frame.left, -frame.top);
    dc.DrawDragRect(&r, CSize(2, 2), drawn ? &shown : nullptr, CSize(2, 2));
    shown = r;
    drawn = true;
  };
  // Where the drag would put the bar now: the outline of its docked or floating shape.
  auto target = [&](CPoint at, CDockBar** dock) {
    // Only a bar docked vertically is dragged in its vertical shape; a floating one uses the
    // horizontal shape. With a start at (200,150) and the pointer at (260,140), the shape moves by
    // (60,-10).
    CRect moved = (bar->m_dwStyle & CBRS_ORIENT_VERT) && !bar->IsFloating() ? m_rectDragVert : m_rectDragHorz;
    moved.OffsetRect(at.x - start.x, at.y - start.y);
    *dock = (bar->m_dwDockStyle && !m_bForceFrame) ? CanDock(moved, bar->m_dwDockStyle) : nullptr;
    m_dwOverDockStyle = *dock ? ((*dock)->m_dwStyle & CBRS_ALIGN_ANY) : 0;
    return moved;
  };
  char what[96];
  snprintf(what, sizeof what, "drag of control bar %d from (%d,%d)", bar->GetDlgCtrlID(), int(start.x), int(start.y));
  m_bDragging = TRUE;
  bool done = vx::mfc::RunMouseLoop(bar->m_hWnd, what, [&](const MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return vx::mfc::LoopStep::Cancel;
    if (msg.message == WM_RBUTTONDOWN) return vx::mfc::LoopStep::Cancel;
    // Releasing the button is handled like a last move, so the position and the Ctrl state used
    // for the drop are those at the release.
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return vx::mfc::LoopStep::Continue;
    // The macros keep the sign, which matters when the pointer is left of or above the window and
    // its client coordinates are negative.
    POINT p = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::ClientToScreen(msg.hwnd, &p);
    last = p;
    m_bForceFrame = (msg.wParam & MK_CONTROL) != 0;  // Ctrl keeps it floating
    CDockBar* dock = nullptr;
    outline(target(last, &dock));
    return msg.message == WM_LBUTTONUP ? vx::mfc::LoopStep::Done : vx::mfc::LoopStep::Continue;
  });
  m_bDragging = FALSE;
  // This comes before the test of done, so a cancelled drag also gives up its outline.
  if (drawn) dc.DrawDragRect(nullptr, CSize(2, 2), &shown, CSize(2, 2));
  if (!done) return;
  CDockBar* dock = nullptr;
  // The target is worked out again from the last position. m_bForceFrame still holds the last Ctrl
  // state, so the result agrees with the last outline.
  CRect drop = target(last, &dock);
  if (dock) {
    if (!bar->IsFloating()) {
      m_uMRUDockID = UINT(dock->GetDlgCtrlID());
    }
    site->DockControlBar(bar, UINT(dock->GetDlgCtrlID()), &drop);
    m_uMRUDockID = UINT(dock->GetDlgCtrlID());
    m_rectMRUDockPos = drop;
  } else {
    // The edge being left is remembered before the bar floats, since ToggleDocking later docks it
    // by this id.
    if (!bar->IsFloating() && bar->m_pDockBar) {
      m_uMRUDockID = UINT(bar->m_pDockBar->GetDlgCtrlID());
      bar->GetWindowRect(&m_rectMRUDockPos);
    }
    m_ptMRUFloatPos = drop.TopLeft();
    site->FloatControlBar(bar, drop.TopLeft(), m_dwMRUFloatStyle);
  }
}

// Switches the bar between docked and floating. Each way it first records the place being left, so
// that the next toggle can go back there.
void CDockContext::ToggleDocking() {
  CControlBar* bar = m_pBar;
  CFrameWnd* site = m_pDockSite ? m_pDockSite : bar->m_pDockSite;
  if (!site) return;
  if (bar->IsFloating()) {
    CRect window;
    bar->GetParentFrame()->GetWindowRect(&window);
    m_ptMRUFloatPos = window.TopLeft();
    // Back to the edge (and the place) it came from, or the first edge it may use.
    site->DockControlBar(bar, m_uMRUDockID, nullptr);
    return;
  }
  if (bar->m_pDockBar) {
    m_uMRUDockID = UINT(bar->m_pDockBar->GetDlgCtrlID());
    bar->GetWindowRect(&m_rectMRUDockPos);
  }
  CPoint at = m_ptMRUFloatPos;
  // If either remembered coordinate is negative, the bar floats a little off its docked place
  // instead: docked at (0,40), it appears at (20,60).
  if (at.x < 0 || at.y < 0) {
    at = m_rectMRUDockPos.TopLeft();
    at.Offset(20, 20);
  }
  site->FloatControlBar(bar, at, m_dwMRUFloatStyle);
}

// ---- The floating frame --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
  VX_ON_WM(WM_NCLBUTTONDBLCLK, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnNcLButtonDblClk)
END_MESSAGE_MAP()

// A bar that sizes itself gets a frame that sizes along its sides only; another one a frame
// moved by its border as by its caption.
BOOL CMiniDockFrameWnd::Create(CWnd* parent, DWORD bar_style) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | MFS_MOVEFRAME;
  // The two kinds of frame exclude each other here, and OnNcHitTest reads the same style bits to
  // choose its answers.
  if (bar_style & CBRS_SIZE_DYNAMIC) style = (style & ~MFS_MOVEFRAME) | WS_THICKFRAME | MFS_4THICKFRAME;
  if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, "", style, 0, 0, 100, 50, parent ? parent->m_hWnd : nullptr, nullptr)) {
    return FALSE;
  }
  // Without borders of its own the dock bar adds nothing around the bars it holds. The starting
  // size of 100 by 50 above lasts until RecalcLayout fits the frame.
  m_wndDockBar.m_cxLeftBorder = m_wndDockBar.m_cxRightBorder = m_wndDockBar.m_cyTopBorder = m_wndDockBar.m_cyBottomBorder = 0;
  return m_wndDockBar.CreateBar(this, WS_CHILD | WS_VISIBLE | (bar_style & CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_FLOAT, CSize(0, 0));
}

// The frame fits its bar.
void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  if (!m_wndDockBar.m_hWnd || m_bInRecalc) return;
  m_bInRecalc = TRUE;  // resizing the frame asks for a layout again
  m_wndDockBar.m_bLayoutQuery = FALSE;
  CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  RECT window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The client rectangle starts at (0,0), so the differences are what caption and borders take. A
  // window of 120 by 70 with a client area of 112 by 40 gives 8 and 30, and a bar of 200 by 30
  // then needs a frame of 208 by 60.
  int extra_x = (window.right - window.left) - client.right, extra_y = (window.bottom - window.top) - client.bottom;
  SetWindowPos(nullptr, 0, 0, size.cx + extra_x, size.cy + extra_y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndDockBar.MoveWindow(0, 0, size.cx, size.cy);
  CString title;
  // The frame takes the title of the first real bar. Entries without a bar are passed over, and
  // with no bar the title is empty.
  for (size_t i = 0; i < m_wndDockBar.m_arrBars.size(); ++i) {
    if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(int(i))) {
      bar->GetWindowText(title);
      break;
    }
  }
  SetWindowText(title);
  m_bInRecalc = FALSE;
}

LRESULT CMiniDockFrameWnd::OnNcHitTest(WPARAM, LPARAM) {
  LRESULT hit = Default();
  DWORD style = GetStyle();
  if (style & MFS_4THICKFRAME) {
    // Corners answer as plain sides, so dragging one changes the width alone.
    if (hit == HTTOPLEFT || hit == HTBOTTOMLEFT) return HTLEFT;
    if (hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) return HTRIGHT;
  }
  if ((style & MFS_MOVEFRAME) && !(style & WS_THICKFRAME) && hit == HTBORDER) return HTCAPTION;
  return hit;
}

// Closing hides the bars; the frame stays for when they come back.
void CMiniDockFrameWnd::OnClose() {
  // The base class's handler is not called, so closing does not destroy the window.
  for (size_t i = 0; i < m_wndDockBar.m_arrBars.size(); ++i) {
    CControlBar* bar = m_wndDockBar.GetDockedControlBar(int(i));
    if (bar && bar->m_pDockSite) bar->m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
  }
}

// A double click on the caption toggles the first bar that has a dock context, and no other.
void CMiniDockFrameWnd::OnNcLButtonDblClk(UINT hit, CPoint) {
  if (hit != HTCAPTION) return;
  for (size_t i = 0; i < m_wndDockBar.m_arrBars.size(); ++i) {
    CControlBar* bar = m_wndDockBar.GetDockedControlBar(int(i));
    if (bar && bar->m_pDockContext) {
      bar->m_pDockContext->ToggleDocking();
      return;
    }
  }
}
