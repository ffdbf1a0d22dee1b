/*
 * Lays out a grid of child windows with bars between them and lets the user drag those bars. Sizes
 * live in rows_ and cols_, while the panes themselves are looked up by child id whenever they are
 * needed. A drag runs from button press through mouse moves to release, moving only an inverted
 * tracker rectangle; the accepted end turns the tracker's place into an ideal size and lays the
 * grid out again. CreateStatic has to come first, since it sizes both arrays and makes the window
 * that parents the panes.
 */
#include "platform/mfc/splitter.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  {WM_CAPTURECHANGED, 0, 0, 0, kSigVoid, VX_PMSG(void (CCmdTarget::*)(), OnCaptureChanged)},
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
  // The limit of 16 keeps ids unique, because a pane's offset is row * 16 + col: a column 16 in
  // row 0 would share its id with row 1, column 0.
  if (rows < 1 || cols < 1 || rows > 16 || cols > 16 || !parent) return FALSE;
  rows_.assign(size_t(rows), RowColInfo());
  cols_.assign(size_t(cols), RowColInfo());
  RECT r;
  parent->GetClientRect(&r);
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1)));
  return CreateEx(0, cls, nullptr, style | WS_CHILD | WS_CLIPCHILDREN, r, parent, id);
}

// Fills one empty cell. The initial size becomes the ideal size of the whole row and column, so
// the last view made in a row or column decides it.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* view_class, SIZE initial, CCreateContext* context) {
  if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() || GetPane(row, col)) return FALSE;
  rows_[size_t(row)].nIdealSize = initial.cy;
  cols_[size_t(col)].nIdealSize = initial.cx;
  CObject* made = view_class ? view_class->CreateObject() : nullptr;
  auto* wnd = DYNAMIC_DOWNCAST(CWnd, made);
  if (!wnd) {
    // Reached when no object was made or when it is not a CWnd; deleting null does nothing.
    delete made;
    return FALSE;
  }
  CRect r(0, 0, initial.cx, initial.cy);
  if (!wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, UINT(IdFromRowCol(row, col)), context)) {
    return FALSE;  // the view deleted itself
  }
  // The frame's first view becomes its active one.
  if (auto* view = DYNAMIC_DOWNCAST(CView, wnd)) {
    CFrameWnd* frame = GetParentFrame();
    if (frame && !frame->GetActiveView()) frame->SetActiveView(view);
  }
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  // An empty cell, or one whose window has no permanent CWnd, gives null.
  HWND h = m_hWnd ? ::GetDlgItem(m_hWnd, IdFromRowCol(row, col)) : nullptr;
  return h ? FromHandlePermanent(h) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col) const {
  if (!wnd || ::GetParent(wnd->m_hWnd) != m_hWnd) return FALSE;
  // Undoes IdFromRowCol: offset 18 is row 1, column 2. Offsets outside the grid are refused, so
  // other children of the splitter don't count as panes.
  int id = wnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
  if (id < 0 || id / 16 >= GetRowCount() || id % 16 >= GetColumnCount()) return FALSE;
  if (row) *row = id / 16;
  if (col) *col = id % 16;
  return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cur, int& min) const {
  cur = rows_.at(size_t(row)).nCurSize;
  min = rows_.at(size_t(row)).nMinSize;
}
// Shows only after the next RecalcLayout. The minimum does not limit the layout; StopTracking
// alone compares against it. A bad index throws from at().
void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  rows_.at(size_t(row)).nIdealSize = std::max(0, ideal);
  rows_.at(size_t(row)).nMinSize = std::max(0, min);
}
void CSplitterWnd::GetColumnInfo(int col, int& cur, int& min) const {
  cur = cols_.at(size_t(col)).nCurSize;
  min = cols_.at(size_t(col)).nMinSize;
}
void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
  cols_.at(size_t(col)).nIdealSize = std::max(0, ideal);
  cols_.at(size_t(col)).nMinSize = std::max(0, min);
}

// Shares out the total minus the gaps from first to last. With total 400, gap 6 and a first ideal
// of 200, 394 is left, so the sizes are 200 and 194. With total 100 the first is cut to 94 and the
// last gets 0.
void CSplitterWnd::Layout(std::vector<RowColInfo>& info, int total, int bar) {
  int left = std::max(0, total - bar * int(info.size() - 1));
  for (size_t i = 0; i + 1 < info.size(); ++i) {
    info[i].nCurSize = std::clamp(info[i].nIdealSize, 0, left);
    left -= info[i].nCurSize;
  }
  info.back().nCurSize = left;
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  // Both arrays need their current sizes before the loop below places any pane.
  Layout(cols_, client.right, m_cxSplitterGap);
  Layout(rows_, client.bottom, m_cySplitterGap);
  int y = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
      if (CWnd* pane = GetPane(r, c)) pane->MoveWindow(x, y, cols_[size_t(c)].nCurSize, rows_[size_t(r)].nCurSize);
      x += cols_[size_t(c)].nCurSize + m_cxSplitterGap;
    }
    y += rows_[size_t(r)].nCurSize + m_cySplitterGap;
  }
  Invalidate();
}

CRect CSplitterWnd::BarRect(int hit) const {
  RECT client;
  GetClientRect(&client);
  if (hit >= 1 && hit <= 16) {
    int x = 0;
    // The gap is added after each column but the last one counted, so the bar starts right at its
    // left pane's edge. With widths 100 and 150 and gap 6, bar 2 starts at 256.
    for (int c = 0; c < hit; ++c) x += cols_[size_t(c)].nCurSize + (c + 1 < hit ? m_cxSplitterGap : 0);
    return CRect(x, 0, x + m_cxSplitter, client.bottom);
  }
  int y = 0;
  for (int r = 0; r < hit - 100; ++r) y += rows_[size_t(r)].nCurSize + (r + 1 < hit - 100 ? m_cySplitterGap : 0);
  return CRect(0, y, client.right, y + m_cySplitter);
}

int CSplitterWnd::HitTest(CPoint p) const {
  // Vertical bars are tried first, so they win where two bars cross.
  for (int c = 1; c < GetColumnCount(); ++c)
    if (BarRect(c).PtInRect(p)) return c;
  for (int r = 1; r < GetRowCount(); ++r)
    if (BarRect(100 + r).PtInRect(p)) return 100 + r;
  return 0;
}

void CSplitterWnd::OnDrawSplitter(CDC* dc, const CRect& r) {
  dc->FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
  // Only the long sides are edged: a bar 6 wide and 300 high gets its left and right.
  CRect edge = r;
  ::DrawEdge(*dc, &edge, EDGE_RAISED, r.Width() < r.Height() ? (BF_LEFT | BF_RIGHT) : (BF_TOP | BF_BOTTOM));
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  for (int c = 1; c < GetColumnCount(); ++c) OnDrawSplitter(&dc, BarRect(c));
  for (int r = 1; r < GetRowCount(); ++r) OnDrawSplitter(&dc, BarRect(100 + r));
}

void CSplitterWnd::OnSize(UINT type, int, int) {
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

// Inverting the same rectangle twice restores the pixels, so each call that shows the tracker must
// be paired with one that hides it.
void CSplitterWnd::OnInvertTracker(const CRect& r) {
  CClientDC dc(this);
  HGDIOBJ old = ::SelectObject(dc, static_cast<HBRUSH>(*CDC::GetHalftoneBrush()));
  dc.PatBlt(r.left, r.top, r.Width(), r.Height(), PATINVERT);
  ::SelectObject(dc, old);
}

void CSplitterWnd::StartTracking(int hit) {
  if (hit == 0) return;
  track_hit_ = hit;
  rect_tracker_ = BarRect(hit);
  m_bTracking = TRUE;
  SetCapture();
  OnInvertTracker(rect_tracker_);
}

void CSplitterWnd::StopTracking(BOOL accept) {
  if (!m_bTracking) return;
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED, which
  // calls back here with FALSE; the test above then ends that inner call.
  m_bTracking = FALSE;
  OnInvertTracker(rect_tracker_);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!accept) return;
  // The pane before the bar takes the bar's new place; a pane pushed under its minimum closes.
  if (track_hit_ <= 16) {
    // Takes the earlier columns and their gaps off the bar's position to get this column's width.
    // With column 0 at 200 and gap 6, bar 2 dropped at 260 gives column 1 a width of 54; under the
    // minimum it becomes 0.
    int c = track_hit_ - 1, x = rect_tracker_.left;
    for (int i = 0; i < c; ++i) x -= cols_[size_t(i)].nCurSize + m_cxSplitterGap;
    cols_[size_t(c)].nIdealSize = x < cols_[size_t(c)].nMinSize ? 0 : x;
  } else {
    int r = track_hit_ - 101, y = rect_tracker_.top;
    for (int i = 0; i < r; ++i) y -= rows_[size_t(i)].nCurSize + m_cySplitterGap;
    rows_[size_t(r)].nIdealSize = y < rows_[size_t(r)].nMinSize ? 0 : y;
  }
  RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint p) {
  if (m_bTracking) return;
  StartTracking(HitTest(p));
  // Must follow StartTracking, which sets rect_tracker_. The offset keeps the bar from jumping to
  // the pointer; when no bar was hit it goes unused.
  track_offset_ = CPoint(p.x - rect_tracker_.left, p.y - rect_tracker_.top);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint p) {
  if (!m_bTracking) return;
  RECT client;
  GetClientRect(&client);
  CRect next = rect_tracker_;
  if (track_hit_ <= 16) {
    // Holds the whole bar inside the client area, and x alone changes for a vertical bar.
    int x = std::clamp(int(p.x - track_offset_.x), 0, int(client.right) - m_cxSplitter);
    next.OffsetRect(x - next.left, 0);
  } else {
    int y = std::clamp(int(p.y - track_offset_.y), 0, int(client.bottom) - m_cySplitter);
    next.OffsetRect(0, y - next.top);
  }
  // Without a change of place there is nothing to redraw, which avoids flicker.
  if (next == rect_tracker_) return;
  OnInvertTracker(rect_tracker_);
  rect_tracker_ = next;
  OnInvertTracker(rect_tracker_);
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint p) {
  if (!m_bTracking) return;
  // Takes in the release point first, in case no move message reported it.
  OnMouseMove(flags, p);
  StopTracking(TRUE);
}

// Losing the capture cancels the drag and leaves the sizes alone.
void CSplitterWnd::OnCaptureChanged() { StopTracking(FALSE); }

void CSplitterWnd::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_ESCAPE) StopTracking(FALSE);
}

// ---- Views in splitters ----------------------------------------------------------------------

CSplitterWnd* CView::GetParentSplitter(BOOL global) const {
  // Without `global` only the direct parent is looked at; with it the walk climbs past other
  // windows.
  for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, w)) return splitter;
    if (!global || DYNAMIC_DOWNCAST(CFrameWnd, w)) break;  // a frame ends the search
  }
  return nullptr;
}
