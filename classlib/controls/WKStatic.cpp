/*
 * Paints the background itself on WM_ERASEBKGND and hands text colour and font to the parent's
 * colour message by way of OnChildNotify and CtlColor. Initialize, run from Create or else from
 * PreSubclassWindow, records m_rectHome, makes the tip and copies the window's font into m_font. A
 * new text or size then comes through WindowProc, which either fits the window to its text or
 * redraws it in place. FitToText resizes the window and so comes back through WM_SIZE until the
 * size settles.
 */
#include "classlib/controls/WKStatic.h"

#include "classlib/controls/ParentBackground.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWKStatic, CWnd)

namespace {

constexpr UINT kToolId = 1;

// Fills [left, right) of the client height with one solid colour.
void Strip(HDC dc, int left, int right, int height, COLORREF colour) {
  if (right <= left) return;
  HBRUSH brush = ::CreateSolidBrush(colour);
  HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, left, 0, right - left, height, PATCOPY);
  ::SelectObject(dc, old);
  ::DeleteObject(brush);
}

}  // namespace

// With c = 200, d = 50 and q = 10000 the result is 200 - 50 = 150. d * d must not exceed q, or a
// component turns negative; the loops in PaintBackground keep d below the width that q is the
// square of.
COLORREF WKGradientColour(COLORREF colour, int d, long long q) {
  auto fade = [&](int c) { return int(c - (static_cast<long long>(c) * d * d) / q); };
  return RGB(fade(GetRValue(colour)), fade(GetGValue(colour)), fade(GetBValue(colour)));
}

CWKStatic::CWKStatic() : m_crBack(::GetSysColor(COLOR_BTNFACE)), m_crText(::GetSysColor(COLOR_WINDOWTEXT)) {}

CWKStatic::~CWKStatic() {
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
  m_font.DeleteObject();
}

BOOL CWKStatic::IsTextStatic() const {
  switch (GetStyle() & 0xFF) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CWKStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Set first because CStatic::Create calls PreSubclassWindow while the window is still being
  // made; the flag leaves Initialize to the call below.
  m_bCreatedByCreate = TRUE;
  if (!CStatic::Create(text, style, rect, parent, id)) return FALSE;
  return Initialize();
}

void CWKStatic::PreSubclassWindow() {
  if (!m_bCreatedByCreate) Initialize();
  CStatic::PreSubclassWindow();
}

BOOL CWKStatic::Initialize() {
  // Kept in the parent's coordinates; FitToText puts the window back here when fitting is turned
  // off.
  GetWindowRect(&m_rectHome);
  ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&m_rectHome), 2);
  if (!m_toolTip.m_hWnd && m_toolTip.Create(this)) {
    RECT client;
    GetClientRect(&client);
    m_toolTip.AddTool(this, m_strToolTipText, &client, kToolId);
  }
  RefreshToolTip();
  // Taken once, so a second Initialize does not overwrite a font given through SetTextLogFont; a
  // failed copy is tried again next time.
  if (!m_bFontTaken && CopyWindowFont()) m_bFontTaken = TRUE;
  return TRUE;
}

BOOL CWKStatic::CopyWindowFont() {
  if (!IsTextStatic()) return TRUE;
  HFONT window_font = GetFont();
  if (!window_font) return FALSE;
  LOGFONTA lf = {};
  if (::GetObjectA(window_font, sizeof(lf), &lf) != sizeof(lf)) return FALSE;
  m_font.DeleteObject();
  if (!m_font.CreateFontIndirect(&lf)) return FALSE;
  if (m_bFitToText) FitToText();
  return TRUE;
}

void CWKStatic::RefreshToolTip() {
  if (!m_bShowToolTip) return;
  if (!m_bOwnToolTipText) {
    m_strToolTipText.Empty();
    if (IsTextStatic()) GetWindowText(m_strToolTipText);
  }
  if (m_toolTip.m_hWnd) m_toolTip.UpdateTipText(m_strToolTipText, this, kToolId);
}

HBRUSH CWKStatic::CtlColor(CDC* dc, UINT) {
  // Without SS_NOTIFY a static lets mouse messages fall through to the window below it, and the
  // tip would not show.
  if (!(GetStyle() & SS_NOTIFY)) ModifyStyle(0, SS_NOTIFY);
  if (!IsTextStatic()) return nullptr;
  if (m_font.m_hObject) dc->SelectObject(m_font.m_hObject);
  dc->SetTextColor(m_crText);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CWKStatic::SetBkColor(COLORREF colour, BOOL redraw) {
  m_crBack = colour;
  if (redraw && m_hWnd) Invalidate(TRUE);
}

void CWKStatic::SetTextColor(COLORREF colour, BOOL redraw) {
  m_crText = colour;
  if (redraw && m_hWnd) Invalidate();
}

BOOL CWKStatic::SetTextLogFont(const LOGFONTA* font, BOOL redraw) {
  m_font.DeleteObject();
  BOOL ok = TRUE;
  if (font) ok = m_font.CreateFontIndirect(font);
  if (m_bFitToText)
    FitToText();
  else if (redraw && m_hWnd)
    Invalidate();
  return ok;
}

void CWKStatic::SetFitToText(BOOL fit) {
  m_bFitToText = fit;
  FitToText();
}

void CWKStatic::SetShowToolTip(BOOL show) {
  m_bShowToolTip = show;
  if (m_toolTip.m_hWnd) m_toolTip.Activate(show);
  RefreshToolTip();
}

void CWKStatic::FitToText() {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!parent || !IsTextStatic()) return;
  CRect target = m_rectHome;
  if (m_bFitToText) {
    GetWindowRect(&target);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&target), 2);
    CString text;
    GetWindowText(text);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = m_font.m_hObject ? ::SelectObject(dc, m_font.m_hObject) : nullptr;
    int width = 0, height = 0, lines = 0;
    int start = 0;
    // For "ab\ncd" the passes measure [0, 2) and [3, 5), giving two lines; an empty text still
    // counts as one.
    while (true) {
      int end = text.Find('\n', start);
      CString line = text.Mid(start, (end < 0 ? text.GetLength() : end) - start);
      SIZE s = {0, 0};
      ::GetTextExtentPoint32A(dc, line, line.GetLength(), &s);
      width = std::max(width, int(s.cx));
      height = std::max(height, int(s.cy));
      ++lines;
      if (end < 0) break;
      start = end + 1;
    }
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    height *= lines;
    RECT client;
    ::GetClientRect(parent, &client);
    // The 2 extra pixels leave one on each side of the text: a text 50 wide gives 52, unless the
    // parent's client area is narrower.
    width = std::min(width + 2, int(client.right - client.left));
    height = std::min(height + 2, int(client.bottom - client.top));
    DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
      // A control 20 high that needs 14 has 6 to spare and moves its top down by 3; when the text
      // needs more, spare is negative and the top moves up, so the middle stays put.
      int spare = target.Height() - height;
      target.top += spare / 2;
      target.bottom = target.top + height;
    } else {
      target.bottom = target.top + height;
    }
    switch (style & 0xFF) {
      case SS_CENTER: {
        int spare = target.Width() - width;
        target.left += spare / 2;
        target.right = target.left + width;
        break;
      }
      case SS_RIGHT:
        target.left = target.right - width;
        break;
      default:
        target.right = target.left + width;
        break;
    }
  }
  if (m_toolTip.m_hWnd && m_toolTip.GetToolCount() > 0) {
    RECT tool = {0, 0, target.Width(), target.Height()};
    m_toolTip.SetToolRect(this, kToolId, &tool);
  }
  // A changed size sends WM_SIZE, which calls FitToText again while fitting is on; that second
  // pass arrives at the same size, so it ends there.
  SetWindowPos(nullptr, target.left, target.top, target.Width(), target.Height(), SWP_NOZORDER);
}

void CWKStatic::PaintBackground(HDC dc) {
  if (m_crBack == WKSTATIC_NO_BACKGROUND) {
    // Transparent: what the parent paints here, so a new text never lands on the old one.
    DrawParentBackground(m_hWnd, dc);
    return;
  }
  RECT client;
  GetClientRect(&client);
  int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  const int w = client.right - client.left, h = client.bottom - client.top;
  const COLORREF black = RGB(0, 0, 0);
  switch (m_nBackEffect) {
    case WKSTATIC_SOLID:
      Strip(dc, 0, w, h, m_crBack);
      break;
    case WKSTATIC_BLACK_LEFT:
    case WKSTATIC_BLACK_RIGHT: {
      const long long q = static_cast<long long>(w) * w;
      const int step = std::max(w / 128, 1);
      int covered = 0;
      // Only whole steps are drawn and the rest is filled black below: at w = 257 the step is 2,
      // the last d is 254, covered ends at 256 and one column is left.
      for (int d = 0; d + step <= w; d += step) {
        COLORREF c = WKGradientColour(m_crBack, d, q);
        if (m_nBackEffect == WKSTATIC_BLACK_LEFT)
          Strip(dc, w - d - step, w - d, h, c);
        else
          Strip(dc, d, d + step, h, c);
        covered = d + step;
      }
      if (m_nBackEffect == WKSTATIC_BLACK_LEFT)
        Strip(dc, 0, w - covered, h, black);
      else
        Strip(dc, covered, w, h, black);
      break;
    }
    case WKSTATIC_BLACK_MIDDLE: {
      const long long q = static_cast<long long>(w) * w / 4;
      // Widths 0 and 1 end here. At width 1 the loop below would draw no strip, and the black fill
      // would take the whole control.
      if (q == 0) {
        // Too narrow to fall off: the plain colour.
        Strip(dc, 0, w, h, m_crBack);
        break;
      }
      const int step = std::max((w / 2) / 256, 1);
      int covered = 0;
      for (int d = 0; d + step <= w / 2; d += step) {
        COLORREF c = WKGradientColour(m_crBack, d, q);
        Strip(dc, w - d - step, w - d, h, c);
        Strip(dc, d, d + step, h, c);
        covered = d + step;
      }
      Strip(dc, covered, w - covered, h, black);
      break;
    }
    default:
      break;
  }
  ::RestoreDC(dc, saved);
}

void CWKStatic::RedrawNow() {
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CWKStatic::PreTranslateMessage(MSG* msg) {
  if (m_toolTip.m_hWnd) {
    // m_bShowToolTip can change without SetShowToolTip, as in the link's constructor, so the tip
    // is matched to it here; it learns of the mouse through RelayEvent.
    m_toolTip.Activate(m_bShowToolTip);
    m_toolTip.RelayEvent(msg);
  }
  return CStatic::PreTranslateMessage(msg);
}

BOOL CWKStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(wParam));
    HBRUSH brush = CtlColor(&dc, message - WM_CTLCOLORMSGBOX);
    // The DC belongs to the sender; without Detach the CDC destructor would delete it.
    dc.Detach();
    if (!brush) return FALSE;
    *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
  return CStatic::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CWKStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      // The base stores the new text first, since the tip and the fit both read it back with
      // GetWindowText.
      LRESULT r = CStatic::WindowProc(message, wParam, lParam);
      RefreshToolTip();
      if (m_bFitToText) FitToText();
      RedrawNow();
      return r;
    }
    case WM_SIZE: {
      LRESULT r = CStatic::WindowProc(message, wParam, lParam);
      // While fitting, the new size is the text's, not the owner's, so m_rectHome keeps the place
      // to return to.
      if (m_bFitToText) {
        FitToText();
      } else {
        GetWindowRect(&m_rectHome);
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&m_rectHome), 2);
        if (m_toolTip.m_hWnd && m_toolTip.GetToolCount() > 0) {
          RECT tool = {0, 0, LOWORD(lParam), HIWORD(lParam)};
          m_toolTip.SetToolRect(this, kToolId, &tool);
        }
        RedrawNow();
      }
      return r;
    }
    case WM_DESTROY:
      if (m_toolTip.m_hWnd) {
        m_toolTip.DelTool(this, kToolId);
        m_toolTip.DestroyWindow();
      }
      break;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wParam));
      return TRUE;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
