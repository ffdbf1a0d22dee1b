/*
 * Runs the floating frame around control bars: a resizable tool window when it holds one sizeable
 * bar, an ordinary mini frame otherwise. WindowProc sees a message first; with a live view bar
 * inside, it handles activation, the dock command and closing on behalf of the docked window, and
 * leaves the rest to FrameProc. The kind of frame is settled late, by DecideFrameKind, because it
 * depends on the bar already held. A close travels from the button's release through WM_SYSCOMMAND
 * to WM_CLOSE, where m_bClosing stops re-entry. Painting and caption buttons are left to the skin.
 */
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"

#include "classlib/frames/docking/WKHoverHook.h"
#include "classlib/frames/docking/WKMDIFrameWndSizeDock.h"
#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/skins/WKSkinnedApp.h"

IMPLEMENT_DYNCREATE(CWKSizableMiniDockFrameWnd, CMiniDockFrameWnd)

namespace {
// Relies on the hit codes of the four borders and four corners being consecutive, from HTLEFT (10)
// to HTBOTTOMRIGHT (17).
bool IsSizingHit(WPARAM hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }
}  // namespace

CWKSizableMiniDockFrameWnd::~CWKSizableMiniDockFrameWnd() { delete m_pOwnedSkin; }

BOOL CWKSizableMiniDockFrameWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  // The bar is not in the frame yet, so the window starts out resizable; DecideFrameKind takes the
  // thick border back if the bar turns out to be of fixed size.
  cs.style = (cs.style & ~(MFS_4THICKFRAME | MFS_MOVEFRAME)) | WS_THICKFRAME | MFS_THICKFRAME;
  return CMiniDockFrameWnd::PreCreateWindow(cs);
}

CWKMiniFrameSkin* CWKSizableMiniDockFrameWnd::GetMiniFrameSkin() {
  return vx::frames::LookupSkinComponent<CWKMiniFrameSkinClassic>(m_pOwnedSkin, &CWKSkin::GetMiniFrameSkin);
}

CWKSizeControlBar* CWKSizableMiniDockFrameWnd::GetSingleSizeBar() const {
  // A frame that may hold several bars does not count as single, even while just one is in it.
  if (m_wndDockBar.m_dwStyle & CBRS_FLOAT_MULTI) return nullptr;
  // The dock bar's array opens with a null row mark, so the first bar sits at index 1 and fewer
  // than two entries mean no bar.
  if (m_wndDockBar.m_arrBars.size() < 2) return nullptr;
  return DYNAMIC_DOWNCAST(CWKSizeControlBar, m_wndDockBar.GetDockedControlBar(1));
}

// The sides are independent: with one-pixel borders, (0,0)-(100,50) with left and top set becomes
// (-1,-1)-(100,50).
void CWKSizableMiniDockFrameWnd::AdjustBarRect(RECT* rect, DWORD dwBarStyle) {
  int cx = ::GetSystemMetrics(SM_CXBORDER), cy = ::GetSystemMetrics(SM_CYBORDER);
  if (dwBarStyle & CBRS_BORDER_LEFT) rect->left -= cx;
  if (dwBarStyle & CBRS_BORDER_TOP) rect->top -= cy;
  if (dwBarStyle & CBRS_BORDER_RIGHT) rect->right += cx;
  if (dwBarStyle & CBRS_BORDER_BOTTOM) rect->bottom += cy;
}

// The answer is kept until the next WM_CREATE. The bar must therefore be in the dock bar before
// the first call: an empty dock bar would settle the frame as kOrdinary.
int CWKSizableMiniDockFrameWnd::DecideFrameKind() {
  if (m_nFrameKind != kUndecided) return m_nFrameKind;
  CControlBar* held = m_wndDockBar.m_arrBars.size() >= 2 ? m_wndDockBar.GetDockedControlBar(1) : nullptr;
  if (CWKSizeControlBar* bar = GetSingleSizeBar()) {
    m_nFrameKind = kSizeBar;
    ::GetSystemMenu(m_hWnd, TRUE);
    // The call with TRUE restored the standard menu, so this one hands out a fresh copy and
    // earlier edits do not pile up.
    HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    for (UINT id : {UINT(SC_MAXIMIZE), UINT(SC_MINIMIZE), UINT(SC_RESTORE), UINT(SC_TASKLIST)}) ::DeleteMenu(menu, id, MF_BYCOMMAND);
    // Counted downwards, because a deletion moves the later items up by one position.
    for (int i = ::GetMenuItemCount(menu); i-- > 0;) {
      // A popup's item count can set the separator bit: only real separators go.
      if ((::GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_POPUP | MF_SEPARATOR)) == MF_SEPARATOR)
        ::DeleteMenu(menu, UINT(i), MF_BYPOSITION);
    }
    // A bar that survives the close gets the other wording, but the item keeps the id SC_CLOSE, so
    // it still takes the same path through WM_SYSCOMMAND.
    if (!(bar->m_nSizeBarStyle & SIZEBAR_DESTROYONCLOSE)) {
      CString hide;
      hide.LoadString(AFX_IDS_HIDE);
      ::ModifyMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, hide);
    }
  } else if (held && (held->m_dwStyle & CBRS_SIZE_DYNAMIC)) {
    // A bar that can reflow keeps the sizing border.
    m_nFrameKind = kOrdinary;
    ModifyStyle(0, MFS_4THICKFRAME);
  } else {
    // Bars of fixed size lose the sizing border, and MFS_MOVEFRAME makes a drag on the edge move
    // the window instead.
    m_nFrameKind = kOrdinary;
    ModifyStyle(WS_THICKFRAME, MFS_MOVEFRAME);
  }
  return m_nFrameKind;
}

void CWKSizableMiniDockFrameWnd::RefreshFrame() {
  DecideFrameKind();
  // Changed border styles take effect only once the non-client area is calculated again, which
  // SWP_FRAMECHANGED forces without moving, sizing or activating the frame.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CWKSizableMiniDockFrameWnd::TrackSystemMenu(CPoint screen) {
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  // TPM_RETURNCMD gives the choice back here, 0 when the menu was dismissed. Sending it as
  // WM_SYSCOMMAND takes it through WindowProc, where the dock command is recognised too.
  UINT id = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0, m_hWnd, nullptr);
  if (id) SendMessage(WM_SYSCOMMAND, id, 0);
}

void CWKSizableMiniDockFrameWnd::OnMouseLeft() { GetMiniFrameSkin()->UpdateCaptionButtons(this); }

// Null as well for a view bar whose child has gone; WindowProc asks again at each message and then
// treats the frame like one without a view bar.
CWKSizeViewBar* CWKSizableMiniDockFrameWnd::GetViewBar() const {
  auto* bar = DYNAMIC_DOWNCAST(CWKSizeViewBar, GetSingleSizeBar());
  return bar && bar->LiveChild() ? bar : nullptr;
}

// A frame holding a docked window's view bar passes activation on to the bar, offers the window's
// dock command and closes the window (not only the bar) when it is closed.
LRESULT CWKSizableMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CWKSizeViewBar* view_bar = GetViewBar();
  if (!view_bar) return FrameProc(message, wParam, lParam);
  CWKMDIChildWndSizeDock* child = view_bar->LiveChild();
  auto activate_bar = [&](BOOL active) { view_bar->SendMessage(WKM_VIEWBARACTIVATE, active, VIEWBAR_REASON_MINIFRAME); };
  switch (message) {
    case WM_MOUSEACTIVATE:
      activate_bar(TRUE);
      break;
    case WM_ACTIVATE: {
      LRESULT result = FrameProc(message, wParam, lParam);
      activate_bar(LOWORD(wParam) != WA_INACTIVE);
      return result;
    }
    case WM_PARENTNOTIFY:
      // The low word carries the message the child received, so a click inside the bar counts as
      // activating it.
      if (LOWORD(wParam) == WM_LBUTTONDOWN || LOWORD(wParam) == WM_RBUTTONDOWN || LOWORD(wParam) == WM_MBUTTONDOWN)
        activate_bar(TRUE);
      break;
    case WM_NCACTIVATE:
      // In the Classic look the frame shows itself active only for the active document window.
      if (wParam && dynamic_cast<CWKMiniFrameSkinClassic*>(GetMiniFrameSkin()) && child->GetActiveChild() != child)
        return FALSE;
      break;
    case WM_INITMENUPOPUP: {
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      // The high word is set for the window menu. A state of -1 means the command is not in the
      // menu yet, so opening it repeatedly adds the entry once.
      if (HIWORD(lParam) && ::GetMenuState(menu, CWKMDIChildWndSizeDock::DockCommand(), MF_BYCOMMAND) == UINT(-1)) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        child->AppendDockMenuItem(menu);
      }
      break;
    }
    case WM_SYSCOMMAND:
      // The whole low word is compared, as the low four bits are part of this command's id, unlike
      // those of the standard system commands.
      if ((wParam & 0xFFFF) == CWKMDIChildWndSizeDock::DockCommand()) {
        GetMiniFrameSkin()->DrawCaption(this);
        // Redocking may take the bar out of this frame, so nothing of the frame is used after this
        // call.
        child->SetDocked(!child->IsDocked());
        return 0;
      }
      break;
    case WM_CLOSE: {
      if (m_bClosing) return 0;
      // Asked before the flag is set: a refusal leaves the frame ready for the next close.
      if (!child->AskToClose()) return 0;
      m_bClosing = TRUE;
      // Kept aside because the close may destroy the window and the object with it.
      HWND self = m_hWnd;
      // Docked back first, so that the view goes home from a known place.
      if (CFrameWnd* site = view_bar->m_pDockSite) site->ShowControlBar(view_bar, FALSE, FALSE);
      if (view_bar->m_pDockContext) view_bar->m_pDockContext->ToggleDocking();
      child->CloseWithoutAsking();
      // The flag is written only if the handle still belongs to this object; the comparison itself
      // does not read through the pointer.
      if (::IsWindow(self) && CWnd::FromHandlePermanent(self) == this) m_bClosing = FALSE;
      return 0;
    }
    default:
      break;
  }
  return FrameProc(message, wParam, lParam);
}

LRESULT CWKSizableMiniDockFrameWnd::FrameProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT result = CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
      // A result of -1 means creation failed, so no hover hook use is taken then. WM_DESTROY gives
      // the use back.
      if (result != -1) {
        m_bClosing = FALSE;
        m_nFrameKind = kUndecided;
        vx::frames::HoverHook<CWKSizableMiniDockFrameWnd>::AddUser();
      }
      return result;
    }
    case WM_DESTROY:
      vx::frames::HoverHook<CWKSizableMiniDockFrameWnd>::RemoveUser(m_hWnd);
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
    case WM_SIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      CWKSizeControlBar* bar = GetSingleSizeBar();
      // Zero extents are passed over, so that they do not overwrite the floating size. A client
      // area of 300 by 200 makes m_sizeFloat (300, 200) before the layout runs, since
      // CalcFixedLayout answers with that size for a floating bar.
      if (cx > 0 && cy > 0 && bar && bar->IsVisible()) {
        // The float dock bar fills the client area and the bar fills the dock bar.
        bar->m_sizeFloat = CSize(cx, cy);
        RecalcLayout();
      }
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
    }
    case WM_NCLBUTTONDOWN:
      DecideFrameKind();
      if (m_nFrameKind == kSizeBar) {
        if (IsSizingHit(wParam)) {
          if (CWnd* top = GetTopLevelParent()) ::SetActiveWindow(top->m_hWnd);
          // The system's own sizing loop takes over, bypassing the base class.
          return DefWindowProc(message, wParam, lParam);
        }
        if (wParam == HTSYSMENU) {
          CRect client;
          GetClientRect(&client);
          CPoint at(12, 0);
          ClientToScreen(&at);
          TrackSystemMenu(at);
          return 0;
        }
      }
      if (wParam == HTCLOSE) {
        if (!GetMiniFrameSkin()->UpdateCaptionButtons(this)) return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
        HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
        // Without menu items the release will not close the frame either, so the press is treated
        // as one on the caption.
        if (!menu || ::GetMenuItemCount(menu) <= 0) return CMiniDockFrameWnd::WindowProc(message, HTCAPTION, lParam);
        return 0;  // the close acts on the button's release
      }
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
    case WM_NCLBUTTONUP:
      if (wParam == HTCLOSE) {
        HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
        if (menu && ::GetMenuItemCount(menu) > 0) {
          SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
          return 0;
        }
      }
      return DefWindowProc(message, wParam, lParam);
    case WM_NCRBUTTONDOWN:
      // Decided first, so that the menu shown is already trimmed for a sizeable bar.
      DecideFrameKind();
      TrackSystemMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_SETCURSOR: {
      LPCSTR cursor = IDC_ARROW;
      switch (LOWORD(lParam)) {
        case HTTOP: case HTBOTTOM: cursor = IDC_SIZENS; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
        case HTLEFT: case HTRIGHT: cursor = IDC_SIZEWE; break;
        default: break;
      }
      ::SetCursor(::LoadCursorA(nullptr, cursor));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      DecideFrameKind();
      if (m_nFrameKind == kSizeBar && IsSizingHit(LOWORD(lParam))) return DefWindowProc(message, wParam, lParam);
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
    case WM_NCACTIVATE:
      return GetMiniFrameSkin()->OnNcActivate(BOOL(wParam), this);
    case WM_NCPAINT:
      GetMiniFrameSkin()->DrawNonClient(this);
      return 0;
    case WM_NCMOUSEMOVE:
      GetMiniFrameSkin()->UpdateCaptionButtons(this);
      return DefWindowProc(message, wParam, lParam);
    case WM_SYSCOMMAND:
      GetMiniFrameSkin()->DrawCaption(this);
      // The system uses the low four bits itself: 0xF063 masked gives 0xF060, SC_CLOSE. WM_CLOSE
      // is then sent to the window, so WindowProc can handle it for a view bar.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
        return 0;
      }
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
    case WM_CLOSE: {
      if (m_bClosing) return 0;
      m_bClosing = TRUE;
      CWKSizeControlBar* bar = GetSingleSizeBar();
      if (bar && (bar->m_nSizeBarStyle & SIZEBAR_DESTROYONCLOSE)) {
        // The bar goes with the frame: taken out of its dock site first, then deleted.
        CFrameWnd* site = bar->m_pDockSite;
        bar->DestroyWindow();
        delete bar;
        if (site) site->RecalcLayout();
        if (m_hWnd) DestroyWindow();
        return 0;
      }
      // The base class hides the bars rather than destroying them, so the flag is cleared for the
      // next close.
      LRESULT result = CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
      m_bClosing = FALSE;
      return result;
    }
    default:
      return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
  }
}
