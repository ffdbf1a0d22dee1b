/*
 * Draws a static control as an etched line with its caption at the left, right or centre, chosen
 * by the static's alignment style. Paint and the text messages work from m_strCaption, which is
 * filled when the control is subclassed or created and replaced by WM_SETTEXT. Drawing takes two
 * steps: WM_ERASEBKGND fills the background, then Paint adds caption and line without clearing
 * anything. A change to the colour fields or m_bVertical shows only at the next repaint.
 */
#include "classlib/frames/toolbar/WKSeparator.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kGap = 6;  // between the caption and the line
// Half of `span` rounded up, which is how the caption and line are centred.
int HalfUp(int span) { return span / 2 + span % 2; }
}  // namespace

CWKSeparator::CWKSeparator()
    : m_clrText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_clrHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)) {}

// A control from a dialog template already exists when it is subclassed and gets no WM_CREATE
// here, so this takes over its borders and caption.
void CWKSeparator::PreSubclassWindow() {
  ModifyStyle(WS_BORDER, 0);
  ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME, 0, SWP_FRAMECHANGED);
  // Longer text is cut to 511 characters plus the terminator.
  char text[512] = {};
  ::GetWindowTextA(m_hWnd, text, sizeof text);
  m_strCaption = text;
}

LRESULT CWKSeparator::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<LPCREATESTRUCTA>(lParam);
      cs->style &= ~WS_BORDER;
      cs->dwExStyle &= ~(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME);
      ModifyStyle(WS_BORDER, 0);
      ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME, 0);
      if (CStatic::WindowProc(message, wParam, lParam) == -1) return -1;
      m_strCaption = cs->lpszName ? cs->lpszName : "";
      return 0;
    }
    case WM_SETTEXT:
      // CStatic is not told of the new text, so the repaint has to be requested here.
      m_strCaption = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // wParam counts the terminator: for "Options" and a buffer of 5, four characters are copied
      // and 4 is returned. The check above keeps wParam - 1 from wrapping at zero.
      size_t n = std::min<size_t>(wParam - 1, size_t(m_strCaption.GetLength()));
      std::memcpy(reinterpret_cast<char*>(lParam), static_cast<LPCSTR>(m_strCaption), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return m_strCaption.GetLength();
    case WM_ERASEBKGND: {
      // Clear with the dialog's static background so a shorter line or a moved caption leaves
      // nothing of the old picture behind.
      HDC dc = reinterpret_cast<HDC>(wParam);
      HWND parent = ::GetParent(m_hWnd);
      auto brush = parent ? reinterpret_cast<HBRUSH>(::SendMessageA(parent, WM_CTLCOLORSTATIC, wParam,
                                                                      reinterpret_cast<LPARAM>(m_hWnd)))
                          : nullptr;
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      ::FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return CStatic::WindowProc(message, wParam, lParam);
  }
}

void CWKSeparator::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_clrText);

  HFONT font = GetFont();
  HFONT turned = nullptr;
  if (font && m_bVertical) {
    LOGFONTA lf{};
    ::GetObjectA(font, sizeof lf, &lf);
    // The unit is a tenth of a degree, so 900 makes the text read upwards.
    lf.lfEscapement = lf.lfOrientation = 900;
    turned = ::CreateFontIndirectA(&lf);
  }
  // If the turned font cannot be created, the caption falls back to the upright one.
  HGDIOBJ old_font = (turned || font) ? ::SelectObject(dc.m_hDC, turned ? turned : font) : nullptr;

  // Work along the line's axis: `lo`/`hi` run along it, `across_lo`/`across_hi` across it.
  const int lo = m_bVertical ? client.top : client.left;
  const int hi = m_bVertical ? client.bottom : client.right;
  const int across_lo = m_bVertical ? client.left : client.top;
  const int across_hi = m_bVertical ? client.right : client.bottom;

  int line_from = lo, line_to = hi;
  int second_from = 0, second_to = 0;  // the centred caption's right-hand piece
  if (!m_strCaption.IsEmpty()) {
    CRect measure(0, 0, 0, 0);
    dc.DrawText(m_strCaption, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    const int w = m_bVertical ? measure.Height() : measure.Width();
    const int h = m_bVertical ? measure.Width() : measure.Height();
    const int text_across = across_lo + HalfUp(across_hi - across_lo - h);
    const DWORD align = GetStyle() & SS_TYPEMASK;
    int text_from;
    if (align == SS_RIGHT) {
      text_from = hi - w;
      line_from = lo;
      line_to = hi - w - kGap;
    } else if (align == SS_CENTER) {
      // In a client 200 wide with a caption of 50, the text runs from 75 to 125 and the line
      // pieces from 0 to 69 and 131 to 200, each kGap away from it.
      text_from = lo + HalfUp(hi - lo - w);
      line_from = lo;
      line_to = (hi - lo) / 2 - w / 2 - kGap;
      second_from = line_to + w + 2 * kGap;
      second_to = hi;
    } else {
      text_from = lo;
      line_from = lo + w + kGap;
      line_to = hi;
    }
    CRect text = m_bVertical ? CRect(text_across, text_from, text_across + h, text_from + w)
                             : CRect(text_from, text_across, text_from + w, text_across + h);
    dc.DrawText(m_strCaption, -1, &text, DT_SINGLELINE | DT_BOTTOM);
  }

  // An etched line two pixels thick through the middle: shadow above (left), highlight below.
  const int mid = across_lo + HalfUp(across_hi - across_lo);
  auto etch = [&](int from, int to) {
    CRect r = m_bVertical ? CRect(mid - 1, from, mid + 1, to) : CRect(from, mid - 1, to, mid + 1);
    dc.Draw3dRect(&r, m_clrShadow, m_clrHighlight);
  };
  // A caption that fills the control leaves no line: at width 60 with a centred caption of 50,
  // line_to is -1 and neither piece is etched.
  if (line_to > line_from) {
    etch(line_from, line_to);
    if (second_to > second_from) etch(second_from, second_to);
  }

  // The font must leave the device context before it is deleted. Only the turned copy is created
  // here; the one from GetFont is not this method's to delete.
  if (old_font) ::SelectObject(dc.m_hDC, old_font);
  if (turned) ::DeleteObject(turned);
}
