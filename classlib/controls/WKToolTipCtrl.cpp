/*
 * Shows a tip window under the control of relayed mouse messages and two timers. A relayed move
 * finds the tool under the pointer, makes it current and starts the delay timer; that timer's tick
 * shows the tip and starts the showing timer, whose ticks measure the display time and hide the
 * tip. Showing fetches the text, measures it, places the window and stores the string that
 * painting later draws. Create has to come before AddTool and RelayEvent, since tool rectangles
 * are mapped to the owner it records and events are ignored without a window. The control owns its
 * tool records, and the current tool points into that list.
 */
#include "classlib/controls/WKToolTipCtrl.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/resources.h"
#include "platform/mfc/winapp.h"

namespace {

// Compares only the fields listed; width, quality and the rest may differ and the fonts still
// count as the same. The face name comparison is bounded because the field is a fixed array.
BOOL SameFont(const LOGFONTA& a, const LOGFONTA& b) {
  return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Looking the system colour up at drawing time, not when the tool is added, lets a tip follow a
// change of the system colours.
COLORREF Resolve(COLORREF colour, int system_index) {
  return colour == WK_TIP_SYSCOLOR ? ::GetSysColor(system_index) : colour;
}

}  // namespace

CWKToolTipCtrl::CWKToolTipCtrl() = default;

// The tools go and the current pointer is cleared before the window is destroyed, so messages sent
// during destruction find no freed record. Destroying it here, not in the base destructor, lets
// our WindowProc still see WM_DESTROY and stop the timers.
CWKToolTipCtrl::~CWKToolTipCtrl() {
  m_font.DeleteObject();
  for (INT_PTR i = 0; i < m_tools.GetSize(); ++i) delete m_tools[i];
  m_tools.RemoveAll();
  m_pCurrent = nullptr;
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The answer points to one static buffer shared by all callers and overwritten by the next call.
// If the query fails, the buffer keeps what it last held, all zeros at first.
const LOGFONTA* CWKToolTipCtrl::GetSystemStatusFont() {
  static LOGFONTA status_font;
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof(metrics);
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    status_font = metrics.lfStatusFont;
  return &status_font;
}

// The owner pointer is kept, not copied, so the owner must outlive its use here. The 10 by 10 size
// is a placeholder that Show replaces.
BOOL CWKToolTipCtrl::Create(CWnd* owner) {
  m_pOwner = owner;
  LPCSTR cls = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC, ::LoadCursorA(nullptr, IDC_ARROW));
  if (!CreateEx(WS_EX_TOPMOST, cls, "", WS_POPUP, 0, 0, 10, 10, owner ? owner->m_hWnd : nullptr, nullptr))
    return FALSE;
  SetLogFont(GetSystemStatusFont(), FALSE);
  return TRUE;
}

// Margins apart, the tool takes its defaults now: changing the width or colours later does not
// touch tools already added. The rectangle is also fixed now, so a tool window that moves needs
// its tool added again. With a tool window at (50, 30) in the owner, a rect of (0, 0, 20, 10) is
// stored as (50, 30, 70, 40).
BOOL CWKToolTipCtrl::AddTool(CWnd* tool_window, LPCSTR text, const RECT* rect, UINT id) {
  if (!tool_window || !tool_window->m_hWnd) return FALSE;
  auto* tool = new CWKToolTipInfo;
  tool->window = tool_window->m_hWnd;
  tool->id = id;
  // The callback marker is not a readable address, so it must be tested before the text is used as
  // a string.
  if (text == WK_TEXTCALLBACK) {
    tool->text_callback = -1;
  } else if (text) {
    tool->text = text;
  }
  tool->width = m_nDefaultWidth;
  tool->text_color = m_crText;
  tool->back_color = m_crBack;
  RECT r;
  HWND owner = m_pOwner ? m_pOwner->m_hWnd : nullptr;
  if (rect) {
    r = *rect;
    ::MapWindowPoints(tool->window, owner, reinterpret_cast<LPPOINT>(&r), 2);
  } else {
    ::GetWindowRect(tool->window, &r);
    ::MapWindowPoints(nullptr, owner, reinterpret_cast<LPPOINT>(&r), 2);
  }
  tool->rect = r;
  m_tools.Add(tool);
  return TRUE;
}

void CWKToolTipCtrl::DelTool(CWnd* tool_window, UINT id) {
  HWND window = tool_window ? tool_window->m_hWnd : nullptr;
  // Runs backwards so that removing an item does not make the loop skip the next one; every tool
  // with this window and id goes.
  for (INT_PTR i = m_tools.GetSize() - 1; i >= 0; --i) {
    auto* tool = static_cast<CWKToolTipInfo*>(m_tools[i]);
    if (tool->window != window || tool->id != id) continue;
    // The tip is hidden and the pointer cleared before the record is deleted, or the next timer
    // tick would read freed memory.
    if (tool == m_pCurrent) {
      Pop();
      m_pCurrent = nullptr;
    }
    m_tools.RemoveAt(i);
    delete tool;
  }
}

BOOL CWKToolTipCtrl::SetLogFont(const LOGFONTA* font, BOOL redraw) {
  if (!font) return FALSE;
  // Copied before the comparison below, because the argument may be the very static buffer that
  // GetSystemStatusFont refills.
  m_logFont = *font;
  m_bUsesSystemFont = SameFont(m_logFont, *GetSystemStatusFont());
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&m_logFont);
  if (redraw && m_hWnd) Invalidate();
  return TRUE;
}

// Leaves the current tool set and the timers running. The next tick sees the hidden flag and stops
// its timer, and moves inside the same tool do not bring the tip back until the pointer has left
// it.
void CWKToolTipCtrl::Pop() {
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_bHidden = TRUE;
}

// Both the point and the tool rectangles are in owner client coordinates. The first tool in adding
// order that contains the point and belongs to the searched window wins.
BOOL CWKToolTipCtrl::HitTest(HWND window, POINT point, WKToolHitInfo* info) const {
  HWND search = window;
  for (INT_PTR i = 0; i < m_tools.GetSize(); ++i) {
    auto* tool = static_cast<const CWKToolTipInfo*>(m_tools[i]);
    if (!::PtInRect(&tool->rect, point)) continue;
    if (tool->window == search) {
      if (info) {
        *info = {};
        info->ti.cbSize = sizeof(WKToolHitInfo);
        info->ti.uFlags = tool->flags;
        info->ti.hwnd = tool->window;
        info->ti.uId = tool->id;
        info->ti.rect = tool->rect;
        info->ti.hinst = AfxGetResourceHandle();
        // For a plain tool this points into the tool's own string, so it is good only while the
        // tool exists unchanged.
        info->ti.lpszText = tool->text_callback ? reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)) : const_cast<LPSTR>(tool->text.GetString());
        info->ti.lParam = tool->user_data;
        info->width = tool->width;
        info->text_color = tool->text_color;
        info->back_color = tool->back_color;
      }
      return TRUE;
    }
    // A tool of a window below the searched one: search again from there.
    if (::IsChild(search, tool->window)) {
      search = tool->window;
      // The loop's increment turns this into index 0. Each restart moves to a strictly deeper
      // window, so the search ends.
      i = -1;
    }
  }
  return FALSE;
}

CWKToolTipInfo* CWKToolTipCtrl::FindTool(POINT owner_point) const {
  if (!m_pOwner || !m_pOwner->m_hWnd) return nullptr;
  HWND owner = m_pOwner->m_hWnd;
  POINT screen = owner_point;
  ::ClientToScreen(owner, &screen);
  HWND window = ::WindowFromPoint(screen);
  // WindowFromPoint passes over disabled windows and gives the owner instead. Asking again with
  // CWP_ALL finds such a child, so a disabled control can still show its tip.
  if (window == owner) window = ::ChildWindowFromPointEx(owner, owner_point, CWP_ALL);
  // Another window covering the owner yields no tool. That includes the tip itself, a popup and
  // not a child, which is why callers test CursorOverTip separately.
  if (!window || (window != owner && !::IsChild(owner, window))) return nullptr;
  WKToolHitInfo hit;
  if (!HitTest(window, owner_point, &hit)) return nullptr;
  for (INT_PTR i = 0; i < m_tools.GetSize(); ++i) {
    auto* tool = static_cast<CWKToolTipInfo*>(m_tools[i]);
    // Window and id together act as the tool's key; with duplicates, the first one added is
    // returned.
    if (tool->window == hit.ti.hwnd && tool->id == hit.ti.uId) return tool;
  }
  return nullptr;
}

CWKToolTipInfo* CWKToolTipCtrl::ToolAtCursor() const {
  POINT p;
  ::GetCursorPos(&p);
  if (m_pOwner) ::ScreenToClient(m_pOwner->m_hWnd, &p);
  return FindTool(p);
}

BOOL CWKToolTipCtrl::CursorOverTip() const {
  if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return FALSE;
  POINT p;
  ::GetCursorPos(&p);
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  return ::PtInRect(&r, p);
}

void CWKToolTipCtrl::RelayEvent(const MSG* msg) {
  if (!msg || !m_hWnd) return;
  switch (msg->message) {
    case WM_MOUSEMOVE: {
      POINT p = msg->pt;
      if (m_pOwner) ::ScreenToClient(m_pOwner->m_hWnd, &p);
      CWKToolTipInfo* tool = FindTool(p);
      if (!tool) {
        // With a second part the pointer may be on its way to the tip: leave it.
        if (m_bHasMore && !m_bHidden) return;
        m_pCurrent = nullptr;  // the next tick hides the tip
        return;
      }
      // Moves within the current tool must not restart the delay, or a moving pointer would keep
      // postponing the tip.
      if (tool == m_pCurrent || CursorOverTip()) return;
      KillTimer(kTimerDelay);
      KillTimer(kTimerShowing);
      Pop();
      // Must follow Pop, which sets this flag; left set, the first tick would give up without
      // showing anything.
      m_bHidden = FALSE;
      m_pCurrent = tool;
      SetTimer(kTimerDelay, m_nInitialDelay);
      return;
    }
    case WM_LBUTTONDOWN:
      // A click on the tip is left for OnTipClick, which swaps the text parts and would do nothing
      // on a hidden tip.
      if (!CursorOverTip()) Pop();
      return;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
      Pop();
      return;
    default:
      if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) Pop();
      return;
  }
}

void CWKToolTipCtrl::OnTimerTick(UINT_PTR id) {
  // Handles what RelayEvent and Pop left behind: no tool under the pointer, or a tip already
  // dismissed.
  if (!m_pCurrent || m_bHidden) {
    KillTimer(id);
    Pop();
    return;
  }
  CWKToolTipInfo* under = ToolAtCursor();
  if (id == kTimerDelay) {
    KillTimer(kTimerDelay);
    // The pointer has moved off the tool's window during the delay, so nothing is shown.
    if (!under || under->window != m_pCurrent->window) return;
    POINT p;
    ::GetCursorPos(&p);
    Show(CPoint(p.x + m_ptCursorOffset.x, p.y + m_ptCursorOffset.y), FALSE);
    m_nElapsed = 0;
    SetTimer(kTimerShowing, m_nTick);
  } else if (id == kTimerShowing) {
    m_nElapsed += m_nTick;
    if (under && under != m_pCurrent) {
      KillTimer(kTimerShowing);
      Pop();
      return;
    }
    // With a tick of 500 and a display time of 5000, the tenth tick reaches 5000 and the tip goes,
    // unless the pointer is over it. Resting on the tip does not stop the count, so returning to
    // the tool after that time hides the tip on the next tick.
    if (under && under->window == m_pCurrent->window && m_nElapsed < m_nDisplayTime) return;
    if (CursorOverTip()) return;
    KillTimer(kTimerShowing);
    Pop();
  }
}

CString CWKToolTipCtrl::GetTipText(CWKToolTipInfo* tool) {
  CString text;
  if (tool->text_callback) {
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = UINT_PTR(::GetDlgCtrlID(tool->window));
    info.hdr.code = UINT(TTN_NEEDTEXTA);
    HWND owner = m_pOwner ? m_pOwner->m_hWnd : nullptr;
    ::SendMessageA(owner, WM_NOTIFY, tool->id, reinterpret_cast<LPARAM>(&info));
    // When an instance is given, the text pointer carries a string resource id and must not be
    // read as characters. Without either, the reply's own buffer is used, and an untouched one
    // gives an empty text, which Show ignores.
    if (info.hinst) {
      char buffer[512] = "";
      if (::LoadStringA(info.hinst, UINT(reinterpret_cast<uintptr_t>(info.lpszText)), buffer, sizeof(buffer)) <= 0)
        buffer[0] = 0;
      text = buffer;
    } else if (info.lpszText) {
      text = info.lpszText;
    } else {
      info.szText[sizeof(info.szText) - 1] = 0;
      text = info.szText;
    }
  } else {
    text = tool->text;
  }
  int cr = text.Find('\r');
  // Set anew on each fetch, since a callback may answer with a different text every time.
  // "Save\rWrites the file" gives "Save  " collapsed and "  Writes the file" expanded; anything
  // after a second carriage return is dropped.
  m_bHasMore = cr >= 0;
  if (!m_bHasMore) return text;
  if (!m_bExpanded) return text.Left(cr) + "  ";
  CString rest = text.Mid(cr + 1);
  int next = rest.Find('\r');
  return "  " + (next >= 0 ? rest.Left(next) : rest);
}

void CWKToolTipCtrl::Show(CPoint screen_point, BOOL expanded) {
  if (!m_bActive || !m_pCurrent) return;
  m_bExpanded = expanded;
  CString text = GetTipText(m_pCurrent);
  if (text.IsEmpty()) return;
  // Kept so that repainting does not ask the owner for the text again.
  m_strShown = text;
  CRect text_rect = CalcTextRect(text, m_pCurrent->width);
  CRect place = CalcTipPosition(screen_point, m_pCurrent, text_rect);
  // Hiding first and discarding the old pixels makes the window repaint in full, even when only
  // its text changed.
  ShowWindow(SW_HIDE);
  SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOCOPYBITS);
}

CRect CWKToolTipCtrl::CalcTextRect(const CString& text, int width) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = m_font.m_hObject ? ::SelectObject(dc, m_font.m_hObject) : nullptr;
  // Automatic width takes the longest line, each measured with two extra blanks. The last line
  // sets start past the length, which ends the loop; an empty text still gets one pass.
  if (width == 0) {
    int start = 0;
    while (start <= text.GetLength()) {
      int end = text.Find('\n', start);
      if (end < 0) end = text.GetLength();
      CString line = text.Mid(start, end - start) + "  ";
      SIZE s = {0, 0};
      ::GetTextExtentPoint32A(dc, line, line.GetLength(), &s);
      width = std::max(width, int(s.cx));
      start = end + 1;
    }
  }
  width = std::max(width, 0);
  RECT r = {0, 0, width, 0};
  ::DrawTextA(dc, text, text.GetLength(), &r, m_nDrawFlags | DT_CALCRECT);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  // Word breaking drops trailing blanks from the measure; the two-space gap that holds the
  // triangle must stay, so the tip is never narrower than the width it was given.
  r.right = std::max(r.right, r.left + width);
  // With the default margins, a text of 100 by 13 becomes a window of 105 by 18.
  return CRect(0, 0, r.right - r.left + m_rectMargins.left + m_rectMargins.right,
               r.bottom - r.top + m_rectMargins.top + m_rectMargins.bottom);
}

CRect CWKToolTipCtrl::CalcTipPosition(CPoint point, const CWKToolTipInfo* tool, const CRect& text_rect) {
  CRect r(point.x, point.y, point.x + text_rect.Width(), point.y + text_rect.Height());
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  RECT monitor = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (::GetMonitorInfoA(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) monitor = info.rcMonitor;
  // On a monitor ending at 1920, a tip 100 wide placed at 1900 moves left to 1820. The left edge
  // is checked last, so a tip wider than the monitor keeps its beginning visible.
  if (r.right > monitor.right) r.OffsetRect(monitor.right - r.right, 0);
  if (r.left < monitor.left) r.OffsetRect(monitor.left - r.left, 0);
  // Too low a tip goes above the tool's whole window: with the window's top at 1000 and a height
  // of 18, it spans 982 to 1000.
  if (r.bottom > monitor.bottom && tool) {
    RECT window;
    ::GetWindowRect(tool->window, &window);
    int h = r.Height();
    r.bottom = window.top;
    r.top = window.top - h;
  }
  return r;
}

void CWKToolTipCtrl::OnTipClick() {
  if (!m_pCurrent || !IsWindowVisible()) return;
  if (m_bHasMore) {
    RECT r;
    GetWindowRect(&r);
    // Starts from the window's present corner without the cursor offset, so the tip does not
    // wander with each click.
    Show(CPoint(r.left, r.top), !m_bExpanded);
  }
  if (m_hPreviousFocus && ::IsWindow(m_hPreviousFocus)) ::SetFocus(m_hPreviousFocus);
}

void CWKToolTipCtrl::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is nothing to draw; otherwise the region would
  // stay invalid and WM_PAINT would keep coming.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (m_pCurrent && !m_strShown.IsEmpty()) {
    RECT client;
    GetClientRect(&client);
    HBRUSH back = ::CreateSolidBrush(Resolve(m_pCurrent->back_color, COLOR_INFOBK));
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    HGDIOBJ old_pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(dc, client.left, client.top, client.right, client.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, Resolve(m_pCurrent->text_color, COLOR_INFOTEXT));
    HGDIOBJ old_font = m_font.m_hObject ? ::SelectObject(dc, m_font.m_hObject) : nullptr;
    RECT area = {client.left + m_rectMargins.left, client.top + m_rectMargins.top,
                 client.right - m_rectMargins.right, client.bottom - m_rectMargins.bottom};
    ::DrawTextA(dc, m_strShown, m_strShown.GetLength(), &area, m_nDrawFlags);
    if (m_bHasMore) {
      // The triangle sits in the two-space gap: at the text's right end while collapsed,
      // pointing right; at its left end once expanded, pointing left.
      TEXTMETRICA tm = {};
      ::GetTextMetricsA(dc, &tm);
      int d = std::max(int(tm.tmInternalLeading + tm.tmExternalLeading), int(tm.tmDescent));
      SIZE s = {0, 0};
      ::GetTextExtentPoint32A(dc, "  ", 2, &s);
      // An even height puts the point exactly midway: 13 becomes 12, and with d at 3 the corners
      // lie at 3 and 9 and the point at 6.
      if (s.cy % 2) --s.cy;
      int half = tm.tmAveCharWidth / 2;
      POINT pts[4];
      if (!m_bExpanded) {
        int x = area.right - s.cx + half;
        pts[0] = {x, area.top + d};
        pts[1] = {area.right, area.top + s.cy / 2};
        pts[2] = {x, area.top + s.cy - d};
      } else {
        int x = area.left + s.cx - half;
        pts[0] = {x, area.top + d};
        pts[1] = {area.left, area.top + s.cy / 2};
        pts[2] = {x, area.top + s.cy - d};
      }
      pts[3] = pts[0];
      ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
      ::Polygon(dc, pts, 4);
    }
    if (old_font) ::SelectObject(dc, old_font);
    ::SelectObject(dc, old_brush);
    ::SelectObject(dc, old_pen);
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CWKToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      if (wParam == kTimerDelay || wParam == kTimerShowing) {
        OnTimerTick(wParam);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      OnTipClick();
      return 0;
    case WM_SETFOCUS:
      m_hPreviousFocus = reinterpret_cast<HWND>(wParam);
      break;
    case WM_MOUSEACTIVATE:
      // Keeps the owner's window active while still delivering the click, which OnTipClick needs.
      return MA_NOACTIVATE;
    case WM_DESTROY:
      KillTimer(kTimerDelay);
      KillTimer(kTimerShowing);
      break;
    case WM_SETTINGCHANGE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (m_bUsesSystemFont) SetLogFont(GetSystemStatusFont(), TRUE);
      return r;
    }
    case WM_SETFONT: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      LOGFONTA lf = {};
      HFONT font = reinterpret_cast<HFONT>(wParam);
      // Only the font's description is taken and a font of our own is made from it, so the sender
      // keeps its handle. A null or unreadable handle brings back the system font.
      if (font && ::GetObjectA(font, sizeof(lf), &lf) == sizeof(lf))
        SetLogFont(&lf, TRUE);
      else
        SetLogFont(GetSystemStatusFont(), TRUE);
      return r;
    }
    case WM_GETFONT:
      // The handle stays ours and dies at the next SetLogFont, so a caller must not delete or keep
      // it.
      return reinterpret_cast<LRESULT>(m_font.m_hObject);
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
