/*
 * Provides a window that shows a bitmap menu as an ordinary CWnd, plus a replacement for the
 * system menu window class that routes messages to the current skin. RecalcLayout measures the
 * items and stores one rectangle per item; painting, repainting and hit tests then rely on that
 * array, so a changed item list needs a new RecalcLayout first. WindowProc turns mouse, timer and
 * command messages into customisation calls on the attached menu, and drag messages are forwarded
 * to it. Without an attached menu, layout, item painting and drops do nothing.
 */
#include "classlib/frames/menus/WKBitmapMenuWnd.h"

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"

IMPLEMENT_DYNAMIC(CWKBitmapMenuPopupWnd, CWnd)

namespace {
// The system's own menu window procedure; non-null also means that the class replacement has
// already been attempted.
WNDPROC g_pfnSavedMenuProc = nullptr;

LRESULT CALLBACK MenuWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return CWKBitmapMenu::GetMenuSkin()->MenuWindowProc(g_pfnSavedMenuProc, hWnd, nMsg, wParam, lParam);
}
}  // namespace

// Copies the system menu class "#32768" and registers it under the same name for hInstance with
// MenuWindowProc in front. The saved procedure must be stored before registration, because
// MenuWindowProc hands it to the skin.
BOOL CWKBitmapMenuPopupWnd::RegisterMenuWindowClass(HINSTANCE hInstance) {
  if (g_pfnSavedMenuProc) return TRUE;
  WNDCLASSA wc = {};
  if (::GetClassInfoA(nullptr, "#32768", &wc)) {
    g_pfnSavedMenuProc = wc.lpfnWndProc;
    // Turns off the system drop shadow and has Windows save the pixels beneath the popup.
    wc.style = (wc.style & ~CS_DROPSHADOW) | CS_SAVEBITS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = "#32768";
    ::RegisterClassA(&wc);
  }
  WNDCLASSA back = {};
  return ::GetClassInfoA(hInstance, "#32768", &back);
}

WNDPROC CWKBitmapMenuPopupWnd::GetSavedMenuProc() { return g_pfnSavedMenuProc; }

void CWKBitmapMenuPopupWnd::RebuildFont() {
  // The old font must go first, since CreateFontIndirect attaches its new handle to the same
  // object.
  m_font.DeleteObject();
  NONCLIENTMETRICSA ncm = {};
  ncm.cbSize = sizeof(ncm);
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  m_font.CreateFontIndirect(&ncm.lfMenuFont);
}

// Stacks the items from the top, taking only the height from MeasureItem; the width comes from
// CalcMenuSize. With a width of 150 and heights 20 and 8, the rectangles are (0,0,144,20) and
// (0,20,144,28).
void CWKBitmapMenuPopupWnd::RecalcLayout() {
  m_rects.clear();
  CWKBitmapMenu* menu = GetBitmapMenu();
  if (!menu) return;
  int count = ::GetMenuItemCount(menu->m_hMenu);
  CSize size = menu->CalcMenuSize();
  int top = 0;
  for (int i = 0; i < count; ++i) {
    MEASUREITEMSTRUCT ms = {};
    ms.CtlType = ODT_MENU;
    ms.itemID = CWKBitmapMenu::OwnerDrawItem(menu->m_hMenu, i, &ms.itemData);
    menu->MeasureItem(&ms);
    m_rects.emplace_back(0, top, size.cx - 6, top + static_cast<int>(ms.itemHeight));
    top += static_cast<int>(ms.itemHeight);
  }
  if (m_hWnd) Invalidate();
}

void CWKBitmapMenuPopupWnd::RepaintItem(int nPos) {
  if (nPos < 0 || nPos >= static_cast<int>(m_rects.size())) return;
  ::RedrawWindow(m_hWnd, &m_rects[static_cast<size_t>(nPos)], nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Returns -1 for a miss or an index beyond the stored rectangles. The menu must exist, so callers
// check Customizing() first.
int CWKBitmapMenuPopupWnd::ItemAt(CPoint pt) {
  int n = GetBitmapMenu()->HitTestItem(pt);
  return n >= 0 && n < static_cast<int>(m_rects.size()) ? n : -1;
}

bool CWKBitmapMenuPopupWnd::Customizing() {
  CWKBitmapMenu* menu = GetBitmapMenu();
  return menu && menu->IsCustomizeMode();
}

void CWKBitmapMenuPopupWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  // Restoring the saved state deselects m_font, which could not be deleted properly while
  // selected.
  int saved = ::SaveDC(dc);
  ::SetTextColor(dc, ::GetSysColor(COLOR_MENUTEXT));
  ::SelectObject(dc, m_font.m_hObject);
  if (CWKBitmapMenu* menu = GetBitmapMenu()) {
    for (size_t i = 0; i < m_rects.size(); ++i) {
      DRAWITEMSTRUCT ds = {};
      ds.CtlType = ODT_MENU;
      ds.itemID = CWKBitmapMenu::OwnerDrawItem(menu->m_hMenu, static_cast<int>(i), &ds.itemData);
      ds.itemAction = ODA_DRAWENTIRE;
      // For owner-drawn menus this field carries the menu handle, as Windows itself does.
      ds.hwndItem = reinterpret_cast<HWND>(menu->m_hMenu);
      ds.hDC = dc;
      ds.rcItem = m_rects[i];
      menu->DrawItem(&ds);
    }
  }
  ::RestoreDC(dc, saved);
  ::EndPaint(m_hWnd, &ps);
}

DROPEFFECT CWKBitmapMenuPopupWnd::OnDragEnter(SHBDropTargetAction* pAction) {
  CWKBitmapMenu* menu = GetBitmapMenu();
  return menu ? menu->OnDragEnter(pAction) : DROPEFFECT_NONE;
}
void CWKBitmapMenuPopupWnd::OnDragLeave(SHBDropTargetAction* pAction) {
  if (CWKBitmapMenu* menu = GetBitmapMenu()) menu->OnDragLeave(pAction);
}
DROPEFFECT CWKBitmapMenuPopupWnd::OnDragOver(SHBDropTargetAction* pAction) {
  CWKBitmapMenu* menu = GetBitmapMenu();
  if (!menu) return DROPEFFECT_NONE;
  // The mark goes before the item under the point, or after it in its lower half.
  BOOL upper = TRUE;
  int n = menu->HitTestItem(CPoint(pAction->x, pAction->y), &upper);
  int count = static_cast<int>(m_rects.size());
  // With five items, the upper half of item 2 gives 2, its lower half 3, and a miss 5, the end.
  // The mark is set before the menu's OnDragOver runs.
  menu->SetInsertMark(n < 0 ? count : upper ? n : n + 1);
  return menu->OnDragOver(pAction);
}
BOOL CWKBitmapMenuPopupWnd::OnDrop(SHBDropTargetAction* pAction) {
  CWKBitmapMenu* menu = GetBitmapMenu();
  return menu ? menu->OnDrop(pAction) : FALSE;
}

LRESULT CWKBitmapMenuPopupWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts keep the sign: 0xFFFB becomes -5 rather than 65531, as happens left of or above the
  // origin.
  CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!Customizing()) break;
      // A non-zero timer id means a press is pending. The item is selected at once, but dragging
      // starts only if the button is still down when the 200 ms timer fires.
      if (!m_nPressTimer) {
        GetBitmapMenu()->SelectCustomizeItem(ItemAt(pt));
        m_nPressTimer = SetTimer(WKMENU_PRESS_TIMER, 200);
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!Customizing()) break;
      GetBitmapMenu()->SelectCustomizeItem(ItemAt(pt));
      return 0;
    case WM_RBUTTONUP:
      if (!Customizing()) break;
      // The item was chosen on button down; a press that hit nothing leaves -1 and opens no menu.
      if (GetBitmapMenu()->GetCustomizeItem() >= 0) {
        ClientToScreen(&pt);
        GetBitmapMenu()->ShowCustomizeMenu(GetBitmapMenu()->GetCustomizeItem(), pt);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (m_nPressTimer && !(wParam & MK_LBUTTON)) {
        KillTimer(m_nPressTimer);
        m_nPressTimer = 0;
      }
      break;
    case WM_TIMER:
      if (wParam != WKMENU_PRESS_TIMER || !m_nPressTimer) break;
      KillTimer(m_nPressTimer);
      m_nPressTimer = 0;
      if (::IsWindow(m_hWnd) && Customizing() && (::GetKeyState(VK_LBUTTON) & 0x8000))
        GetBitmapMenu()->BeginDragItem(GetBitmapMenu()->GetCustomizeItem());
      return 0;
    case WM_PAINT: OnPaint(); return 0;
    // Clicking the popup leaves the currently active window active.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETTINGCHANGE:
      // The font is rebuilt before RecalcLayout, whose invalidation then repaints with it.
      RebuildFont();
      RecalcLayout();
      break;
    case WM_NCPAINT: CWKBitmapMenu::GetMenuSkin()->DrawPopupFrame(this); return 0;
    case WM_SHB_DRAGENTER: return OnDragEnter(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DRAGLEAVE: OnDragLeave(reinterpret_cast<SHBDropTargetAction*>(lParam)); return 1;
    case WM_SHB_DRAGOVER: return OnDragOver(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_SHB_DROP: return OnDrop(reinterpret_cast<SHBDropTargetAction*>(lParam));
    case WM_COMMAND: {
      if (!Customizing()) break;
      CWKBitmapMenu* menu = GetBitmapMenu();
      switch (LOWORD(wParam)) {
        case WKMENU_DELETE: menu->DeleteSelectedItem(); return 0;
        case WKMENU_COMMAND: menu->OnCustomizeCommand(); return 0;
        case WKMENU_SEPARATORBEFORE: menu->InsertSeparatorBefore(); return 0;
        case WKMENU_SEPARATORAFTER: menu->InsertSeparatorAfter(); return 0;
        case WKMENU_TOGGLEHIDDEN: menu->ToggleItemHidden(); return 0;
        default: break;
      }
      break;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CWKShadowedItemWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // BeginPaint is not called here, so DrawShadowedItem has to validate the window, or WM_PAINT
  // would keep arriving.
  if (message == WM_PAINT) {
    CWKBitmapMenu::GetMenuSkin()->DrawShadowedItem(this);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
