/*
 * Draws a progress bar whose text changes colour where the bar passes beneath it. SetRange, SetPos
 * and WM_SETTEXT store range, position and text in members, and Paint draws from those alone on
 * WM_PAINT, through a CMemDC. FilledWidth turns a position into pixels for Paint and for SetPos,
 * which redraws only when that width changes.
 */
#include "client/core/controls/TextProgressCtrl.h"

#include <algorithm>
#include <cstring>

#include "client/core/controls/MemDC.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

CTextProgressCtrl::CTextProgressCtrl()
    : BarColor(GetSysColor(COLOR_HIGHLIGHT)),
      BackColor(GetSysColor(COLOR_WINDOW)),
      TextColor(GetSysColor(COLOR_HIGHLIGHT)),
      TextBackColor(GetSysColor(COLOR_WINDOW)) {}

void CTextProgressCtrl::SetRange(int lower, int upper) {
  Lower = lower;
  Upper = upper;
}

// An empty or reversed range has no filled part: nothing divides by its width.
int CTextProgressCtrl::FilledWidth(int pos, int clientWidth) const {
  if (Upper <= Lower) return 0;
  // In a range of 0 to 200, position 50 on a 300 pixel control gives 0.25 and so 75 pixels. A
  // position outside the range gives a negative or too large width, which Paint clamps.
  const double fraction = double(pos - Lower) / double(Upper - Lower);
  return static_cast<int>(fraction * clientWidth);
}

int CTextProgressCtrl::SetPos(int pos) {
  // Without a window the position is not stored either.
  if (!GetSafeHwnd()) return -1;
  const int previous = Position;
  Position = pos;
  CRect client;
  GetClientRect(&client);
  const int width = FilledWidth(pos, client.Width());
  // Many positions can share a pixel: in a range of 0 to 1000 on 100 pixels, 500 to 509 all give
  // 50, and one redraw serves them.
  if (width != BarWidth) {
    BarWidth = width;
    ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  return previous;
}

LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE: {
      const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
      // The old width belonged to the old size; -1 matches no position within the range, so the
      // next SetPos redraws.
      BarWidth = -1;
      return result;
    }
    case WM_SETTEXT: {
      const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
      const char* text = reinterpret_cast<const char*>(lParam);
      if ((!text && !Text.IsEmpty()) || (text && Text != text)) {
        Text = text ? text : "";
        Invalidate();
      }
      return result;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      const size_t room = static_cast<size_t>(wParam);
      // The room includes the terminating zero: with wParam 5, "Loading" is copied as "Load" and 4
      // is returned. A room of 0 was turned away above, as room - 1 would wrap round.
      const size_t length = std::min(room - 1, static_cast<size_t>(Text.GetLength()));
      std::memcpy(reinterpret_cast<char*>(lParam), Text.GetString(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    default:
      return CProgressCtrl::WindowProc(message, wParam, lParam);
  }
}

void CTextProgressCtrl::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even for an empty range; otherwise the area would stay invalid and
  // WM_PAINT would keep coming.
  HDC screen = BeginPaint(GetSafeHwnd(), &ps);
  if (Upper > Lower) {
    CRect client;
    GetClientRect(&client);
    CDC target;
    target.Attach(screen);
    {
      // This block must close before target.Detach(), because the CMemDC destructor copies the
      // bitmap through target.
      CMemDC dc(&target, &client);
      const int filled = std::clamp(FilledWidth(Position, client.Width()), 0, int(client.Width()));
      CRect left(client.left, client.top, client.left + filled, client.bottom);
      CRect right(client.left + filled, client.top, client.right, client.bottom);
      dc.FillSolidRect(&left, BarColor);
      dc.FillSolidRect(&right, BackColor);

      // The bevel: a light and a dark edge round the control, and one inside the filled part.
      CPen light(PS_SOLID, 1, RGB(255, 255, 255)), mid(PS_SOLID, 1, 0xAF6767), dark(PS_SOLID, 1, 0);
      HGDIOBJ old = dc.SelectObject(mid.m_hObject);
      dc.MoveTo(client.left, client.bottom - 1);
      dc.LineTo(client.left, client.top);
      dc.LineTo(client.right - 1, client.top);
      dc.SelectObject(light.m_hObject);
      dc.LineTo(client.right - 1, client.bottom - 1);
      dc.LineTo(client.left, client.bottom - 1);
      if (filled > 2) {
        dc.SelectObject(dark.m_hObject);
        dc.MoveTo(client.left + filled - 1, client.top + 1);
        dc.LineTo(client.left + filled - 1, client.bottom - 1);
      }
      dc.SelectObject(old);

      if (ShowText) {
        CString text = Text;
        // Without a text of its own the bar shows the percentage: position 50 in 0 to 200 gives
        // "25%".
        if (text.IsEmpty()) text.Format("%d%%", static_cast<int>(double(Position - Lower) / double(Upper - Lower) * 100.0));
        LOGFONTA lf{};
        HFONT own = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (!own || !GetObjectA(own, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfHeight = 24;
        lf.lfWeight = 700;
        CFont font;
        font.CreateFontIndirect(&lf);
        HGDIOBJ oldFont = dc.SelectObject(font.m_hObject);
        dc.SetBkMode(TRANSPARENT);
        // The text is drawn twice at the same centred place, each time clipped to one side of the
        // bar's edge, so a letter across the edge shows both colours.
        auto drawClipped = [&](const CRect& part, COLORREF colour) {
          if (part.IsRectEmpty()) return;
          CRgn clip;
          clip.CreateRectRgnIndirect(&part);
          // Clip regions are in device coordinates, which agree with part because the client area
          // starts at 0, 0.
          SelectClipRgn(dc.m_hDC, static_cast<HRGN>(clip.m_hObject));
          dc.SetTextColor(colour);
          CRect box = client;
          dc.DrawText(text, text.GetLength(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        };
        drawClipped(left, TextBackColor);
        drawClipped(right, TextColor);
        SelectClipRgn(dc.m_hDC, nullptr);
        // The font must be out of the context before the local CFont deletes it.
        dc.SelectObject(oldFont);
      }
    }
    // EndPaint releases this context, so the CDC must let go of it first.
    target.Detach();
  }
  EndPaint(GetSafeHwnd(), &ps);
}
