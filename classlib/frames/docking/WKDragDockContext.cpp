/*
 * Runs the mouse drag of a control bar from press to drop, then docks or floats it. StartDrag
 * computes trial rectangles in screen coordinates and blocks in a mouse loop; there Move shifts
 * them, DockingTest looks for a dock bar they touch and DrawFeedback shows the outline.
 * DockingTest has to come first, since it sets the m_pTargetDockBar and m_rectDock that
 * DrawFeedback and EndDrag read. CancelDrag gives the screen back after a drop as well as after a
 * cancel.
 */
#include "classlib/frames/docking/WKDragDockContext.h"

#include <algorithm>
#include <cstdio>

#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "platform/mfc/mouse_loop.h"

namespace {
// A dragged rectangle as long as the inner area (less a margin) drags with a third of it.
int DragLength(int length, int inner) { return length >= inner - 16 ? inner / 3 : length; }

// A rectangle's right edge lies outside it, hence the + 1: from 100 to 200 with x at 250 the shift
// is 51, giving 151 to 251.
void ShiftToContain(CRect& r, int x) {
  if (x < r.left) r.OffsetRect(x - r.left, 0);
  if (x >= r.right) r.OffsetRect(x - r.right + 1, 0);
}

CWnd* MainWindow() { return AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr; }

CRect ScreenRectOf(CWnd* wnd) {
  CRect r;
  wnd->GetWindowRect(&r);
  return r;
}
}  // namespace

void CWKDragDockContext::StartDrag(CPoint pt) {
  CControlBar* bar = m_pBar;
  CFrameWnd* site = m_pDockSite ? m_pDockSite : bar->m_pDockSite;
  if (!site) return;
  m_pDockSite = site;
  m_dwDockStyle = bar->m_dwDockStyle;
  m_dwAlign = bar->m_dwStyle & CBRS_ALIGN_ANY;
  if (m_dwDockStyle == CBRS_ALIGN_ANY) {
    if (CWnd* main = MainWindow()) main->SendMessage(WM_SETMESSAGESTRING, ID_SIZEBAR_DRAGPROMPT);
  }
  // Waiting paints are done now, because one that came later could cover the outline and spoil its
  // removal.
  MSG paint;
  while (::PeekMessageA(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageA(&paint);
  m_rectShown.SetRectEmpty();
  m_sizeShown = CSize(0, 0);
  m_bFlip = m_bForceFrame = FALSE;
  m_ptStart = m_ptLast = pt;

  // The inner area: the site's client area without its bars, but across the side dock bars.
  CRect inner;
  site->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &inner);
  for (UINT id : {UINT(AFX_IDW_DOCKBAR_LEFT), UINT(AFX_IDW_DOCKBAR_RIGHT)}) {
    CControlBar* side = site->GetControlBar(id);
    if (side && side->IsWindowVisible()) {
      CRect r;
      side->GetWindowRect(&r);
      (id == AFX_IDW_DOCKBAR_LEFT ? inner.left : inner.right) += id == AFX_IDW_DOCKBAR_LEFT ? -r.Width() : r.Width();
    }
  }
  ::MapWindowPoints(site->m_hWnd, nullptr, reinterpret_cast<POINT*>(&inner), 2);

  auto* sizeable = DYNAMIC_DOWNCAST(CWKSizeControlBar, bar);
  CSize horz = sizeable ? sizeable->m_sizeHorzDocked : bar->CalcFixedLayout(FALSE, TRUE);
  CSize vert = sizeable ? sizeable->m_sizeVertDocked : bar->CalcFixedLayout(FALSE, FALSE);
  CSize floating = sizeable ? sizeable->m_sizeFloat : horz;
  CRect window = ScreenRectOf(bar);
  // The strips span the inner area and find out whether a side can take the bar at all; the drag
  // rectangles have the bar's own shape and find the dock bar under it.
  m_rectHorzStrip = CRect(inner.left, window.top, inner.right, window.top + horz.cy);
  m_rectVertStrip = CRect(window.left, inner.top, window.left + vert.cx, inner.bottom);
  m_rectDragHorz = CRect(window.TopLeft(), CSize(DragLength(horz.cx, inner.Width()), horz.cy));
  m_rectDragVert = CRect(window.TopLeft(), CSize(vert.cx, DragLength(vert.cy, inner.Height())));
  // A floating frame's window around the floating size, measured on a temporary frame.
  CSize frame_extra(0, 0);
  DWORD align = (m_dwAlign & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT;
  if (CMiniDockFrameWnd* probe = site->CreateFloatingFrame(align)) {
    CRect w, c;
    probe->GetWindowRect(&w);
    probe->GetClientRect(&c);
    frame_extra = CSize(w.Width() - c.Width(), w.Height() - c.Height());
    probe->DestroyWindow();
  } else {
    // Thrown before the screen is locked and its device context taken, so neither has to be given
    // back.
    AfxThrowResourceException();
  }
  m_rectFrameDragHorz = CRect(window.TopLeft(), CSize(floating.cx + frame_extra.cx, floating.cy + frame_extra.cy));
  m_rectFrameDragVert = m_rectFrameDragHorz;
  // A shortened rectangle may no longer reach the mouse. A bar 990 long in an inner width of 1000
  // drags with 333; with its left at 0 and the press at 900 it moves by 568, to 568 to 901.
  for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert, &m_rectHorzStrip, &m_rectVertStrip})
    ShiftToContain(*r, pt.x);

  // The call fails when another window holds the lock, so the result is kept and CancelDrag
  // releases only a lock taken here.
  HWND desktop = ::GetDesktopWindow();
  m_bLocked = ::LockWindowUpdate(desktop);
  m_hDrawDC = ::GetDC(desktop);
  DockingTest();
  DrawFeedback();

  char what[96];
  snprintf(what, sizeof what, "drag of sizeable bar %d from (%d,%d)", bar->GetDlgCtrlID(), int(pt.x), int(pt.y));
  bool dropped = vx::mfc::RunMouseLoop(bar->m_hWnd, what, [&](const MSG& msg) {
    switch (msg.message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP: {
        POINT p = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ::ClientToScreen(msg.hwnd, &p);
        Move(p);
        return msg.message == WM_LBUTTONUP ? vx::mfc::LoopStep::Done : vx::mfc::LoopStep::Continue;
      }
      case WM_RBUTTONDOWN: return vx::mfc::LoopStep::Cancel;
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return vx::mfc::LoopStep::Cancel;
        if (msg.wParam == VK_CONTROL) {
          BOOL force = msg.message == WM_KEYDOWN;
          // A held key repeats WM_KEYDOWN, so only a real change tests and draws again.
          if (force != m_bForceFrame) {
            m_bForceFrame = force;
            DockingTest();
            DrawFeedback();
          }
        }
        return vx::mfc::LoopStep::Continue;
      default: return vx::mfc::LoopStep::Continue;
    }
  });
  if (dropped) {
    EndDrag();
  } else {
    CancelDrag();
  }
}

void CWKDragDockContext::Move(CPoint pt) {
  int dx = pt.x - m_ptLast.x, dy = pt.y - m_ptLast.y;
  if (dx == 0 && dy == 0) return;
  m_ptLast = pt;
  for (CRect* r : {&m_rectDragHorz, &m_rectDragVert, &m_rectFrameDragHorz, &m_rectFrameDragVert}) r->OffsetRect(dx, dy);
  // Each strip follows the mouse along one axis only, so it keeps spanning the inner area.
  m_rectHorzStrip.OffsetRect(0, dy);
  m_rectVertStrip.OffsetRect(dx, 0);
  DockingTest();
  DrawFeedback();
}

// The horizontal sides are tried first, so they win where both would fit. Null means the bar would
// float, which is also how Ctrl forces floating.
CDockBar* CWKDragDockContext::DockingTest() {
  m_pTargetDockBar = nullptr;
  m_dwOverDockStyle = 0;
  if (m_bForceFrame) return nullptr;
  auto try_side = [&](const CRect& strip, CRect& drag, DWORD sides, bool horz) -> CDockBar* {
    CDockBar* found = CanDock(strip, sides);
    if (!found) return nullptr;
    m_rectDock = strip;
    CDockBar* in_row = CanDock(drag, sides);
    auto* sized = DYNAMIC_DOWNCAST(CWKSizeDockBar, in_row);
    if (sized) {
      // The outline shows an even share of the row: a strip 900 wide with two other bars gives 900
      // / 3 = 300.
      int others = sized->CountOthersInRow(m_pBar, strip);
      if (others > 0) {
        m_rectDock = drag;
        if (horz) {
          m_rectDock.right = m_rectDock.left + strip.Width() / (others + 1);
        } else {
          m_rectDock.bottom = m_rectDock.top + strip.Height() / (others + 1);
        }
      }
    }
    // The strip can touch a dock bar that the drag rectangle misses; the strip's find then stands.
    return in_row ? in_row : found;
  };
  if (m_dwDockStyle & CBRS_ORIENT_HORZ) {
    m_pTargetDockBar = try_side(m_rectHorzStrip, m_rectDragHorz, m_dwDockStyle & CBRS_ORIENT_HORZ, true);
  }
  if (!m_pTargetDockBar && (m_dwDockStyle & CBRS_ORIENT_VERT)) {
    m_pTargetDockBar = try_side(m_rectVertStrip, m_rectDragVert, m_dwDockStyle & CBRS_ORIENT_VERT, false);
  }
  if (m_pTargetDockBar) m_dwOverDockStyle = m_pTargetDockBar->m_dwStyle & CBRS_ALIGN_ANY;
  return m_pTargetDockBar;
}

void CWKDragDockContext::DrawFeedback() {
  BOOL floating = m_pTargetDockBar == nullptr;
  CRect rect = floating ? m_rectFrameDragHorz : m_rectDock;
  CSize size = floating ? CSize(::GetSystemMetrics(SM_CXFRAME) - 1, ::GetSystemMetrics(SM_CYFRAME) - 1) : CSize(1, 1);
  if (!floating && m_dwOverDockStyle) rect.DeflateRect(0, 0, 1, 1);
  if (m_hDrawDC) {
    CDC dc;
    dc.Attach(m_hDrawDC);
    CBrush white;
    white.Attach(::GetStockObject(WHITE_BRUSH));
    // Each drawing removes the previous one, drawn with its own brush.
    if (!m_rectShown.IsRectEmpty()) dc.DrawDragRect(nullptr, size, &m_rectShown, m_sizeShown, m_bShownFloating ? nullptr : &white);
    dc.DrawDragRect(&rect, size, nullptr, size, floating ? nullptr : &white);
    // Both wrappers let go here, or the destructor of dc would delete the device context that the
    // next move draws with.
    white.Detach();
    dc.Detach();
  }
  // Removing an outline takes the same rectangle, thickness and brush that drew it, so they are
  // remembered for the next call and for CancelDrag.
  m_rectShown = rect;
  m_sizeShown = size;
  m_bShownFloating = floating;
  m_outline.Show(rect, size.cx, floating);
}

// The last outline is removed while the device context still exists. The trial rectangles and
// m_ptLast stay as they are, because EndDrag still needs them.
void CWKDragDockContext::CancelDrag() {
  if (m_hDrawDC) {
    if (!m_rectShown.IsRectEmpty()) {
      CDC dc;
      dc.Attach(m_hDrawDC);
      CBrush white;
      white.Attach(::GetStockObject(WHITE_BRUSH));
      dc.DrawDragRect(nullptr, m_sizeShown, &m_rectShown, m_sizeShown, m_bShownFloating ? nullptr : &white);
      white.Detach();
      dc.Detach();
    }
    // The desktop's context stands for the screen and is a context of its own.
    ::DeleteDC(m_hDrawDC);
    m_hDrawDC = nullptr;
  }
  m_rectShown.SetRectEmpty();
  m_outline.Hide();
  if (::GetCapture() == m_pBar->m_hWnd) ::ReleaseCapture();
  if (m_bLocked) ::LockWindowUpdate(nullptr);
  m_bLocked = FALSE;
  if (CWnd* main = MainWindow()) main->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
}

void CWKDragDockContext::EndDrag() {
  // The lock has to go before any docking, since a locked desktop would hold back the repainting
  // of the moved bars.
  CancelDrag();
  if (m_ptLast == m_ptStart) return;  // pressed and released without moving
  CControlBar* bar = m_pBar;
  CFrameWnd* site = m_pDockSite;
  CDockBar* target = DockingTest();
  auto* sizeable = DYNAMIC_DOWNCAST(CWKSizeControlBar, bar);
  if (target) {
    auto* old_dock = DYNAMIC_DOWNCAST(CWKSizeDockBar, bar->m_pDockBar);
    // Taken before DockControlBar can change the row. MakeRoomInRow is left out only when the bar
    // stays in the same dock bar and the signature is unchanged.
    UINT old_signature = old_dock ? old_dock->ComputeSignature() : 0;
    // DockedSizeFor returns a reference, so this stores the outline's size in the bar before it is
    // docked and laid out.
    if (sizeable) sizeable->DockedSizeFor(target->m_dwStyle) = m_rectDock.Size();
    site->DockControlBar(bar, UINT(target->GetDlgCtrlID()), &m_rectDock);
    if (auto* sized = DYNAMIC_DOWNCAST(CWKSizeDockBar, target)) {
      if (!(sized == old_dock && sized->ComputeSignature() == old_signature)) sized->MakeRoomInRow(bar);
      sized->ClearSignature();
    }
    site->RecalcLayout();
    return;
  }
  m_ptMRUFloatPos = m_rectFrameDragHorz.TopLeft();
  site->FloatControlBar(bar, m_ptMRUFloatPos, CBRS_ALIGN_TOP | (m_dwDockStyle & CBRS_FLOAT_MULTI));
  bar->SendMessage(WKM_BARFLOATED);
  // The test keeps the site's own style unchanged should the bar still have it as parent frame.
  if (CFrameWnd* frame = bar->GetParentFrame(); frame && frame != site) frame->ModifyStyle(0, 0x0001);
}
