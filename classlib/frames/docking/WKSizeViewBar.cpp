/*
 * Carries the view of an MDI child inside a control bar while the child's own window stays hidden.
 * DockChild moves the view in and docks the bar, and UndockChild moves it back. In between,
 * OnSizeChanged decides the view's parent: the wrapper while the bar is docked, the bar itself
 * while it floats. The child's m_bDocked flag governs that placement, and the m_bDestroying flags
 * keep teardown from handing the view over twice. Activation arrives as WKM_VIEWBARACTIVATE,
 * either to change the look or to activate the child.
 */
#include "classlib/frames/docking/WKSizeViewBar.h"

#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"

IMPLEMENT_DYNAMIC(CWKSizeViewBar, CWKSizeControlBar)

namespace {

bool Alive(const CWnd* w) { return w && w->m_hWnd && ::IsWindow(w->m_hWnd); }

// Re-parents `view` into `parent` and shows it there.
void MoveViewInto(CView* view, CWnd* parent) {
  // A view already in its place is left alone, so callers can repeat the move on each resize.
  if (!Alive(view) || !Alive(parent) || ::GetParent(view->m_hWnd) == parent->m_hWnd) return;
  ::SetParent(view->m_hWnd, parent->m_hWnd);
}

}  // namespace

// ---- The wrapper ------------------------------------------------------------------------------

BOOL CWKSizeBarWrapper::Create(CWKSizeViewBar* pBar) {
  // The static initialiser registers the window class on the first call only; later wrappers reuse
  // the name.
  static LPCSTR cls = [] {
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "MDIChildWndDockWrapper";
    ::RegisterClassA(&wc);
    return wc.lpszClassName;
  }();
  // Set before the window exists, because the messages sent during creation already reach
  // WindowProc, which consults the bar.
  m_pBar = pBar;
  CRect r;
  pBar->GetClientRect(&r);
  CString title;
  pBar->GetWindowText(title);
  if (!CWnd::Create(cls, title, WS_CHILD | WS_VISIBLE, r, pBar, 0)) return FALSE;
  SendMessage(WM_NCACTIVATE, TRUE, 0);
  return TRUE;
}

void CWKSizeBarWrapper::Attach(CWKSizeViewBar* pBar, CView* pView) {
  // The window is made on first use and then kept: Detach only hides it, so docking again reuses
  // it.
  if (!m_hWnd && !Create(pBar)) AfxThrowMemoryException();
  m_pBar = pBar;
  m_pView = pView;
  MoveViewInto(pView, this);
  CRect r;
  pBar->GetClientRect(&r);
  ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  ::UpdateWindow(m_hWnd);
}

void CWKSizeBarWrapper::Detach() {
  // Without a live view there is nothing to hand back, which makes this harmless before the first
  // Attach and after the view has gone. m_pView is kept, so a repeated call finds the view already
  // moved.
  if (!Alive(m_pView)) return;
  MoveViewInto(m_pView, m_pBar);
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CWKSizeBarWrapper::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  bool bar_alive = Alive(m_pBar) && !m_pBar->m_bDestroying;
  switch (message) {
    case WM_NCHITTEST: {
      LRESULT hit = CWnd::WindowProc(message, wParam, lParam);
      // Points on the view area take the bar's answer, while the wrapper's own non-client hits
      // keep theirs.
      if ((hit == HTNOWHERE || hit == HTCLIENT) && bar_alive) return m_pBar->SendMessage(message, wParam, lParam);
      return hit;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (bar_alive) {
        // The bar answers as if pressed on its own client area: a drag or a toggle of docking.
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ::MapWindowPoints(m_hWnd, m_pBar->m_hWnd, &pt, 1);
        return m_pBar->SendMessage(message, wParam, MAKELPARAM(pt.x, pt.y));
      }
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEACTIVATE: {
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The bar is told only if the default handling lets the press activate the window.
      if (result != MA_NOACTIVATE && result != MA_NOACTIVATEANDEAT && bar_alive)
        m_pBar->SendMessage(WKM_VIEWBARACTIVATE, TRUE, VIEWBAR_REASON_WRAPPER);
      return result;
    }
    case WM_DESTROY:
      m_bDestroying = TRUE;
      // Destroying a window destroys its children too, so the view has to leave the wrapper before
      // that happens.
      if (bar_alive && m_pBar->IsDocked()) Detach();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_NCDESTROY: {
      m_bDestroying = TRUE;
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // Cleared so that the same object can make a new window at the next Attach. The view pointer
      // is dropped, so a Detach before then does nothing.
      m_bDestroying = FALSE;
      m_pView = nullptr;
      return result;
    }
    case WM_CLOSE: {
      // Closing the view's window closes its document window, once the document agrees.
      CWKMDIChildWndSizeDock* child = bar_alive ? m_pBar->LiveChild() : nullptr;
      if (!child) return CWnd::WindowProc(message, wParam, lParam);
      // While the flag is set, UndockChild doesn't call Detach on the closing wrapper. A refusal
      // clears it and leaves the window open.
      m_bDestroying = TRUE;
      if (!child->AskToClose()) {
        m_bDestroying = FALSE;
        return 0;
      }
      child->CloseWithoutAsking();
      return 0;
    }
    case WM_NCACTIVATE:
      // The active look is refused while another child is the active one; returning here skips the
      // default caption change.
      if (wParam && bar_alive && m_pBar->LiveChild() && !m_pBar->IsChildActive()) return FALSE;
      return CWnd::WindowProc(message, wParam, lParam);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- The view bar -----------------------------------------------------------------------------

CWKSizeViewBar::CWKSizeViewBar() : CWKSizeControlBar(SIZEBAR_CONTEXTMENU | SIZEBAR_SOLIDCAPTION) {}

CWKMDIChildWndSizeDock* CWKSizeViewBar::LiveChild() const { return Alive(m_pChildWnd) ? m_pChildWnd : nullptr; }

BOOL CWKSizeViewBar::IsChildActive() {
  CWKMDIChildWndSizeDock* child = LiveChild();
  // m_bChildMaximized is passed by address, so asking whether the child is active can also refresh
  // its maximised state.
  return child && child->GetActiveChild(&m_bChildMaximized) == child;
}

// Fails before changing anything if the child has no frame or no active view. Otherwise the view
// moves first, the child is then hidden, and the bar is shown last, so that its sizing finds
// m_bDocked set and the view ready to be placed.
BOOL CWKSizeViewBar::DockChild(CWKMDIChildWndSizeDock* pChild) {
  CWKMDIFrameWndSizeDock* frame = pChild->GetSizeDockFrame();
  CView* view = pChild->GetActiveView();
  if (!frame || !view) return FALSE;
  m_pChildWnd = pChild;
  m_pView = view;
  CString title;
  pChild->GetWindowText(title);
  bool is_new = !m_hWnd;
  // The bar window is created only for the first docking and starts hidden; later dockings show
  // the existing one where the frame last had it.
  if (is_new) {
    if (!Create(frame, title, 1, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)) return FALSE;
    EnableDocking(pChild->m_dwDockSides);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  SetWindowText(title);
  MoveViewInto(view, this);

  if (IsChildActive()) {
    // Kept in a local because the messages below may lead to IsChildActive, which hands the member
    // out for writing. The value is put back once they are done.
    BOOL maximized = m_bChildMaximized;
    // The client moves on to its next child and this one is restored, so that it isn't hidden in
    // the maximised state.
    if (maximized) {
      ::SendMessageA(frame->m_hWndMDIClient, WM_MDINEXT, 0, 0);
      ::SendMessageA(frame->m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pChild->m_hWnd), 0);
    }
    m_bChildMaximized = maximized;  // remembered for the way back
    pChild->m_bDocked = TRUE;  // activated as a docked child
    frame->ActivateChild(pChild);
    pChild->m_bDocked = FALSE;
  } else {
    m_bChildMaximized = FALSE;
  }
  pChild->m_bDocked = TRUE;  // from here on the bar's sizing places the view
  ::ShowWindow(pChild->m_hWnd, SW_HIDE);

  if (!is_new) {
    frame->ShowControlBar(this, TRUE, FALSE);
    frame->RecalcLayout();
    CRect r;
    GetClientRect(&r);
    // Called directly because a layout that leaves the bar's size unchanged needn't report one,
    // and the view would then stay unplaced.
    OnSizeChanged(r.Width(), r.Height(), IsFloating(), 0);
  } else {
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    static const UINT sides[][2] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                                    {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                                    {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                                    {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    // The first permitted side wins, in the order top, bottom, left, right: a child allowing left
    // and right docks at the left. If no side is permitted, the bar is shown without being docked
    // here.
    for (const auto& side : sides) {
      if (pChild->m_dwDockSides & side[0]) {
        frame->DockControlBar(this, side[1]);
        break;
      }
    }
  }
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  return TRUE;
}

// Does nothing unless the child is alive, docked and has its frame, so a second call has no
// effect. With bShow FALSE, as during the bar's destruction, neither the bar nor the child is
// shown or hidden.
void CWKSizeViewBar::UndockChild(BOOL bShow) {
  CWKMDIChildWndSizeDock* child = LiveChild();
  CWKMDIFrameWndSizeDock* frame = child ? child->GetSizeDockFrame() : nullptr;
  if (!child || !child->m_bDocked || !frame) return;
  if (IsDocked() && m_wndWrapper.m_hWnd && !m_wndWrapper.m_bDestroying) m_wndWrapper.Detach();
  if (Alive(m_pView)) {
    ::SetParent(m_pView->m_hWnd, child->m_hWnd);
    // The frame lets go of the view before the child takes it as its active view, so the two don't
    // both claim it.
    frame->SetActiveView(nullptr);
    child->SetActiveView(m_pView);
  }
  if (bShow) {
    if (m_hWnd && IsWindowVisible()) frame->ShowControlBar(this, FALSE, FALSE);
    frame->RecalcLayout();
  }
  // Read before m_bDocked is cleared, because the activation below has to treat the child as an
  // ordinary one again.
  bool active = frame->m_pDockedActiveChild == child;
  child->m_bDocked = FALSE;
  if (active) {
    frame->ActivateChild(child);
    BOOL frame_maximized = FALSE;
    frame->MDIGetActive(&frame_maximized);
    // The child is maximised if it was so when docked, or if the frame's current child is
    // maximised now, which keeps the MDI client in one state.
    if (m_bChildMaximized || frame_maximized)
      ::SendMessageA(frame->m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
  }
  if (Alive(m_pView)) FitView(child);
  if (bShow) {
    ::ShowWindow(child->m_hWnd, SW_SHOW);
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  }
}

// The view must be alive; both callers check this first.
void CWKSizeViewBar::FitView(CWnd* target) {
  CRect r;
  target->GetClientRect(&r);
  ::MoveWindow(m_pView->m_hWnd, 0, 0, r.Width(), r.Height(), TRUE);
  ::ShowWindow(m_pView->m_hWnd, SW_SHOWNA);
  // Focus moves only for the active child, so resizing another bar doesn't take it from the window
  // in use.
  if (IsChildActive()) ::SetFocus(m_pView->m_hWnd);
}

// Runs at each change of size and also when the bar switches between docked and floating, since
// that is where the view changes parent. Outside the docked state it leaves the view to the child.
void CWKSizeViewBar::OnSizeChanged(int cx, int cy, BOOL bFloating, int nFlags) {
  CWKSizeControlBar::OnSizeChanged(cx, cy, bFloating, nFlags);
  CWKMDIChildWndSizeDock* child = LiveChild();
  if (!child || !child->m_bDocked || !Alive(m_pView)) return;
  CWnd* target = this;
  if (bFloating) {
    m_wndWrapper.Detach();
    if (CFrameWnd* frame = GetDockingFrame()) frame->RecalcLayout();
  } else {
    m_wndWrapper.Attach(this, m_pView);
    target = &m_wndWrapper;
  }
  FitView(target);
}

void CWKSizeViewBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  // The view's own window takes the focus; the bar's focus look follows the activation
  // messages, not the focus.
}

// Handles two directions. The state reason only passes the look on to the floating frame or the
// wrapper, while the other reasons come from a press and activate the child and focus its view.
// Keeping them apart stops a state report from starting another activation.
LRESULT CWKSizeViewBar::OnViewBarActivate(BOOL bActivate, int nReason) {
  CWKMDIChildWndSizeDock* child = LiveChild();
  bool docked = child && child->m_bDocked;
  if (nReason == VIEWBAR_REASON_STATE) {
    if (docked) {
      if (auto* mini = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, GetParentFrame()); mini && IsFloating()) {
        mini->SendMessage(WM_NCACTIVATE, FALSE, 0);
        mini->SendMessage(WM_FLOATSTATUS, bActivate ? FS_ACTIVATE : FS_DEACTIVATE, 0);
      } else if (m_wndWrapper.m_hWnd) {
        m_wndWrapper.SendMessage(WM_NCACTIVATE, bActivate, 0);
      }
    }
  } else if (bActivate && docked) {
    if (!IsChildActive()) {
      if (CWKMDIFrameWndSizeDock* frame = child->GetSizeDockFrame()) frame->ActivateChild(child);
    }
    if (Alive(m_pView)) ::SetFocus(m_pView->m_hWnd);
  }
  m_bActive = bActivate;
  NoteActiveInFrame();
  if (m_hWnd) {
    LayoutCaption();
    DrawNonClient();
  }
  return TRUE;
}

LRESULT CWKSizeViewBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WKM_VIEWBARACTIVATE:
      return OnViewBarActivate(BOOL(wParam), int(lParam));
    case WKM_APPENDBARMENU:
      if (CWKMDIChildWndSizeDock* child = LiveChild()) child->AppendDockMenuItem(reinterpret_cast<HMENU>(wParam));
      return TRUE;
    case WM_CONTEXTMENU:
      if ((m_nSizeBarStyle & SIZEBAR_CONTEXTMENU) && LiveChild()) {
        CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A context menu asked for from the keyboard has the position (-1, -1), so the menu opens
        // at the cursor.
        if (at.x == -1 && at.y == -1) ::GetCursorPos(&at);
        LiveChild()->ShowDockMenu(at);
        return 0;
      }
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
    case WM_SETTEXT:
      if (IsFloating()) {
        if (CFrameWnd* mini = GetParentFrame()) ::SetWindowTextA(mini->m_hWnd, reinterpret_cast<LPCSTR>(lParam));
      } else if (m_wndWrapper.m_hWnd) {
        ::SetWindowTextA(m_wndWrapper.m_hWnd, reinterpret_cast<LPCSTR>(lParam));
      }
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
    case WM_DESTROY: {
      m_bDestroying = TRUE;
      CWKMDIChildWndSizeDock* child = LiveChild();
      // Remembered here because UndockChild clears m_bDocked, and WM_NCDESTROY still needs to
      // know. The view must be back in the child before the bar's child windows are destroyed.
      m_bChildWasDocked = child && child->m_bDocked;
      if (m_bChildWasDocked) UndockChild(FALSE);
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
    }
    case WM_NCDESTROY: {
      m_bDestroying = TRUE;
      LRESULT result = CWKSizeControlBar::WindowProc(message, wParam, lParam);
      if (m_wndWrapper.m_hWnd && !m_wndWrapper.m_bDestroying) m_wndWrapper.DestroyWindow();
      // WM_CLOSE is posted rather than sent, so the child starts closing only after this bar has
      // finished its own destruction.
      if (CWKMDIChildWndSizeDock* child = LiveChild()) {
        // The child lost its bar: unless it is going already, it closes too.
        if (m_bChildWasDocked && !child->m_bClosing) {
          ::PostMessageA(child->m_hWnd, WM_CLOSE, 0, 0);
        } else if (CWKMDIFrameWndSizeDock* frame = child->GetSizeDockFrame()) {
          frame->SetActiveView(nullptr);
        }
      }
      // The object can be used again: DockChild creates a new window when m_hWnd is null.
      m_bDestroying = FALSE;
      return result;
    }
    default:
      return CWKSizeControlBar::WindowProc(message, wParam, lParam);
  }
}
