/*
 * Implements an MDI frame and its children, whose views can move into a control bar docked at the
 * frame. A docked child is hidden, so the frame tracks an active one itself in
 * m_pDockedActiveChild, and GetActiveChild prefers it to the MDI client's choice. ActivateChild
 * sets one or the other, then RefreshActivation passes the result on to captions, view bars,
 * active view and title. SetDocked moves a view through the child's view bar, and closing undocks
 * the views before windows go. The frame also moves bars between MDI float windows and ordinary
 * floating frames.
 */
#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"

#include "classlib/controls/ClassLibResources.h"
#include "classlib/frames/docking/WKMDIFloatWnd.h"
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "platform/ole/afxole.h"

IMPLEMENT_DYNCREATE(CWKMDIFrameWndSizeDock, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CWKMDIChildWndSizeDock, CMDIChildWnd)

namespace {

constexpr UINT kDockMenuText = 26965;

// Reads the handle from the object, so the pointer must still be valid. That is why DestroyWindow
// and WM_NCDESTROY clear m_pDockedActiveChild.
bool Alive(const CWnd* w) { return w && w->m_hWnd && ::IsWindow(w->m_hWnd); }

// Takes the bar out of the dock bar holding it; an ordinary floating frame left empty goes.
void TakeOut(CControlBar* bar) {
  CDockBar* dock = bar->m_pDockBar;
  if (!dock) return;
  auto* mini = dock->m_bFloating ? DYNAMIC_DOWNCAST(CMiniDockFrameWnd, dock->GetParent()) : nullptr;
  dock->RemoveControlBar(bar, !dock->m_bFloating);
  // Destroying the frame would destroy a bar window that is still its child, so the bar is given
  // another parent first.
  if (mini && dock->GetDockedCount() == 0) {
    ::SetParent(bar->m_hWnd, bar->m_pDockSite ? bar->m_pDockSite->m_hWnd : nullptr);
    mini->DestroyWindow();
  }
}

// GWLP_HWNDPARENT sets the owner of a top-level window; an owner already there is kept.
void OwnBy(CWnd* wnd, CControlBar* bar) {
  if (!::GetWindow(wnd->m_hWnd, GW_OWNER)) ::SetWindowLongPtrA(wnd->m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(bar->m_hWnd));
}

}  // namespace

// Moves the MDI float window that already holds the bar if the bar is alone there in a matching
// orientation; otherwise builds a new window and brings the bar over.
BOOL CWKMDIFrameWndSizeDock::ShowBarAsMDIChild(CFrameWnd*, CControlBar* pBar, CPoint pt, DWORD dwFloatStyle, BOOL bShow) {
  CRect client;
  ::GetClientRect(m_hWndMDIClient, &client);
  CRect bar_rect;
  pBar->GetWindowRect(&bar_rect);
  // Inside the client, as far as the bar fits, never at a negative place.
  pt.x = std::max<LONG>(0, std::min<LONG>(pt.x, client.right - bar_rect.Width()));
  // With a client 600 high and a bar 200 high, 500 becomes 400. A bar 700 high gives -100, which
  // the outer max lifts to 0.
  pt.y = std::max<LONG>(0, std::min<LONG>(pt.y, client.bottom - bar_rect.Height()));
  CWKMDIFloatWnd* held = CWKMDIFloatWnd::HoldingBar(pBar);
  // The three-way mask needs one alignment bit set both in the dock bar's style and in the
  // requested one.
  if (held && held->m_wndDockBar.GetDockedCount() == 1 &&
      (held->m_wndDockBar.m_dwStyle & dwFloatStyle & CBRS_ALIGN_ANY)) {
    held->SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    auto* wnd = new CWKMDIFloatWnd;
    if (!wnd->CreateFloat(this, dwFloatStyle)) AfxThrowResourceException();
    CSize size = pBar->CalcFixedLayout(FALSE, TRUE);
    if (auto* size_bar = DYNAMIC_DOWNCAST(CWKSizeControlBar, pBar)) size = size_bar->m_sizeFloat;
    // The bar's size is the client size wanted, so the window is enlarged by its borders and
    // caption.
    CRect frame_rect(0, 0, size.cx, size.cy);
    ::AdjustWindowRectEx(&frame_rect, wnd->GetStyle(), FALSE, wnd->GetExStyle());
    wnd->SetWindowPos(nullptr, pt.x, pt.y, frame_rect.Width(), frame_rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // The bar leaves its old place after the new window exists, so a failed CreateFloat throws
    // with the bar still where it was.
    TakeOut(pBar);
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | (dwFloatStyle & CBRS_ALIGN_ANY);
    wnd->m_wndDockBar.DockControlBar(pBar);
    pBar->ShowWindow(SW_SHOWNA);
    wnd->RecalcLayout();
    if (bShow) {
      wnd->ShowWindow(SW_SHOWNA);
      wnd->UpdateWindow();
    }
    RecalcLayout();
  }
  ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  return TRUE;
}

// Creates the floating frame before the bar leaves its place, so returning FALSE changes nothing
// for the bar.
BOOL CWKMDIFrameWndSizeDock::ShowBarFloating(CFrameWnd*, CControlBar* pBar, CPoint pt, DWORD dwFloatStyle) {
  CWKMDIFloatWnd* held = CWKMDIFloatWnd::HoldingBar(pBar);
  CFrameWnd* site = pBar->m_pDockSite ? pBar->m_pDockSite : this;
  CMiniDockFrameWnd* mini = site->CreateFloatingFrame(dwFloatStyle | (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC));
  if (!mini) return FALSE;
  // A bar coming from an MDI float window keeps that window's screen position, and the caller's
  // `pt` is dropped.
  if (held) {
    CRect r;
    held->GetWindowRect(&r);
    pt = r.TopLeft();
  }
  OwnBy(mini, pBar);
  if (held) held->m_wndDockBar.RemoveControlBar(pBar);
  else TakeOut(pBar);
  pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | (dwFloatStyle & CBRS_ALIGN_ANY);
  mini->m_wndDockBar.DockControlBar(pBar);
  pBar->ShowWindow(SW_SHOWNA);
  mini->RecalcLayout();
  mini->SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  mini->ShowWindow(SW_SHOWNA);
  mini->UpdateWindow();
  // The emptied MDI float window goes.
  if (held && held->m_wndDockBar.GetDockedCount() == 0) held->CloseWithoutAsking();
  RecalcLayout();
  ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  return TRUE;
}

// ---- The frame --------------------------------------------------------------------------------

template <class F>
void CWKMDIFrameWndSizeDock::ForEachDockableChild(F&& f) {
  if (!m_hWndMDIClient) return;
  for (HWND h = ::GetWindow(m_hWndMDIClient, GW_CHILD); h;) {
    HWND next = ::GetWindow(h, GW_HWNDNEXT);  // the call may take the window away
    // Windows without a permanent object of the dockable child class are passed over.
    if (auto* child = DYNAMIC_DOWNCAST(CWKMDIChildWndSizeDock, CWnd::FromHandlePermanent(h))) f(child);
    h = next;
  }
}

// A live docked child wins over the MDI client's active one and is reported as not maximized,
// since it shows as a bar.
CMDIChildWnd* CWKMDIFrameWndSizeDock::GetActiveChild(BOOL* pMaximized) const {
  if (Alive(m_pDockedActiveChild)) {
    if (pMaximized) *pMaximized = FALSE;
    return m_pDockedActiveChild;
  }
  CMDIChildWnd* child = MDIGetActive(pMaximized);
  return Alive(child) ? child : nullptr;
}

void CWKMDIFrameWndSizeDock::SetDockedActiveChild(CWKMDIChildWndSizeDock* pChild) {
  m_pDockedActiveChild = Alive(pChild) ? pChild : nullptr;
}

void CWKMDIFrameWndSizeDock::ActivateChild(CWKMDIChildWndSizeDock* pChild) {
  if (pChild->IsDocked()) {
    SetDockedActiveChild(pChild);
  } else {
    // Cleared before the message, so code that runs during the activation already gets the
    // client's own active child from GetActiveChild.
    m_pDockedActiveChild = nullptr;
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pChild->m_hWnd), 0);
  }
  RefreshActivation();
}

// Derives everything afresh from GetActiveChild, so it can be called repeatedly.
// SetDockedActiveChild does not call it; ActivateChild does so once the new state is in place.
void CWKMDIFrameWndSizeDock::RefreshActivation() {
  CMDIChildWnd* active = GetActiveChild();
  ForEachDockableChild([&](CWKMDIChildWndSizeDock* child) {
    // Redraws the caption as active or inactive without moving the activation itself.
    child->SendMessage(WM_NCACTIVATE, child == active, 0);
    if (child->IsDocked() && child->m_wndViewBar.m_hWnd)
      child->m_wndViewBar.SendMessage(WKM_VIEWBARACTIVATE, child == active, VIEWBAR_REASON_STATE);
  });
  CView* view = active ? active->GetActiveView() : nullptr;
  auto* docked = DYNAMIC_DOWNCAST(CWKMDIChildWndSizeDock, active);
  if (docked && docked->IsDocked() && view) {
    SetActiveView(view);  // commands reach the docked view through the frame
  } else {
    SetActiveView(nullptr);  // an MDI child routes to its own view
  }
  OnUpdateFrameTitle();
}

void CWKMDIFrameWndSizeDock::UndockAllChildren() {
  ForEachDockableChild([](CWKMDIChildWndSizeDock* child) {
    if (child->IsDocked() && child->m_wndViewBar.m_hWnd) child->m_wndViewBar.UndockChild(FALSE);
  });
}

CDockBar* CWKMDIFrameWndSizeDock::NewDockBar() { return new CWKSizeDockBar; }

CMiniDockFrameWnd* CWKMDIFrameWndSizeDock::CreateFloatingFrame(DWORD style) {
  auto* frame = new CWKSizableMiniDockFrameWnd;
  if (!frame->Create(this, style)) return nullptr;  // a frame that failed deleted itself
  return frame;
}

void CWKMDIFrameWndSizeDock::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // DestroyWindow of a child takes this style off for a while to hold back title updates.
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = GetActiveChild(&maximized);
  if (bAddToTitle && child && !maximized) {
    // The active window, docked as a bar or not, names its document in the frame's title.
    CString name;
    if (CDocument* doc = child->GetActiveDocument()) name = doc->GetTitle();
    else child->GetWindowText(name);
    UpdateFrameTitleForDocument(name);
  } else if (maximized) {
    CMDIFrameWnd::OnUpdateFrameTitle(TRUE);  // its caption joins the frame's, as the MDI frame does that
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

// Asks the active child first, docked or not. It then goes to CFrameWnd directly, because the
// CMDIFrameWnd version would ask the MDI client's active child instead of a docked one.
BOOL CWKMDIFrameWndSizeDock::PreTranslateMessage(MSG* pMsg) {
  CMDIChildWnd* child = GetActiveChild();
  if (child && child->PreTranslateMessage(pMsg)) return TRUE;
  if (CFrameWnd::PreTranslateMessage(pMsg)) return TRUE;  // the frame's accelerators
  // RefreshActivation gives the frame an active view while a docked child is active. Keys such as
  // Ctrl+F4 then do not act on a child in the MDI client.
  if (!GetActiveView() && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN))
    return TranslateMDISysAccel(m_hWndMDIClient, pMsg);
  return FALSE;
}

BOOL CWKMDIFrameWndSizeDock::DestroyWindow() {
  SetActiveView(nullptr);
  return CMDIFrameWnd::DestroyWindow();
}

LRESULT CWKMDIFrameWndSizeDock::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The MDI default procedure adds a maximized child's caption to the frame's text, which would
  // name the wrong document while a docked child is active.
  if (message == WM_SETTEXT && Alive(m_pDockedActiveChild)) return CWnd::DefWindowProc(message, wParam, lParam);
  return CMDIFrameWnd::DefWindowProc(message, wParam, lParam);
}

void CWKMDIFrameWndSizeDock::OnWindowNew() {
  CMDIFrameWnd::OnWindowNew();  // for the active child, docked or not
  RefreshActivation();
}

// Offers the help request to the active child, then to the base frame, and starts WinHelp last.
// The base handler is called directly, as sending the message to this frame would end up here
// again.
LRESULT CWKMDIFrameWndSizeDock::OnCommandHelp(LPARAM lContext) {
  // Without a context of its own, the request is for the command highlighted in the menu, as
  // WM_MENUSELECT recorded it.
  if (!lContext && m_nIDTracking) lContext = LPARAM(m_nIDTracking) + kHelpCommandBase;
  if (CMDIChildWnd* child = GetActiveChild(); child && child->SendMessage(WM_COMMANDHELP, 0, lContext)) return TRUE;
  if (CMDIFrameWnd::WindowProc(WM_COMMANDHELP, 0, lContext)) return TRUE;
  if (!lContext) return FALSE;
  if (CWinApp* app = AfxGetApp()) app->WinHelp(DWORD_PTR(lContext));
  return TRUE;
}

BOOL CWKMDIFrameWndSizeDock::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // While a close procedure is set, an unhandled command must not clear the active view as it does
  // below.
  if (m_lpfnCloseProc) return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);  // print preview
  if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Nothing took the command: the frame's active view is no one's any more.
  SetActiveView(nullptr);
  return FALSE;
}

BOOL CWKMDIFrameWndSizeDock::OnSizeBarCheck(UINT nID) {
  // Looked up before OnBarCheck switches the bar's visibility; whether the bar is now hidden is
  // asked afterwards.
  CControlBar* bar = GetControlBar(nID);
  if (!OnBarCheck(nID)) return FALSE;
  // A sizeable bar of the active window that was just hidden takes that window's place away:
  // the next window becomes the active one.
  auto* sizeBar = DYNAMIC_DOWNCAST(CWKSizeControlBar, bar);
  // Limited to a bar whose parent frame is the active child; hiding other bars leaves the
  // activation alone.
  if (sizeBar && sizeBar->m_pDockSite && sizeBar->m_pDockBar && sizeBar->GetParentFrame() == GetActiveChild() &&
      !sizeBar->IsWindowVisible())
    ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0);
  ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  return TRUE;
}

void CWKMDIFrameWndSizeDock::OnClose() {
  if (m_bClosing) return;
  if (m_lpfnCloseProc) {
    m_lpfnCloseProc(this);  // a print preview takes the close for itself
    return;
  }
  // Stops a second close while the first runs. It is reset on the paths where the frame stays
  // open, as when the user cancels the saving.
  m_bClosing = TRUE;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    if (!app->SaveAllModified()) {
      m_bClosing = FALSE;
      return;
    }
    // Every answer is in: the documents close without asking again.
    if (CDocManager* manager = app->m_pDocManager) {
      for (POSITION t = manager->GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = manager->GetNextDocTemplate(t);
        for (POSITION d = tmpl->GetFirstDocPosition(); d;) tmpl->GetNextDoc(d)->SetModifiedFlag(FALSE);
      }
    }
    app->HideApplication();
    UndockAllChildren();  // the views back in their children before any window goes
    app->CloseAllDocuments(FALSE);
    if (!AfxOleCanExitApp()) {
      // Other programs still use objects of ours: the program stays, no longer the user's.
      AfxOleSetUserCtrl(FALSE);
      m_bClosing = FALSE;
      return;
    }
    // Closing the documents may have changed the main window. If it is no longer this frame,
    // DestroyWindow is skipped, and the message loop is told to quit when no main window is left.
    if (app->m_pMainWnd != this) {
      if (!app->m_pMainWnd) ::PostQuitMessage(0);
      return;
    }
  } else {
    UndockAllChildren();
  }
  DestroyWindow();
}

LRESULT CWKMDIFrameWndSizeDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // However the frame goes, the views go home first: they are destroyed in their windows.
      UndockAllChildren();
      if (CFrameWnd* top = GetTopLevelFrame(); !top || top == this) CWKSizeControlBar::DestroyAutoDeleteBars(this);
      return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
      // lParam is 0 for a menu or accelerator command; a notification from a control carries its
      // window handle.
      if (LOWORD(wParam) == ID_WINDOW_NEW && lParam == 0) {
        OnWindowNew();
        return 0;
      }
      if (LOWORD(wParam) == AFX_IDW_STATUS_BAR && lParam == 0 && OnSizeBarCheck(LOWORD(wParam))) return 0;
      return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    case WM_MENUSELECT:
      // The command under the menu's highlight, for the help on it (none once the menu closes).
      // (A closing menu's flags, 0xFFFF, hold the popup bit too.)
      m_nIDTracking = (HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)) ? 0 : LOWORD(wParam);
      return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    case WM_COMMANDHELP:
      return OnCommandHelp(lParam);
    case WM_ACTIVATE: {
      // The base class handles the activation first, and the active bar's state is set on top of
      // its result.
      LRESULT result = CMDIFrameWnd::WindowProc(message, wParam, lParam);
      if (m_pActiveSizeBar && m_pActiveSizeBar->m_hWnd) {
        if (LOWORD(wParam) == WA_INACTIVE) {
          m_pActiveSizeBar->SetActive(FALSE, FALSE);
        } else if (LOWORD(wParam) != WA_CLICKACTIVE) {
          m_pActiveSizeBar->SetActive(TRUE, TRUE);
        }
      }
      return result;
    }
    // This is the last message the window gets, so neither pointer outlasts it.
    case WM_NCDESTROY:
      m_pDockedActiveChild = nullptr;
      m_pActiveSizeBar = nullptr;
      return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    default:
      return CMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- The children -----------------------------------------------------------------------------

UINT CWKMDIChildWndSizeDock::DockCommand() {
  // Registered message numbers lie between 0xC000 and 0xFFFF, so the value fits the 16 bits of a
  // menu command. The same string gives the same number throughout the session.
  static const UINT id = ::RegisterWindowMessageA("_DOCK_MDICHILD_");
  return id;
}

CWKMDIChildWndSizeDock::CWKMDIChildWndSizeDock() { m_strDockMenuText = vx::classlib::LoadLibraryText(kDockMenuText); }

CWKMDIFrameWndSizeDock* CWKMDIChildWndSizeDock::GetSizeDockFrame() const {
  return DYNAMIC_DOWNCAST(CWKMDIFrameWndSizeDock, GetMDIFrame());
}

BOOL CWKMDIChildWndSizeDock::IsFrameSizeDock() const { return GetSizeDockFrame() != nullptr; }

// Under an ordinary MDI frame there is no docked child to consider, so the MDI client's active
// child is the answer.
CMDIChildWnd* CWKMDIChildWndSizeDock::GetActiveChild(BOOL* pMaximized) const {
  if (CWKMDIFrameWndSizeDock* frame = GetSizeDockFrame()) return frame->GetActiveChild(pMaximized);
  CMDIFrameWnd* frame = GetMDIFrame();
  CMDIChildWnd* child = frame ? frame->MDIGetActive(pMaximized) : nullptr;
  return Alive(child) ? child : nullptr;
}

// Fails without a sizeable docking frame, and does nothing when the state is already the wanted
// one. If DockChild fails, the child stays undocked.
BOOL CWKMDIChildWndSizeDock::SetDocked(BOOL bDock) {
  CWKMDIFrameWndSizeDock* frame = GetSizeDockFrame();
  if (!frame) return FALSE;
  if (bool(bDock) == bool(m_bDocked)) return TRUE;
  if (bDock) {
    if (!m_wndViewBar.DockChild(this)) return FALSE;
  } else {
    m_wndViewBar.UndockChild(TRUE);
  }
  frame->RecalcLayout();
  // Set after the view has moved and the frame is laid out, so code called by those steps still
  // sees the old state.
  m_bDocked = bDock;
  // Keeps the check mark right in the system menu, whose item was added once at creation.
  if (HMENU sys = ::GetSystemMenu(m_hWnd, FALSE))
    ::CheckMenuItem(sys, DockCommand(), MF_BYCOMMAND | (m_bDocked ? MF_CHECKED : MF_UNCHECKED));
  return TRUE;
}

BOOL CWKMDIChildWndSizeDock::Create(LPCSTR lpszClassName, LPCSTR lpszTitle, DWORD dwStyle, const RECT& rect,
                                    CMDIFrameWnd* pParent, CCreateContext* pContext) {
  // The window is created hidden and unmaximized; the requested state is applied below, once
  // creation has succeeded.
  if (!CMDIChildWnd::Create(lpszClassName, lpszTitle, dwStyle & ~(WS_VISIBLE | WS_MAXIMIZE), rect, pParent, pContext))
    return FALSE;
  if (dwStyle & WS_VISIBLE) {
    ::BringWindowToTop(m_hWnd);
    ::ShowWindow(m_hWnd, (dwStyle & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (dwStyle & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // MDIActivate alone would leave a docked child recorded as active, and GetActiveChild would go
    // on returning it. ActivateChild clears that record.
    if (CWKMDIFrameWndSizeDock* frame = GetSizeDockFrame()) {
      frame->ActivateChild(this);
    } else {
      MDIActivate();
    }
    if (CMDIFrameWnd* frame = GetMDIFrame()) ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  }
  if (HMENU sys = ::GetSystemMenu(m_hWnd, FALSE)) AppendDockCommand(sys);
  return TRUE;
}

void CWKMDIChildWndSizeDock::AppendDockCommand(HMENU hSysMenu) {
  ::AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
  AppendDockMenuItem(hSysMenu);
}

void CWKMDIChildWndSizeDock::AppendDockMenuItem(HMENU hMenu) {
  ::AppendMenuA(hMenu, MF_STRING | (m_bDocked ? MF_CHECKED : 0), DockCommand(), m_strDockMenuText);
}

void CWKMDIChildWndSizeDock::MDIActivate() { CMDIChildWnd::MDIActivate(); }

void CWKMDIChildWndSizeDock::MDIMaximize() {
  // A docked child is hidden behind its bar, so maximizing or restoring it does nothing.
  if (!m_bDocked) CMDIChildWnd::MDIMaximize();
}

void CWKMDIChildWndSizeDock::MDIRestore() {
  if (!m_bDocked) CMDIChildWnd::MDIRestore();
}

// Shows or hides the child while keeping the activation consistent: a docked child shows through
// its bar, and an active child being hidden hands the activation on first.
void CWKMDIChildWndSizeDock::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (nCmdShow == -1) {
    BOOL maximized = FALSE;
    CMDIChildWnd* active = GetActiveChild(&maximized);
    // For -1, a maximized active child makes this one open maximized too, even if it is minimized
    // itself; its own state counts after that.
    nCmdShow = (active && maximized) || IsZoomed() ? SW_SHOWMAXIMIZED : IsIconic() ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
  }
  // Taken before the base class changes it; the hiding and reshowing steps both need the earlier
  // state.
  bool was_visible = IsWindowVisible();
  if (m_bDocked && nCmdShow != SW_HIDE) {
    // A docked child stays hidden: its bar shows instead.
    if (CWKMDIFrameWndSizeDock* dock = GetSizeDockFrame()) {
      dock->ShowControlBar(&m_wndViewBar, TRUE, FALSE);
      dock->ActivateChild(this);
    }
    return;
  }
  if (nCmdShow == SW_HIDE && was_visible && frame && frame->MDIGetActive() == this) {
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDINEXT, 0, 0);
    // Still active after WM_MDINEXT means there was no other child to take over. The child is then
    // told of its deactivation by hand, with itself as the window losing activation and none
    // gaining it.
    if (frame->MDIGetActive() == this) {
      SendMessage(WM_NCACTIVATE, FALSE, 0);
      SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    // Remembers that hiding took the activation away, so the next showing gives it back.
    m_bReactivate = TRUE;
  }
  CMDIChildWnd::ActivateFrame(nCmdShow);
  if (nCmdShow != SW_HIDE && !was_visible && m_bReactivate) {
    m_bReactivate = FALSE;
    if (CWKMDIFrameWndSizeDock* dock = GetSizeDockFrame()) {
      dock->ActivateChild(this);
    } else {
      MDIActivate();
    }
  }
}

void CWKMDIChildWndSizeDock::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
  // The bar stands in for the hidden window, so it carries the same title.
  if (m_bDocked && m_wndViewBar.m_hWnd) {
    CString title;
    GetWindowText(title);
    m_wndViewBar.SetWindowText(title);
  }
}

BOOL CWKMDIChildWndSizeDock::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  m_bClosing = TRUE;
  // The view bar goes before the child window. The flag keeps a bar already being destroyed from
  // being destroyed again.
  if (m_wndViewBar.m_hWnd && !m_wndViewBar.m_bDestroying) m_wndViewBar.DestroyWindow();
  CMDIFrameWnd* frame = GetMDIFrame();
  // The frame's title waits until the child has gone.
  bool titled = frame && (frame->GetStyle() & FWS_ADDTOTITLE);
  // OnUpdateFrameTitle returns at once without this style, so the frame does not take a title from
  // a child that is going away.
  if (titled) frame->ModifyStyle(FWS_ADDTOTITLE, 0);
  // The frame drops its pointers to this child and its view before either is destroyed.
  if (frame) frame->SetActiveView(nullptr);
  if (auto* dock = DYNAMIC_DOWNCAST(CWKMDIFrameWndSizeDock, frame); dock && dock->m_pDockedActiveChild == this)
    dock->m_pDockedActiveChild = nullptr;
  // Copied because this object may be deleted below; from there on the code uses locals alone.
  HWND frame_hwnd = frame ? frame->m_hWnd : nullptr;
  BOOL result = CMDIChildWnd::DestroyWindow();  // may delete this object
  if (frame && ::IsWindow(frame_hwnd)) {
    if (titled) frame->ModifyStyle(0, FWS_ADDTOTITLE);
    frame->OnUpdateFrameTitle();
  }
  return result;
}

void CWKMDIChildWndSizeDock::ShowDockMenu(CPoint screen) {
  vx::frames::TrackCommandMenu(this, screen, [this](HMENU menu) { AppendDockMenuItem(menu); });
}

// Asks about saving when no other frame shows the document. With a view in a second frame, closing
// this one loses nothing, so the answer is TRUE without a question.
BOOL CWKMDIChildWndSizeDock::AskToClose() {
  CView* mine = GetActiveView();
  CDocument* doc = mine ? mine->GetDocument() : nullptr;
  if (!doc) return TRUE;
  for (POSITION p = doc->GetFirstViewPosition(); p;) {
    CView* view = doc->GetNextView(p);
    // This child's own view does not count, nor does a second view inside the same window, which
    // the frame test below passes over.
    if (view == mine) continue;
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame != this) return TRUE;
  }
  return doc->SaveModified();
}

// Closes without a save prompt, so AskToClose or the frame's SaveAllModified must have settled
// that before. The m_bInClose flag is not reset, which ends any repeated call at once.
void CWKMDIChildWndSizeDock::CloseWithoutAsking() {
  if (m_bInClose) return;
  m_bInClose = TRUE;
  if (m_bDocked) {
    // The view returns to its child before the document closes, and the emptied bar is then
    // hidden.
    m_wndViewBar.UndockChild(FALSE);
    m_bDocked = FALSE;
    if (m_wndViewBar.m_hWnd) {
      CFrameWnd* site = m_wndViewBar.m_pDockSite;
      if (site) site->ShowControlBar(&m_wndViewBar, FALSE, FALSE);
    }
  }
  CDocument* doc = GetActiveDocument();
  bool shown_elsewhere = false;
  for (POSITION p = doc ? doc->GetFirstViewPosition() : nullptr; p;) {
    CFrameWnd* f = doc->GetNextView(p)->GetParentFrame();
    shown_elsewhere |= f && f != this;
  }
  // The document closes with its last window. If another frame shows it, or there is no document,
  // this window alone is destroyed.
  if (doc && !shown_elsewhere) {
    doc->OnCloseDocument();  // destroys this window with the document's others
  } else {
    DestroyWindow();
  }
}

void CWKMDIChildWndSizeDock::OnClose() {
  if (m_bInClose) return;
  if (AskToClose()) CloseWithoutAsking();
}

LRESULT CWKMDIChildWndSizeDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The usual 0xFFF0 mask for system commands would cut the last digit: 0xC123 would become
      // 0xC120 and never match.
      if ((wParam & 0xFFFF) == DockCommand()) {
        SetDocked(!m_bDocked);
        return 0;
      }
      break;
    case WM_COMMAND:
      // The same number can also arrive as an ordinary command, where lParam 0 rules out a
      // control's notification.
      if (LOWORD(wParam) == (DockCommand() & 0xFFFF) && lParam == 0) {
        SetDocked(!m_bDocked);
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Both coordinates are -1 when the menu was asked for from the keyboard; the cursor's
      // position is used then.
      if (at.x == -1 && at.y == -1) ::GetCursorPos(&at);
      ShowDockMenu(at);
      return 0;
    }
    case WM_NCRBUTTONDOWN: {
      LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
      // Without WS_SYSMENU there is no system menu to offer the dock command, so a right click on
      // the caption shows the child's own menu.
      if (wParam == HTCAPTION && !(GetStyle() & WS_SYSMENU))
        ShowDockMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return result;
    }
    case WM_STYLECHANGING:
      // Changing styleNew here alters the style about to be set, so no style change can make a
      // docked child visible.
      if (m_bDocked && wParam == WPARAM(GWL_STYLE)) reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew &= ~WS_VISIBLE;
      break;
    case WM_SETTEXT:
      if (m_bDocked && m_wndViewBar.m_hWnd) ::SetWindowTextA(m_wndViewBar.m_hWnd, reinterpret_cast<LPCSTR>(lParam));
      break;
    case WM_PARENTNOTIFY:
      // The notice comes while the view's window handle still exists. The child and the frame
      // forget the view now, so neither keeps a pointer to it once it is gone.
      if (LOWORD(wParam) == WM_DESTROY) {
        auto* view = DYNAMIC_DOWNCAST(CView, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
        if (view && view == GetActiveView()) {
          SetActiveView(nullptr);
          if (CMDIFrameWnd* frame = GetMDIFrame()) frame->SetActiveView(nullptr);
        }
      }
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    default:
      break;
  }
  return CMDIChildWnd::WindowProc(message, wParam, lParam);
}
