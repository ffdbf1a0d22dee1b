/*
 * Runs one in-place edit at a time on a window that is recreated for each start. StartEdit checks
 * and stores the description, replaces the old window and takes focus and capture; from then on
 * WindowProc watches for whatever ends the edit. Every ending goes through FinishEdit, which tells
 * the parent and then hides the window. m_bEditing gates this: it is off while windows are torn
 * down or hidden, so the messages this causes do not end the edit again.
 */
#include "classlib/frames/shortcutbar/WKSHBEdit.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// The window's rectangle in its parent's client coordinates.
CRect RectInParent(const CWnd* wnd) {
  CRect r;
  wnd->GetWindowRect(&r);
  // Two points are mapped, the top left and bottom right corners; the null source window means
  // screen coordinates.
  if (HWND parent = ::GetParent(wnd->m_hWnd)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The non-client message that matches a client mouse message.
UINT NonClientMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE: return WM_NCMOUSEMOVE;
    case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
    case WM_LBUTTONDBLCLK: return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN: return WM_NCRBUTTONDOWN;
    case WM_RBUTTONDBLCLK: return WM_NCRBUTTONDBLCLK;
    case WM_MBUTTONDOWN: return WM_NCMBUTTONDOWN;
    default: return WM_NCMBUTTONDBLCLK;
  }
}

bool IsTrackedMouseMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

}  // namespace

CWKSHBEdit::CWKSHBEdit() { m_brush.CreateSysColorBrush(COLOR_WINDOW); }

CWKSHBEdit::~CWKSHBEdit() {
  delete m_pInfo;
  if (m_hWnd) DestroyWindow();
}

CString CWKSHBEdit::CurrentText() const {
  CString text;
  if (m_hWnd) GetWindowText(text);
  return text;
}

BOOL CWKSHBEdit::VerifyEditInfo(const InPlaceEditInfo* info) const {
  // A mask of 1024 or more has bits outside IPE_ALL (0x3FF).
  if (!info || info->mask >= 1024) return FALSE;
  const UINT mask = info->mask;
  if ((mask & IPE_AUTOSIZE) && !(mask & IPE_BOUNDRECT)) return FALSE;
  // The pair 0, -1 (the whole text) and a start of -1 (no selection) need no length check.
  // Otherwise both ends must lie below the length: with 5 characters, 4 passes and 5 is refused.
  if ((mask & IPE_SELECTION) && !(info->nSelStart == 0 && info->nSelEnd == -1) && info->nSelStart != -1) {
    const int length = (mask & IPE_TEXT) ? (info->pszText ? int(strlen(info->pszText)) : 0) : CurrentText().GetLength();
    if (info->nSelStart >= length || info->nSelEnd >= length) return FALSE;
  }
  CRect display;
  if (mask & IPE_DISPLAYRECT) display = info->rcDisplay;
  else if (m_hWnd) GetClientRect(&display);
  if (display.IsRectEmpty()) return FALSE;
  if (mask & IPE_BOUNDRECT) {
    // The limits are compared in parent coordinates, so without a display rectangle the present
    // window's place is converted first.
    const CRect place = (mask & IPE_DISPLAYRECT) ? CRect(info->rcDisplay) : (m_hWnd ? RectInParent(this) : CRect());
    if (!Contains(info->rcBound, place)) return FALSE;
    if ((mask & IPE_MINRECT) && !Contains(info->rcBound, info->rcMinimum)) return FALSE;
  }
  if ((mask & IPE_MINRECT) && ::IsRectEmpty(&info->rcMinimum)) return FALSE;
  return TRUE;
}

BOOL CWKSHBEdit::StartEdit(const InPlaceEditInfo* info) {
  if (info) {
    if (!VerifyEditInfo(info)) return FALSE;
  } else {
    delete m_pInfo;
    m_pInfo = nullptr;
  }
  if (!m_hWnd) return FALSE;

  // The current window gives every value the description leaves out.
  CString text = CurrentText();
  // Place, style, id, parent and font must be read here, because the window they come from is
  // destroyed before the new one is made.
  CRect place = RectInParent(this);
  DWORD style = GetStyle();
  const UINT id = UINT(GetDlgCtrlID());
  CWnd* parent = GetParent();
  HFONT font = GetFont();
  if (info) {
    if (!m_pInfo) m_pInfo = new InPlaceEditInfo;
    *m_pInfo = *info;
    // The text is copied and the stored description pointed at the copy, so it does not depend on
    // the caller's buffer after the return.
    m_strInfoText = (info->mask & IPE_TEXT) && info->pszText ? info->pszText : "";
    m_pInfo->pszText = m_strInfoText;
    if (info->mask & IPE_TEXT) text = m_strInfoText;
    if (info->mask & IPE_DISPLAYRECT) place = info->rcDisplay;
    // The union makes the editor cover at least the minimum rectangle, even where the display
    // rectangle is smaller.
    if (info->mask & IPE_MINRECT) ::UnionRect(&place, &place, &info->rcMinimum);
    if (info->mask & IPE_STYLE) style = info->dwStyle;
    if ((info->mask & IPE_FONT) && info->pFont && info->pFont->m_hObject) {
      LOGFONTA lf{};
      ::GetObjectA(info->pFont->m_hObject, sizeof lf, &lf);
      m_font.DeleteObject();
      m_font.CreateFontIndirect(&lf);
      font = m_font;
    }
    if (info->mask & IPE_BKCOLOR) {
      m_brush.DeleteObject();
      m_brush.CreateSolidBrush(info->clrBk);
    }
  }
  // The editor lives over its parent's client area whatever style it is given.
  style = (style | WS_CHILD) & ~(WS_POPUP | WS_VISIBLE);

  // Cleared before the old window goes, otherwise its loss of focus would count as the end of an
  // edit and be reported to the parent.
  m_bEditing = FALSE;
  DestroyWindow();
  if (!CreateEx(0, "Edit", text, style, place, parent, id)) return FALSE;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (m_pInfo && (m_pInfo->mask & IPE_SELECTION)) SetSel(m_pInfo->nSelStart, m_pInfo->nSelEnd);
  CRect client;
  GetClientRect(&client);
  SendMessage(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&client));
  // Set before SetFocus, so that the WM_SETFOCUS branch of WindowProc already applies.
  m_bEditing = TRUE;
  ShowWindow(SW_SHOW);
  SetFocus();
  SetCapture();
  return TRUE;
}

void CWKSHBEdit::FinishEdit(BOOL keep) {
  // Cleared first, so that neither the released capture nor the focus lost by hiding brings
  // control back here.
  m_bEditing = FALSE;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (CWnd* parent = GetParent()) {
    SHBEditEndNotify end{};
    end.hdr.hwndFrom = m_hWnd;
    end.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    end.hdr.code = SHBN_ENDEDIT;
    end.bKeep = keep;
    // Sent synchronously while the window still exists, so the parent can read the text in its
    // handler.
    parent->SendMessage(WM_NOTIFY, WPARAM(end.hdr.idFrom), reinterpret_cast<LPARAM>(&end));
  }
  // The parent's handler may have destroyed the window, hence the second check.
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CWKSHBEdit::ForwardMouse(UINT message, WPARAM wParam, CPoint client) {
  CPoint screen = client;
  ClientToScreen(&screen);
  // The edit ends before the lookup: once hidden, the editor is no longer found under the point
  // and the click reaches what lay beneath it.
  if (message != WM_MOUSEMOVE) FinishEdit(TRUE);
  HWND under = ::WindowFromPoint(screen);
  if (!under || under == m_hWnd) return;
  // Non-client messages and WM_NCHITTEST take screen coordinates; the client branch converts to
  // the target's own.
  const LPARAM at = MAKELPARAM(screen.x, screen.y);
  const LRESULT hit = ::SendMessageA(under, WM_NCHITTEST, 0, at);
  if (hit == HTCLIENT) {
    CPoint local = screen;
    ::ScreenToClient(under, &local);
    ::SendMessageA(under, message, wParam, MAKELPARAM(local.x, local.y));
  } else {
    ::SendMessageA(under, NonClientMessage(message), WPARAM(hit), at);
  }
  // Handling the forwarded message may have destroyed the target.
  if (::IsWindow(under)) ::SendMessageA(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, message));
}

LRESULT CWKSHBEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool handled = false;
  if (m_bEditing) {
    // The capture brings in mouse messages from outside the window too, with client coordinates
    // that can be negative.
    if (IsTrackedMouseMessage(message)) {
      const CPoint point(lParam);
      CRect client;
      GetClientRect(&client);
      if (client.PtInRect(point)) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_IBEAM));
      } else {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        ForwardMouse(message, wParam, point);
        return 0;
      }
    } else if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      FinishEdit(wParam == VK_RETURN);
      return 0;
    } else if (message == WM_CHAR && (wParam == '\r' || wParam == 0x1B)) {
      return 0;  // the key down already ended the edit
    } else if (message == WM_GETDLGCODE) {
      // Claims all keys, so that a dialog's keyboard handling leaves Enter and Escape to the
      // editor.
      return DLGC_WANTALLKEYS | CEdit::WindowProc(message, wParam, lParam);
    } else if (message == WM_KILLFOCUS && ::GetCapture() == m_hWnd) {
      result = CEdit::WindowProc(message, wParam, lParam);
      FinishEdit(TRUE);
      handled = true;
    } else if (message == WM_SETFOCUS) {
      result = CEdit::WindowProc(message, wParam, lParam);
      SetCapture();
      handled = true;
    }
  }
  if (!handled) result = CEdit::WindowProc(message, wParam, lParam);
  // The capture is taken again whenever something else took it while the edit runs.
  if (m_bEditing && m_hWnd && ::GetCapture() != m_hWnd && message != WM_NCDESTROY) SetCapture();
  return result;
}

BOOL CWKSHBEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE) {
    // EN_UPDATE comes before the changed text is drawn, so the window already has its new size
    // when it paints. FALSE lets the parent handle the notification as well.
    AutoSize();
    return FALSE;
  }
  // An edit control that is read-only or disabled asks for its colours with the static message.
  if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    const bool own_bk = m_pInfo && (m_pInfo->mask & IPE_BKCOLOR);
    ::SetBkColor(dc, own_bk ? m_pInfo->clrBk : ::GetSysColor(COLOR_WINDOW));
    if (m_pInfo && (m_pInfo->mask & IPE_TEXTCOLOR)) ::SetTextColor(dc, m_pInfo->clrText);
    if (result) *result = reinterpret_cast<LRESULT>(static_cast<HBRUSH>(m_brush));
    return TRUE;
  }
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

void CWKSHBEdit::AutoSize() {
  if (!m_hWnd || !m_pInfo || (m_pInfo->mask & (IPE_AUTOSIZE | IPE_BOUNDRECT)) != (IPE_AUTOSIZE | IPE_BOUNDRECT)) return;
  const CRect bound = m_pInfo->rcBound;
  const CRect start = (m_pInfo->mask & IPE_MINRECT) ? CRect(m_pInfo->rcMinimum) : CRect(m_pInfo->rcDisplay);
  const CString text = CurrentText();
  if (text.IsEmpty()) {
    MoveWindow(start);
  } else {
    CSize size;
    // What the borders and the formatting margins take around the text.
    CRect window, client, format;
    GetWindowRect(&window);
    GetClientRect(&client);
    SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // Window 104, client 100 and formatting rectangle 94 wide give 4 + 6 = 10 pixels that the text
    // cannot use.
    const int extra_x = (window.Width() - client.Width()) + (client.Width() - format.Width());
    const int extra_y = (window.Height() - client.Height()) + (client.Height() - format.Height());
    CRect measure(0, 0, std::max(0, bound.Width() - extra_x), std::max(0, bound.Height() - extra_y));
    // With DT_WORDBREAK the text wraps at the given width and the rectangle grows downwards; a
    // single line grows to the right.
    const UINT flags = (GetStyle() & ES_MULTILINE) ? DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_EDITCONTROL
                                                    : DT_CALCRECT | DT_CENTER | DT_VCENTER;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, GetFont());
    ::DrawTextA(dc, text, text.GetLength(), &measure, flags);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    size.cx = std::clamp(measure.Width() + extra_x, 0, bound.Width());
    size.cy = std::clamp(measure.Height() + extra_y, 0, bound.Height());
    // The starting size is the lower limit, so deleting text does not shrink the box below it.
    size.cx = std::max<LONG>(size.cx, start.Width());
    size.cy = std::max<LONG>(size.cy, start.Height());
    CRect place(bound.left, bound.top, bound.left + size.cx, bound.top + size.cy);
    const DWORD style = GetStyle();
    // Alignment picks the side that stays put: 80 wide in limits of 200, a centred box moves right
    // by 60 and a right-aligned one by 120.
    if (style & ES_RIGHT) place.OffsetRect(bound.right - place.right, 0);
    else if (style & ES_CENTER) place.OffsetRect((bound.Width() - size.cx) / 2, 0);
    MoveWindow(place);
  }
  CRect client;
  GetClientRect(&client);
  SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&client));
}
