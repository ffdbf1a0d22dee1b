/*
 * Lays out docked bars in rows, shares each row's length among its sizeable bars and lets the user
 * drag the splitters between panes and along rows. Rows are runs of non-null entries in m_arrBars
 * from index 1 on, each closed by a null entry. WM_SIZEPARENT first runs OnLayoutPass, which
 * adjusts the bars' stored docked sizes, and then the base class, whose layout uses
 * CalcFixedLayout to place the bars and rebuild m_arrSplitters. Splitter drags and maximising edit
 * the same stored sizes, record a fresh m_nLastSignature so that the next pass does not share the
 * lengths out again, and then ask the frame for a layout.
 */
#include "classlib/frames/docking/WKSizeDockBar.h"

#include <algorithm>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/frames/docking/WKSizeControlBar.h"
#include "classlib/frames/docking/WKSizeToolBar.h"
#include "classlib/frames/skins/WKSkinnedApp.h"
#include "classlib/frames/toolbar/WKRectTracker.h"

IMPLEMENT_DYNAMIC(CWKSizeDockBar, CDockBar)

namespace {
constexpr int kCursorHorzSplit = 30980;  // over a splitter that is a vertical line
constexpr int kCursorVertSplit = 30981;

// Null for a bar of another class; the code below uses that as its test for a bar of fixed size.
CWKSizeControlBar* AsSizeable(CControlBar* bar) { return DYNAMIC_DOWNCAST(CWKSizeControlBar, bar); }
// A sizeable bar that is not a tool bar: these are the ones with splitters between them.
bool IsPane(CControlBar* bar) { return AsSizeable(bar) && !DYNAMIC_DOWNCAST(CWKSizeToolBar, bar); }

int Border(bool horz) { return ::GetSystemMetrics(horz ? SM_CXBORDER : SM_CYBORDER); }
}  // namespace

// Scales the lengths in proportion to fill `available`: {300, 100} into 200 gives {150, 50}.
// Division rounds down, so a few pixels can stay unassigned: {1, 1, 1} into 100 gives 33 each.
// When the lengths add up to zero there is no proportion, so the first entry takes everything and
// the rest get 0. A negative `available` gives zeros.
std::vector<int> vx::frames::ShareLengths(const std::vector<int>& lengths, int available) {
  int total = 0;
  for (int l : lengths) total += l;
  std::vector<int> out;
  int left = available;
  for (int l : lengths) {
    // The product is formed in 64 bits because two large lengths could overflow an int.
    int share = total > 0 ? int(int64_t(l) * available / total) : left;
    share = std::max(0, share);
    out.push_back(share);
    left -= share;
  }
  return out;
}

CWKSizeDockBar::CWKSizeDockBar() = default;
CWKSizeDockBar::~CWKSizeDockBar() { delete m_pOwnedSkin; }

// The bars draw their own frames; painting the splitters must not cover them.
BOOL CWKSizeDockBar::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style |= WS_CLIPCHILDREN;
  return CDockBar::PreCreateWindow(cs);
}

CWKDockbarSkin* CWKSizeDockBar::GetDockbarSkin() {
  return vx::frames::LookupSkinComponent<CWKDockbarSkinClassic>(m_pOwnedSkin, &CWKSkin::GetDockbarSkin);
}

// Null for an index out of range, a row separator or a bar without a live window. A null result
// therefore does not mark the end of a row; loops that walk a row test m_arrBars itself for that.
CControlBar* CWKSizeDockBar::BarAt(int nIndex) const {
  if (nIndex < 0 || size_t(nIndex) >= m_arrBars.size()) return nullptr;
  CControlBar* bar = GetDockedControlBar(nIndex);
  return bar && bar->m_hWnd && ::IsWindow(bar->m_hWnd) ? bar : nullptr;
}

CControlBar* CWKSizeDockBar::GetFirstControlBar() const {
  // Slot 0 holds no bar, so the first one can only be at index 1.
  return m_arrBars.size() < 2 ? nullptr : GetDockedControlBar(1);
}

// Given the index of a row's closing null entry, this still finds the start of that row, because
// only the entries before nIndex are tested.
int CWKSizeDockBar::RowStart(int nIndex) const {
  while (nIndex > 1 && m_arrBars[size_t(nIndex - 1)]) --nIndex;
  return std::max(nIndex, 1);
}

// The result is one past the row's last entry: the index of the closing null entry, or the array
// size.
int CWKSizeDockBar::RowEnd(int nIndex) const {
  while (size_t(nIndex) < m_arrBars.size() && m_arrBars[size_t(nIndex)]) ++nIndex;
  return nIndex;
}

// Measures the window as it stands now, not the stored docked size. The two differ between a
// change of the stored size and the layout that applies it.
int CWKSizeDockBar::Length(CControlBar* pBar) const {
  CRect r;
  pBar->GetWindowRect(&r);
  return std::max(0, int(IsHorz() ? r.Width() : r.Height()));
}

int CWKSizeDockBar::Thickness(CControlBar* pBar) const {
  CRect r;
  pBar->GetWindowRect(&r);
  return std::max(0, int(IsHorz() ? r.Height() : r.Width()));
}

// Stores the length and, outside a layout query, resizes the window at once so that later Length()
// calls see it. The resize uses the stored thickness too, so a new thickness has to be set before
// this call. Bars of fixed size are left alone.
void CWKSizeDockBar::SetLength(CControlBar* pBar, int nLength, BOOL bResize) {
  CWKSizeControlBar* bar = AsSizeable(pBar);
  if (!bar) return;
  CSize& size = bar->DockedSizeFor(m_dwStyle);
  (IsHorz() ? size.cx : size.cy) = std::max(0, nLength);
  if (bResize && !m_bLayoutQuery) {
    bar->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Only stores the value; the window takes it at the next SetLength with bResize or the next
// layout.
void CWKSizeDockBar::SetThickness(CControlBar* pBar, int nThickness) {
  if (CWKSizeControlBar* bar = AsSizeable(pBar)) (IsHorz() ? bar->m_sizeHorzDocked.cy : bar->m_sizeVertDocked.cx) = nThickness;
}

// Sums up the visible bars from nStart to the end of the row, leaving out pExclude. nFixedLength
// is what cannot be shared out: the bars of fixed size plus a splitter for each pair of
// neighbouring panes.
WKRowStats CWKSizeDockBar::GetRowStats(int nStart, CControlBar* pExclude) const {
  WKRowStats s;
  bool previous_pane = false;
  for (int i = nStart; size_t(i) < m_arrBars.size() && m_arrBars[size_t(i)]; ++i) {
    CControlBar* bar = BarAt(i);
    if (!bar || bar == pExclude || !bar->IsVisible()) continue;
    int length = Length(bar), thickness = Thickness(bar);
    ++s.nBarCount;
    if (AsSizeable(bar)) {
      ++s.nSizeableCount;
      s.nSizeableLength += length;
      // Must match the condition under which CalcFixedLayout inserts a splitter, or the shares
      // would not add up to the room the row really has.
      if (IsPane(bar) && previous_pane) s.nFixedLength += kSplitter;
    } else {
      s.nFixedLength += length;
      s.nMaxFixedThickness = std::max(s.nMaxFixedThickness, thickness);
    }
    previous_pane = IsPane(bar);
    s.nMaxThickness = std::max(s.nMaxThickness, thickness);
    // Zeroed first, so a bar that leaves ptMinTrackSize alone adds no minimum to the row.
    MINMAXINFO info = {};
    bar->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    s.nMinTrackX = std::max(s.nMinTrackX, int(info.ptMinTrackSize.x));
    s.nMinTrackY = std::max(s.nMinTrackY, int(info.ptMinTrackSize.y));
  }
  s.nTotalLength = s.nFixedLength + s.nSizeableLength;
  return s;
}

// Fits the row's sizeable bars to nLength in proportion to their current window lengths and gives
// them the thickness of the row's thickest bar. FALSE means the row has no visible sizeable bar
// and nothing was changed.
BOOL CWKSizeDockBar::SizeRow(int nStart, int nLength) {
  WKRowStats s = GetRowStats(nStart);
  if (s.nSizeableCount == 0) return FALSE;
  // Neighbouring docked bars overlap by one border, so each bar gets a border back.
  int available = vx::frames::AvailableRowLength(nLength, Border(IsHorz()), s);
  std::vector<CControlBar*> bars;
  std::vector<int> lengths;
  for (int i = nStart; size_t(i) < m_arrBars.size() && m_arrBars[size_t(i)]; ++i) {
    CControlBar* bar = BarAt(i);
    if (bar && bar->IsVisible() && AsSizeable(bar)) {
      bars.push_back(bar);
      lengths.push_back(Length(bar));
    }
  }
  std::vector<int> shares = vx::frames::ShareLengths(lengths, available);
  for (size_t k = 0; k < bars.size(); ++k) {
    // Thickness goes first because SetLength resizes the window with both stored dimensions.
    SetThickness(bars[k], s.nMaxThickness);
    SetLength(bars[k], shares[k], TRUE);
  }
  return TRUE;
}

BOOL CWKSizeDockBar::SizeAllRows(int nLength) {
  BOOL changed = FALSE;
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    // A bar entry right after a null one starts a row.
    if (m_arrBars[i] && !m_arrBars[i - 1]) changed |= SizeRow(int(i), nLength);
  }
  return changed;
}

// A number that depends on which bars are visible and where they stand, but not on their sizes.
// With panes at 1 and 2 and null entries at 0 and 3, the accumulator runs 0, 2, 5, 10 and the
// result is (10 << 8) | 2 = 2562; with the second pane hidden it is (4 << 8) | 1 = 1025.
UINT CWKSizeDockBar::ComputeSignature() const {
  UINT accumulator = 0, visible = 0;
  for (size_t i = 0; i < m_arrBars.size(); ++i) {
    if (!m_arrBars[i]) {
      accumulator *= 2;
      continue;
    }
    CControlBar* bar = BarAt(int(i));
    if (!bar || !bar->IsVisible()) continue;
    ++visible;
    accumulator += 1 + (IsPane(bar) ? UINT(i) : 0);
  }
  return (accumulator << 8) | (visible & 0xFF);
}

// Shrinks the neighbours of bars that were hidden at the last pass and are visible now, so that a
// bar comes back at its own docked length. With neighbours of 300 and 100 and a returning bar of
// 200, 400 - 200 = 200 is shared out as 150 and 50.
void CWKSizeDockBar::GiveRoomToShownBars() {
  std::vector<CControlBar*> others;
  int shown_length = 0;
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    if (!m_arrBars[i]) {
      // A row is settled when its closing null entry is reached, so this relies on the last row
      // being closed as well.
      if (shown_length > 0 && !others.empty()) {
        std::vector<int> lengths;
        int total = 0;
        for (CControlBar* b : others) {
          lengths.push_back(Length(b));
          total += lengths.back();
        }
        std::vector<int> shares = vx::frames::ShareLengths(lengths, std::max(0, total - shown_length));
        for (size_t k = 0; k < others.size(); ++k) SetLength(others[k], shares[k], TRUE);
      }
      others.clear();
      shown_length = 0;
      continue;
    }
    CControlBar* bar = BarAt(int(i));
    if (!bar || !bar->IsVisible()) continue;
    if (std::find(m_arrHiddenBars.begin(), m_arrHiddenBars.end(), bar) != m_arrHiddenBars.end()) {
      // The products pick cx or cy, which needs IsHorz() to be exactly 0 or 1. The stored size is
      // taken because it is the length the bar had while docked.
      shown_length += AsSizeable(bar) ? AsSizeable(bar)->DockedSizeFor(m_dwStyle).cx * IsHorz() +
                                            AsSizeable(bar)->DockedSizeFor(m_dwStyle).cy * !IsHorz()
                                      : Length(bar);
    } else if (AsSizeable(bar)) {
      others.push_back(bar);
    }
  }
}

// Prepares the stored sizes before the base class lays the bars out. Lengths are shared out again
// only when the dock bar's own length or the signature has changed; otherwise the sizes the user
// set stay as they are.
void CWKSizeDockBar::OnLayoutPass(AFX_SIZEPARENTPARAMS* params) {
  const RECT& r = params->rect;
  int width = r.right - r.left, height = r.bottom - r.top;
  int length = IsHorz() ? width : height;
  bool length_changed = length != (IsHorz() ? m_nLastWidth : m_nLastHeight);
  m_nLastWidth = width;
  m_nLastHeight = height;
  // Needs the hidden list of the previous pass, so it must run before the list is rebuilt below.
  GiveRoomToShownBars();
  m_arrHiddenBars.clear();
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    CControlBar* bar = BarAt(int(i));
    if (bar && !bar->IsVisible()) m_arrHiddenBars.push_back(bar);
  }
  UINT signature = ComputeSignature();
  if (length_changed || signature != m_nLastSignature) {
    SizeAllRows(length);
    m_nLastSignature = signature;
    // These are still the old splitter places; CalcFixedLayout replaces the records later in the
    // same pass.
    for (auto& s : m_arrSplitters) InvalidateRect(&s->rect, TRUE);
  }
}

// Takes a screen rectangle and returns the index of the null entry that closes the row under its
// centre, or the array size when the centre lies beyond the last row. A centre before the first
// row counts as in the first row.
int CWKSizeDockBar::FindRowOfRect(CControlBar*, const RECT& rect) const {
  CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  ScreenToClient(&centre);
  int across = IsHorz() ? centre.y : centre.x;
  // Rows lie where their bars are; a row reaches to its far edge (with its splitter).
  int far_edge = 0;
  bool any = false;
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    if (m_arrBars[i]) {
      CControlBar* bar = BarAt(int(i));
      if (!bar || !bar->IsVisible()) continue;
      CRect br;
      bar->GetWindowRect(&br);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&br), 2);
      far_edge = std::max(far_edge, int(IsHorz() ? br.bottom : br.right));
      any = true;
      continue;
    }
    // Rows without a visible bar take no room and cannot be hit.
    if (!any) continue;
    int reach = far_edge + kRowSplitter;
    if (reach > across) return int(i);
    any = false;
  }
  return int(m_arrBars.size());
}

int CWKSizeDockBar::CountOthersInRow(CControlBar* pBar, const RECT& rect) const {
  int end = FindRowOfRect(pBar, rect);
  if (end <= 0 || size_t(end) > m_arrBars.size()) return 0;
  int count = 0;
  // FindRowOfRect gives the closing entry, so the row is walked backwards from the entry before
  // it. If no row was hit, the walk begins at the last entry and ends at once when that is null.
  for (int i = end - 1; i >= 1 && m_arrBars[size_t(i)]; --i) {
    CControlBar* bar = BarAt(i);
    if (bar && bar != pBar && bar->IsVisible()) ++count;
  }
  return count;
}

// Maximising cuts the other visible panes of the row to kMaximizedOthers and adds what they lose
// to pBar, so the row's total stays the same. Restoring puts back the sizes saved in each bar.
void CWKSizeDockBar::MaximizeInRow(CWKSizeControlBar* pBar, BOOL bMaximize) {
  int at = FindBar(pBar);
  if (at < 0) return;
  int start = RowStart(at), end = RowEnd(at);
  bool keep_saved = false;
  std::vector<CWKSizeControlBar*> others;
  for (int i = start; i < end; ++i) {
    CControlBar* bar = BarAt(i);
    if (bar && bar != pBar && bar->IsVisible() && IsPane(bar)) {
      others.push_back(AsSizeable(bar));
      // Another pane is already maximised, so the current sizes are not the normal ones. The sizes
      // saved earlier are kept, and a later restore returns to the row as it was before the first
      // maximise.
      if (bMaximize && AsSizeable(bar)->m_bMaximized) keep_saved = true;
    }
  }
  int given = 0;
  for (CWKSizeControlBar* other : others) {
    CSize& size = other->DockedSizeFor(m_dwStyle);
    if (bMaximize) {
      if (!keep_saved) other->m_sizeBeforeMaximize = size;
      int& length = IsHorz() ? size.cx : size.cy;
      given += Length(other) - kMaximizedOthers;
      length = kMaximizedOthers;
    } else {
      size = other->m_sizeBeforeMaximize;
    }
    if (other->m_bMaximized) {
      other->m_bMaximized = FALSE;
      other->RedrawCaptionPart(other->m_rectMaximizeButton);
    }
  }
  CSize& own = pBar->DockedSizeFor(m_dwStyle);
  if (bMaximize) {
    if (!keep_saved) pBar->m_sizeBeforeMaximize = own;
    (IsHorz() ? own.cx : own.cy) = Length(pBar) + given;
  } else {
    own = pBar->m_sizeBeforeMaximize;
  }
  // The row's total is unchanged, so the next layout must not share it out again.
  m_nLastSignature = ComputeSignature();
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
  if (pBar->m_bMaximized != bMaximize) {
    pBar->m_bMaximized = bMaximize;
    pBar->RedrawCaptionPart(pBar->m_rectMaximizeButton);
  }
}

// Shrinks the other sizeable bars of pBar's row to make room for it; pBar must already be in
// m_arrBars. With others of 400 and 200 and 150 needed, 600 - 150 = 450 is shared out as 300 and
// 150.
void CWKSizeDockBar::MakeRoomInRow(CControlBar* pBar) {
  int at = FindBar(pBar);
  if (at < 0) return;
  int start = RowStart(at);
  WKRowStats s = GetRowStats(start, pBar);
  CWKSizeControlBar* sizeable = AsSizeable(pBar);
  int own = sizeable ? (IsHorz() ? sizeable->DockedSizeFor(m_dwStyle).cx : sizeable->DockedSizeFor(m_dwStyle).cy) : Length(pBar);
  // The new neighbour also brings a splitter, which nSizeableLength does not include.
  if (sizeable && s.nSizeableCount > 0) own += kSplitter;
  std::vector<CControlBar*> bars;
  std::vector<int> lengths;
  for (int i = start; size_t(i) < m_arrBars.size() && m_arrBars[size_t(i)]; ++i) {
    CControlBar* bar = BarAt(i);
    if (bar && bar != pBar && bar->IsVisible() && AsSizeable(bar)) {
      bars.push_back(bar);
      lengths.push_back(Length(bar));
    }
  }
  std::vector<int> shares = vx::frames::ShareLengths(lengths, std::max(0, s.nSizeableLength - own));
  for (size_t k = 0; k < bars.size(); ++k) SetLength(bars[k], shares[k], TRUE);
}

// Walks the row from nIndex by `step` over the visible sizeable bars, each giving what it can
// until nAmount is found. A negative amount is given to the first bar instead.
int CWKSizeDockBar::TakeFromBars(int nIndex, int step, int nAmount, BOOL bApply, int* pCount) {
  int found = 0, count = 0;
  bool done = false;
  for (int i = nIndex; !done && i >= 1 && size_t(i) < m_arrBars.size() && m_arrBars[size_t(i)]; i += step) {
    CControlBar* bar = BarAt(i);
    if (!bar || !bar->IsVisible() || !AsSizeable(bar)) continue;
    ++count;
    int length = Length(bar), rest = nAmount - found;
    // Example: taking 50 from bars of 30 and 80 empties the first and leaves the second at 60.
    // With a negative amount `rest` is negative, so the first bar passes this test and `length -
    // rest` makes it longer.
    if (length >= rest) {
      if (bApply) SetLength(bar, length - rest, TRUE);
      found = nAmount;
      done = true;
    } else {
      found += length;
      if (bApply) SetLength(bar, 0, TRUE);
    }
  }
  // Counts only the bars visited before the amount was found; a caller that wants the whole side
  // asks for more than the bars can give.
  if (pCount) *pCount = count;
  return found;
}

int CWKSizeDockBar::TakeFromBefore(int nIndex, int nAmount, BOOL bApply, int* pCount) {
  return TakeFromBars(nIndex, -1, nAmount, bApply, pCount);
}

int CWKSizeDockBar::TakeFromAfter(int nIndex, int nAmount, BOOL bApply, int* pCount) {
  int last_far = 0;
  int found = TakeFromBars(nIndex, 1, nAmount, bApply, pCount);
  // Not entered for a negative amount, since nothing found is less than that.
  if (found < nAmount) {
    // Free room between the row's last bar and the dock bar's far edge.
    for (int k = RowStart(std::max(nIndex, 1)); size_t(k) < m_arrBars.size() && m_arrBars[size_t(k)]; ++k) {
      if (CControlBar* bar = BarAt(k); bar && bar->IsVisible()) {
        CRect br;
        bar->GetWindowRect(&br);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&br), 2);
        last_far = std::max(last_far, int(IsHorz() ? br.right : br.bottom));
      }
    }
    int free = std::max(0, (IsHorz() ? m_nLastWidth : m_nLastHeight) - last_far);
    // Free room counts as found though no bar shrinks for it, which lets the bar before the
    // splitter grow into it.
    found += std::min(free, nAmount - found);
  }
  return found;
}

// Rows across the dock bar; in a row the bars side by side, each overlapping the one before by
// a border, with a splitter between two sizeable panes and one along the row's inner edge.
CSize CWKSizeDockBar::CalcFixedLayout(BOOL bStretch, BOOL) {
  BOOL horz = IsHorz();
  bool inner_after = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT)) != 0;
  int border = Border(horz);
  int across = 0, longest = 0;
  m_arrSplitters.clear();
  // A query only measures: LM_COMMIT is left out and no window is moved below.
  DWORD mode = (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) | (m_bLayoutQuery ? 0 : LM_COMMIT);
  size_t start = 1;
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    if (m_arrBars[i]) continue;
    // The row m_arrBars[start..i).
    int thickness = 0;
    // The first walk finds the row's thickness, which the second needs before it can place bars
    // and splitters.
    bool has_pane = false;
    for (size_t j = start; j < i; ++j) {
      CControlBar* bar = BarAt(int(j));
      if (!bar || !bar->IsVisible()) continue;
      CSize size = bar->CalcDynamicLayout(-1, mode);
      thickness = std::max(thickness, int(horz ? size.cy : size.cx));
      has_pane = has_pane || IsPane(bar);
    }
    // A row whose bars are all hidden takes no room and gets no splitter.
    if (thickness > 0) {
      auto add_row_splitter = [&](int at) {
        auto s = std::make_unique<WKSplitterRecord>();
        s->orientation = horz ? WKSplitterRecord::kHorizontal : WKSplitterRecord::kVertical;
        s->rect = horz ? CRect(0, at, 32767, at + kRowSplitter) : CRect(at, 0, at + kRowSplitter, 32767);
        // For top and left dock bars this is two past the row's last entry, for the others it is
        // the row's first entry. TrackSplitter turns it back into a row start and depends on this
        // difference.
        s->nBarIndex = inner_after ? int(i) + 1 : int(start);
        m_arrSplitters.push_back(std::move(s));
      };
      if (has_pane && !inner_after) {
        add_row_splitter(across);
        across += kRowSplitter;
      }
      // Starting one border outside hides the first bar's outer edge. With a border of 1 and fixed
      // bars of 100 and 50, the bars start at -1 and 98, and `longest` becomes 147 + 1 = 148, the
      // far edge of the second.
      int along = -border;
      bool previous_pane = false;
      for (size_t j = start; j < i; ++j) {
        CControlBar* bar = BarAt(int(j));
        if (!bar || !bar->IsVisible()) continue;
        CSize size = bar->CalcDynamicLayout(-1, mode);
        int length = horz ? size.cx : size.cy;
        // Sizeable bars fill the row's thickness; the others keep their own.
        int own_thickness = AsSizeable(bar) ? thickness : int(horz ? size.cy : size.cx);
        if (IsPane(bar) && previous_pane) {
          auto s = std::make_unique<WKSplitterRecord>();
          s->orientation = horz ? WKSplitterRecord::kVertical : WKSplitterRecord::kHorizontal;
          s->rect = horz ? CRect(along, across, along + kSplitter, across + thickness)
                         : CRect(across, along, across + thickness, along + kSplitter);
          s->nBarIndex = int(j);
          m_arrSplitters.push_back(std::move(s));
          along += kSplitter;
        }
        if (!m_bLayoutQuery) {
          if (horz) {
            bar->SetWindowPos(nullptr, along, across, length, own_thickness, SWP_NOZORDER | SWP_NOACTIVATE);
          } else {
            bar->SetWindowPos(nullptr, across, along, own_thickness, length, SWP_NOZORDER | SWP_NOACTIVATE);
          }
          // Its caption strip may have been drawn over while bars moved about the row.
          ::RedrawWindow(bar->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
        }
        along += length - border;
        previous_pane = IsPane(bar);
      }
      across += thickness;
      longest = std::max(longest, along + border);
      if (has_pane && inner_after) {
        add_row_splitter(across);
        across += kRowSplitter;
      }
    }
    start = i + 1;
  }
  // 32767 marked the far end while the longest row was not yet known.
  for (auto& s : m_arrSplitters) {
    // Row splitters run the dock bar's whole length.
    if (horz && s->rect.right == 32767) s->rect.right = std::max(longest, m_nLastWidth);
    if (!horz && s->rect.bottom == 32767) s->rect.bottom = std::max(longest, m_nLastHeight);
  }
  if (bStretch && across > 0) longest = 32767;
  return horz ? CSize(longest, across) : CSize(across, longest);
}

const WKSplitterRecord* CWKSizeDockBar::SplitterAt(CPoint client) const {
  for (auto& s : m_arrSplitters)
    if (s->rect.PtInRect(client)) return s.get();
  return nullptr;
}

// Loads each cursor once, from the resource library if it can and otherwise from the system, and
// caches whichever was found. The cursor members are named after the direction of the drag: a
// vertical line uses m_hcurHorzSplit.
HCURSOR CWKSizeDockBar::CursorFor(const WKSplitterRecord* splitter) {
  if (!splitter) return ::LoadCursorA(nullptr, IDC_ARROW);
  bool vertical_line = splitter->orientation == WKSplitterRecord::kVertical;
  HCURSOR& cached = vertical_line ? m_hcurHorzSplit : m_hcurVertSplit;
  if (!cached) {
    HINSTANCE module = vx::classlib::ResourceLibrary();
    if (module) cached = ::LoadCursorA(module, MAKEINTRESOURCEA(vertical_line ? kCursorHorzSplit : kCursorVertSplit));
    if (!cached) cached = ::LoadCursorA(nullptr, vertical_line ? IDC_SIZEWE : IDC_SIZENS);
  }
  return cached;
}

// Runs the whole drag in one call: works out how far the line may go, tracks the mouse, then turns
// the offset into new bar lengths or a new row thickness.
void CWKSizeDockBar::TrackSplitter(WKSplitterRecord* splitter, CPoint point) {
  m_pTrackingSplitter = splitter;
  bool vertical_line = splitter->orientation == WKSplitterRecord::kVertical;
  // In a horizontal dock bar the rows are divided by horizontal lines and the panes by vertical
  // ones; in a vertical dock bar it is the other way round.
  bool between_rows = vertical_line != bool(IsHorz());
  CRect tracked = splitter->rect;
  if (vertical_line) {
    tracked.DeflateRect(2, 0);
  } else {
    tracked.DeflateRect(0, 2);
  }
  CRect area(0, 0, m_nLastWidth, m_nLastHeight);
  ::IntersectRect(&tracked, &tracked, &area);
  CWKRectTracker tracker(&tracked, vertical_line ? WKRT_FIXEDHEIGHT : WKRT_FIXEDWIDTH);
  CFrameWnd* frame = GetParentFrame();
  CRect limit;
  frame->GetClientRect(&limit);
  ::MapWindowPoints(frame->m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&limit), 2);
  // Copied out because the next layout clears m_arrSplitters and the record with it.
  int index = splitter->nBarIndex;
  WKRowStats row;
  int row_start = 0;
  if (!between_rows) {
    int before_count = 0, after_count = 0;
    // 16000 stands for "as much as there is": with bApply FALSE nothing changes, and the result is
    // the room on that side.
    int before = TakeFromBefore(index - 1, 16000, FALSE, &before_count);
    int after = TakeFromAfter(index, 16000, FALSE, &after_count);
    // With fewer than two sizeable bars there is no partner to trade length with, so the limits
    // pin the line where it is.
    if (before_count + after_count < 2) before = after = 0;
    if (IsHorz()) {
      // With the line at 300, 200 to take before it and 150 after it, its left edge may run from
      // 100 to 450, within the frame's client area.
      limit.left = std::max(int(limit.left), tracked.left - before);
      limit.right = std::min(int(limit.right), tracked.left + after + tracked.Width());
    } else {
      limit.top = std::max(int(limit.top), tracked.top - before);
      limit.bottom = std::min(int(limit.bottom), tracked.top + after + tracked.Height());
    }
  } else {
    bool top_or_left = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT)) != 0;
    // For top and left, index - 2 is the last entry of the row: a row in slots 1 and 2 closes at
    // 3, its splitter carries 4, and RowStart(2) gives 1.
    row_start = top_or_left ? RowStart(std::max(1, index - 2)) : index;
    row = GetRowStats(row_start);
    // The row may shrink down to its thickest bar of fixed size. With 120 and 30 that leaves 90; a
    // minimum track size of 50 tightens it to 70. Growth is bounded by the frame's client area
    // alone.
    int room = row.nMaxThickness - row.nMaxFixedThickness;
    switch (m_dwStyle & CBRS_ALIGN_ANY) {
      case CBRS_ALIGN_TOP:
        limit.top = std::max(int(limit.top), tracked.top - room);
        if (row.nMinTrackY > 0) limit.top = std::max(int(limit.top), tracked.top - (row.nMaxThickness - row.nMinTrackY));
        break;
      case CBRS_ALIGN_LEFT:
        limit.left = std::max(int(limit.left), tracked.left - room);
        if (row.nMinTrackX > 0) limit.left = std::max(int(limit.left), tracked.left - (row.nMaxThickness - row.nMinTrackX));
        break;
      case CBRS_ALIGN_BOTTOM: limit.bottom = std::min(int(limit.bottom), tracked.bottom + room); break;
      default: limit.right = std::min(int(limit.right), tracked.right + room); break;
    }
  }
  tracker.m_rectLimit = limit;
  CRect before_track = tracker.m_rect;
  BOOL moved = tracker.TrackFromHitTest(HTCAPTION, this, point, nullptr, FALSE);
  m_pTrackingSplitter = nullptr;
  if (!moved) return;
  int offset = vertical_line ? tracker.m_rect.left - before_track.left : tracker.m_rect.top - before_track.top;
  if (offset == 0) return;
  if (!between_rows) {
    // What one side gives, the nearest sizeable bar on the other side gets. Panes of 200 and 100
    // with an offset of -50 become 150 and 150.
    if (offset < 0) {
      int got = TakeFromBefore(index - 1, -offset, TRUE);
      TakeFromAfter(index, -got, TRUE);
    } else {
      int got = TakeFromAfter(index, offset, TRUE);
      TakeFromBefore(index - 1, -got, TRUE);
    }
  } else {
    // The line lies after a top or left row, so moving it by +20 thickens a row of 100 to 120; for
    // bottom and right it lies before the row, and +20 thins it to 80.
    if (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT)) offset = -offset;
    int thickness = std::max(row.nMaxThickness - offset, row.nMaxFixedThickness);
    for (int i = row_start; size_t(i) < m_arrBars.size() && m_arrBars[size_t(i)]; ++i) {
      CControlBar* bar = BarAt(i);
      if (bar && bar->IsVisible()) SetThickness(bar, thickness);
    }
  }
  // SetThickness has not touched the windows yet. If the coming pass ran SizeRow, it would read
  // the old thickness from them and overwrite the new one.
  m_nLastSignature = ComputeSignature();
  Invalidate(TRUE);
  frame->RecalcLayout();
}

LRESULT CWKSizeDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZEPARENT: {
      auto* params = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      // Without a deferred-position handle the frame is only asking for sizes. The flag must be
      // set before OnLayoutPass, since SetLength and CalcFixedLayout check it before moving
      // windows.
      m_bLayoutQuery = params->hDWP == nullptr;
      OnLayoutPass(params);
      return CDockBar::WindowProc(message, wParam, lParam);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = ::BeginPaint(m_hWnd, &ps);
      CDC dc;
      dc.Attach(hdc);
      CRect client;
      GetClientRect(&client);
      dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
      for (size_t i = m_arrSplitters.size(); i-- > 0;) GetDockbarSkin()->DrawSplitter(&dc, m_arrSplitters[i].get(), this);
      // The handle belongs to BeginPaint; if it stayed attached, the CDC destructor would delete
      // it.
      dc.Detach();
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_NCPAINT: {
      LRESULT result = CDockBar::WindowProc(message, wParam, lParam);
      GetDockbarSkin()->DrawDockBarNonClient(this);
      return result;
    }
    case WM_SETCURSOR:
      // Stops the default handling from setting the class cursor over the client area;
      // WM_MOUSEMOVE picks the cursor by position instead.
      if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) return TRUE;
      return CDockBar::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
      ::SetCursor(CursorFor(SplitterAt(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))));
      return CDockBar::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Keeps a second drag from starting inside the tracking loop of the first.
      if (!m_pTrackingSplitter) {
        if (auto* s = const_cast<WKSplitterRecord*>(SplitterAt(at))) {
          TrackSplitter(s, at);
          return 0;
        }
      }
      return CDockBar::WindowProc(message, wParam, lParam);
    }
    default:
      return CDockBar::WindowProc(message, wParam, lParam);
  }
}
