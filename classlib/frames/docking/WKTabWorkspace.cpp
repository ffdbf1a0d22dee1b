/*
 * Shows a strip of tabs above the MDI client, one for each visible child it has found. The hook
 * subclasses the client, reserves a band at its top, places the strip there and turns client
 * messages into posted updates. UpdateTabs, run by those posts and by a timer, compares the
 * children with m_arrTabs and repairs the difference. Tab items and m_arrTabs share their indices,
 * so both must change together. Selecting a tab sends the activation back through the client.
 */
#include "classlib/frames/docking/WKTabWorkspace.h"

#include <string>

#include "classlib/frames/skins/WKSkinnedApp.h"

IMPLEMENT_DYNAMIC(CWKTabWorkspace, CTabCtrl)

namespace {

bool Alive(HWND h) { return h && ::IsWindow(h); }

// Ampersands doubled, so that the tab shows them instead of underlining the next letter.
CString Literal(const CString& text) {
  // For example, "A&B" becomes "A&&B", which the tab draws as "A&B".
  std::string out;
  for (const char* p = text; *p; ++p) {
    out += *p;
    if (*p == '&') out += '&';
  }
  return out.c_str();
}

}  // namespace

// ---- The strip ---------------------------------------------------------------------------------

CWKTabWorkspace::~CWKTabWorkspace() { delete m_pOwnedSkin; }

CWKTabSkin* CWKTabWorkspace::GetTabSkin() {
  return vx::frames::LookupSkinComponent<CWKTabSkinClassic>(m_pOwnedSkin, &CWKSkin::GetTabSkin);
}

CMDIFrameWnd* CWKTabWorkspace::Frame() const {
  // Null before the hook is set and after the frame's window has gone, so callers test the result.
  CMDIFrameWnd* frame = m_pHook ? m_pHook->m_pFrame : nullptr;
  return frame && Alive(frame->m_hWnd) ? frame : nullptr;
}

void CWKTabWorkspace::RecalcFrame() {
  if (CMDIFrameWnd* frame = Frame()) frame->RecalcLayout();
}

CString CWKTabWorkspace::ClassNameOf(HWND hWnd) {
  char name[512] = {};
  if (!::GetClassNameA(hWnd, name, sizeof name)) return CString();
  return name;
}

// A handle can be reused for another window after its first one is destroyed, so the class name
// recorded at insertion must match as well. A dead handle yields an empty class name and is never
// found.
int CWKTabWorkspace::FindTab(HWND hWnd) const {
  CString cls = ClassNameOf(hWnd);
  for (size_t i = 0; i < m_arrTabs.size(); ++i) {
    const TabEntry& e = m_arrTabs[i];
    if (e.pWnd && e.pWnd->m_hWnd == hWnd && !cls.IsEmpty() && e.strClassName == cls) return int(i);
  }
  return -1;
}

void CWKTabWorkspace::GetTabText(CString& strText, CWnd* pWnd) { pWnd->GetWindowText(strText); }

// Looks for small icons first, then large ones, asking the window before its class each time. The
// result can be null, for which GetIconImage gives -1, meaning no image.
HICON CWKTabWorkspace::GetWindowIcon(HWND hWnd) {
  if (auto icon = reinterpret_cast<HICON>(::SendMessageA(hWnd, WM_GETICON, ICON_SMALL, 0))) return icon;
  if (auto icon = reinterpret_cast<HICON>(::GetClassLongPtrA(hWnd, GCL_HICONSM))) return icon;
  if (auto icon = reinterpret_cast<HICON>(::SendMessageA(hWnd, WM_GETICON, ICON_BIG, 0))) return icon;
  return reinterpret_cast<HICON>(::GetClassLongPtrA(hWnd, GCL_HICON));
}

// An icon's position in m_arrIcons is also its image index, so an icon is recorded only after the
// image list has accepted it. Nothing is removed singly, since that would shift the images of
// existing tabs.
int CWKTabWorkspace::GetIconImage(HICON hIcon) {
  if (!hIcon || !m_imageList.m_hImageList) return -1;
  for (size_t i = 0; i < m_arrIcons.size(); ++i)
    if (m_arrIcons[i] == hIcon) return int(i);
  if (ImageList_ReplaceIcon(m_imageList.m_hImageList, -1, hIcon) < 0) return -1;
  m_arrIcons.push_back(hIcon);
  return int(m_arrIcons.size()) - 1;
}

BOOL CWKTabWorkspace::InsertTab(int nIndex, CWnd* pChild, BOOL bRecalc, BOOL bOnlyVisible) {
  HWND h = pChild->m_hWnd;
  if (!Alive(h) || !(::GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_MDICHILD)) return FALSE;
  if (bOnlyVisible && !::IsWindowVisible(h)) return FALSE;
  TabEntry entry;
  entry.strClassName = ClassNameOf(h);
  entry.pWnd = pChild;
  GetTabText(entry.strText, pChild);
  int image = GetIconImage(GetWindowIcon(h));
  // Clamped to the valid range: with 3 tabs, 10 becomes 3 (append) and -1 becomes 0.
  nIndex = std::max(0, std::min(nIndex, int(m_arrTabs.size())));
  CString shown = Literal(entry.strText);
  TCITEMA item = {};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(shown.GetString());
  item.iImage = image;
  InsertItem(nIndex, &item);
  if (m_arrTabs.empty() && bRecalc) Invalidate();
  // The entry goes in at the same index as the item, because the handlers look up a tab's window
  // by its position.
  m_arrTabs.insert(m_arrTabs.begin() + nIndex, entry);
  if (bRecalc) RecalcFrame();
  return TRUE;
}

BOOL CWKTabWorkspace::RemoveTab(CWnd* pChild, BOOL bRecalc) {
  int index = FindTab(pChild->m_hWnd);
  if (index < 0) return FALSE;
  DeleteItem(index);
  m_arrTabs.erase(m_arrTabs.begin() + index);
  if (bRecalc) RecalcFrame();
  return TRUE;
}

// Works in two passes: stale entries go first, then the client's children are walked to add, drop
// or refresh tabs. The frame is laid out at most once, at the end, and a tick that finds nothing
// new leaves without touching it.
void CWKTabWorkspace::UpdateTabs(BOOL bAddNew, BOOL bUpdateIcons) {
  CMDIFrameWnd* frame = Frame();
  if (!frame || !m_hWnd) return;
  // Starts from the hook's flag, so a resize noted there forces a layout even if no tab has
  // changed.
  BOOL changed = m_pHook->m_bLayoutDirty;
  // Entries whose window went without the client telling (or whose handle now names another
  // window) would keep a tab for nothing.
  for (size_t i = m_arrTabs.size(); i-- > 0;) {
    // Going backwards means that an erased entry shifts only those already checked.
    HWND h = m_arrTabs[i].pWnd ? m_arrTabs[i].pWnd->m_hWnd : nullptr;
    if (!Alive(h) || ClassNameOf(h) != m_arrTabs[i].strClassName) {
      DeleteItem(int(i));
      m_arrTabs.erase(m_arrTabs.begin() + long(i));
      changed = TRUE;
    }
  }
  CMDIChildWnd* active = frame->MDIGetActive();
  int select = -1;
  // Starts at the topmost sibling of the active child and follows the window order. Without an
  // active child nothing is walked, so no tab is added or refreshed.
  for (HWND h = active ? ::GetWindow(active->m_hWnd, GW_HWNDFIRST) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CWnd* wnd = CWnd::FromHandle(h);
    CString text;
    GetTabText(text, wnd);
    int index = FindTab(h);
    if (index < 0) {
      // New tabs go at the end, whatever the window order, so existing ones keep their places.
      // InsertTab is told to skip its own layout because one follows below.
      if (bAddNew && InsertTab(int(m_arrTabs.size()), wnd, FALSE, TRUE)) {
        changed = TRUE;
        if (wnd == active) select = int(m_arrTabs.size()) - 1;
      }
      continue;
    }
    // A hidden child, such as one whose view is docked in a bar, loses its tab.
    if (!::IsWindowVisible(h)) {
      DeleteItem(index);
      m_arrTabs.erase(m_arrTabs.begin() + index);
      // Keeps the selection on the same child: with select at 3 and tab 1 deleted, it becomes 2.
      if (select > index) --select;
      changed = TRUE;
      continue;
    }
    if (wnd == active) select = index;
    TabEntry& entry = m_arrTabs[size_t(index)];
    // The plain title is compared, not the text with doubled ampersands, which would differ at
    // every tick.
    if (entry.strText != text) {
      entry.strText = text;
      CString shown = Literal(text);
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(shown.GetString());
      SetItem(index, &item);
      changed = TRUE;
    }
    if (bUpdateIcons) {
      int image = GetIconImage(GetWindowIcon(h));
      TCITEMA item = {};
      item.mask = TCIF_IMAGE;
      GetItem(index, &item);
      // The item is written only if its image differs, sparing the strip a needless redraw on each
      // update.
      if (item.iImage != image) {
        item.iImage = image;
        SetItem(index, &item);
      }
    }
  }
  // When the selection is right and nothing changed, the function returns here. The dirty flag is
  // already clear then, since it would have set changed at the start.
  if (select >= 0 && select != GetCurSel()) {
    SetCurSel(select);
  } else if (!changed) {
    return;
  }
  if (changed && Alive(frame->m_hWnd)) frame->RecalcLayout();
  m_pHook->m_bLayoutDirty = FALSE;
}

BOOL CWKTabWorkspace::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (message == WM_NOTIFY && hdr && hdr->code == UINT(TCN_SELCHANGE)) {
    int index = GetCurSel();
    CMDIFrameWnd* frame = Frame();
    if (frame && index >= 0 && size_t(index) < m_arrTabs.size()) {
      // Activation is sent, not posted, so the new child is active by the time the frame is laid
      // out.
      CWnd* wnd = m_arrTabs[size_t(index)].pWnd;
      if (wnd && Alive(wnd->m_hWnd))
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0);
      frame->RecalcLayout();
    }
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CTabCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CWKTabWorkspace::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      if (CTabCtrl::WindowProc(message, wParam, lParam) == -1) return -1;
      // A failure here or with the image list returns -1, which makes the creation of the strip
      // fail.
      if (!::SetTimer(m_hWnd, WKTAB_TIMER, WKTAB_PERIOD, nullptr)) return -1;
      if (!m_imageList.Create(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), ILC_MASK | ILC_COLOR8, 4, 4))
        return -1;
      SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
      SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imageList.m_hImageList));
      return 0;
    }
    case WM_DESTROY: {
      LRESULT result = CTabCtrl::WindowProc(message, wParam, lParam);
      m_imageList.DeleteImageList();
      ::KillTimer(m_hWnd, WKTAB_TIMER);
      // The recorded icons index the image list just deleted, so they are cleared with it;
      // otherwise a recreated strip would use positions that no longer exist.
      m_arrIcons.clear();
      m_arrTabs.clear();
      return result;
    }
    case WM_TIMER:
      // Also reached through PostUpdate, which posts this message with the same timer id.
      if (wParam == WKTAB_TIMER) {
        UpdateTabs(TRUE, FALSE);
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      int index = GetCurSel();
      CMDIFrameWnd* frame = Frame();
      if (!frame || index < 0 || size_t(index) >= m_arrTabs.size()) return 0;
      CWnd* wnd = m_arrTabs[size_t(index)].pWnd;
      if (!wnd || !Alive(wnd->m_hWnd)) return 0;
      BOOL maximized = FALSE;
      CMDIChildWnd* active = frame->MDIGetActive(&maximized);
      // A double click restores the child if it is the active, maximised one, and maximises it
      // otherwise.
      UINT msg = active == wnd && maximized ? WM_MDIRESTORE : WM_MDIMAXIMIZE;
      ::SendMessageA(frame->m_hWndMDIClient, msg, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0);
      return 0;
    }
    case WM_NCCALCSIZE: {
      CTabCtrl::WindowProc(message, wParam, lParam);
      // With either form of WM_NCCALCSIZE, lParam points at the window rectangle first, so one
      // cast serves both.
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The margin comes off both sides, or the area collapses to nothing: with a margin of 3, a
      // height of 20 leaves 14, while a height of 6 leaves 0.
      if (r->bottom - r->top > 2 * m_nMargin) {
        r->top += m_nMargin;
        r->bottom -= m_nMargin;
      } else {
        r->top = r->bottom;
      }
      if (r->right - r->left > 2 * m_nMargin) {
        r->left += m_nMargin;
        r->right -= m_nMargin;
      } else {
        r->left = r->right;
      }
      return 0;
    }
    case WM_NCPAINT: {
      CWindowDC dc(this);
      CRect window, client;
      GetWindowRect(&window);
      GetClientRect(&client);
      ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
      // The window DC has its origin at the window's corner, so both rectangles are shifted there.
      // The client area is then excluded, keeping the background fill off the tabs.
      client.OffsetRect(-window.left, -window.top);
      window.OffsetRect(-window.left, -window.top);
      if (!client.IsRectEmpty()) ::ExcludeClipRect(dc.m_hDC, client.left, client.top, client.right, client.bottom);
      SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
      GetTabSkin()->DrawBorder(&dc, window, this);
      return 0;
    }
    case WM_ERASEBKGND: {
      CRect r;
      GetWindowRect(&r);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
      // The same fill serves a client DC and the window DC of WM_NCPAINT, whose origins differ by
      // the margin. With a width of 100 and a margin of 3, the mapped rectangle runs from -3 to
      // 97; widened to 100, it covers both.
      r.right += m_nMargin;
      r.bottom += m_nMargin;
      ::FillRect(reinterpret_cast<HDC>(wParam), &r, ::GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_PAINT:
      GetTabSkin()->DrawTabs(this);
      return 0;
    default:
      break;
  }
  return CTabCtrl::WindowProc(message, wParam, lParam);
}

// ---- The hook over the MDI client --------------------------------------------------------------

MdiClientTabHook::~MdiClientTabHook() { delete m_pOwnedSkin; }

CWKTabSkin* MdiClientTabHook::GetTabSkin() {
  return vx::frames::LookupSkinComponent<CWKTabSkinClassic>(m_pOwnedSkin, &CWKSkin::GetTabSkin);
}

// The client is subclassed first, so that the frame change below reaches this hook's WM_NCCALCSIZE
// and opens the band that PlaceStrip then measures.
BOOL MdiClientTabHook::Install(CMDIFrameWnd* pFrame) {
  m_pFrame = pFrame;
  if (!pFrame || !pFrame->m_hWndMDIClient || !SubclassWindow(pFrame->m_hWndMDIClient)) return FALSE;
  // Set before creation because the strip finds its frame only through the hook.
  m_wndTabs.m_pHook = this;
  if (!m_wndTabs.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 10, kStripHeight), pFrame, 0xE8FF))
    return FALSE;
  // The client keeps a band free at its top for the strip.
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  PlaceStrip();
  PostUpdate();
  return TRUE;
}

void MdiClientTabHook::PlaceStrip() {
  if (!m_wndTabs.m_hWnd || !m_pFrame) return;
  CRect window;
  GetWindowRect(&window);
  POINT origin = {0, 0};
  ::ClientToScreen(m_hWnd, &origin);
  // The strip fills the gap between the client window's top and its client area: tops at 100 and
  // 126 on screen give a height of 26. It is a child of the frame, hence the mapping into frame
  // coordinates.
  CRect strip(window.left, window.top, window.right, origin.y);
  ::MapWindowPoints(nullptr, m_pFrame->m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
  ::SetWindowPos(m_wndTabs.m_hWnd, HWND_TOP, strip.left, strip.top, strip.Width(), strip.Height(), SWP_NOACTIVATE);
}

void MdiClientTabHook::PostUpdate() {
  // Posting delays the update until the current message is finished, when the client's children
  // have settled.
  if (m_wndTabs.m_hWnd) ::PostMessageA(m_wndTabs.m_hWnd, WM_TIMER, WKTAB_TIMER, 0);
}

LRESULT MdiClientTabHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIDESTROY && m_wndTabs.m_hWnd) {
    // The tab is removed while the child still exists, because FindTab needs its class name.
    if (HWND h = reinterpret_cast<HWND>(wParam); ::IsWindow(h)) m_wndTabs.RemoveTab(CWnd::FromHandle(h), TRUE);
    LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    PostUpdate();
    return result;
  }
  LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  switch (message) {
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Applied after the default calculation and limited to the bottom, so a client shorter than
      // the band ends up empty rather than inverted.
      r->top = std::min(r->top + kStripHeight, r->bottom);
      break;
    }
    case WM_MDIACTIVATE:
      if (m_wndTabs.m_hWnd) {
        int index = m_wndTabs.FindTab(reinterpret_cast<HWND>(wParam));
        // A child without a tab yet is skipped here; the posted update adds and selects it.
        if (index >= 0) m_wndTabs.SetCurSel(index);
        if (m_wndTabs.GetStyle() & 0x0001) m_bLayoutDirty = TRUE;
        PostUpdate();
      }
      break;
    case WM_MDICREATE:
      if (result && m_wndTabs.m_hWnd) {
        // No tab is selected until the posted update has added one for the new child.
        m_wndTabs.SetCurSel(-1);
        PostUpdate();
      }
      break;
    case WM_SIZE:
      m_bLayoutDirty = TRUE;
      PlaceStrip();
      PostUpdate();
      break;
    case WM_WINDOWPOSCHANGED:
      PlaceStrip();
      break;
    case WM_SHOWWINDOW:
      // An lParam of 0 means that the client itself was shown or hidden. The strip is its sibling,
      // so it doesn't follow by itself.
      if (lParam == 0 && m_wndTabs.m_hWnd) m_wndTabs.ShowWindow(wParam ? SW_SHOWNA : SW_HIDE);
      break;
    case WM_NCPAINT:
      GetTabSkin()->DrawNonClient(this);
      break;
    default:
      break;
  }
  return result;
}
