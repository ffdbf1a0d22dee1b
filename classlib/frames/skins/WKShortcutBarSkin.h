// What a shortcut bar's look takes from the skin: the background of the bar and its lists, the
// default item text colour, and the frame around a hot, pressed or selected list item.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKShortcutBar;
class CWKSHBListCtrl;

class CWKShortcutBarSkin {
 public:
  virtual ~CWKShortcutBarSkin() = default;
  virtual COLORREF GetBackgroundColor(CWKShortcutBar* pBar) = 0;
  virtual COLORREF GetItemTextColor(CWKShortcutBar* pBar) = 0;
  virtual void DrawItemFrame(CDC* pDC, const CRect& rect, BOOL bHot, BOOL bPressed, CWKSHBListCtrl* pList) = 0;
  virtual void Reserved1(LPVOID) {}
  virtual void Reserved2(LPVOID) {}
};

class CWKShortcutBarSkinClassic : public CWKShortcutBarSkin {
 public:
  COLORREF GetBackgroundColor(CWKShortcutBar* pBar) override;
  COLORREF GetItemTextColor(CWKShortcutBar* pBar) override;
  void DrawItemFrame(CDC* pDC, const CRect& rect, BOOL bHot, BOOL bPressed, CWKSHBListCtrl* pList) override;
};

class CWKShortcutBarSkinXP : public CWKSkinXPComponent<CWKShortcutBarSkin> {
 public:
  using CWKSkinXPComponent::CWKSkinXPComponent;
  COLORREF GetBackgroundColor(CWKShortcutBar* pBar) override;
  COLORREF GetItemTextColor(CWKShortcutBar* pBar) override;
  // Neither hot nor pressed draws nothing.
  void DrawItemFrame(CDC* pDC, const CRect& rect, BOOL bHot, BOOL bPressed, CWKSHBListCtrl* pList) override;
};

namespace vx::frames {
// Every channel moved by `delta` and clamped to 0..255: the light (+64) and dark (-128) edges the
// bar and its lists draw around a colour.
COLORREF ShiftChannels(COLORREF colour, int delta);
}  // namespace vx::frames
