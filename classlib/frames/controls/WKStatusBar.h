// A status bar whose panes may carry, besides text, a progress control (optionally after room for
// a percentage), a bitmap with a transparent colour and an alignment, a cursor and a font of their
// own. Stretch panes share the spare width. Painting goes through the current status bar skin.
#pragma once

#include <memory>
#include <vector>

#include "classlib/frames/skins/WKSkinnedApp.h"
#include "platform/mfc/mfc.h"

// Pane style bits beyond the standard ones.
#define WK_SBPS_PROGRESS 0x02000000  // the pane shows its progress control
#define WK_SBPS_NOIMAGE 0x04000000   // the pane's bitmap is not drawn

// Sent to the parent on a double click on a pane: wParam the pane's id, lParam 0.
#define WM_WKSB_PANEDBLCLK (WM_APP + 0xCE)

// How a pane's bitmap sits in the pane.
enum {
  WK_SBIMAGE_STRETCH = 1,       // fills the pane
  WK_SBIMAGE_LEFT = 2,          // squeezed into the pane when larger
  WK_SBIMAGE_CENTER = 3,
  WK_SBIMAGE_RIGHT = 4,
  WK_SBIMAGE_LEFT_CUT = 5,      // the part that fits is shown unscaled
  WK_SBIMAGE_CENTER_CUT = 6,
  WK_SBIMAGE_RIGHT_CUT = 7,
};

struct WKSBIMAGE {
  CBitmap* pBitmap = nullptr;  // not owned
  int cx = 0;
  int cy = 0;
  int nAlign = WK_SBIMAGE_LEFT;
  COLORREF clrTransparent = RGB(255, 0, 255);
};

struct WKSBPROGRESS {
  CProgressCtrl ctrl;
  CRect rect;
  BOOL bRoomForPercent = FALSE;
  BOOL bCreated = FALSE;
};

class CWKStatusBar : public CStatusBar {
  DECLARE_DYNAMIC(CWKStatusBar)

 public:
  CWKStatusBar() = default;
  ~CWKStatusBar() override;

  CWKStatusbarSkin* GetStatusbarSkin();

  // The pane's item rectangle less its borders; FALSE when the pane has no room.
  BOOL GetPaneInnerRect(int nIndex, LPRECT pRect, BOOL bShrinkBottom);
  // bParts: the panes' edges (stretch panes sharing the spare width) and the progress controls'
  // places; bTexts: panes whose shown text is stale get it again.
  void RecalcLayout(BOOL bParts, BOOL bTexts);

  // Per-pane extras; null (or FALSE) removes them. The bar keeps its own copies of the records.
  void SetPaneCursor(int nIndex, HCURSOR hCursor);
  void SetPaneFont(int nIndex, CFont* pFont);
  void SetPaneImage(int nIndex, CBitmap* pBitmap, int nAlign, COLORREF clrTransparent);
  // Gives the pane a progress control (made at the next layout) and sets WK_SBPS_PROGRESS.
  void SetPaneProgress(int nIndex, BOOL bProgress, BOOL bRoomForPercent = FALSE);
  CProgressCtrl* GetPaneProgress(int nIndex);
  HCURSOR GetPaneCursor(int nIndex) const;
  CFont* GetPaneFont(int nIndex) const;
  int GetPaneCount() const { return int(m_panes.size()); }
  int GetMinHeight() const { return m_nMinHeight; }

  // Draws each pane's bitmap onto the bar (after the skin has drawn the panes).
  void DrawPaneImages(CDC* pDC);
  // The pane's content, for panes the skin does not draw itself.
  virtual void DrawItem(LPDRAWITEMSTRUCT pDraw);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The tables hold one entry per pane; they follow the pane count.
  void SyncTables();
  int PercentGapWidth(int nIndex);
  BOOL CreatePaneProgress(int nIndex);
  int PaneAt(CPoint client) const;

  std::vector<HCURSOR> m_cursors;
  std::vector<std::unique_ptr<WKSBIMAGE>> m_images;
  std::vector<std::unique_ptr<WKSBPROGRESS>> m_progress;
  std::vector<CFont*> m_fonts;
  CDC m_dcMem;
  CWKStatusbarSkin* m_pStatusbarSkin = nullptr;
  int m_nMinHeight = 0;
};

namespace vx::frames {
// Where a bitmap of cx by cy pixels goes in a pane's inner rectangle under an alignment code:
// the destination box and the part of the bitmap (from its top left) that is drawn into it.
struct PaneImagePlacement {
  CRect dest;
  CSize source;
};
PaneImagePlacement PlacePaneImage(const CRect& inner, int cx, int cy, int nAlign);
}  // namespace vx::frames
