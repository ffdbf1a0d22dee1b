/*
 * Builds the two complete skins and provides the colour arithmetic and drawing helpers of the XP
 * one. Each constructor creates one part per kind of window, and the base destructor deletes them
 * all. The XP parts receive the skin itself and ask it for colours as they draw; the getters
 * compute these from the current system colours on each call, so nothing has to be refreshed when
 * those change. DrawCaptionButton composes a button in memory and uses DrawTransparentBitmap to
 * lay the glyph over it.
 */
#include "classlib/frames/skins/WKSkin.h"

#include <algorithm>

// The skin owns its parts, so each pointer needs an object of its own; sharing one toolbar skin
// between the two members would delete it twice. The derived skin is already gone when this runs,
// so a part's destructor must not ask it for anything.
CWKSkin::~CWKSkin() {
  delete m_pToolbarSkin;
  delete m_pMenuSkin;
  delete m_pToolbarSkin2;
  delete m_pDockbarSkin;
  delete m_pTabSkin;
  delete m_pShortcutBarSkin;
  delete m_pMiniFrameSkin;
  delete m_pStatusbarSkin;
  delete m_pFrameSkin;
}

CWKSkinClassic::CWKSkinClassic() {
  m_strName = "Classic";
  m_pToolbarSkin = new CWKToolbarSkinClassic;
  m_pMenuSkin = new CWKMenuSkinClassic;
  m_pToolbarSkin2 = new CWKToolbarSkinClassic;
  m_pDockbarSkin = new CWKDockbarSkinClassic;
  m_pTabSkin = new CWKTabSkinClassic;
  m_pShortcutBarSkin = new CWKShortcutBarSkinClassic;
  m_pMiniFrameSkin = new CWKMiniFrameSkinClassic;
  m_pStatusbarSkin = new CWKStatusbarSkinClassic;
  m_pFrameSkin = new CWKFrameSkinClassic;
}

// The parts are handed a skin still under construction, so their constructors may keep the pointer
// but should not call through it yet. They must not outlive the skin.
CWKSkinXP::CWKSkinXP() {
  m_strName = "Office XP";
  m_pToolbarSkin = new CWKToolbarSkinXP(this);
  m_pMenuSkin = new CWKMenuSkinXP(this);
  m_pToolbarSkin2 = new CWKToolbarSkinXP(this);
  m_pDockbarSkin = new CWKDockbarSkinXP(this);
  m_pTabSkin = new CWKTabSkinXP(this);
  m_pShortcutBarSkin = new CWKShortcutBarSkinXP(this);
  m_pMiniFrameSkin = new CWKMiniFrameSkinXP(this);
  m_pStatusbarSkin = new CWKStatusbarSkinXP(this);
  m_pFrameSkin = new CWKFrameSkinXP(this);
}

namespace {
int Clamp(int v) { return std::clamp(v, 0, 255); }
// Truncates toward zero, then caps at 255 (products of channels and positive weights are never
// negative).
int Cap(float v) { return std::min(static_cast<int>(v), 255); }
}  // namespace

COLORREF CWKSkinXP::OffsetColor(COLORREF clr, int dRed, int dGreen, int dBlue) {
  return RGB(Clamp(GetRValue(clr) + dRed), Clamp(GetGValue(clr) + dGreen), Clamp(GetBValue(clr) + dBlue));
}

COLORREF CWKSkinXP::ScaleColor(COLORREF clr, float fRed, float fGreen, float fBlue) {
  // Fractions are cut off and not rounded: 212 * 1.2 gives 254, while 240 * 1.2 = 288 is capped at
  // 255.
  return RGB(Cap(GetRValue(clr) * fRed), Cap(GetGValue(clr) * fGreen), Cap(GetBValue(clr) * fBlue));
}

// Mixes three colours channel by channel. The weights should not be negative, as only the upper
// end is capped; those used below add up to 1, which keeps the result between the mixed colours.
COLORREF CWKSkinXP::BlendColors(COLORREF clr1, COLORREF clr2, COLORREF clr3, float w1, float w2, float w3) {
  auto channel = [&](BYTE (*pick)(COLORREF)) {
    // Each product of an 8-bit channel and a float weight is exact in double; the sum is taken
    // there so no step rounds before the final truncation.
    double sum = double(pick(clr1)) * double(w1) + double(pick(clr2)) * double(w2) + double(pick(clr3)) * double(w3);
    return std::min(static_cast<int>(sum), 255);
  };
  return RGB(channel([](COLORREF c) { return GetRValue(c); }), channel([](COLORREF c) { return GetGValue(c); }),
             channel([](COLORREF c) { return GetBValue(c); }));
}

COLORREF CWKSkinXP::InvertColor(COLORREF clr) {
  return RGB(255 - GetRValue(clr), 255 - GetGValue(clr), 255 - GetBValue(clr));
}

COLORREF CWKSkinXP::GetBackgroundColor() const {
  // The zero weight drops the third colour, leaving a mix of two. With a window channel of 255 and
  // a face channel of 240 this gives 40.8 + 201.6, cut to 242, against 252 for the menu background
  // below, so the image strip stands out slightly.
  return BlendColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_3DFACE), RGB(0, 0, 0), 0.16f, 0.84f, 0.0f);
}
COLORREF CWKSkinXP::GetMenuBackgroundColor() const {
  return BlendColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_3DFACE), RGB(0, 0, 0), 0.86f, 0.14f, 0.0f);
}
COLORREF CWKSkinXP::GetHotItemColor() const {
  // A window channel of 255 and a highlight channel of 49 give 178.5 + 14.7, cut to 193. The
  // pressed colour takes more of the highlight and so comes out stronger.
  return BlendColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 0), 0.7f, 0.3f, 0.0f);
}
COLORREF CWKSkinXP::GetPressedItemColor() const {
  return BlendColors(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 0), 0.5f, 0.5f, 0.0f);
}
COLORREF CWKSkinXP::GetCheckedItemColor() const {
  // The face colour comes first here, unlike in the mixes above, so the weights have to be read in
  // that order.
  return BlendColors(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT), 0.42f,
                     0.48f, 0.1f);
}
COLORREF CWKSkinXP::GetHighlightBorderColor() const { return GetSysColor(COLOR_HIGHLIGHT); }
COLORREF CWKSkinXP::GetTextColor() const { return GetSysColor(COLOR_BTNTEXT); }
COLORREF CWKSkinXP::GetHighlightTextColor() const { return GetSysColor(COLOR_HIGHLIGHTTEXT); }
// The shades below are fixed steps from a system colour, clamped per channel. A shadow channel of
// 160 gives 192 here, 198 for the lighter shade and 151 for the dark one.
COLORREF CWKSkinXP::GetLightShadowColor() const { return OffsetColor(GetSysColor(COLOR_BTNSHADOW), 32, 32, 32); }
COLORREF CWKSkinXP::GetLighterShadowColor() const { return OffsetColor(GetSysColor(COLOR_BTNSHADOW), 38, 38, 38); }
COLORREF CWKSkinXP::GetDarkShadowColor() const { return OffsetColor(GetSysColor(COLOR_BTNSHADOW), -9, -9, -9); }
COLORREF CWKSkinXP::GetDarkFaceColor() const { return OffsetColor(GetSysColor(COLOR_3DFACE), -8, -8, -8); }
COLORREF CWKSkinXP::GetLightFaceColor() const { return ScaleColor(GetSysColor(COLOR_3DFACE), 1.2f, 1.2f, 1.2f); }
COLORREF CWKSkinXP::GetDimTextColor() const { return OffsetColor(GetSysColor(COLOR_GRAYTEXT), -8, -12, -22); }
COLORREF CWKSkinXP::GetPaneBorderColor() const { return OffsetColor(GetSysColor(COLOR_3DFACE), 17, 12, 16); }

void CWKSkinXP::DrawTransparentBitmap(CBitmap* pBitmap, CDC* pDC, int x, int y, int cx, int cy,
                                      COLORREF clrTransparent) {
  HDC dest = pDC->m_hDC;
  // These colours decide how the 1-bit mask expands when it is combined with dest: 1 becomes
  // white, which the AND leaves alone, and 0 becomes black, which clears. Other colours would tint
  // the result.
  const COLORREF old_back = ::SetBkColor(dest, RGB(255, 255, 255));
  const COLORREF old_text = ::SetTextColor(dest, RGB(0, 0, 0));
  HDC image = ::CreateCompatibleDC(dest);
  HDC mask = ::CreateCompatibleDC(dest);
  HBITMAP mask_bitmap = ::CreateBitmap(cx, cy, 1, 1, nullptr);
  // A bitmap can be selected into only one context at a time, so the caller must have taken
  // pBitmap out of its own before calling.
  HGDIOBJ old_image = ::SelectObject(image, pBitmap->m_hObject);
  HGDIOBJ old_mask = ::SelectObject(mask, mask_bitmap);
  // The mask is 1 where the image shows the transparent colour.
  ::SetBkColor(image, clrTransparent);
  ::BitBlt(mask, 0, 0, cx, cy, image, 0, 0, SRCCOPY);
  // image ^ dest, cleared where opaque, ^ image again: the image where opaque, dest elsewhere.
  ::BitBlt(dest, x, y, cx, cy, image, 0, 0, SRCINVERT);
  ::BitBlt(dest, x, y, cx, cy, mask, 0, 0, SRCAND);
  ::BitBlt(dest, x, y, cx, cy, image, 0, 0, SRCINVERT);
  ::SelectObject(image, old_image);
  ::SelectObject(mask, old_mask);
  ::DeleteDC(image);
  ::DeleteDC(mask);
  ::DeleteObject(mask_bitmap);
  ::SetBkColor(dest, old_back);
  ::SetTextColor(dest, old_text);
}

void CWKSkinXP::DrawCaptionButton(CDC* pDC, const RECT* pRect, UINT nType, BOOL bLatched, BOOL bActive,
                                  COLORREF clrBack, CWnd* pWnd) const {
  const int cx = pRect->right - pRect->left, cy = pRect->bottom - pRect->top;
  // The glyph bitmap is 4 pixels smaller each way, so anything this small would leave it without
  // an area.
  if (cx <= 4 || cy <= 4) return;
  COLORREF latched = 0;
  if (bLatched) {
    // Reads bActive before it is cleared below. A channel of 100 becomes 164 in an active window
    // and 4 in an inactive one.
    latched = bActive ? OffsetColor(clrBack, 64, 64, 64) : OffsetColor(clrBack, -96, -96, -96);
    // Turns off the inversion an active caption would otherwise cause, so the glyph is inverted
    // only while the mouse is captured over the button.
    bActive = FALSE;
  }
  POINT cursor;
  ::GetCursorPos(&cursor);
  RECT window;
  ::GetWindowRect(pWnd->m_hWnd, &window);
  // Moves the cursor into window coordinates, in which pRect must be given.
  cursor.x -= window.left;
  cursor.y -= window.top;
  const bool over = ::PtInRect(pRect, cursor) != 0;
  const bool captured = ::GetCapture() != nullptr;
  const bool has_face = over;
  const COLORREF face = captured ? GetPressedItemColor() : GetHotItemColor();

  HDC dest = pDC->m_hDC;
  // Their destructors free both bitmaps at the end of the method, when they are out of their
  // contexts and those are deleted.
  CBitmap button, glyph;
  button.CreateCompatibleBitmap(dest, cx, cy);
  glyph.CreateCompatibleBitmap(dest, cx - 4, cy - 4);
  HDC button_dc = ::CreateCompatibleDC(dest);
  HDC glyph_dc = ::CreateCompatibleDC(dest);
  HGDIOBJ old_button = ::SelectObject(button_dc, button.m_hObject);
  HGDIOBJ old_glyph = ::SelectObject(glyph_dc, glyph.m_hObject);

  RECT all = {0, 0, cx, cy};
  // The hot or pressed box appears only under the cursor and never on a latched button, which
  // keeps the plain caption colour behind its glyph.
  if (has_face && !bLatched) {
    CBrush brush(face);
    CPen pen(PS_SOLID, 1, GetHighlightBorderColor());
    HGDIOBJ ob = ::SelectObject(button_dc, brush.m_hObject);
    HGDIOBJ op = ::SelectObject(button_dc, pen.m_hObject);
    ::Rectangle(button_dc, 0, 0, cx, cy);
    ::SelectObject(button_dc, ob);
    ::SelectObject(button_dc, op);
  } else {
    CBrush back(clrBack);
    ::FillRect(button_dc, &all, back);
  }

  // The frame control's edge falls outside the glyph bitmap: only the glyph is kept.
  RECT frame = {-2, -2, cx - 4 + 2, cy - 4 + 2};
  ::DrawFrameControl(glyph_dc, &frame, DFC_CAPTION, nType | DFCS_FLAT);
  COLORREF glyph_back = GetSysColor(COLOR_3DFACE);
  // Inverting turns a dark glyph light, for a captured button under the cursor or an active
  // caption. The glyph's background inverts with it, so the transparent colour has to follow: a
  // face channel of 240 becomes 15.
  if ((captured && over) || (bActive && !over)) {
    HGDIOBJ ob = ::SelectObject(glyph_dc, ::GetStockObject(WHITE_BRUSH));
    ::BitBlt(glyph_dc, 0, 0, cx - 4, cy - 4, glyph_dc, 0, 0, PATINVERT);
    ::SelectObject(glyph_dc, ob);
    glyph_back = InvertColor(glyph_back);
  }
  ::SelectObject(glyph_dc, old_glyph);
  CDC* button_cdc = CDC::FromHandle(button_dc);
  DrawTransparentBitmap(&glyph, button_cdc, 2, 2, cx - 4, cy - 4, glyph_back);

  if (!bLatched) {
    ::BitBlt(dest, pRect->left, pRect->top, cx, cy, button_dc, 0, 0, SRCCOPY);
  } else {
    CBitmap tinted;
    tinted.CreateCompatibleBitmap(dest, cx, cy);
    HDC tinted_dc = ::CreateCompatibleDC(dest);
    HGDIOBJ old_tinted = ::SelectObject(tinted_dc, tinted.m_hObject);
    // The tint lies underneath and the button is drawn over it with black as the transparent
    // colour, so the black pixels of the glyph come out in the latched colour.
    CBrush tint(latched);
    ::FillRect(tinted_dc, &all, tint);
    ::SelectObject(button_dc, old_button);
    // The button bitmap had to leave button_dc before DrawTransparentBitmap could select it; null
    // tells the cleanup below that this is done.
    old_button = nullptr;
    DrawTransparentBitmap(&button, CDC::FromHandle(tinted_dc), 0, 0, cx, cy, RGB(0, 0, 0));
    ::BitBlt(dest, pRect->left, pRect->top, cx, cy, tinted_dc, 0, 0, SRCCOPY);
    ::SelectObject(tinted_dc, old_tinted);
    ::DeleteDC(tinted_dc);
  }
  if (old_button) ::SelectObject(button_dc, old_button);
  ::DeleteDC(button_dc);
  ::DeleteDC(glyph_dc);
}
