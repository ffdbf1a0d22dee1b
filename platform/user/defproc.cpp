// The default behaviour of every window.
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/internal.h"
#include "platform/user/menu_tracking.h"
#include "platform/user/open_popups.h"

namespace vx::user {
namespace {

thread_local bool t_alt_alone = false;  // Alt is down and no other key was pressed since
const RECT kNoArea = {0, 0, 0, 0};  // invalidates no part of the client area: the frame alone

std::shared_ptr<Window> ParentOf(const Window& w) {
  return (w.style & WS_CHILD) && w.parent ? FindWindowObject(w.parent) : nullptr;
}

LRESULT HitTest(const Window& w, POINT screen) {
  POINT wo = WindowOriginOnScreen(w);
  int x = screen.x - wo.x, y = screen.y - wo.y;
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  if (x < 0 || y < 0 || x >= width || y >= height) return HTNOWHERE;
  const RECT& c = w.client;
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
  // Sizing borders first (only a thick frame sizes), then the caption and its buttons, then the
  // scroll bars.
  if (w.style & WS_THICKFRAME) {
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    bool left = x < fx, right = x >= width - fx, top = y < fy, bottom = y >= height - fy;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  CaptionLayout cap = LayOutCaption(w);
  POINT at = {x, y};
  if (PtInRect(&cap.caption, at)) {
    if (PtInRect(&cap.close, at)) return HTCLOSE;
    if (PtInRect(&cap.maximize, at)) return HTMAXBUTTON;
    if (PtInRect(&cap.minimize, at)) return HTMINBUTTON;
    if (PtInRect(&cap.system_menu, at)) return HTSYSMENU;
    return HTCAPTION;
  }
  if ((w.style & WS_VSCROLL) && x >= c.right && x < c.right + GetSystemMetrics(SM_CXVSCROLL) &&
      y >= c.top && y < c.bottom)
    return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && y >= c.bottom && y < c.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
      x >= c.left && x < c.right)
    return HTHSCROLL;
  if (w.menu && !(w.style & WS_CHILD) && y < c.top && y >= c.top - GetSystemMetrics(SM_CYMENU))
    return HTMENU;
  return HTBORDER;
}

LRESULT SetText(const std::shared_ptr<Window>& w, const std::string& text) {
  {
    Guard g(Lock());
    w->text = text;
  }
  if (!w->parent && w->state != WindowState::Creating) PublishWindow(*w);
  if ((w->style & WS_CAPTION) == WS_CAPTION) RedrawWindow(w->hwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return TRUE;
}

LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool unicode) {
  auto w = FindWindowObject(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      if (lp) {
        if (unicode) {
          auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
          if (cs->lpszName && (reinterpret_cast<uintptr_t>(cs->lpszName) >> 16)) {
            Guard g(Lock());
            w->text = ToUtf8(cs->lpszName);
          }
        } else {
          auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
          if (cs->lpszName && (reinterpret_cast<uintptr_t>(cs->lpszName) >> 16)) {
            Guard g(Lock());
            w->text = cs->lpszName;
          }
        }
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lp) return 0;
      RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
      RECT in = NonClientInsets(w->style, w->ex_style, w->menu && !(w->style & WS_CHILD));
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      // The window's own scroll bars lie outside its client area.
      if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
      if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCHITTEST: return HitTest(*w, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_SETTEXT:
      return SetText(w, unicode ? ToUtf8(reinterpret_cast<LPCWSTR>(lp))
                                : std::string(lp ? reinterpret_cast<LPCSTR>(lp) : ""));
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      std::string text;
      {
        Guard g(Lock());
        text = w->text;
      }
      if (unicode) {
        std::u16string t = ToUtf16(text);
        size_t n = std::min(t.size(), static_cast<size_t>(wp - 1));
        memcpy(reinterpret_cast<WCHAR*>(lp), t.data(), n * sizeof(WCHAR));
        reinterpret_cast<WCHAR*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
      }
      size_t n = std::min(text.size(), static_cast<size_t>(wp - 1));
      // Never cut a UTF-8 sequence in half.
      while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      memcpy(reinterpret_cast<char*>(lp), text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Guard g(Lock());
      return unicode ? static_cast<LRESULT>(ToUtf16(w->text).size()) : static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return EraseWithClassBrush(*w, reinterpret_cast<HDC>(wp));
    case WM_NCPAINT: PaintNonClient(*w); return 0;
    case WM_PRINT: {
      // Draws the window into the caller's context: background, then the client through
      // WM_PRINTCLIENT, at the client's place in the window when the frame is asked for too.
      HDC dc = reinterpret_cast<HDC>(wp);
      POINT old = {0, 0};
      if (lp & PRF_NONCLIENT) OffsetViewportOrgEx(dc, w->client.left, w->client.top, &old);
      if (lp & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wp, 0);
      if (lp & PRF_CLIENT) SendMessageW(hwnd, WM_PRINTCLIENT, wp, lp);
      if (lp & PRF_NONCLIENT) SetViewportOrgEx(dc, old.x, old.y, nullptr);
      return 0;
    }
    case WM_NCACTIVATE:
      w->caption_active = wp != 0;
      if ((w->style & WS_CAPTION) != WS_CAPTION || !ReallyVisible(*w)) return TRUE;
      // A child frame's caption changes look at once. A top-level caption shows the active window
      // as its frame is next drawn: that is asked for here, the frame alone, on the window's own
      // thread (the display's thread activates windows too, and must not draw under a paint).
      if (w->style & WS_CHILD)
        PaintNonClient(*w);
      else
        RedrawWindow(hwnd, &kNoArea, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_INTERNALPAINT | RDW_NOCHILDREN);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      if (auto p = ParentOf(*w)) {
        LRESULT r = SendImpl(p->hwnd(), WM_MOUSEACTIVATE, wp, lp, unicode);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      if (auto p = ParentOf(*w))
        if (SendImpl(p->hwnd(), WM_SETCURSOR, wp, lp, unicode)) return TRUE;
      if (LOWORD(lp) == HTCLIENT && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_RBUTTONUP: {
      // A right click asks for the context menu, at the screen point.
      POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(hwnd, &pt);
      SendImpl(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y), unicode);
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      POINT at = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (wp == HTVSCROLL || wp == HTHSCROLL) ctl::TrackFrameScrollBar(hwnd, wp == HTVSCROLL ? SB_VERT : SB_HORZ, at);
      if (wp == HTCAPTION) SendImpl(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp, unicode);
      if (wp == HTMENU) SendImpl(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lp, unicode);
      return 0;
    }
    case WM_NCLBUTTONUP:
      if (wp == HTCLOSE) SendImpl(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp, unicode);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      if (auto p = ParentOf(*w)) return SendImpl(p->hwnd(), msg, wp, lp, unicode);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!pos) return 0;
      if (!(pos->flags & kSwpNoClientMove)) {
        POINT o = {w->rect.left + w->client.left, w->rect.top + w->client.top};
        SendImpl(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y), unicode);
      }
      if (!(pos->flags & kSwpNoClientSize)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        SendImpl(hwnd, WM_SIZE, kind,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top),
                 unicode);
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE:
          // Alt+F4 or the window manager's close with a popup open over the window closes the
          // popup only.
          if (!CloseOpenPopups(hwnd, false)) SendImpl(hwnd, WM_CLOSE, 0, 0, unicode);
          return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MOVE:
          // Moved by its caption (a maximized window stays where it is).
          if ((wp & 0x000F) == HTCAPTION && !(w->style & WS_MAXIMIZE))
            TrackMove(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
          return 0;
        case SC_MOUSEMENU:
        case SC_KEYMENU: TrackMenuBar(hwnd, static_cast<UINT>(wp & 0xFFF0), lp); return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      // Alt pressed and let go with no other key between selects the menu bar, as F10 does.
      t_alt_alone = wp == VK_MENU && !(lp & (1 << 30)) ? true : wp == VK_MENU && t_alt_alone;
      if (wp == VK_F4 && (GetKeyState(VK_MENU) & 0x8000))
        SendImpl(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0, unicode);
      if (wp == VK_F10) SendImpl(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0, unicode);
      return 0;
    case WM_SYSKEYUP:
      if (wp == VK_MENU && t_alt_alone) SendImpl(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0, unicode);
      t_alt_alone = false;
      return 0;
    case WM_SYSCHAR:
      // Alt with a letter opens the menu of the bar with that mnemonic; Alt+Space the system menu.
      t_alt_alone = false;
      if (wp != '\r' && wp != 27 && wp != '\t')
        SendImpl(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp), unicode);
      return 0;
    case WM_SETREDRAW: {
      Guard g(Lock());
      w->redraw_off = wp == 0;
      return 0;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    // A window's two icons stay with it; setting one gives back the one it replaces.
    case WM_SETICON: {
      const char* which = wp == ICON_SMALL ? "VxSmallIcon" : "VxBigIcon";
      HANDLE previous = GetPropA(hwnd, which);
      SetPropA(hwnd, which, reinterpret_cast<HANDLE>(lp));
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(GetPropA(hwnd, wp == ICON_SMALL ? "VxSmallIcon" : "VxBigIcon"));
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_COPYDATA:
    default: return 0;
  }
}

}  // namespace
}  // namespace vx::user

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return vx::user::DefProc(hwnd, msg, wParam, lParam, false);
}
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return vx::user::DefProc(hwnd, msg, wParam, lParam, true);
}
