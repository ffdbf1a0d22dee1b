/*
 * Paints the caption strips, caption buttons, backgrounds and splitters of sizeable bars in two
 * looks: one from system edges and frame controls, one flat with colours taken from a CWKSkinXP.
 * The drawing methods read the bar's rectangles, style bits and active and pressed flags on each
 * call, and the skin objects themselves hold little more than fonts and the button gap. ToWindow
 * shifts the bar's rectangles before they are drawn. Both looks share DrawStripTitle, whose
 * returned length tells the Classic gripper where its lines may begin. Classic buttons go through
 * a memory bitmap, while the flat ones are painted straight into the target context.
 */
#include "classlib/frames/skins/WKDockbarSkin.h"

#include <algorithm>

#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/docking/WKSizeDockBar.h"
#include "classlib/frames/skins/WKSkin.h"

namespace vx::frames {
namespace {

// The caption strip stands upright when the bar lies in a horizontal row.
bool StripUpright(const CRect& strip) { return strip.Height() > strip.Width(); }

// Takes the rectangle by value, so the one stored in the bar keeps its own coordinates and can be
// shifted afresh on the next paint.
CRect ToWindow(CWKSizeControlBar* bar, CRect r) {
  CPoint o = bar->WindowOffset();
  r.OffsetRect(o.x, o.y);
  return r;
}

// A button drawn through a memory context so that it does not flicker.
template <class Paint>
void PaintButtonBuffered(CDC* pDC, const CRect& rect, Paint paint) {
  if (rect.IsRectEmpty()) return;
  CDC mem;
  CBitmap bitmap;
  if (!mem.CreateCompatibleDC(pDC) || !bitmap.CreateCompatibleBitmap(pDC->m_hDC, rect.Width(), rect.Height())) {
    paint(pDC, rect);
    return;
  }
  HGDIOBJ old = mem.SelectObject(bitmap.m_hObject);
  paint(&mem, CRect(0, 0, rect.Width(), rect.Height()));
  pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory context before both are destroyed, because GDI does not
  // delete a bitmap that is still selected.
  mem.SelectObject(old);
}

}  // namespace

// The result includes the 6-pixel lead-in and may exceed the strip. In a strip 200 long, a title
// measuring 80 returns 86 and one measuring 300 is capped at 200 and returns 206, which leaves the
// Classic gripper no room and so suppresses its lines. Empty text or an empty strip returns 0.
int DrawStripTitle(CDC* pDC, const CString& text, const CRect& strip, CFont* font, COLORREF colour) {
  if (text.IsEmpty() || strip.IsRectEmpty()) return 0;
  bool upright = StripUpright(strip);
  CFont turned;
  CFont* use = font;
  if (upright) {
    LOGFONTA lf = {};
    ::GetObject(font->m_hObject, sizeof lf, &lf);
    // Angles are in tenths of a degree, so 900 turns the text a quarter circle anticlockwise and
    // it reads upwards. The change is made on a copy of the font's description; the caller's font
    // stays level.
    lf.lfEscapement = lf.lfOrientation = 900;
    turned.CreateFontIndirect(&lf);
    use = &turned;
  }
  HGDIOBJ old = pDC->SelectObject(use->m_hObject);
  CRect measure(0, 0, 0, 0);
  pDC->DrawText(text, text.GetLength(), &measure, DT_SINGLELINE | DT_CALCRECT);
  int length = upright ? strip.Height() : strip.Width();
  int along = std::min(int(measure.Width()), length);
  int across = measure.Height();
  pDC->SetTextColor(colour);
  pDC->SetBkMode(TRANSPARENT);
  if (upright) {
    // Text running upwards starts at the strip's bottom; its top edge is at the left.
    int left = strip.left + (strip.Width() - across) / 2;
    ::TextOutA(pDC->m_hDC, left, strip.bottom - 6, text, text.GetLength());
    // Cut to the strip: a title longer than the strip is clipped by the caller's clip region.
  } else {
    CRect r(strip.left + 6, strip.top + (strip.Height() - across) / 2, strip.right, strip.bottom);
    r.bottom = r.top + across;
    pDC->DrawText(text, text.GetLength(), &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_BOTTOM);
  }
  // Must come before the function ends, since the turned font is destroyed there and may not still
  // be selected.
  pDC->SelectObject(old);
  return 6 + along;
}

// Pressed wins over active for the face colour. Both callers pass the bar's active flag as
// `active`, so the buttons of an active bar wear the hot colour wherever the mouse is.
void DrawFlatCaptionButton(CDC* pDC, const CRect& rect, UINT glyph, bool pressed, bool active, CWKSkinXP* skin) {
  COLORREF face = pressed ? skin->GetPressedItemColor() : (active ? skin->GetHotItemColor() : skin->GetBackgroundColor());
  pDC->FillSolidRect(&rect, face);
  if (pressed || active) {
    CBrush border(skin->GetHighlightBorderColor());
    pDC->FrameRect(&rect, &border);
  }
  CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = pDC->SelectObject(pen.m_hObject);
  CRect g(rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3);
  if (glyph == DFCS_CAPTIONCLOSE) {
    // Two passes one pixel apart make the cross two pixels thick. LineTo leaves out its end point,
    // which is why one stroke runs from left to right and the other from right - 1 to left - 1: in
    // a square both then cover the same columns.
    for (int d = 0; d < 2; ++d) {
      pDC->MoveTo(g.left + d, g.top);
      pDC->LineTo(g.right + d, g.bottom);
      pDC->MoveTo(g.right - 1 + d, g.top);
      pDC->LineTo(g.left - 1 + d, g.bottom);
    }
  } else {
    CBrush frame(::GetSysColor(COLOR_BTNTEXT));
    // The restore glyph is the maximize glyph made one pixel smaller on every side.
    if (glyph == DFCS_CAPTIONRESTORE) g.DeflateRect(1, 1);
    pDC->FrameRect(&g, &frame);
    // A second line below the top edge thickens it into a small title bar.
    pDC->MoveTo(g.left, g.top + 1);
    pDC->LineTo(g.right, g.top + 1);
  }
  pDC->SelectObject(old);
}

}  // namespace vx::frames

using vx::frames::DrawStripTitle;

// ---- Classic ------------------------------------------------------------------------------------

CWKDockbarSkinClassic::CWKDockbarSkinClassic() {
  // Sizes are in tenths of a point. DrawGripper chooses between the two fonts by the solid caption
  // style alone, not by the direction of the strip.
  m_fontCaption.CreatePointFont(100, "Arial");
  m_fontSmallCaption.CreatePointFont(80, "Arial");
}

void CWKDockbarSkinClassic::DrawNonClientBackground(CDC* pDC, const CRect& rect, CWKSizeControlBar* pBar) {
  CRect r = rect;
  pBar->DrawBorders(pDC, r);
  // DrawBorders leaves the rectangle inside the borders; the background fills all of it.
  CRect fill = rect;
  // The fill is painted after the borders, so it gives up one pixel on each side that has a border
  // flag; otherwise it would cover them. With left and right borders, a rectangle from 0 to 100 is
  // filled from 1 to 99.
  if (pBar->m_dwStyle & CBRS_BORDER_LEFT) fill.left += 1;
  if (pBar->m_dwStyle & CBRS_BORDER_TOP) fill.top += 1;
  if (pBar->m_dwStyle & CBRS_BORDER_RIGHT) fill.right -= 1;
  if (pBar->m_dwStyle & CBRS_BORDER_BOTTOM) fill.bottom -= 1;
  pDC->FillSolidRect(&fill, ::GetSysColor(COLOR_BTNFACE));
}

void CWKDockbarSkinClassic::DrawGripper(CDC* pDC, CWKSizeControlBar* pBar) {
  if (!pBar->HasCaptionStrip()) return;
  CRect strip = vx::frames::ToWindow(pBar, pBar->m_rectCaption);
  bool solid = (pBar->m_nSizeBarStyle & SIZEBAR_SOLIDCAPTION) != 0;
  bool upright = vx::frames::StripUpright(strip);
  if (solid) {
    pDC->FillSolidRect(&strip, ::GetSysColor(pBar->m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  } else {
    // Without a solid fill, the title and the gripper lines both keep 2 pixels clear of the
    // strip's edges.
    strip.DeflateRect(2, 2);
  }
  int used = 0;
  CString title;
  pBar->GetWindowText(title);
  if (!(pBar->m_nSizeBarStyle & SIZEBAR_NOTITLE) && !title.IsEmpty()) {
    // On a solid strip the title takes the caption text colour. On a plain strip the title itself
    // takes the caption background colour, so it still shows whether the bar is active.
    int colour = solid ? (pBar->m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)
                       : (pBar->m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    used = DrawStripTitle(pDC, title, strip, solid ? &m_fontSmallCaption : &m_fontCaption, ::GetSysColor(colour));
  }
  if (solid) return;
  // A raised gripper of two lines fills what the title leaves.
  int length = upright ? strip.Height() : strip.Width();
  if (length - used <= 5) return;
  // Leaves 3 pixels between title and gripper: a title that used 40 starts the lines at 43.
  // Without a title they run the full length.
  int start = used ? used + 3 : 0;
  COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
  int mid = upright ? (strip.left + strip.right) / 2 : (strip.top + strip.bottom) / 2;
  for (int line = 0; line < 2; ++line) {
    // The two raised lines are 3 pixels thick and meet at the middle: with mid at 8 they cover 5
    // to 8 and 8 to 11.
    int at = mid - 3 + line * 3;
    // An upright title starts at the bottom, so its length is taken off the bottom there and off
    // the left in a level strip.
    CRect g = upright ? CRect(at, strip.top, at + 3, strip.bottom - start) : CRect(strip.left + start, at, strip.right, at + 3);
    pDC->Draw3dRect(&g, light, dark);
  }
}

void CWKDockbarSkinClassic::DrawCloseButton(CDC* pDC, CWKSizeControlBar* pBar) {
  CRect r = vx::frames::ToWindow(pBar, pBar->m_rectCloseButton);
  UINT state = DFCS_CAPTIONCLOSE | (pBar->m_nPressedButton == SIZEBAR_HIT_CLOSE ? DFCS_PUSHED : 0);
  vx::frames::PaintButtonBuffered(pDC, r, [&](CDC* dc, CRect at) { ::DrawFrameControl(dc->m_hDC, &at, DFC_CAPTION, state); });
}

void CWKDockbarSkinClassic::DrawMaximizeButton(CDC* pDC, CWKSizeControlBar* pBar) {
  CRect r = vx::frames::ToWindow(pBar, pBar->m_rectMaximizeButton);
  // A maximized bar shows the minimize glyph here, and the button is greyed while the bar cannot
  // be maximized in its row.
  UINT state = (pBar->m_bMaximized ? DFCS_CAPTIONMIN : DFCS_CAPTIONMAX) |
               (pBar->m_nPressedButton == SIZEBAR_HIT_MAXIMIZE ? DFCS_PUSHED : 0) |
               (pBar->CanMaximizeInRow() ? 0 : DFCS_INACTIVE);
  vx::frames::PaintButtonBuffered(pDC, r, [&](CDC* dc, CRect at) { ::DrawFrameControl(dc->m_hDC, &at, DFC_CAPTION, state); });
}

void CWKDockbarSkinClassic::DrawSplitter(CDC* pDC, const WKSplitterRecord* s, CWKSizeDockBar*) {
  const CRect& r = s->rect;
  auto line = [&](int x0, int y0, int x1, int y1, int colour) { pDC->FillSolidRect(CRect(x0, y0, x1, y1), ::GetSysColor(colour)); };
  // Each edge gets two one-pixel lines, light on the left and dark on the right, so the splitter
  // looks raised. For a rectangle from 10 to 16 they fall on columns 11, 12, 14 and 15; columns 10
  // and 13 are left as they were.
  if (s->orientation == WKSplitterRecord::kVertical) {
    line(r.left + 1, r.top, r.left + 2, r.bottom, COLOR_BTNFACE);
    line(r.left + 2, r.top, r.left + 3, r.bottom, COLOR_BTNHIGHLIGHT);
    line(r.right - 1, r.top, r.right, r.bottom, COLOR_WINDOWFRAME);
    line(r.right - 2, r.top, r.right - 1, r.bottom, COLOR_BTNSHADOW);
  } else if (s->orientation == WKSplitterRecord::kHorizontal) {
    line(r.left, r.top + 1, r.right, r.top + 2, COLOR_BTNFACE);
    line(r.left, r.top + 2, r.right, r.top + 3, COLOR_BTNHIGHLIGHT);
    line(r.left, r.bottom - 1, r.right, r.bottom, COLOR_WINDOWFRAME);
    line(r.left, r.bottom - 2, r.right, r.bottom - 1, COLOR_BTNSHADOW);
  }
}

// ---- XP -----------------------------------------------------------------------------------------

CWKDockbarSkinXP::CWKDockbarSkinXP(CWKSkinXP* pSkin) : CWKSkinXPComponent(pSkin) {
  m_fontCaption.CreatePointFont(85, "Tahoma BOLD");
}

void CWKDockbarSkinXP::DrawNonClientBackground(CDC* pDC, const CRect& rect, CWKSizeControlBar*) {
  pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
}

void CWKDockbarSkinXP::DrawGripper(CDC* pDC, CWKSizeControlBar* pBar) {
  if (!pBar->HasCaptionStrip()) return;
  CRect strip = vx::frames::ToWindow(pBar, pBar->m_rectCaption);
  bool solid = (pBar->m_nSizeBarStyle & SIZEBAR_SOLIDCAPTION) != 0;
  if (solid) {
    CRect fill = strip;
    // The fill is widened to take in the buttons that are present, so one colour runs behind title
    // and buttons. It covers the buttons' area, so they have to be drawn after the gripper.
    for (const CRect* b : {&pBar->m_rectCloseButton, &pBar->m_rectMaximizeButton})
      if (!b->IsRectEmpty()) {
        CRect button = vx::frames::ToWindow(pBar, *b);
        ::UnionRect(&fill, &fill, &button);
      }
    pDC->FillSolidRect(&fill, ::GetSysColor(pBar->m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  } else {
    pDC->FillSolidRect(&strip, m_pSkin->GetDarkFaceColor());
  }
  CString title;
  pBar->GetWindowText(title);
  if (!(pBar->m_nSizeBarStyle & SIZEBAR_NOTITLE) && !title.IsEmpty()) {
    DrawStripTitle(pDC, title, strip, &m_fontCaption, ::GetSysColor(solid ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
  }
}

namespace {
// Grows a button by 3 pixels each way: a 12 by 12 button becomes 15 by 15, and the 3-pixel inset
// in DrawFlatCaptionButton then leaves 9 by 9 for the glyph.
CRect XPButtonRect(CWKSizeControlBar* bar, CRect r) {
  r.left -= 1;
  r.top -= 1;
  r.right += 2;
  r.bottom += 2;
  return vx::frames::ToWindow(bar, r);
}
}  // namespace

void CWKDockbarSkinXP::DrawCloseButton(CDC* pDC, CWKSizeControlBar* pBar) {
  // Tested before XPButtonRect, which would turn an absent button's empty rectangle into a visible
  // 3 by 3 one.
  if (pBar->m_rectCloseButton.IsRectEmpty()) return;
  vx::frames::DrawFlatCaptionButton(pDC, XPButtonRect(pBar, pBar->m_rectCloseButton), DFCS_CAPTIONCLOSE,
                                    pBar->m_nPressedButton == SIZEBAR_HIT_CLOSE, pBar->m_bActive, m_pSkin);
}

void CWKDockbarSkinXP::DrawMaximizeButton(CDC* pDC, CWKSizeControlBar* pBar) {
  if (pBar->m_rectMaximizeButton.IsRectEmpty()) return;
  vx::frames::DrawFlatCaptionButton(pDC, XPButtonRect(pBar, pBar->m_rectMaximizeButton),
                                    pBar->m_bMaximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX,
                                    pBar->m_nPressedButton == SIZEBAR_HIT_MAXIMIZE, pBar->m_bActive, m_pSkin);
}

void CWKDockbarSkinXP::DrawSplitter(CDC* pDC, const WKSplitterRecord* s, CWKSizeDockBar*) {
  pDC->FillSolidRect(&s->rect, m_pSkin->GetLighterShadowColor());
}

void CWKDockbarSkinXP::DrawDockBarNonClient(CWKSizeDockBar* pDockBar) {
  CWindowDC dc(pDockBar);
  CRect window, client;
  pDockBar->GetWindowRect(&window);
  pDockBar->GetClientRect(&client);
  ::MapWindowPoints(pDockBar->m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // A window context has its origin at the window's top left corner, so both rectangles are made
  // relative to it. The client goes first because shifting `window` sets the left and top used
  // here to zero. With the window at (200, 100), a client corner at (202, 102) becomes (2, 2).
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
  ::ExcludeClipRect(dc.m_hDC, client.left, client.top, client.right, client.bottom);
  // The client area was cut out of the clip region just before, so filling the whole window paints
  // the non-client frame alone.
  dc.FillSolidRect(&window, ::GetSysColor(COLOR_BTNFACE));
}
