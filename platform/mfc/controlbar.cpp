/*
 * Lays out, paints and docks bars along a window's edges. RepositionBars sends one shared
 * AFX_SIZEPARENTPARAMS from child to child; OnSizeParent measures its bar through
 * CalcDynamicLayout, cuts a strip off the rectangle and moves there if the pass commits. A dock
 * bar is itself a bar, so the same message reaches its own layout, which places the bars it holds
 * row by row. Those rows live in m_arrBars, changed by DockControlBar and RemoveControlBar, with
 * each bar's m_pDockBar pointing back. Docking changes only the array, the style and the parent
 * window; positions follow at the next layout pass.
 */
#include "platform/mfc/controlbar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace {
constexpr int kGripper = 8;
constexpr int kStretched = 32767;
}  // namespace

// A child gets the message before its own descendants do. Its handler may destroy it, hence the
// IsWindow test before going deeper.
void AfxSendMessageToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessageA(c, message, wParam, lParam);
    if (deep && ::IsWindow(c)) AfxSendMessageToDescendants(c, message, wParam, lParam, TRUE);
  }
}

// Children are asked in window order, so an earlier bar gets its full length and a later one only
// what remains. With a client area of 800x600 and a top bar 27 high, the pane ends up at (0, 27,
// 800, 600).
void CWnd::RepositionBars(UINT first, UINT last, UINT left_over, UINT flags, LPRECT param_rect, LPCRECT client,
                          BOOL stretch) {
  AFX_SIZEPARENTPARAMS layout = {};
  if (client) {
    layout.rect = *client;
  } else {
    ::GetClientRect(m_hWnd, &layout.rect);
  }
  layout.bStretch = stretch;
  // A non-null marker: the bars move now (a query only measures).
  layout.hDWP = flags == reposQuery ? nullptr : reinterpret_cast<HDWP>(intptr_t(1));
  HWND pane = nullptr;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    UINT id = UINT(::GetDlgCtrlID(c));
    // The pane is remembered but not sent the message, even when its id lies within first..last.
    if (id == left_over) pane = c;
    if (id == left_over || id < first || id > last) continue;
    ::SendMessageA(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (flags == reposQuery) {
    if (param_rect) *param_rect = layout.rect;
    return;
  }
  // Here param_rect holds four insets rather than a rectangle: a right of 2 moves the right edge 2
  // pixels inward.
  if (flags == reposExtra && param_rect) {
    layout.rect.left += param_rect->left;
    layout.rect.top += param_rect->top;
    layout.rect.right -= param_rect->right;
    layout.rect.bottom -= param_rect->bottom;
  }
  if (pane) {
    RECT& r = layout.rect;
    ::MoveWindow(pane, r.left, r.top, std::max(0, int(r.right - r.left)), std::max(0, int(r.bottom - r.top)), TRUE);
  }
}

// ---- Bars --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

// RemoveControlBar runs without keep_place, so it does not ask for the window's id and works after
// the window is gone. Both m_pDockSite and m_pDockBar must be null or point to living objects
// here.
CControlBar::~CControlBar() {
  delete m_pDockContext;
  if (m_pDockSite) {
    if (POSITION p = m_pDockSite->m_listControlBars.Find(this)) m_pDockSite->m_listControlBars.RemoveAt(p);
  }
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
}

// The window starts with an empty rectangle and gets its size from a later layout pass. If the
// parent is not a frame, m_pDockSite stays null and the bar enters no frame's list.
BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id, SIZE content) {
  m_dwStyle = style & CBRS_ALL;
  m_sizeContent = content;
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, parent);
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1)));
  // Only WS_VISIBLE is passed on from `style`, because the CBRS_ bits mean something else as
  // window styles: CBRS_GRIPPER has the value of WS_DLGFRAME.
  if (!CreateEx(0, cls, nullptr, WS_CHILD | WS_CLIPSIBLINGS | (style & WS_VISIBLE), CRect(0, 0, 0, 0), parent, id)) return FALSE;
  if (m_pDockSite) m_pDockSite->m_listControlBars.AddTail(this);
  return TRUE;
}

// This repaints but does not lay out, so a new alignment moves the bar only at the next layout
// pass.
void CControlBar::SetBarStyle(DWORD style) {
  m_dwStyle = style & CBRS_ALL;
  if (m_hWnd) Invalidate();
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  CWnd* owner = GetOwner();
  // A zero lParam means that no control sent the command. Forwarding to an owner that is the bar
  // itself would recurse without end.
  if (!lParam || !owner || owner == this) return FALSE;
  owner->SendMessage(WM_COMMAND, wParam, lParam);
  return TRUE;
}

// The context is made once and kept, even if `sides` later becomes 0.
void CControlBar::EnableDocking(DWORD sides) {
  m_dwDockStyle = sides & CBRS_ALIGN_ANY;
  if (m_dwDockStyle && !m_pDockContext) m_pDockContext = new CDockContext(this);
  if (m_pDockContext) m_pDockContext->m_pDockSite = m_pDockSite;
}

// Tests the window's own style bit, so a bar still counts as visible while its parent is hidden.
BOOL CControlBar::IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }
BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }
CFrameWnd* CControlBar::GetDockingFrame() const {
  return IsFloating() ? DYNAMIC_DOWNCAST(CFrameWnd, m_pDockBar->GetParent()) : m_pDockSite;
}

// With the default margins, CBRS_TOP and a gripper, a horizontal 100x30 bar keeps (14, 2, 98, 27):
// 6 + 8 on the left, 2 on the right and at the top, 1 + 2 at the bottom.
void CControlBar::CalcInsideRect(CRect& r, BOOL horz) const {
  if (m_dwStyle & CBRS_BORDER_LEFT) r.left += 1;
  if (m_dwStyle & CBRS_BORDER_TOP) r.top += 1;
  if (m_dwStyle & CBRS_BORDER_RIGHT) r.right -= 1;
  if (m_dwStyle & CBRS_BORDER_BOTTOM) r.bottom -= 1;
  r.left += m_cxLeftBorder;
  r.right -= m_cxRightBorder;
  r.top += m_cyTopBorder;
  r.bottom -= m_cyBottomBorder;
  if ((m_dwStyle & CBRS_GRIPPER) && !(m_dwStyle & CBRS_FLOATING)) {
    if (horz) {
      r.left += kGripper;
    } else {
      r.top += kGripper;
    }
  }
}

// A bar's content lies along its length: across a horizontal bar, down a vertical one.
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // A 1000x1000 probe shows how much the borders and gripper take. With the default margins,
  // CBRS_TOP and a gripper, content of 200x22 gives 216x27 across, and 30x213 down, where the
  // content's sides swap.
  CRect inside(0, 0, 1000, 1000);
  CalcInsideRect(inside, horz);
  int extra_x = 1000 - inside.Width(), extra_y = 1000 - inside.Height();
  CSize size = horz ? CSize(m_sizeContent.cx + extra_x, m_sizeContent.cy + extra_y)
                    : CSize(m_sizeContent.cy + extra_x, m_sizeContent.cx + extra_y);
  if (stretch) (horz ? size.cx : size.cy) = kStretched;
  return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD mode) {
  return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// Besides drawing the edge lines it shrinks `r` to the inside rectangle, which DrawGripper then
// needs.
void CControlBar::DrawBorders(CDC* dc, CRect& r) {
  COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
  if (m_dwStyle & CBRS_BORDER_TOP) dc->FillSolidRect(CRect(r.left, r.top, r.right, r.top + 1), dark);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) dc->FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), dark);
  if (m_dwStyle & CBRS_BORDER_LEFT) dc->FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom), light);
  if (m_dwStyle & CBRS_BORDER_RIGHT) dc->FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), dark);
  CalcInsideRect(r, (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING));
}

void CControlBar::DrawGripper(CDC* dc, const CRect& r) {
  if (!(m_dwStyle & CBRS_GRIPPER) || (m_dwStyle & CBRS_FLOATING)) return;
  COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_BTNSHADOW);
  bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  // The gripper lies in the kGripper pixels just before `r`. With r.left at 14, the light strip
  // covers x 7 to 9 and the dark line, after the shift by one, x 10.
  CRect g = horz ? CRect(r.left - kGripper + 1, r.top, r.left - kGripper + 4, r.bottom)
                 : CRect(r.left, r.top - kGripper + 1, r.right, r.top - kGripper + 4);
  dc->FillSolidRect(g, light);
  g.OffsetRect(1, 1);
  dc->FillSolidRect(horz ? CRect(g.right - 1, g.top, g.right, g.bottom) : CRect(g.left, g.bottom - 1, g.right, g.bottom), dark);
}

void CControlBar::DoPaint(CDC*) {}

void CControlBar::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  dc.FillSolidRect(&r, ::GetSysColor(COLOR_BTNFACE));
  DrawBorders(&dc, r);
  DrawGripper(&dc, r);
  DoPaint(&dc);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* p = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  // An unaligned, floating or hidden bar leaves the shared rectangle untouched and so takes no
  // room.
  if (!align || (m_dwStyle & CBRS_FLOATING) || !(GetStyle() & WS_VISIBLE)) return 0;
  CRect r = p->rect;
  BOOL horz = (align & CBRS_ORIENT_HORZ) != 0;
  DWORD mode = (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) | (p->bStretch ? LM_STRETCH : 0) | (p->hDWP ? LM_COMMIT : 0);
  CSize size = CalcDynamicLayout(horz ? r.Width() : r.Height(), mode);
  // Cuts a stretched length of 32767 down to the room there is, and gives 0 when earlier bars have
  // used everything up.
  size.cx = std::min(int(size.cx), std::max(0, r.Width()));
  size.cy = std::min(int(size.cy), std::max(0, r.Height()));
  CRect place;
  switch (align & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_TOP:
      place.SetRect(r.left, r.top, r.left + size.cx, r.top + size.cy);
      p->rect.top += size.cy;
      break;
    case CBRS_ALIGN_BOTTOM:
      place.SetRect(r.left, r.bottom - size.cy, r.left + size.cx, r.bottom);
      p->rect.bottom -= size.cy;
      break;
    case CBRS_ALIGN_LEFT:
      place.SetRect(r.left, r.top, r.left + size.cx, r.top + size.cy);
      p->rect.left += size.cx;
      break;
    default:
      place.SetRect(r.right - size.cx, r.top, r.right, r.top + size.cy);
      p->rect.right -= size.cx;
      break;
  }
  // Thicknesses add up along the bars' direction of stacking, while for lengths only the longest
  // counts.
  if (horz) {
    p->sizeTotal.cy += size.cy;
    p->sizeTotal.cx = std::max(p->sizeTotal.cx, size.cx);
  } else {
    p->sizeTotal.cx += size.cx;
    p->sizeTotal.cy = std::max(p->sizeTotal.cy, size.cy);
  }
  // The rectangle has been cut in either case, so a query yields the same remainder as a real pass
  // without moving this bar.
  if (p->hDWP) MoveWindow(place);
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM disable_if_no_handler, LPARAM) {
  if (!IsVisible()) return 0;
  if (CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame()) OnUpdateCmdUI(target, BOOL(disable_if_no_handler));
  return 0;
}

void CControlBar::OnLButtonDown(UINT, CPoint point) {
  if (!m_pDockContext || IsDockBar()) return;
  ClientToScreen(&point);
  m_pDockContext->StartDrag(point);
}

void CControlBar::OnLButtonDblClk(UINT, CPoint) {
  if (m_pDockContext && !IsDockBar()) m_pDockContext->ToggleDocking();
}

void CControlBar::PostNcDestroy() {
  // The object is gone after this, so nothing may follow, and only a bar made with new may set
  // m_bAutoDelete.
  if (m_bAutoDelete) delete this;
}

// ---- Dock bars ---------------------------------------------------------------------------------

CDockBar::~CDockBar() {
  // A bar that outlives this object would otherwise call RemoveControlBar on freed memory from its
  // destructor. One that already points to another dock bar is left alone.
  for (size_t i = 0; i < m_arrBars.size(); ++i) {
    CControlBar* bar = GetDockedControlBar(int(i));
    if (bar && bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
  }
}

int CDockBar::FindBar(CControlBar* bar) const {
  for (size_t i = 0; i < m_arrBars.size(); ++i)
    if (m_arrBars[i] == bar) return int(i);
  return -1;
}

// `index` counts slots, gaps and placeholders included; one outside the array makes at() throw.
CControlBar* CDockBar::GetDockedControlBar(int index) const {
  void* slot = m_arrBars.at(size_t(index));
  return slot && !IsPlaceholder(slot) ? static_cast<CControlBar*>(slot) : nullptr;
}

int CDockBar::GetDockedCount() const {
  int n = 0;
  for (size_t i = 0; i < m_arrBars.size(); ++i) n += GetDockedControlBar(int(i)) != nullptr;
  return n;
}

int CDockBar::GetDockedVisibleCount() const {
  int n = 0;
  for (size_t i = 0; i < m_arrBars.size(); ++i)
    if (CControlBar* b = GetDockedControlBar(int(i))) n += b->IsVisible() ? 1 : 0;
  return n;
}

// Removing A from [null, A, null, B, null] first leaves two nulls side by side, then [null, B,
// null]. With keep_place A's id stays in the slot, so the row survives. The window itself is
// neither moved nor hidden.
BOOL CDockBar::RemoveControlBar(CControlBar* bar, BOOL keep_place) {
  int at = FindBar(bar);
  if (at < 0) return FALSE;
  if (keep_place) {
    m_arrBars[size_t(at)] = reinterpret_cast<void*>(uintptr_t(bar->GetDlgCtrlID()));
  } else {
    m_arrBars.erase(m_arrBars.begin() + at);
  }
  // A row left empty goes (two nulls in a row).
  for (size_t i = 1; i < m_arrBars.size();) {
    if (!m_arrBars[i] && !m_arrBars[i - 1]) {
      m_arrBars.erase(m_arrBars.begin() + long(i));
    } else {
      ++i;
    }
  }
  if (m_arrBars.empty() || m_arrBars.back()) m_arrBars.push_back(nullptr);
  // The bar may already belong to another dock bar, whose pointer must stay.
  if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
  return TRUE;
}

void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect) {
  // Prevents the bar from standing in two slots. Its place is not kept, so docking it again
  // without `rect` normally opens a new last row.
  if (FindBar(bar) >= 0) RemoveControlBar(bar);
  auto placeholder = reinterpret_cast<void*>(uintptr_t(bar->GetDlgCtrlID()));
  auto held = std::find(m_arrBars.begin(), m_arrBars.end(), placeholder);
  BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) || m_bFloating;
  if (held != m_arrBars.end() && !rect) {
    *held = bar;  // back where it was
  } else {
    if (held != m_arrBars.end()) m_arrBars.erase(held);
    size_t insert = m_arrBars.size();  // a new last row
    bool new_row = true;
    if (rect && !m_bFloating) {
      // The row whose band holds the rectangle's middle, by the bars' places now.
      CRect r(*rect);
      ScreenToClient(reinterpret_cast<POINT*>(&r.left));
      ScreenToClient(reinterpret_cast<POINT*>(&r.right));
      // `across` picks the row and `along` the place in it. In a horizontal dock bar a rectangle
      // (100, 30, 300, 50) gives 40 and 100.
      int across = horz ? r.CenterPoint().y : r.CenterPoint().x, along = horz ? r.left : r.top;
      if (across < 0) {
        insert = 1;  // a new first row
      } else {
        size_t row_start = 1;
        for (size_t i = 1; i < m_arrBars.size(); ++i) {
          // A null at i closes the row, so the code below runs once for each row.
          if (m_arrBars[i]) continue;
          // The row m_arrBars[row_start..i).
          CRect band(0, 0, 0, 0);
          bool any = false;
          for (size_t j = row_start; j < i; ++j) {
            CControlBar* b = GetDockedControlBar(int(j));
            if (!b || !b->IsVisible()) continue;
            CRect br;
            b->GetWindowRect(&br);
            ScreenToClient(reinterpret_cast<POINT*>(&br.left));
            ScreenToClient(reinterpret_cast<POINT*>(&br.right));
            band = any ? CRect(std::min(band.left, br.left), std::min(band.top, br.top), std::max(band.right, br.right),
                               std::max(band.bottom, br.bottom))
                       : br;
            any = true;
          }
          int lo = horz ? band.top : band.left, hi = horz ? band.bottom : band.right;
          // The band is half open: one from 0 to 27 takes 26 but not 27. A row with no visible bar
          // cannot match.
          if (any && across >= lo && across < hi) {
            insert = i;  // by default the row's end; before the first bar further along
            for (size_t j = row_start; j < i; ++j) {
              CControlBar* b = GetDockedControlBar(int(j));
              if (!b) continue;
              CRect br;
              b->GetWindowRect(&br);
              ScreenToClient(reinterpret_cast<POINT*>(&br.left));
              // With bars starting at 0 and 200, an `along` of 120 puts the new one before the
              // second.
              if ((horz ? br.left : br.top) > along) {
                insert = j;
                break;
              }
            }
            new_row = false;
            break;
          }
          row_start = i + 1;
        }
      }
    }
    if (new_row) {
      // The null goes in first and the bar before it at the same index, so the new row is closed
      // at once: [null, A, null] with insert 3 becomes [null, A, null, B, null].
      m_arrBars.insert(m_arrBars.begin() + long(insert), nullptr);
      m_arrBars.insert(m_arrBars.begin() + long(insert), bar);
    } else {
      m_arrBars.insert(m_arrBars.begin() + long(insert), bar);
    }
  }
  if (m_arrBars.back()) m_arrBars.push_back(nullptr);
  // A different, former dock bar is not told, so its slot stays until its own RemoveControlBar
  // runs.
  bar->m_pDockBar = this;
  // A floating bar keeps its own side, or gets the top if it has none; a docked one takes the side
  // of its dock bar.
  DWORD align = m_bFloating ? (bar->m_dwStyle & CBRS_ALIGN_ANY ? bar->m_dwStyle & CBRS_ALIGN_ANY : CBRS_ALIGN_TOP)
                            : (m_dwStyle & CBRS_ALIGN_ANY);
  bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | align | (m_bFloating ? CBRS_FLOATING : 0);
  // CalcFixedLayout places bars in this window's client coordinates, so they must be its children.
  if (::GetParent(bar->m_hWnd) != m_hWnd) ::SetParent(bar->m_hWnd, m_hWnd);
}

CSize CDockBar::CalcDynamicLayout(int, DWORD mode) {
  // CalcFixedLayout has no mode argument and reads this flag instead. It keeps its value
  // afterwards, so a direct call there moves the bars or not as the last pass did.
  m_bLayoutQuery = !(mode & LM_COMMIT);
  return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// Rows across the dock bar, bars side by side in a row; the thickest bar sets a row's height.
CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL) {
  // Rows of 100x27 with 60x30, then 200x27, give 200x57: the bars go to (0, 0), (100, 0) and (0,
  // 30).
  BOOL horz = m_bFloating ? TRUE : (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  int across = 0, longest = 0, along = 0, row_thickness = 0;
  bool row_has_bars = false;
  for (size_t i = 1; i < m_arrBars.size(); ++i) {
    if (!m_arrBars[i]) {
      // A row whose bars are all hidden or floating elsewhere adds no thickness.
      if (row_has_bars) across += row_thickness;
      longest = std::max(longest, along);
      along = row_thickness = 0;
      row_has_bars = false;
      continue;
    }
    CControlBar* bar = GetDockedControlBar(int(i));
    if (!bar || !bar->IsVisible()) continue;
    CSize size = bar->CalcDynamicLayout(-1, (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) | (m_bLayoutQuery ? 0 : LM_COMMIT));
    if (!m_bLayoutQuery) {
      if (horz) {
        bar->MoveWindow(along, across, size.cx, size.cy);
      } else {
        bar->MoveWindow(across, along, size.cx, size.cy);
      }
    }
    along += horz ? size.cx : size.cy;
    row_thickness = std::max(row_thickness, int(horz ? size.cy : size.cx));
    row_has_bars = true;
  }
  if (row_has_bars) across += row_thickness;
  longest = std::max(longest, along);
  // Without a visible bar the thickness stays 0, and the dock bar is not stretched.
  if (stretch && across > 0) longest = kStretched;
  return horz ? CSize(longest, across) : CSize(across, longest);
}
