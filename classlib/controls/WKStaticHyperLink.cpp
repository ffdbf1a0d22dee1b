/*
 * Turns the static into a link: a click comes back from the parent as a reflected STN_CLICKED,
 * Enter through PreTranslateMessage and Space through WM_KEYDOWN, and they meet in FollowLink,
 * which runs m_action and marks the link visited when that succeeds. The base's virtual steps are
 * replaced so that its Initialize takes an underlined font and shows the action's file, or the
 * window text, in the tip. OnPaint draws the text and focus rectangle itself, over the background
 * that the base paints on erase.
 */
#include "classlib/controls/WKStaticHyperLink.h"

#include "classlib/controls/ClassLibResources.h"

IMPLEMENT_DYNAMIC(CWKStaticHyperLink, CWKStatic)

CWKStaticHyperLink::CWKStaticHyperLink() {
  // These are set before a window exists, so Initialize already makes the first tip and fit with
  // them.
  m_bShowToolTip = TRUE;
  m_bOwnToolTipText = FALSE;
  m_bFitToText = TRUE;
}

void CWKStaticHyperLink::SetAction(UINT action, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show_command,
                                   UINT callback_message, HWND callback_window) {
  m_action.Set(action, file, parameters, directory, show_command, callback_message, callback_window);
  RefreshToolTip();
}

void CWKStaticHyperLink::SetUnvisitedColor(COLORREF colour, BOOL redraw) {
  m_crUnvisited = colour;
  if (redraw && m_hWnd) Invalidate(TRUE);
}

void CWKStaticHyperLink::SetVisitedColor(COLORREF colour, BOOL redraw) {
  m_crVisited = colour;
  if (redraw && m_hWnd) Invalidate(TRUE);
}

BOOL CWKStaticHyperLink::CopyWindowFont() {
  if (!IsTextStatic()) return TRUE;
  HFONT window_font = GetFont();
  // Unlike in the base, a window with no font of its own is not a failure here, since the link
  // needs a font to underline.
  if (!window_font) window_font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf = {};
  if (!window_font || ::GetObjectA(window_font, sizeof(lf), &lf) != sizeof(lf)) return FALSE;
  lf.lfUnderline = TRUE;
  m_font.DeleteObject();
  if (!m_font.CreateFontIndirect(&lf)) return FALSE;
  if (m_bFitToText) FitToText();
  return TRUE;
}

BOOL CWKStaticHyperLink::Initialize() {
  // Needed for STN_CLICKED as well as for the tip, so it is set without waiting for the first
  // paint to reach CtlColor.
  if (!(GetStyle() & SS_NOTIFY)) ModifyStyle(0, SS_NOTIFY);
  LoadLinkCursor();
  return CWKStatic::Initialize();
}

void CWKStaticHyperLink::LoadLinkCursor() {
  m_hLinkCursor = ::LoadCursorA(vx::classlib::ResourceLibrary(), MAKEINTRESOURCEA(WKLINK_CURSOR_ID));
}

void CWKStaticHyperLink::RefreshToolTip() {
  if (!m_bShowToolTip) return;
  if (!m_bOwnToolTipText) {
    m_strToolTipText = m_action.GetFile();
    if (m_strToolTipText.IsEmpty() && m_bUseTextAsTarget && IsTextStatic()) GetWindowText(m_strToolTipText);
  }
  if (m_toolTip.m_hWnd) m_toolTip.UpdateTipText(m_strToolTipText, this, 1);
}

HBRUSH CWKStaticHyperLink::CtlColor(CDC* dc, UINT colour_code) {
  // Colours only: the states that change them (visited, focus, enabled) invalidate where they
  // change, so a paint that asks for colours never queues another paint.
  HBRUSH brush = CWKStatic::CtlColor(dc, colour_code);
  dc->SetTextColor(m_bVisited ? m_crVisited : m_crUnvisited);
  return brush;
}

void CWKStaticHyperLink::FollowLink() {
  if (::GetFocus() != m_hWnd) SetFocus();
  bool text_is_target = false;
  // The text is only lent to the action: it is emptied again below so that the next click reads
  // the window's text as it is then.
  if (m_action.m_strFile.IsEmpty() && m_bUseTextAsTarget) {
    GetWindowText(m_action.m_strFile);
    text_is_target = true;
  }
  if (m_action.Execute(m_bReportErrors)) {
    m_bVisited = TRUE;
    Invalidate(TRUE);
  }
  if (text_is_target) m_action.m_strFile.Empty();
}

BOOL CWKStaticHyperLink::PreTranslateMessage(MSG* msg) {
  // Caught before the dialog handles it, and TRUE ends the message, so WM_KEYDOWN does not follow
  // the link a second time.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd) {
    FollowLink();
    return TRUE;
  }
  return CWKStatic::PreTranslateMessage(msg);
}

void CWKStaticHyperLink::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  int saved = ::SaveDC(dc);
  // The parent may colour its statics; ours answers through the reflected message.
  HWND parent = ::GetParent(m_hWnd);
  if (parent)
    ::SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd));
  // Set after the parent's answer, so that the link's own font and colours win, grey for disabled
  // included.
  if (m_font.m_hObject) ::SelectObject(dc, m_font.m_hObject);
  ::SetTextColor(dc, !IsWindowEnabled() ? ::GetSysColor(COLOR_GRAYTEXT) : m_bVisited ? m_crVisited : m_crUnvisited);
  ::SetBkMode(dc, TRANSPARENT);
  RECT client;
  GetClientRect(&client);
  // FitToText adds 2 pixels, so a text 50 wide lies in a 52-pixel control from 1 to 51.
  RECT text_area = {client.left + 1, client.top + 1, client.right, client.bottom};
  CString text;
  GetWindowText(text);
  ::DrawTextA(dc, text, text.GetLength(), &text_area, DT_NOCLIP);
  ::RestoreDC(dc, saved);
  // DrawFocusRect inverts what is there, so a focus change erases the whole control before this
  // runs again.
  if (::GetFocus() == m_hWnd) {
    RECT window;
    GetWindowRect(&window);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&window), 2);
    ::DrawFocusRect(dc, &window);
  }
  ::EndPaint(m_hWnd, &ps);
}

BOOL CWKStaticHyperLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
    FollowLink();
    return TRUE;
  }
  return CWKStatic::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CWKStaticHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SETCURSOR:
      if (!m_hLinkCursor) return FALSE;
      ::SetCursor(m_hLinkCursor);
      return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate(TRUE);  // draws or removes the focus rectangle
      return 0;
    case WM_ENABLE: {
      LRESULT r = CWKStatic::WindowProc(message, wParam, lParam);
      Invalidate(TRUE);  // grey while disabled
      return r;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) FollowLink();
      return 0;
    case WM_GETDLGCODE: {
      // Enter reaches the link, which follows it, instead of pressing the dialog's default
      // button; Tab and the arrows still move between the dialog's controls.
      auto* msg = reinterpret_cast<const MSG*>(lParam);
      LRESULT code = CWKStatic::WindowProc(message, wParam, lParam);
      // msg is null when the dialog asks in general rather than about one key.
      if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    default:
      break;
  }
  return CWKStatic::WindowProc(message, wParam, lParam);
}
