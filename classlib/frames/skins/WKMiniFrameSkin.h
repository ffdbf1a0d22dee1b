// The look of the small floating frames of bars, and the border of skinned frames.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKMiniFrameSkin {
 public:
  virtual ~CWKMiniFrameSkin() = default;
  virtual void DrawNonClient(CMiniDockFrameWnd* pFrame) = 0;
  virtual BOOL OnNcActivate(BOOL bActive, CMiniDockFrameWnd* pFrame) = 0;
  virtual void DrawCaption(CMiniDockFrameWnd* pFrame) = 0;
  // Draws the caption buttons the skin owns; FALSE when it owns none (the window draws its own).
  virtual BOOL UpdateCaptionButtons(CMiniDockFrameWnd* pFrame) = 0;
};

class CWKMiniFrameSkinClassic : public CWKMiniFrameSkin {
 public:
  void DrawNonClient(CMiniDockFrameWnd* pFrame) override;
  BOOL OnNcActivate(BOOL bActive, CMiniDockFrameWnd* pFrame) override;
  void DrawCaption(CMiniDockFrameWnd*) override {}
  BOOL UpdateCaptionButtons(CMiniDockFrameWnd*) override { return FALSE; }
};

class CWKMiniFrameSkinXP : public CWKSkinXPComponent<CWKMiniFrameSkin> {
 public:
  explicit CWKMiniFrameSkinXP(CWKSkinXP* pSkin);
  void DrawNonClient(CMiniDockFrameWnd* pFrame) override;
  BOOL OnNcActivate(BOOL, CMiniDockFrameWnd*) override { return TRUE; }  // the caption never changes
  void DrawCaption(CMiniDockFrameWnd* pFrame) override;
  BOOL UpdateCaptionButtons(CMiniDockFrameWnd* pFrame) override;
  // In window coordinates: the caption and its close button.
  static CRect CaptionRect(CWnd* pFrame);
  static CRect CloseButtonRect(CWnd* pFrame);

 protected:
  CFont m_fontCaption;  // "Tahoma BOLD", 8.5 points
  int m_nCloseState = 0;  // 0 plain, 1 hot, 2 pressed: what was drawn last
};

class CWKFrameSkin {
 public:
  virtual ~CWKFrameSkin() = default;
  virtual void DrawBorder(CWnd* pWnd) = 0;
  virtual RECT* AdjustBorderRect(RECT* pRect) = 0;
};

class CWKFrameSkinClassic : public CWKFrameSkin {
 public:
  void DrawBorder(CWnd*) override {}
  RECT* AdjustBorderRect(RECT* pRect) override { return pRect; }
};

class CWKFrameSkinXP : public CWKSkinXPComponent<CWKFrameSkin> {
 public:
  using CWKSkinXPComponent::CWKSkinXPComponent;
  void DrawBorder(CWnd* pWnd) override;
  RECT* AdjustBorderRect(RECT* pRect) override;
};
