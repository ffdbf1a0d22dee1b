/*
 * Hosts control bars in an MDI child window through an embedded dock bar that fills the client
 * area. CreateFloat builds the window, then the dock bar; RecalcLayout fits the bars to the
 * client; WindowProc copies size and position back to a lone bar and turns a close into hiding or
 * destroying. GetSingleBar settles at those steps whether the window acts for one bar or for
 * several.
 */
#include "classlib/frames/docking/WKMDIFloatWnd.h"

#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"

IMPLEMENT_DYNCREATE(CWKMDIFloatWnd, CWKMDIChildWndSizeDock)

CWKMDIFloatWnd* CWKMDIFloatWnd::HoldingBar(const CControlBar* pBar) {
  if (!pBar || !pBar->m_pDockBar || !pBar->m_pDockBar->m_hWnd) return nullptr;
  auto* wnd = DYNAMIC_DOWNCAST(CWKMDIFloatWnd, CWnd::FromHandlePermanent(::GetParent(pBar->m_pDockBar->m_hWnd)));
  // The address check makes sure the bar sits in the window's own embedded dock bar, not in some
  // other child of it.
  return wnd && &wnd->m_wndDockBar == pBar->m_pDockBar ? wnd : nullptr;
}

CControlBar* CWKMDIFloatWnd::GetSingleBar() const {
  // With CBRS_FLOAT_MULTI the answer is null even while one bar is held, so callers treat the
  // window as shared.
  if (!m_wndDockBar.m_hWnd || (m_wndDockBar.m_dwStyle & CBRS_FLOAT_MULTI)) return nullptr;
  for (size_t i = 0; i < m_wndDockBar.m_arrBars.size(); ++i)
    if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(int(i))) return bar;
  return nullptr;
}

BOOL CWKMDIFloatWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!CWKMDIChildWndSizeDock::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return TRUE;
}

BOOL CWKMDIFloatWnd::CreateFloat(CMDIFrameWnd* pFrame, DWORD dwBarStyle) {
  static LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
  // Keeps RecalcLayout out until both the window and its dock bar have been made.
  m_bCreating = TRUE;
  BOOL made = Create(cls, "", WS_CHILD | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, pFrame, nullptr);
  if (made) {
    DWORD align = (dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    m_wndDockBar.m_cxLeftBorder = m_wndDockBar.m_cxRightBorder = m_wndDockBar.m_cyTopBorder = m_wndDockBar.m_cyBottomBorder = 0;
    made = m_wndDockBar.CreateBar(this, WS_CHILD | WS_VISIBLE | align | (dwBarStyle & CBRS_FLOAT_MULTI), AFX_IDW_DOCKBAR_FLOAT,
                                  CSize(0, 0));
    // The dock bar is a child of this window, but its dock site is the MDI frame.
    if (made) m_wndDockBar.m_pDockSite = pFrame;
  }
  m_bCreating = FALSE;
  return made;
}

void CWKMDIFloatWnd::RecalcLayout(BOOL) {
  if (m_bCreating || !m_wndDockBar.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  m_wndDockBar.MoveWindow(0, 0, client.Width(), client.Height());
  // The held bars fill the dock bar: one bar takes it all, several share it in rows.
  if (CControlBar* bar = GetSingleBar()) {
    bar->MoveWindow(0, 0, client.Width(), client.Height());
  } else {
    m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  }
  CString title;
  m_wndDockBar.GetWindowText(title);
  if (CControlBar* bar = GetSingleBar()) bar->GetWindowText(title);
  SetWindowText(title);
}

LRESULT CWKMDIFloatWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      auto* bar = DYNAMIC_DOWNCAST(CWKSizeControlBar, GetSingleBar());
      // A client of zero size, as when minimized, must not overwrite the remembered float size.
      if (cx > 0 && cy > 0 && bar && bar->IsVisible()) {
        // The bar keeps this size when it floats in an ordinary frame again.
        CRect r(0, 0, cx, cy);
        CWKSizableMiniDockFrameWnd::AdjustBarRect(&r, bar->m_dwStyle);
        bar->m_sizeFloat = r.Size();
      }
      break;
    }
    case WM_WINDOWPOSCHANGED: {
      // The default handling of this message is what sends WM_SIZE, so the case above depends on
      // this call.
      LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
      CControlBar* bar = GetSingleBar();
      if (bar && bar->m_pDockContext) {
        CRect r;
        GetWindowRect(&r);
        bar->m_pDockContext->m_ptMRUFloatPos = r.TopLeft();
      }
      return result;
    }
    case WM_CLOSE: {
      CControlBar* single = GetSingleBar();
      auto* size_bar = DYNAMIC_DOWNCAST(CWKSizeControlBar, single);
      // A shared window is hidden with its bars, not destroyed, so the bars survive the close.
      if (!single) {
        for (size_t i = 0; i < m_wndDockBar.m_arrBars.size(); ++i)
          if (CControlBar* bar = m_wndDockBar.GetDockedControlBar(int(i))) bar->ShowWindow(SW_HIDE);
        ShowWindow(SW_HIDE);
        return 0;
      }
      if (size_bar && (size_bar->m_nSizeBarStyle & SIZEBAR_DESTROYONCLOSE)) {
        // Read before the bar is deleted, as the layout afterwards still needs it.
        CFrameWnd* site = size_bar->m_pDockSite;
        size_bar->DestroyWindow();
        delete size_bar;
        if (site) site->RecalcLayout();
        CloseWithoutAsking();
        return 0;
      }
      single->SendMessage(WM_COMMAND, ID_SIZEBAR_HIDE, 0);
      return 0;
    }
    case WM_SHOWWINDOW:
      // lParam is 0 when a ShowWindow call shows the window; it then comes to the front without
      // being activated.
      if (wParam && lParam == 0) ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    default:
      break;
  }
  return CWKMDIChildWndSizeDock::WindowProc(message, wParam, lParam);
}
