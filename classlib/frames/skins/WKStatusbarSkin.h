// What paints a status bar with image and progress panes: the whole bar (its WM_PAINT), the
// panes' backgrounds, their borders and the size grip.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKStatusBar;

class CWKStatusbarSkin {
 public:
  virtual ~CWKStatusbarSkin() = default;
  virtual void DrawBar(CWKStatusBar* pBar) = 0;
  virtual void FillPanes(CDC* pDC, CWKStatusBar* pBar) = 0;
  virtual void DrawPaneBorders(CDC* pDC, CWKStatusBar* pBar) = 0;
  virtual void DrawSizeGrip(CDC* pDC, CWKStatusBar* pBar) = 0;
};

// The standard control paints; the bar's images go on top.
class CWKStatusbarSkinClassic : public CWKStatusbarSkin {
 public:
  void DrawBar(CWKStatusBar* pBar) override;
  void FillPanes(CDC*, CWKStatusBar*) override {}
  void DrawPaneBorders(CDC*, CWKStatusBar*) override {}
  void DrawSizeGrip(CDC*, CWKStatusBar*) override {}
};

// Flat panes framed in the pane border colour, indicator panes greyed while their key is off.
class CWKStatusbarSkinXP : public CWKSkinXPComponent<CWKStatusbarSkin> {
 public:
  using CWKSkinXPComponent::CWKSkinXPComponent;
  void DrawBar(CWKStatusBar* pBar) override;
  void FillPanes(CDC* pDC, CWKStatusBar* pBar) override;
  void DrawPaneBorders(CDC* pDC, CWKStatusBar* pBar) override;
  void DrawSizeGrip(CDC* pDC, CWKStatusBar* pBar) override;
};
