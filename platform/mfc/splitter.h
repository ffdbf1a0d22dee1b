// CSplitterWnd (static): a grid of panes with split bars between them. Pane (row, col) has the id
// AFX_IDW_PANE_FIRST + row * 16 + col. Each row and column has an ideal size and a minimum;
// RecalcLayout gives every column but the last its ideal size (what is left, at most) and the
// last the rest. Dragging a bar moves it (a derived class may refuse by not passing
// WM_LBUTTONDOWN on, or by overriding StartTracking).
#pragma once

#include <vector>

#include "platform/mfc/docview.h"

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  CSplitterWnd() = default;

  BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_PANE_FIRST);
  virtual BOOL CreateView(int row, int col, CRuntimeClass* view_class, SIZE initial, CCreateContext* context);

  int GetRowCount() const { return int(rows_.size()); }
  int GetColumnCount() const { return int(cols_.size()); }
  void GetRowInfo(int row, int& cur, int& min) const;
  void SetRowInfo(int row, int ideal, int min);
  void GetColumnInfo(int col, int& cur, int& min) const;
  void SetColumnInfo(int col, int ideal, int min);
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  BOOL IsChildPane(CWnd* wnd, int* row, int* col) const;
  virtual void RecalcLayout();

  // Bars: 0 for none, else 1 + the column of a vertical bar (its left pane) or 101 + the row
  // of a horizontal one.
  virtual int HitTest(CPoint point) const;
  virtual void StartTracking(int hit);
  virtual void StopTracking(BOOL accept);
  virtual void OnDrawSplitter(CDC* dc, const CRect& rect);
  virtual void OnInvertTracker(const CRect& rect);

  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnCaptureChanged();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);

  int m_cxSplitter = 6, m_cySplitter = 6;  // bar thickness
  int m_cxSplitterGap = 6, m_cySplitterGap = 6;
  BOOL m_bTracking = FALSE;

 protected:
  struct RowColInfo {
    int nMinSize = 10;
    int nIdealSize = 0;
    int nCurSize = 0;
  };
  std::vector<RowColInfo> rows_, cols_;
  CRect rect_tracker_;
  CPoint track_offset_;
  int track_hit_ = 0;
  DECLARE_MESSAGE_MAP()

 private:
  static void Layout(std::vector<RowColInfo>& info, int total, int bar);
  CRect BarRect(int hit) const;
};
