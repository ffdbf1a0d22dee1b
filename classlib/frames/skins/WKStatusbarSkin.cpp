/*
 * Paints a status bar either by letting the platform control draw first and adding images on top,
 * or entirely in the flat look. Both DrawBar methods recalculate the layout before drawing and
 * paint the images last, so that no fill covers them. In the flat look the fill, the pane
 * contents, the borders and the grip follow in that order, and fill and borders share one pane
 * rectangle.
 */
#include "classlib/frames/skins/WKStatusbarSkin.h"

#include "classlib/frames/controls/WKStatusBar.h"
#include "classlib/frames/skins/WKSkin.h"

namespace {
// A pane's rectangle as the flat look draws it: the last pane ends after its own width.
CRect FlatPaneRect(CWKStatusBar* pBar, int index) {
  CRect r;
  pBar->GetItemRect(index, &r);
  if (index == pBar->GetPaneCount() - 1) {
    UINT id = 0, style = 0;
    int width = 0;
    pBar->GetPaneInfo(index, id, style, width);
    // A last pane with left 200 and width 50 ends at 256, however far the control stretches it.
    r.right = r.left + width + 6;
  }
  return r;
}

// Returns 0 for an ordinary pane, which sends FillPanes to the bar's own DrawItem.
int ToggleKeyOf(UINT id) {
  switch (id) {
    case ID_INDICATOR_CAPS: return VK_CAPITAL;
    case ID_INDICATOR_NUM: return VK_NUMLOCK;
    case ID_INDICATOR_SCRL: return VK_SCROLL;
    default: return 0;
  }
}
}  // namespace

void CWKStatusbarSkinClassic::DrawBar(CWKStatusBar* pBar) {
  // Default handles the paint message itself, so the images need a client DC afterwards rather
  // than a second paint DC.
  pBar->Default();
  CClientDC dc(pBar);
  pBar->RecalcLayout(FALSE, TRUE);
  FillPanes(&dc, pBar);
  DrawPaneBorders(&dc, pBar);
  pBar->DrawPaneImages(&dc);
}

void CWKStatusbarSkinXP::DrawBar(CWKStatusBar* pBar) {
  CPaintDC dc(pBar);
  pBar->RecalcLayout(FALSE, TRUE);
  FillPanes(&dc, pBar);
  DrawPaneBorders(&dc, pBar);
  DrawSizeGrip(&dc, pBar);
  pBar->DrawPaneImages(&dc);
}

void CWKStatusbarSkinXP::FillPanes(CDC* pDC, CWKStatusBar* pBar) {
  CRect client;
  pBar->GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  HGDIOBJ bar_font = reinterpret_cast<HGDIOBJ>(pBar->SendMessage(WM_GETFONT));
  for (int i = 0; i < pBar->GetPaneCount(); ++i) {
    CRect r = FlatPaneRect(pBar, i);
    const UINT id = pBar->GetItemID(i);
    if (const int key = ToggleKeyOf(id)) {
      HGDIOBJ old = bar_font ? pDC->SelectObject(bar_font) : nullptr;
      pDC->SetBkMode(TRANSPARENT);
      // The low bit of a key's state is its toggle state; the high bit would only tell whether it
      // is held down.
      pDC->SetTextColor(GetSysColor((keys[key] & 0x01) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      CString text = pBar->GetPaneText(i);
      pDC->DrawText(text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (old) pDC->SelectObject(old);
      continue;
    }
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_STATIC;
    // DrawItem gets the pane's index here, not its command ID.
    draw.itemID = UINT(i);
    draw.hwndItem = pBar->m_hWnd;
    draw.hDC = pDC->m_hDC;
    draw.rcItem = r;
    pBar->DrawItem(&draw);
  }
}

void CWKStatusbarSkinXP::DrawPaneBorders(CDC* pDC, CWKStatusBar* pBar) {
  CBrush border(m_pSkin->GetPaneBorderColor());
  for (int i = 0; i < pBar->GetPaneCount(); ++i) {
    CRect r = FlatPaneRect(pBar, i);
    pDC->FrameRect(&r, &border);
  }
}

void CWKStatusbarSkinXP::DrawSizeGrip(CDC* pDC, CWKStatusBar* pBar) {
  CWnd* frame = pBar->GetParentFrame();
  if (!frame) frame = pBar->GetParent();
  // The grip appears only when the frame can be resized and is not maximised.
  if (!frame || !(frame->GetStyle() & WS_THICKFRAME) || frame->IsZoomed()) return;
  CRect client;
  pBar->GetClientRect(&client);
  int h = client.Height();
  // An odd height is rounded down, so 21 gives a square of 20 and diagonals at i = 0, 4, 8, 12 and
  // 16, each shadow line with a white one a pixel outside it.
  if (h % 2) --h;
  CRect square(client.right - h, client.bottom - h, client.right, client.bottom);
  pDC->FillSolidRect(&square, GetSysColor(COLOR_3DFACE));
  CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  HGDIOBJ old = pDC->SelectObject(shadow.m_hObject);
  const int right = client.right, bottom = client.bottom;
  for (int i = 0; i < h; i += 4) {
    pDC->SelectObject(shadow.m_hObject);
    pDC->MoveTo(right - i, bottom);
    pDC->LineTo(right, bottom - i);
    pDC->SelectObject(::GetStockObject(WHITE_PEN));
    pDC->MoveTo(right - i - 1, bottom);
    pDC->LineTo(right, bottom - i - 1);
  }
  pDC->SelectObject(old);
}
