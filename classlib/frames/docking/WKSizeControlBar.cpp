/*
 * Implements a dockable bar that keeps separate floating, horizontal and vertical sizes and draws
 * its edge, caption strip and buttons in the non-client area. CalcFixedLayout hands the fitting
 * size to the frame's layout, and the resulting position change leads OnWindowPosChanged to
 * arrange the caption anew. WM_NCCALCSIZE reserves the strip, LayoutCaption divides it and the
 * skin paints it. A docked bar reports its whole window as client area, so clicks on the strip
 * reach OnCaptionMouse. Bars with SIZEBAR_AUTODELETE also share one global list, which
 * DestroyAutoDeleteBars works through for a frame.
 */
#include "classlib/frames/docking/WKSizeControlBar.h"

#include <algorithm>
#include <vector>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/frames/docking/WKDragDockContext.h"
#include "classlib/frames/docking/WKHoverHook.h"
#include "classlib/frames/docking/WKSizableMiniDockFrameWnd.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "classlib/frames/skins/WKSkinnedApp.h"

IMPLEMENT_DYNAMIC(CWKSizeControlBar, CControlBar)

namespace {

// The bars destroyed and deleted with their frame; created on the first registration.
std::vector<CWKSizeControlBar*>* g_pAutoDeleteBars = nullptr;

constexpr UINT kRedrawPart = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME;

// Parts outside the client area get negative coordinates: where the client area begins 5 pixels
// in, left is -5, and WindowOffset turns that into +5.
CRect WindowInClient(const CWnd* wnd) {
  CRect r;
  wnd->GetWindowRect(&r);
  ::MapWindowPoints(nullptr, wnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

CWKSizeControlBar::CWKSizeControlBar(UINT nSizeBarStyle) : m_nSizeBarStyle(nSizeBarStyle) {
  m_rectCaption.SetRectEmpty();
  m_rectCloseButton.SetRectEmpty();
  m_rectMaximizeButton.SetRectEmpty();
  if (m_nSizeBarStyle & SIZEBAR_AUTODELETE) {
    if (!g_pAutoDeleteBars) g_pAutoDeleteBars = new std::vector<CWKSizeControlBar*>;
    g_pAutoDeleteBars->push_back(this);
  }
}

CWKSizeControlBar::~CWKSizeControlBar() {
  if ((m_nSizeBarStyle & SIZEBAR_AUTODELETE) && g_pAutoDeleteBars) {
    auto& list = *g_pAutoDeleteBars;
    // Taken off the list before anything else, so DestroyAutoDeleteBars does not meet a deleted
    // bar.
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i] == this) {
        list.erase(list.begin() + long(i));
        break;
      }
    }
  }
  if (m_hWnd) DestroyWindow();
  delete m_pOwnedSkin;
}

BOOL CWKSizeControlBar::Create(CWnd* pParentWnd, LPCTSTR lpszTitle, UINT nID, DWORD dwStyle, const RECT& rect) {
  return Create(nullptr, lpszTitle, dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CWKSizeControlBar::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                               void*) {
  // The bar style and the window style arrive in one value: the CBRS bits stay here, the remaining
  // bits go to the window below.
  m_dwStyle = dwStyle & CBRS_ALL;
  CSize size(0, 0);
  // The default rectangle stands for half the parent's client width and a quarter of its height:
  // 800 by 600 gives 400 by 150.
  if (::EqualRect(&rect, &CFrameWnd::rectDefault)) {
    CRect client(0, 0, 0, 0);
    if (pParentWnd) pParentWnd->GetClientRect(&client);
    size = CSize(client.Width() / 2, client.Height() / 4);
  } else {
    size = CSize(rect.right - rect.left, rect.bottom - rect.top);
  }
  m_sizeFloat = m_sizeHorzDocked = size;
  // The vertical size is the horizontal one turned round, so 400 by 150 becomes 150 by 400.
  m_sizeVertDocked = CSize(size.cy, size.cx);
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr);
  DWORD style = (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!CreateEx(0, cls, lpszWindowName, style, CRect(0, 0, size.cx, size.cy), pParentWnd, nID)) return FALSE;
  // Membership in this list is what lets SetActive and CWKSizeBarState::Capture find the bar. A
  // parent that is not a frame leaves the dock site null and the bar unlisted.
  if (m_pDockSite) m_pDockSite->m_listControlBars.AddTail(this);
  return TRUE;
}

void CWKSizeControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
  // The context is made once and kept; OnBarCommand comes here again when docking is switched back
  // on.
  if (!m_pDockContext) m_pDockContext = new CWKDragDockContext(this);
  m_pDockContext->m_pDockSite = m_pDockSite;
}

CSize CWKSizeControlBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  if (IsFloating() || (m_dwStyle & CBRS_FLOATING)) return m_sizeFloat;
  return bHorz ? m_sizeHorzDocked : m_sizeVertDocked;
}

CWKDockbarSkin* CWKSizeControlBar::GetDockbarSkin() {
  return vx::frames::LookupSkinComponent<CWKDockbarSkinClassic>(m_pOwnedSkin, &CWKSkin::GetDockbarSkin);
}

// A floating bar has no strip of its own, as the mini frame around it supplies the caption.
BOOL CWKSizeControlBar::HasCaptionStrip() const {
  return !(m_nSizeBarStyle & SIZEBAR_NOGRIPPER) && !(m_dwStyle & CBRS_FLOATING) && m_pDockBar && !IsFloating();
}

CPoint CWKSizeControlBar::WindowOffset() const {
  CRect window = WindowInClient(this);
  return CPoint(-window.left, -window.top);
}

// With no other bar in the row there is nothing to take length from, so the button does not
// respond.
BOOL CWKSizeControlBar::CanMaximizeInRow() {
  auto* dock = DYNAMIC_DOWNCAST(CWKSizeDockBar, m_pDockBar);
  if (!dock || IsFloating() || !m_hWnd) return FALSE;
  CRect r;
  GetWindowRect(&r);
  return dock->CountOthersInRow(this, r) > 0;
}

// The rectangles are in client coordinates, like the mouse points tested against them. They are
// emptied first, so a bar without a strip, or without one of the buttons, has nothing there to
// hit.
void CWKSizeControlBar::LayoutCaption() {
  m_rectCaption.SetRectEmpty();
  m_rectCloseButton.SetRectEmpty();
  m_rectMaximizeButton.SetRectEmpty();
  m_bCaptionDirty = FALSE;
  if (!m_hWnd || !HasCaptionStrip()) return;
  CRect r = WindowInClient(this);
  r.DeflateRect(kEdge, kEdge);
  int gap = *GetDockbarSkin()->GetButtonGap();
  // A horizontal bar has its strip along the left edge with the buttons from the top down;
  // otherwise the strip lies along the top with the buttons from the right. Each button takes
  // kStrip plus the gap, and the rest is left to the gripper. The side must agree with the one
  // WM_NCCALCSIZE reserves.
  if (m_dwStyle & CBRS_ORIENT_HORZ) {
    CRect strip(r.left, r.top, std::min(r.left + kStrip, int(r.right)), r.bottom);
    if (!(m_nSizeBarStyle & SIZEBAR_NOCLOSEBUTTON)) {
      m_rectCloseButton.SetRect(strip.left, strip.top, strip.left + kStrip, strip.top + kStrip);
      strip.top += kStrip + gap;
    }
    if (!(m_nSizeBarStyle & SIZEBAR_NOMAXIMIZEBUTTON)) {
      m_rectMaximizeButton.SetRect(strip.left, strip.top, strip.left + kStrip, strip.top + kStrip);
      strip.top += kStrip + gap;
    }
    m_rectCaption = strip;
  } else {
    CRect strip(r.left, r.top, r.right, std::min(r.top + kStrip, int(r.bottom)));
    if (!(m_nSizeBarStyle & SIZEBAR_NOCLOSEBUTTON)) {
      m_rectCloseButton.SetRect(strip.right - kStrip, strip.top, strip.right, strip.top + kStrip);
      strip.right -= kStrip + gap;
    }
    if (!(m_nSizeBarStyle & SIZEBAR_NOMAXIMIZEBUTTON)) {
      m_rectMaximizeButton.SetRect(strip.right - kStrip, strip.top, strip.right, strip.top + kStrip);
      strip.right -= kStrip + gap;
    }
    m_rectCaption = strip;
  }
  // In a bar too short for its buttons the remainder turns inside out; a strip from 0 to -4
  // becomes one from -4 to 0.
  m_rectCaption.NormalizeRect();
}

void CWKSizeControlBar::DrawNonClient() {
  CWindowDC dc(this);
  CRect window = WindowInClient(this);
  // A window DC has its origin at the window's corner, not the client's, so both rectangles are
  // shifted by this offset. The client area is then clipped out to keep the background off it.
  CPoint offset = WindowOffset();
  window.OffsetRect(offset.x, offset.y);
  CRect client;
  GetClientRect(&client);
  client.OffsetRect(offset.x, offset.y);
  ::ExcludeClipRect(dc.m_hDC, client.left, client.top, client.right, client.bottom);
  GetDockbarSkin()->DrawNonClientBackground(&dc, window, this);
  // Laid out at each drawing, so the buttons are painted where the current window size puts them.
  LayoutCaption();
  if (!HasCaptionStrip()) return;
  DrawGripper(&dc);
  if (!(m_nSizeBarStyle & SIZEBAR_NOCLOSEBUTTON)) DrawCloseButton(&dc);
  if (!(m_nSizeBarStyle & SIZEBAR_NOMAXIMIZEBUTTON)) DrawMaximizeButton(&dc);
}

void CWKSizeControlBar::DrawGripper(CDC* pDC) { GetDockbarSkin()->DrawGripper(pDC, this); }
void CWKSizeControlBar::DrawCloseButton(CDC* pDC) { GetDockbarSkin()->DrawCloseButton(pDC, this); }
void CWKSizeControlBar::DrawMaximizeButton(CDC* pDC) { GetDockbarSkin()->DrawMaximizeButton(pDC, this); }

void CWKSizeControlBar::RedrawCaptionPart(const CRect& rect) {
  // An empty rectangle stands for a button the bar does not have.
  if (!m_hWnd || rect.IsRectEmpty()) return;
  ::RedrawWindow(m_hWnd, &rect, nullptr, kRedrawPart);
  // The caption lies in the non-client area, which the window's update does not reach.
  DrawNonClient();
}

void CWKSizeControlBar::OnWindowPosChanged() {
  CRect r;
  GetWindowRect(&r);
  int cx = r.Width(), cy = r.Height();
  int floating = (!m_pDockBar || (m_dwStyle & CBRS_FLOATING) || IsFloating()) ? TRUE : FALSE;
  // Bit 1 reports a new size and bit 2 a change between floating and docked: floated at the same
  // size gives 2, floated and resized gives 3.
  int flags = (floating != m_nLastFloating ? 2 : 0) | (cx != m_cxLast || cy != m_cyLast ? 1 : 0);
  if (flags) {
    // Stored before OnSizeChanged runs, so a position change made from inside it is compared with
    // the new values and does not report the same change again.
    m_cxLast = cx;
    m_cyLast = cy;
    m_nLastFloating = floating;
    OnSizeChanged(cx, cy, floating, flags);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  }
  LayoutCaption();
  // A position change takes the maximized mark off, so code that maximizes the bar has to set the
  // mark after moving it.
  if (m_bMaximized) {
    m_bMaximized = FALSE;
    RedrawCaptionPart(m_rectMaximizeButton);
  }
}

int CWKSizeControlBar::HitCaptionButton(CPoint client) {
  if (m_rectCloseButton.PtInRect(client)) return SIZEBAR_HIT_CLOSE;
  if (m_rectMaximizeButton.PtInRect(client)) return SIZEBAR_HIT_MAXIMIZE;
  return SIZEBAR_HIT_NONE;
}

void CWKSizeControlBar::OnCaptionMouse(UINT message, CPoint point) {
  auto redraw_buttons = [&] { OnMouseLeft(); };
  // Worked out before the release branch clears m_nDownButton, which this test needs.
  bool captured = ::GetCapture() == m_hWnd && m_nDownButton != SIZEBAR_HIT_NONE;
  switch (message) {
    case WM_LBUTTONDOWN: {
      int hit = HasCaptionStrip() ? HitCaptionButton(point) : SIZEBAR_HIT_NONE;
      // A press on the maximize button of a bar alone in its row counts as a press on the strip
      // and goes to the base class.
      if (hit == SIZEBAR_HIT_MAXIMIZE && !CanMaximizeInRow()) hit = SIZEBAR_HIT_NONE;
      if (hit == SIZEBAR_HIT_NONE) {
        CControlBar::WindowProc(message, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        return;
      }
      // With the capture, moves and the release arrive even when the mouse has left the bar.
      SetCapture();
      m_nDownButton = m_nPressedButton = hit;
      RedrawCaptionPart(hit == SIZEBAR_HIT_CLOSE ? m_rectCloseButton : m_rectMaximizeButton);
      return;
    }
    case WM_MOUSEMOVE: {
      if (!captured) return;
      // Only the button first pressed looks pressed, and only while the mouse is over it.
      int pressed = HitCaptionButton(point) == m_nDownButton ? m_nDownButton : SIZEBAR_HIT_NONE;
      if (pressed != m_nPressedButton) {
        m_nPressedButton = pressed;
        redraw_buttons();
      }
      return;
    }
    default: {  // WM_LBUTTONUP
      int down = m_nDownButton;
      // Cleared before the capture test, so a press whose capture was lost does not linger.
      m_nPressedButton = m_nDownButton = SIZEBAR_HIT_NONE;
      if (!captured) return;
      ::ReleaseCapture();
      redraw_buttons();
      if (HitCaptionButton(point) != down) return;  // released elsewhere: nothing but the redraw
      if (down == SIZEBAR_HIT_CLOSE) {
        // The button hides the bar through its frame; the window itself is kept.
        if (CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame()) frame->ShowControlBar(this, FALSE, FALSE);
      } else if (auto* dock = DYNAMIC_DOWNCAST(CWKSizeDockBar, m_pDockBar); dock && IsDocked()) {
        // The same button maximizes and restores, by asking for the opposite of the present state.
        dock->MaximizeInRow(this, !m_bMaximized);
      }
      return;
    }
  }
}

void CWKSizeControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  HWND focus = ::GetFocus();
  BOOL active = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
  // The highlight follows the focus. The other bars are left alone, as they find out their own
  // state in the same way.
  if (active != m_bActive) SetActive(active, FALSE);
}

void CWKSizeControlBar::SetActive(BOOL bActive, BOOL bDeactivateOthers) {
  m_bActive = bActive;
  CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
  auto inside = [&] {
    HWND focus = ::GetFocus();
    return focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
  };
  if (bActive && !inside()) {
    SetFocus();
    // Reached only when the focus did not stay with the bar: the chain of first children is tried
    // downwards until one of them holds it.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child && !inside(); child = ::GetWindow(child, GW_CHILD))
      ::SetFocus(child);
  }
  if (bDeactivateOthers && frame) {
    for (POSITION p = frame->m_listControlBars.GetHeadPosition(); p;) {
      auto* other = DYNAMIC_DOWNCAST(CWKSizeControlBar, static_cast<CObject*>(frame->m_listControlBars.GetNext(p)));
      // Passing FALSE for the second argument keeps the deactivated bar from going through the
      // list in turn.
      if (other && other != this && other->m_bActive) other->SetActive(FALSE, FALSE);
    }
  }
  if (m_hWnd) {
    LayoutCaption();
    DrawNonClient();
  }
}

// The docking entry appears if the bar has dock sides now or had them before it was switched off;
// the saved style keeps the entry available for switching docking on again. It is checked while
// docking is allowed.
void CWKSizeControlBar::AppendBarMenu(HMENU menu) {
  auto text = [](UINT id) { return vx::classlib::LoadLibraryText(id); };
  // Showing the bar as an MDI child needs a frame that can host it; none is offered here.
  if (m_dwDockStyle || m_dwSavedDockStyle) {
    ::AppendMenuA(menu, MF_STRING | (m_dwDockStyle ? MF_CHECKED : 0), ID_SIZEBAR_ALLOWDOCKING, text(ID_SIZEBAR_ALLOWDOCKING));
  }
  ::AppendMenuA(menu, MF_STRING, ID_SIZEBAR_HIDE, text(ID_SIZEBAR_HIDE));
}

void CWKSizeControlBar::ShowContextMenu(CPoint screen) {
  HMENU menu = ::CreatePopupMenu();
  AppendBarMenu(menu);
  UINT id = ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
  // Zero means the menu was dismissed. The lParam of 0 marks a menu command, which is what the
  // WM_COMMAND branch tests for before calling OnBarCommand.
  if (id) SendMessage(WM_COMMAND, id, 0);
}

void CWKSizeControlBar::OnBarCommand(UINT id) {
  CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
  if (id == ID_SIZEBAR_ALLOWDOCKING) {
    if (m_dwDockStyle) {
      // The sides are saved for switching docking on later, and a docked bar is floated while they
      // are still set; only then are they cleared.
      m_dwSavedDockStyle = m_dwDockStyle;
      if (IsDocked() && m_pDockContext) m_pDockContext->ToggleDocking();
      m_dwDockStyle = 0;
    } else {
      EnableDocking(m_dwSavedDockStyle);
    }
  } else if (id == ID_SIZEBAR_HIDE && frame) {
    frame->ShowControlBar(this, FALSE, FALSE);
  }
}

// Draws the buttons where the last layout put them, without arranging the caption again.
void CWKSizeControlBar::OnMouseLeft() {
  CWindowDC dc(this);
  if (!(m_nSizeBarStyle & SIZEBAR_NOCLOSEBUTTON)) DrawCloseButton(&dc);
  if (!(m_nSizeBarStyle & SIZEBAR_NOMAXIMIZEBUTTON)) DrawMaximizeButton(&dc);
}

BOOL CWKSizeControlBar::IsMouseHookSet() { return vx::frames::HoverHook<CWKSizeControlBar>::IsSet(); }

int CWKSizeControlBar::AutoDeleteCount() { return g_pAutoDeleteBars ? int(g_pAutoDeleteBars->size()) : 0; }

void CWKSizeControlBar::DestroyAutoDeleteBars(CFrameWnd* pFrame) {
  if (!g_pAutoDeleteBars) return;
  // Runs from the end because deleting a bar erases its entry through the destructor. Of three
  // bars, deleting the last leaves the other two at 0 and 1; if its destruction took the second
  // along, index 1 is passed over and 0 comes next.
  for (size_t i = g_pAutoDeleteBars->size(); i-- > 0;) {
    if (i >= g_pAutoDeleteBars->size()) continue;  // a destruction took several entries
    CWKSizeControlBar* bar = (*g_pAutoDeleteBars)[i];
    if (bar->m_hWnd && ::IsWindow(bar->m_hWnd) && (bar->m_pDockSite == pFrame || bar->GetTopLevelFrame() == pFrame)) {
      bar->DestroyWindow();
    }
    // This also deletes listed bars that have no window, whichever frame they were meant for.
    if (!bar->m_hWnd) delete bar;
  }
  if (g_pAutoDeleteBars->empty()) {
    // The next bar registered by the constructor creates the list again.
    delete g_pAutoDeleteBars;
    g_pAutoDeleteBars = nullptr;
  }
}

LRESULT CWKSizeControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
      // Counted only for a window that was really created; WM_DESTROY gives the use back.
      if (result != -1) vx::frames::HoverHook<CWKSizeControlBar>::AddUser();
      return result;
    }
    case WM_DESTROY:
      vx::frames::HoverHook<CWKSizeControlBar>::RemoveUser(m_hWnd);
      return CControlBar::WindowProc(message, wParam, lParam);
    case WM_WINDOWPOSCHANGED: {
      LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
      // Runs after the base class, so that the comparison sees the bar's final state.
      OnWindowPosChanged();
      return result;
    }
    case WM_ERASEBKGND: {
      CRect box;
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::GetClipBox(dc, &box);
      CDC wrap;
      wrap.Attach(dc);
      wrap.FillSolidRect(&box, ::GetSysColor(COLOR_BTNFACE));
      // The DC belongs to the system; without this the wrapper's destructor would delete it.
      wrap.Detach();
      return TRUE;
    }
    case WM_SETCURSOR:
      // Over a child window the answer is FALSE, which lets the child choose its own cursor.
      if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
      }
      return FALSE;
    case WM_NCCALCSIZE: {
      // Both forms of this message have the window rectangle first, so one cast serves them.
      auto* r = reinterpret_cast<RECT*>(lParam);
      ::InflateRect(r, -kEdge, -kEdge);
      if (!(m_nSizeBarStyle & SIZEBAR_NOGRIPPER) && !(m_dwStyle & CBRS_FLOATING)) {
        if (m_dwStyle & CBRS_ORIENT_HORZ) {
          r->left = std::min(r->left + kEdge + kStrip, r->right);
        } else {
          r->top = std::min(r->top + kEdge + kStrip, r->bottom);
        }
      }
      // Keeps a tiny bar's client area from turning inside out: an edge of 3 on a width of 2 gives
      // left 3 and right -1, and right is then set to 3.
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      m_bCaptionDirty = TRUE;
      return 0;
    }
    case WM_NCPAINT:
      DrawNonClient();
      return 0;
    // The client area is left to the child windows, but it must be validated, or the system would
    // keep sending WM_PAINT.
    case WM_PAINT:
      ::ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_NCHITTEST:
      // Counting the strip as client area makes clicks there arrive as ordinary mouse messages,
      // which the caption buttons depend on.
      if (IsDocked()) {
        CRect r;
        GetWindowRect(&r);
        if (r.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) return HTCLIENT;
      }
      return CControlBar::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // A press is handled at once, while moves and releases matter here only during a capture.
      if (message == WM_LBUTTONDOWN || ::GetCapture() == m_hWnd) {
        OnCaptionMouse(message, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
      }
      return CControlBar::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
      if (m_nSizeBarStyle & SIZEBAR_CONTEXTMENU) {
        CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The keyboard sends -1, -1 instead of a position, so the menu opens at the mouse.
        if (at.x == -1 && at.y == -1) ::GetCursorPos(&at);
        ShowContextMenu(at);
        return 0;
      }
      return CControlBar::WindowProc(message, wParam, lParam);
    case WKM_APPENDBARMENU:
      AppendBarMenu(reinterpret_cast<HMENU>(wParam));
      return TRUE;
    case WKM_BARFLOATED:
      if (auto* frame = DYNAMIC_DOWNCAST(CWKSizableMiniDockFrameWnd, GetParentFrame())) frame->RefreshFrame();
      return TRUE;
    case WM_COMMAND:
      // Takes menu commands from the bar's own id range; those from child controls have a window
      // in lParam and go to the base class.
      if (lParam == 0 && LOWORD(wParam) >= ID_SIZEBAR_ALLOWDOCKING && LOWORD(wParam) <= ID_SIZEBAR_MDICHILD) {
        OnBarCommand(LOWORD(wParam));
        return 0;
      }
      return CControlBar::WindowProc(message, wParam, lParam);
    default:
      return CControlBar::WindowProc(message, wParam, lParam);
  }
}
