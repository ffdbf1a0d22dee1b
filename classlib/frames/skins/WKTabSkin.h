// What paints the library's tab controls: the tab strip of a tab view container, the page border,
// the strip's scroll arrows (through a skinned spin) and the control's non-client frame.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKTabSkin {
 public:
  virtual ~CWKTabSkin() = default;
  // WM_PAINT of a tab control.
  virtual void DrawTabs(CWnd* pTabCtrl) = 0;
  // WM_PAINT of the up-down control that scrolls a tab strip.
  virtual void DrawSpin(CWnd* pSpin) = 0;
  // The border round the page area.
  virtual void DrawBorder(CDC* pDC, const CRect& rect, CWnd* pWnd) = 0;
  // WM_NCPAINT of a tab control.
  virtual void DrawNonClient(CWnd* pWnd) = 0;
  // Widens the page rectangle over thin tab borders.
  virtual void AdjustPageRect(CRect& rect, int nAmount, CWnd* pTabCtrl) = 0;
};

// The platform's own tab look with a sunken page border.
class CWKTabSkinClassic : public CWKTabSkin {
 public:
  void DrawTabs(CWnd* pTabCtrl) override;
  void DrawSpin(CWnd* pSpin) override;
  void DrawBorder(CDC* pDC, const CRect& rect, CWnd* pWnd) override;
  void DrawNonClient(CWnd* pWnd) override;
  void AdjustPageRect(CRect&, int, CWnd*) override {}
};

// Flat tabs painted off screen, the selected one last, and flat triangle scroll arrows.
class CWKTabSkinXP : public CWKSkinXPComponent<CWKTabSkin> {
 public:
  explicit CWKTabSkinXP(CWKSkinXP* skin);
  ~CWKTabSkinXP() override;
  void DrawTabs(CWnd* pTabCtrl) override;
  void DrawSpin(CWnd* pSpin) override;
  void DrawBorder(CDC* pDC, const CRect& rect, CWnd* pWnd) override;
  void DrawNonClient(CWnd* pWnd) override;
  void AdjustPageRect(CRect& rect, int nAmount, CWnd* pTabCtrl) override;

 private:
  void DrawTabFace(CDC* pDC, CTabCtrl* pTab, int index, const CRect& rect, BOOL bSelected);
  void DrawTabEdges(CDC* pDC, CTabCtrl* pTab, int index, const CRect& rect, BOOL bSelected, const CRect& display);

  HPEN m_hShadowPen;
  HFONT m_hFont;
  HBRUSH m_hDimBrush;
  HPEN m_hDimPen;
};

namespace vx::frames {
// The client area in the coordinates of the window's own device context (GetWindowDC).
CRect ClientRectInWindow(HWND hwnd);
}  // namespace vx::frames
