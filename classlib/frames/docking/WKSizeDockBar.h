// The dock bar of one frame edge when it holds sizeable bars: each row's length is shared among
// its sizeable bars in proportion to their sizes, every bar of a row gets the row's thickness,
// splitters between bars and along rows let the user move the boundaries, and one bar can be
// maximised in its row.
#pragma once

#include <memory>
#include <vector>

#include "classlib/frames/skins/WKDockbarSkin.h"
#include "platform/mfc/mfc.h"

class CWKSizeControlBar;

// A boundary the user drags: between two bars of a row (a line across the row) or along a row's
// inner edge (a line along it).
struct WKSplitterRecord {
  enum : BYTE { kVertical = 1, kHorizontal = 2 };
  CRect rect;       // dock bar client coordinates
  BYTE orientation;  // kVertical: a vertical line; kHorizontal: a horizontal line
  int nBarIndex;    // the bar array index of the bar after it
};

// What one row holds, over its live visible bars.
struct WKRowStats {
  int nSizeableLength = 0;
  int nFixedLength = 0;  // other bars, plus a splitter's room between two sizeable non-tool bars
  int nMaxThickness = 0;
  int nMaxFixedThickness = 0;
  int nSizeableCount = 0;
  int nBarCount = 0;
  int nTotalLength = 0;
  int nMinTrackY = 0, nMinTrackX = 0;
};

class CWKSizeDockBar : public CDockBar {
  DECLARE_DYNAMIC(CWKSizeDockBar)

 public:
  static constexpr int kSplitter = 8;    // room between two sizeable bars of a row
  static constexpr int kRowSplitter = 4;  // room along a row's inner edge
  static constexpr int kMaximizedOthers = 21;

  CWKSizeDockBar();
  ~CWKSizeDockBar() override;

  CControlBar* GetFirstControlBar() const;
  int FindRowOfRect(CControlBar* pBar, const RECT& rect) const;
  int CountOthersInRow(CControlBar* pBar, const RECT& rect) const;
  void MaximizeInRow(CWKSizeControlBar* pBar, BOOL bMaximize);
  void MakeRoomInRow(CControlBar* pBar);
  UINT ComputeSignature() const;
  int TakeFromBefore(int nIndex, int nAmount, BOOL bApply, int* pCount = nullptr);
  int TakeFromAfter(int nIndex, int nAmount, BOOL bApply, int* pCount = nullptr);
  WKRowStats GetRowStats(int nStart, CControlBar* pExclude = nullptr) const;
  BOOL SizeRow(int nStart, int nLength);
  BOOL SizeAllRows(int nLength);
  // The live bar at an index: null for row ends, placeholders and destroyed bars.
  CControlBar* BarAt(int nIndex) const;
  int RowStart(int nIndex) const;
  int RowEnd(int nIndex) const;  // the index of the row's null entry
  BOOL IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }
  int Length(CControlBar* pBar) const;
  int Thickness(CControlBar* pBar) const;
  CWKDockbarSkin* GetDockbarSkin();
  void ClearSignature() { m_nLastSignature = 0xFFFFFFFF; }
  const WKSplitterRecord* SplitterAt(CPoint client) const;
  // Drags `splitter` from `point` (client coordinates) with a rectangle tracker.
  void TrackSplitter(WKSplitterRecord* splitter, CPoint point);

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<std::unique_ptr<WKSplitterRecord>> m_arrSplitters;
  WKSplitterRecord* m_pTrackingSplitter = nullptr;
  HCURSOR m_hcurHorzSplit = nullptr, m_hcurVertSplit = nullptr;
  int m_nLastWidth = 0, m_nLastHeight = 0;
  UINT m_nLastSignature = 0xFFFFFFFF;
  std::vector<CControlBar*> m_arrHiddenBars;
  CWKDockbarSkin* m_pOwnedSkin = nullptr;

 protected:
  void OnLayoutPass(AFX_SIZEPARENTPARAMS* params);
  int TakeFromBars(int nIndex, int step, int nAmount, BOOL bApply, int* pCount);
  void GiveRoomToShownBars();
  void SetLength(CControlBar* pBar, int nLength, BOOL bResize);
  void SetThickness(CControlBar* pBar, int nThickness);
  HCURSOR CursorFor(const WKSplitterRecord* splitter);
};

namespace vx::frames {
// Shares `available` among bars of the given lengths in proportion (truncating); a row whose
// lengths sum to 0 gives everything still left to each bar in turn. The rounding remainder goes
// to no bar.
std::vector<int> ShareLengths(const std::vector<int>& lengths, int available);
// The length a row's sizeable bars share: the row's length less the other bars and splitters,
// plus one border for each bar (neighbours overlap by a border).
inline int AvailableRowLength(int length, int border, const WKRowStats& row) {
  return length + border * row.nBarCount - row.nFixedLength;
}
}  // namespace vx::frames
