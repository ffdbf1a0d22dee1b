/*
 * Supplies a shortcut bar's colours and the frame around its list items in two looks. The classic
 * skin uses system colours and derives the light and dark edges of a 3D frame from the list's
 * background through ShiftChannels. The XP skin takes most colours from m_pSkin and draws a flat
 * filled box.
 */
#include "classlib/frames/skins/WKShortcutBarSkin.h"

#include <algorithm>

#include "classlib/frames/shortcutbar/WKSHBListCtrl.h"
#include "classlib/frames/skins/WKSkin.h"

COLORREF vx::frames::ShiftChannels(COLORREF colour, int delta) {
  // Clamping keeps a channel from wrapping: 220 + 64 gives 255 and 100 - 128 gives 0.
  auto channel = [delta](int v) { return std::clamp(v + delta, 0, 255); };
  return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

COLORREF CWKShortcutBarSkinClassic::GetBackgroundColor(CWKShortcutBar*) { return GetSysColor(COLOR_BTNSHADOW); }
COLORREF CWKShortcutBarSkinClassic::GetItemTextColor(CWKShortcutBar*) { return GetSysColor(COLOR_CAPTIONTEXT); }

void CWKShortcutBarSkinClassic::DrawItemFrame(CDC* pDC, const CRect& rect, BOOL bHot, BOOL bPressed,
                                              CWKSHBListCtrl* pList) {
  const COLORREF bk = pList ? pList->GetListBkColor() : GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = vx::frames::ShiftChannels(bk, 64), dark = vx::frames::ShiftChannels(bk, -128);
  CRect r = rect;
  // Dark at the top left looks sunken and light looks raised. Pressed wins over hot, and with
  // neither nothing is drawn.
  if (bPressed) pDC->Draw3dRect(&r, dark, light);
  else if (bHot) pDC->Draw3dRect(&r, light, dark);
}

COLORREF CWKShortcutBarSkinXP::GetBackgroundColor(CWKShortcutBar*) { return m_pSkin->GetBackgroundColor(); }
COLORREF CWKShortcutBarSkinXP::GetItemTextColor(CWKShortcutBar*) { return GetSysColor(COLOR_WINDOWTEXT); }

void CWKShortcutBarSkinXP::DrawItemFrame(CDC* pDC, const CRect& rect, BOOL bHot, BOOL bPressed, CWKSHBListCtrl*) {
  if (!bHot && !bPressed) return;
  // Pressed without hot gets the checked colour; the pressed colour needs both flags.
  const COLORREF fill = bHot && bPressed ? m_pSkin->GetPressedItemColor()
                        : bHot           ? m_pSkin->GetHotItemColor()
                                         : m_pSkin->GetCheckedItemColor();
  CRect r = rect;
  pDC->FillSolidRect(&r, fill);
  const COLORREF border = m_pSkin->GetHighlightBorderColor();
  // The same colour on both edges gives a flat one-pixel outline, drawn after the fill because the
  // fill covers the whole rectangle.
  pDC->Draw3dRect(&r, border, border);
}
