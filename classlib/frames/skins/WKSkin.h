// A skin: a named set of component drawers, one per kind of skinned control, and the two skins
// of the library ("Classic" and "Office XP").
#pragma once

#include "classlib/frames/skins/WKSkinComponents.h"
#include "platform/mfc/mfc.h"

class CWKSkin {
 public:
  CWKSkin() = default;
  CWKSkin(const CWKSkin&) = delete;
  CWKSkin& operator=(const CWKSkin&) = delete;
  // Deletes the components the skin owns.
  virtual ~CWKSkin();

  CString GetName() const { return m_strName; }
  CWKToolbarSkin* GetToolbarSkin() const { return m_pToolbarSkin; }
  CWKMenuSkin* GetMenuSkin() const { return m_pMenuSkin; }
  CWKDockbarSkin* GetDockbarSkin() const { return m_pDockbarSkin; }
  CWKTabSkin* GetTabSkin() const { return m_pTabSkin; }
  CWKShortcutBarSkin* GetShortcutBarSkin() const { return m_pShortcutBarSkin; }
  CWKMiniFrameSkin* GetMiniFrameSkin() const { return m_pMiniFrameSkin; }
  CWKStatusbarSkin* GetStatusbarSkin() const { return m_pStatusbarSkin; }

 protected:
  CString m_strName;
  CWKToolbarSkin* m_pToolbarSkin = nullptr;
  CWKMenuSkin* m_pMenuSkin = nullptr;
  CWKToolbarSkin* m_pToolbarSkin2 = nullptr;  // built with the skin; no control looks it up
  CWKDockbarSkin* m_pDockbarSkin = nullptr;
  CWKTabSkin* m_pTabSkin = nullptr;
  CWKShortcutBarSkin* m_pShortcutBarSkin = nullptr;
  CWKMiniFrameSkin* m_pMiniFrameSkin = nullptr;
  CWKStatusbarSkin* m_pStatusbarSkin = nullptr;
  CWKFrameSkin* m_pFrameSkin = nullptr;  // built with the skin; no control looks it up
  CMapStringToString m_mapProperties{10};
};

class CWKSkinClassic : public CWKSkin {
 public:
  CWKSkinClassic();
};

class CWKSkinXP : public virtual CWKSkin {
 public:
  CWKSkinXP();

  // Colour arithmetic; every result channel is clamped to 0..255.
  static COLORREF OffsetColor(COLORREF clr, int dRed, int dGreen, int dBlue);
  static COLORREF ScaleColor(COLORREF clr, float fRed, float fGreen, float fBlue);
  // Single-precision weights, summed without intermediate rounding and truncated: weights that
  // add to 1 on paper may give 254 for two white inputs, which the flat look's colours rely on.
  static COLORREF BlendColors(COLORREF clr1, COLORREF clr2, COLORREF clr3, float w1, float w2, float w3);
  static COLORREF InvertColor(COLORREF clr);

  // The palette, from the system colours at every call.
  COLORREF GetBackgroundColor() const;
  COLORREF GetMenuBackgroundColor() const;
  COLORREF GetHotItemColor() const;
  COLORREF GetPressedItemColor() const;
  COLORREF GetCheckedItemColor() const;
  COLORREF GetHighlightBorderColor() const;
  COLORREF GetTextColor() const;
  COLORREF GetHighlightTextColor() const;
  COLORREF GetLightShadowColor() const;
  COLORREF GetLighterShadowColor() const;
  COLORREF GetDarkShadowColor() const;
  COLORREF GetDarkFaceColor() const;
  COLORREF GetLightFaceColor() const;
  COLORREF GetDimTextColor() const;
  COLORREF GetPaneBorderColor() const;

  // Paints the bitmap's top-left cx by cy pixels at (x, y) except where they equal
  // clrTransparent, which leave the destination as it was.
  static void DrawTransparentBitmap(CBitmap* pBitmap, CDC* pDC, int x, int y, int cx, int cy, COLORREF clrTransparent);

  // One caption button (nType 0 close, 1 minimise, 2 maximise, 3 restore) in the flat look,
  // pRect in window coordinates of pWnd: hot or pressed by the cursor and the capture, latched
  // buttons tinted, the glyph inverted on an active caption.
  void DrawCaptionButton(CDC* pDC, const RECT* pRect, UINT nType, BOOL bLatched, BOOL bActive, COLORREF clrBack,
                         CWnd* pWnd) const;
};
