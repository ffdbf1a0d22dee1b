/*
 * Draws the non-client area of floating bar frames, and a one-pixel border for skinned frames. The
 * classic variants leave the work to the default window procedure or do nothing, while the XP
 * variants paint through a window context, so their rectangles are in window coordinates.
 * DrawNonClient paints the border and calls DrawCaption, which paints the title and then has
 * UpdateCaptionButtons restore the close button it covered. m_nCloseState links the two: the
 * button is redrawn only when its state differs from the one drawn last.
 */
#include "classlib/frames/skins/WKMiniFrameSkin.h"

#include "classlib/frames/skins/WKSkin.h"

namespace {
// The window's client area in window coordinates.
CRect ClientInWindow(CWnd* wnd) {
  CRect window, client;
  wnd->GetWindowRect(&window);
  wnd->GetClientRect(&client);
  ::MapWindowPoints(wnd->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // The client rectangle is in screen coordinates by now, so subtracting the window's corner gives
  // the offset: a client at (103, 70) in a window at (100, 50) becomes (3, 20).
  client.OffsetRect(-window.left, -window.top);
  return client;
}
CRect WindowArea(CWnd* wnd) {
  CRect window;
  wnd->GetWindowRect(&window);
  window.OffsetRect(-window.left, -window.top);
  return window;
}
}  // namespace

// A wParam of 1 asks for the whole frame to be repainted and not just a region.
void CWKMiniFrameSkinClassic::DrawNonClient(CMiniDockFrameWnd* pFrame) { pFrame->DefWindowProc(WM_NCPAINT, 1, 0); }

BOOL CWKMiniFrameSkinClassic::OnNcActivate(BOOL bActive, CMiniDockFrameWnd* pFrame) {
  return BOOL(pFrame->DefWindowProc(WM_NCACTIVATE, bActive, 0));
}

CWKMiniFrameSkinXP::CWKMiniFrameSkinXP(CWKSkinXP* pSkin) : CWKSkinXPComponent(pSkin) {
  m_fontCaption.CreatePointFont(85, "Tahoma BOLD");
}

CRect CWKMiniFrameSkinXP::CaptionRect(CWnd* pFrame) {
  CRect window = WindowArea(pFrame), client = ClientInWindow(pFrame);
  // With a window 200 wide and the client starting at y = 20 this is (3, 3, 197, 18), and the
  // close button is the 15 by 15 square at its right end.
  return CRect(window.left + 3, window.top + 3, window.right - 3, client.top - 2);
}

CRect CWKMiniFrameSkinXP::CloseButtonRect(CWnd* pFrame) {
  CRect caption = CaptionRect(pFrame);
  return CRect(caption.right - caption.Height(), caption.top, caption.right, caption.bottom);
}

void CWKMiniFrameSkinXP::DrawNonClient(CMiniDockFrameWnd* pFrame) {
  CWindowDC dc(pFrame);
  CRect window = WindowArea(pFrame), client = ClientInWindow(pFrame);
  ::ExcludeClipRect(dc.m_hDC, client.left, client.top, client.right, client.bottom);
  COLORREF dark = m_pSkin->GetDarkShadowColor();
  dc.FillSolidRect(&window, dark);
  CRect inner = window;
  // What stays uncovered is a dark border two pixels wide. The corner pixels set below are
  // darkened as well, which makes the inner area look rounded.
  inner.DeflateRect(2, 2);
  dc.FillSolidRect(&inner, m_pSkin->GetBackgroundColor());
  for (CPoint p : {CPoint(inner.left, inner.top), CPoint(inner.right - 1, inner.top), CPoint(inner.left, inner.bottom - 1),
                   CPoint(inner.right - 1, inner.bottom - 1)})
    ::SetPixel(dc.m_hDC, p.x, p.y, dark);
  DrawCaption(pFrame);
}

void CWKMiniFrameSkinXP::DrawCaption(CMiniDockFrameWnd* pFrame) {
  CWindowDC dc(pFrame);
  CRect caption = CaptionRect(pFrame);
  dc.FillSolidRect(&caption, ::GetSysColor(COLOR_BTNSHADOW));
  CString title;
  pFrame->GetWindowText(title);
  CRect text = caption;
  text.DeflateRect(3, 0);
  // Keeps the title clear of the close button, whose width equals the caption's height.
  text.right -= caption.Height();
  HGDIOBJ old = dc.SelectObject(m_fontCaption.m_hObject);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(::GetSysColor(COLOR_CAPTIONTEXT));
  dc.DrawText(title, title.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  dc.SelectObject(old);
  m_nCloseState = -1;  // the button was painted over
  UpdateCaptionButtons(pFrame);
}

BOOL CWKMiniFrameSkinXP::UpdateCaptionButtons(CMiniDockFrameWnd* pFrame) {
  HMENU menu = ::GetSystemMenu(pFrame->m_hWnd, FALSE);
  // A frame without system menu entries gets no close button. The answer is still TRUE, since the
  // skin owns the buttons either way.
  if (!menu || ::GetMenuItemCount(menu) <= 0) return TRUE;
  CRect button = CloseButtonRect(pFrame);
  if (button.IsRectEmpty()) return TRUE;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect window;
  pFrame->GetWindowRect(&window);
  cursor.Offset(-window.left, -window.top);
  // PtInRect already leaves out the right and bottom edges, so this drops one more row and column:
  // for a button from 182 to 197, x = 195 is the last hot column.
  CRect hot(button.left, button.top, button.right - 1, button.bottom - 1);
  int state = !hot.PtInRect(cursor) ? 0 : (::GetKeyState(VK_LBUTTON) < 0 ? 2 : 1);
  // Saves repainting while the mouse moves within one state; DrawCaption sets -1, which matches no
  // state and so forces a redraw.
  if (state == m_nCloseState) return TRUE;
  m_nCloseState = state;
  CWindowDC dc(pFrame);
  CDC mem;
  CBitmap bitmap;
  mem.CreateCompatibleDC(&dc);
  bitmap.CreateCompatibleBitmap(dc.m_hDC, button.Width(), button.Height());
  // The button is composed off screen and copied in one step, so no half-drawn state shows.
  HGDIOBJ old_bitmap = mem.SelectObject(bitmap.m_hObject);
  CRect r(0, 0, button.Width(), button.Height());
  COLORREF glyph = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (state == 0) {
    mem.FillSolidRect(&r, ::GetSysColor(COLOR_BTNSHADOW));
  } else {
    mem.FillSolidRect(&r, state == 2 ? m_pSkin->GetPressedItemColor() : m_pSkin->GetHotItemColor());
    CBrush border(m_pSkin->GetHighlightBorderColor());
    mem.FrameRect(&r, &border);
    if (state == 1) glyph = ::GetSysColor(COLOR_BTNTEXT);
  }
  CPen pen(PS_SOLID, 1, glyph);
  HGDIOBJ old_pen = mem.SelectObject(pen.m_hObject);
  // For a button 15 wide this is 4 to 10. The two passes below draw each diagonal twice, one pixel
  // apart, for strokes two pixels wide.
  CRect x(r.left + 4, r.top + 4, r.right - 5, r.bottom - 5);
  for (int d = 0; d < 2; ++d) {
    mem.MoveTo(x.left + d, x.top);
    mem.LineTo(x.right + d, x.bottom);
    mem.MoveTo(x.right - 1 + d, x.top);
    mem.LineTo(x.left - 1 + d, x.bottom);
  }
  mem.SelectObject(old_pen);
  dc.BitBlt(button.left, button.top, button.Width(), button.Height(), &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old_bitmap);
  return TRUE;
}

void CWKFrameSkinXP::DrawBorder(CWnd* pWnd) {
  CWindowDC dc(pWnd);
  CRect window = WindowArea(pWnd);
  CBrush brush(::GetSysColor(COLOR_BTNSHADOW));
  dc.FrameRect(&window, &brush);
}

RECT* CWKFrameSkinXP::AdjustBorderRect(RECT* pRect) {
  ::InflateRect(pRect, 1, 1);
  return pRect;
}
