// What draws a cool tool bar beyond the common control's own drawing: gripper, separators,
// non-client area, the customisation mark, the buttons' custom drawing, the flat combo and edit
// frames and the MDI child's buttons on the menu bar.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKCoolToolBar;

// The notification a bar's frame gets before each custom-draw stage (code WM_WKTB_CUSTOMDRAW);
// clearing bDoDefault makes lResult the answer and skips the bar's own drawing.
#define WM_WKTB_CUSTOMDRAW 0x807B
struct WKTBCUSTOMDRAW {
  NMHDR hdr;
  NMTBCUSTOMDRAW* pCustomDraw;
  LRESULT lResult;
  BOOL bDoDefault;
};

class CWKToolbarSkin {
 public:
  virtual ~CWKToolbarSkin() = default;
  virtual void DrawGripper(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) = 0;
  virtual void DrawNonClientArea(CDC* pDC, const CRect& rectWindow, CWKCoolToolBar* pBar) = 0;
  virtual void DrawSeparator(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) = 0;
  virtual void DrawCustomizedButtonMark(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) = 0;
  virtual void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) = 0;
  virtual void OnPaintControl(CWnd* pWnd) = 0;
  virtual void Reserved() {}
  virtual void DrawComboBox(CWnd* pCombo) = 0;
  virtual void DrawEditFrame(CWnd* pEdit) = 0;
  virtual void DrawMDIButtons(CDC* pDC, CWnd* pMenuBar) = 0;

 protected:
  // Offers the stage to the bar's frame; TRUE when the frame answered it (in *pResult).
  static BOOL AskFrame(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar);
};

class CWKToolbarSkinClassic : public CWKToolbarSkin {
 public:
  void DrawGripper(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void DrawNonClientArea(CDC*, const CRect&, CWKCoolToolBar*) override {}
  void DrawSeparator(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void DrawCustomizedButtonMark(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) override;
  void OnPaintControl(CWnd* pWnd) override;
  void DrawComboBox(CWnd*) override {}
  void DrawEditFrame(CWnd*) override {}
  void DrawMDIButtons(CDC* pDC, CWnd* pMenuBar) override;
};

class CWKToolbarSkinXP : public CWKSkinXPComponent<CWKToolbarSkin> {
 public:
  using CWKSkinXPComponent::CWKSkinXPComponent;
  void DrawGripper(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void DrawNonClientArea(CDC* pDC, const CRect& rectWindow, CWKCoolToolBar* pBar) override;
  void DrawSeparator(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void DrawCustomizedButtonMark(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) override;
  void OnCustomDraw(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) override;
  void OnPaintControl(CWnd* pWnd) override;
  void DrawComboBox(CWnd* pCombo) override;
  void DrawEditFrame(CWnd* pEdit) override;
  void DrawMDIButtons(CDC* pDC, CWnd* pMenuBar) override;

 private:
  void DrawButton(CDC* pDC, int index, const TBBUTTON& b, const CRect& rect, CWKCoolToolBar* pBar);
  // The drop-down part is as wide as the arrow glyph plus 4 pixels.
  static int ArrowPartWidth(CDC* pDC);
  static void DrawArrow(CDC* pDC, const CRect& part, COLORREF colour);
  // The image's shape in the shadow colour (shadows and images without a disabled list).
  static void DrawMonoImage(CDC* pDC, HIMAGELIST list, int index, int x, int y, int cx, int cy);
};
