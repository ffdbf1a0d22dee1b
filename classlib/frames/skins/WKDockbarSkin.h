// The look of sizeable bars (caption strip, caption buttons, non-client background) and of the
// dock bars that lay them out (splitters, non-client area), in the Classic and the XP style.
#pragma once

#include "classlib/frames/skins/WKSkinXPComponent.h"
#include "platform/mfc/mfc.h"

class CWKSizeControlBar;
class CWKSizeDockBar;
struct WKSplitterRecord;

class CWKDockbarSkin {
 public:
  virtual ~CWKDockbarSkin() = default;
  // The caption strip with its title (docked bars with a strip only).
  virtual void DrawGripper(CDC* pDC, CWKSizeControlBar* pBar) = 0;
  virtual void DrawCloseButton(CDC* pDC, CWKSizeControlBar* pBar) = 0;
  virtual void DrawMaximizeButton(CDC* pDC, CWKSizeControlBar* pBar) = 0;
  // The room between two caption buttons.
  virtual int* GetButtonGap() = 0;
  virtual void DrawNonClientBackground(CDC* pDC, const CRect& rect, CWKSizeControlBar* pBar) = 0;
  virtual void DrawSplitter(CDC* pDC, const WKSplitterRecord* pSplitter, CWKSizeDockBar* pDockBar) = 0;
  virtual void DrawDockBarNonClient(CWKSizeDockBar* pDockBar) = 0;
};

class CWKDockbarSkinClassic : public CWKDockbarSkin {
 public:
  CWKDockbarSkinClassic();
  void DrawGripper(CDC* pDC, CWKSizeControlBar* pBar) override;
  void DrawCloseButton(CDC* pDC, CWKSizeControlBar* pBar) override;
  void DrawMaximizeButton(CDC* pDC, CWKSizeControlBar* pBar) override;
  int* GetButtonGap() override { return &m_nButtonGap; }
  void DrawNonClientBackground(CDC* pDC, const CRect& rect, CWKSizeControlBar* pBar) override;
  void DrawSplitter(CDC* pDC, const WKSplitterRecord* pSplitter, CWKSizeDockBar* pDockBar) override;
  void DrawDockBarNonClient(CWKSizeDockBar*) override {}

 protected:
  CFont m_fontCaption;       // 10 points, horizontal captions
  CFont m_fontSmallCaption;  // 8 points, solid and turned captions
  int m_nButtonGap = 2;
};

class CWKDockbarSkinXP : public CWKSkinXPComponent<CWKDockbarSkin> {
 public:
  explicit CWKDockbarSkinXP(CWKSkinXP* pSkin);
  void DrawGripper(CDC* pDC, CWKSizeControlBar* pBar) override;
  void DrawCloseButton(CDC* pDC, CWKSizeControlBar* pBar) override;
  void DrawMaximizeButton(CDC* pDC, CWKSizeControlBar* pBar) override;
  int* GetButtonGap() override { return &m_nButtonGap; }
  void DrawNonClientBackground(CDC* pDC, const CRect& rect, CWKSizeControlBar* pBar) override;
  void DrawSplitter(CDC* pDC, const WKSplitterRecord* pSplitter, CWKSizeDockBar* pDockBar) override;
  void DrawDockBarNonClient(CWKSizeDockBar* pDockBar) override;

 protected:
  CFont m_fontCaption;  // "Tahoma BOLD", 8.5 points
  int m_nButtonGap = 3;
};

namespace vx::frames {
// Draws `text` along a caption strip (window coordinates): upwards when the strip stands upright,
// centred across it, cut to its length with an ellipsis. Returns the length the title took.
int DrawStripTitle(CDC* pDC, const CString& text, const CRect& strip, CFont* font, COLORREF colour);
// A caption button of the flat look: outlined and filled while hot or pressed, with its glyph
// (DFCS_CAPTIONCLOSE, DFCS_CAPTIONMAX or DFCS_CAPTIONRESTORE).
void DrawFlatCaptionButton(CDC* pDC, const CRect& rect, UINT glyph, bool pressed, bool active, CWKSkinXP* skin);
}  // namespace vx::frames
