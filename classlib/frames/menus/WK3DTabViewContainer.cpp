/*
 * Keeps one child window per tab and shows the active one. AddPage stores each page's pointer in
 * its tab item and GetPage reads it back, so the tab control itself is the page list. A click
 * arrives as a reflected TCN_SELCHANGE and goes through SetActivePageIndex, which hides the old
 * page, has RecalcLayout place the new one and then shows it. WM_NCCALCSIZE takes the margin off
 * the client area, and OnNcPaint paints it through the same erase code the client area uses.
 */
#include "classlib/frames/menus/WK3DTabViewContainer.h"

IMPLEMENT_DYNAMIC(CWK3DTabViewContainer, CTabCtrl)

CWK3DTabViewContainer::~CWK3DTabViewContainer() { delete m_pTabSkin; }

// Whatever m_pTabSkin points to belongs to this container, since the destructor deletes it.
CWKTabSkin* CWK3DTabViewContainer::GetTabSkin() {
  return vx::frames::LookupSkinComponent<CWKTabSkinClassic>(m_pTabSkin, &CWKSkin::GetTabSkin);
}

void CWK3DTabViewContainer::SetMargin(int nMargin) {
  m_nMargin = nMargin;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, which is where a new margin takes
  // effect.
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int CWK3DTabViewContainer::AddPage(CWnd* pPage, LPCSTR pszTitle, int nImage) {
  if (!pPage || !pPage->m_hWnd) return -1;
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM | (nImage >= 0 ? TCIF_IMAGE : 0);
  item.pszText = const_cast<LPSTR>(pszTitle ? pszTitle : "");
  item.iImage = nImage;
  item.lParam = reinterpret_cast<LPARAM>(pPage);
  const int index = int(InsertItem(GetItemCount(), &item));
  if (index < 0) return -1;
  ::SetParent(pPage->m_hWnd, m_hWnd);
  ::ShowWindow(pPage->m_hWnd, SW_HIDE);
  // This holds for the first page and again after the active page was deleted, which leaves the
  // index at -1.
  if (m_nActivePage < 0) SetActivePageIndex(index);
  return index;
}

CWnd* CWK3DTabViewContainer::GetPage(int nIndex) const {
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  if (nIndex < 0 || !GetItem(nIndex, &item)) return nullptr;
  return reinterpret_cast<CWnd*>(item.lParam);
}

BOOL CWK3DTabViewContainer::DeletePage(int nIndex, BOOL bDestroy) {
  CWnd* page = GetPage(nIndex);
  if (!page) return FALSE;
  // The active page is hidden while its index still finds it; after DeleteItem the same index
  // would name the following tab.
  if (nIndex == m_nActivePage) SetActivePageIndex(-1);
  if (!DeleteItem(nIndex)) return FALSE;
  // Later tabs move down by one: with page 3 active, deleting tab 1 makes it page 2.
  if (m_nActivePage > nIndex) --m_nActivePage;
  if (bDestroy && page->m_hWnd) page->DestroyWindow();
  return TRUE;
}

void CWK3DTabViewContainer::SetActivePageIndex(int nIndex) {
  if (nIndex >= GetItemCount()) return;
  if (CWnd* old = GetPage(m_nActivePage); old && old->m_hWnd && m_nActivePage != nIndex)
    ::ShowWindow(old->m_hWnd, SW_HIDE);
  m_nActivePage = nIndex;
  if (nIndex < 0) return;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not lead back here. After a click the
  // control has already moved its selection and the message is skipped.
  if (int(SendMessage(TCM_GETCURSEL)) != nIndex) SendMessage(TCM_SETCURSEL, WPARAM(nIndex));
  // The page is placed while still hidden, so it does not show up at its old size first.
  RecalcLayout();
  if (CWnd* page = GetPage(nIndex); page && page->m_hWnd) ::ShowWindow(page->m_hWnd, SW_SHOW);
}

void CWK3DTabViewContainer::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  m_rectPage = client;
  SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&m_rectPage));
  GetTabSkin()->AdjustPageRect(m_rectPage, 2, this);
  if (CWnd* page = GetPage(m_nActivePage); page && page->m_hWnd)
    ::SetWindowPos(page->m_hWnd, nullptr, m_rectPage.left, m_rectPage.top, m_rectPage.Width(), m_rectPage.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWK3DTabViewContainer::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UINT(TCN_SELCHANGE)) {
    const int selected = int(SendMessage(TCM_GETCURSEL));
    if (selected >= 0) SetActivePageIndex(selected);
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CTabCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CWK3DTabViewContainer::OnNcPaint() {
  HDC dc = ::GetWindowDC(m_hWnd);
  CRect window;
  ::GetWindowRect(m_hWnd, &window);
  const CRect client = vx::frames::ClientRectInWindow(m_hWnd);
  if (client.Height() > 0) ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  // The erase handler paints the margin too, in client coordinates that reach into it.
  ::SetViewportOrgEx(dc, client.left, client.top, nullptr);
  // While the flag is set, OnEraseBkgnd does not cut the page rectangle out of the clip region.
  m_bInNcPaint = TRUE;
  SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
  m_bInNcPaint = FALSE;
  ::SetViewportOrgEx(dc, 0, 0, nullptr);
  if (GetExStyle() & WS_EX_CLIENTEDGE) {
    CDC cdc;
    cdc.Attach(dc);
    CRect frame(0, 0, window.Width(), window.Height());
    cdc.Draw3dRect(&frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    cdc.Detach();
  }
  ::ReleaseDC(m_hWnd, dc);
}

BOOL CWK3DTabViewContainer::OnEraseBkgnd(CDC* pDC) {
  // The active page covers this rectangle and paints it itself; leaving it out avoids flicker.
  if (GetItemCount() > 0 && !m_bInNcPaint)
    ::ExcludeClipRect(pDC->m_hDC, m_rectPage.left, m_rectPage.top, m_rectPage.right, m_rectPage.bottom);
  CRect area;
  GetWindowRect(&area);
  ScreenToClient(reinterpret_cast<LPPOINT>(&area.left));
  ScreenToClient(reinterpret_cast<LPPOINT>(&area.right));
  area.right += m_nMargin;
  area.bottom += m_nMargin;
  pDC->FillSolidRect(&area, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

LRESULT CWK3DTabViewContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (CTabCtrl::WindowProc(message, wParam, lParam) == -1) return -1;
      // Lets dialog keyboard navigation step into the controls of the page.
      ModifyStyleEx(0, WS_EX_CONTROLPARENT);
      return 0;
    case WM_NCCALCSIZE: {
      CTabCtrl::WindowProc(message, wParam, lParam);
      RECT* r = reinterpret_cast<RECT*>(lParam);
      const int height = r->bottom - r->top, width = r->right - r->left;
      ::InflateRect(r, -m_nMargin, -m_nMargin);
      // Too small for the margins: an empty client area rather than an inverted one.
      if (height <= 2 * m_nMargin) r->top = r->bottom;
      // With a margin of 4, a width of 6 would put left 2 beyond right; here left is set back to
      // right.
      if (width <= 2 * m_nMargin) r->left = r->right;
      return 0;
    }
    case WM_NCPAINT:
      OnNcPaint();
      return 0;
    case WM_SIZE: {
      LRESULT result = CTabCtrl::WindowProc(message, wParam, lParam);
      if (wParam != SIZE_MINIMIZED && LOWORD(lParam) >= 1 && HIWORD(lParam) >= 1) RecalcLayout();
      return result;
    }
    case WM_ERASEBKGND: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      const BOOL done = OnEraseBkgnd(&dc);
      dc.Detach();
      return done;
    }
    case WM_DESTROY: {
      SetActivePageIndex(-1);
      // Going from the last tab to the first keeps the remaining indices valid while tabs
      // disappear.
      for (int i = GetItemCount() - 1; i >= 0; --i) DeletePage(i, TRUE);
      return CTabCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_SETFOCUS:
      if (CWnd* page = GetPage(m_nActivePage); page && page->m_hWnd) {
        ::SetFocus(page->m_hWnd);
        return 0;
      }
      return CTabCtrl::WindowProc(message, wParam, lParam);
    case WM_PAINT:
      GetTabSkin()->DrawTabs(this);
      return 0;
    default:
      return CTabCtrl::WindowProc(message, wParam, lParam);
  }
}
