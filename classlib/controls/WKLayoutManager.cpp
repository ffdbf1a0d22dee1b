/*
 * Computes where each registered child of a container belongs and moves the children together when
 * the container changes size. Attach installs LayoutWndProc on the window and enters the manager
 * in a map, through which the shared procedure finds it again. On WM_SIZE, OnSize calls
 * ComputeLayout, which has CalcSidePosition resolve each side recursively through the base
 * children, and tries other layout sizes until the size limits hold. Attach must come before the
 * constraints are set, because it empties the child list.
 */
#include "classlib/controls/WKLayoutManager.h"

#include <set>
#include <utility>
#include <vector>

#include "classlib/controls/WKSubclassSlot.h"

IMPLEMENT_DYNCREATE(CWKLayoutManager, CObject)

namespace {

// The order carries meaning: 1 << side gives the WKLM_ mask bit, side ^ 1 the opposite side, and
// the high side of an axis is its low side + 1.
enum Side { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
// Bits in the result of ComputeLayout. The value 1 is left out because it reports that there is no
// layout.
constexpr int kTooNarrow = 2, kTooWide = 8, kTooLow = 4, kTooHigh = 16;
// A limit search moves one pixel per pass, so it needs at most the whole coordinate range per
// axis; anything longer is going round in circles.
constexpr int kMaxSearchPasses = 2 * 32767;

// Container handle -> manager, for the shared window procedure.
CMapPtrToPtr& Managers() {
  static CMapPtrToPtr map(10);
  return map;
}
vx::classlib::SubclassSlot& Slot() {
  static vx::classlib::SubclassSlot slot(&CWKLayoutManager::LayoutWndProc);
  return slot;
}

bool Vertical(int side) { return side == kTop || side == kBottom; }

}  // namespace

CWKLayoutManager::CWKLayoutManager(CWnd* pContainer) {
  if (pContainer) Attach(pContainer);
}

CWKLayoutManager::~CWKLayoutManager() { Release(); }

void CWKLayoutManager::Release() {
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
  m_children.RemoveAll();
  if (m_hWndSubclassed) {
    Slot().Release(m_hWndSubclassed, m_pPrevWndProc);
    void* owner = nullptr;
    if (Managers().Lookup(m_hWndSubclassed, owner) && owner == this) Managers().RemoveKey(m_hWndSubclassed);
  }
  m_hWndSubclassed = nullptr;
  m_pPrevWndProc = nullptr;
}

// These values make the clamp in OnSize do nothing. The functions that change constraints or size
// limits call this, since the learned values were found under the old rules.
void CWKLayoutManager::ResetLearnedLimits() {
  m_nLearnedMinWidth = -1;
  m_nLearnedMaxWidth = WKLM_UNUSED;
  m_nLearnedMinHeight = -1;
  m_nLearnedMaxHeight = WKLM_UNUSED;
}

BOOL CWKLayoutManager::Attach(CWnd* pContainer) {
  HWND hWnd = pContainer ? pContainer->m_hWnd : nullptr;
  // One manager subclasses one window: a second window would leave the first one's procedure
  // pointing at a manager that no longer lays it out.
  if (m_hWndSubclassed && m_hWndSubclassed != hWnd) return FALSE;
  RemoveAllChildren();
  m_pContainer = pContainer;
  if (m_hWndSubclassed)
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC)) == &LayoutWndProc;
  if (!hWnd) return FALSE;
  m_hWndSubclassed = hWnd;
  m_pPrevWndProc = Slot().Install(hWnd);
  Managers().SetAt(hWnd, this);
  return TRUE;
}

int CWKLayoutManager::FindChild(UINT nID) const {
  for (INT_PTR i = m_children.GetSize() - 1; i >= 0; --i)
    if (m_children[i]->m_nID == nID) return static_cast<int>(i);
  return -1;
}

int CWKLayoutManager::AddChild(UINT nID, BOOL bFixPosition) {
  if (nID == 0) return -1;
  int index = FindChild(nID);
  if (index < 0) index = static_cast<int>(m_children.Add(new CWKWndConstraint(nID)));
  if (bFixPosition) FixChildPosition(nID);
  return index;
}

void CWKLayoutManager::RemoveAllChildren() {
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
  m_children.RemoveAll();
  m_nLimitedChildren = 0;
  ResetLearnedLimits();
}

// Encodes the rule in two numbers: nLow alone is an offset from the base's top or left edge, nHigh
// alone from its bottom or right edge, and both together a fraction. WKLM_RIGHT with
// WKLM_SAME_EDGE and offset -10 stores nHigh = -10, so in a container 300 wide the side lies at
// 290.
BOOL CWKLayoutManager::SetConstraint(UINT nChildID, UINT nSides, int nType, int nOffset, UINT nBaseID) {
  // The base needs an entry too, because CalcSidePosition reads its sides from m_children.
  if (nBaseID != 0) AddChild(nBaseID);
  int index = AddChild(nChildID);
  if (index < 0) return FALSE;
  for (int side = kTop; side <= kRight; ++side) {
    if (!(nSides & (1u << side))) continue;
    WKSideConstraint& s = m_children[index]->m_side[side];
    s.nBaseID = nBaseID;
    bool lowEdgeSide = side == kTop || side == kLeft;
    if (nType == WKLM_PERCENT) {
      s.nLow = nOffset;
      s.nHigh = m_nBase;
    } else if ((nType == WKLM_OPPOSITE_EDGE) == lowEdgeSide) {
      s.nLow = WKLM_UNUSED;
      s.nHigh = nOffset;
    } else {
      s.nLow = nOffset;
      s.nHigh = WKLM_UNUSED;
    }
  }
  ResetLearnedLimits();
  return TRUE;
}

BOOL CWKLayoutManager::SetMinMax(UINT nChildID, int nMinWidth, int nMinHeight, int nMaxWidth, int nMaxHeight) {
  int index = AddChild(nChildID);
  if (index < 0) return FALSE;
  CWKWndConstraint* c = m_children[index];
  BOOL limits = nMinWidth > 0 || nMinHeight > 0 || nMaxWidth > 0 || nMaxHeight > 0;
  // Counts a child on the change between limited and unlimited; ComputeLayout skips the limit
  // checks while the count is 0.
  if (limits != c->m_bHasLimits) m_nLimitedChildren += limits ? 1 : -1;
  c->m_bHasLimits = limits;
  c->m_nMinWidth = nMinWidth;
  c->m_nMinHeight = nMinHeight;
  c->m_nMaxWidth = nMaxWidth;
  c->m_nMaxHeight = nMaxHeight;
  ResetLearnedLimits();
  return TRUE;
}

BOOL CWKLayoutManager::RemoveConstraint(UINT nChildID, UINT nSides) {
  int index = nChildID ? FindChild(nChildID) : -1;
  if (index < 0) return FALSE;
  for (int side = kTop; side <= kRight; ++side)
    if (nSides & (1u << side)) m_children[index]->m_side[side] = WKSideConstraint();
  ResetLearnedLimits();
  return TRUE;
}

BOOL CWKLayoutManager::ChildRect(UINT nID, CRect& rect) const {
  if (!m_pContainer || !m_pContainer->m_hWnd) return FALSE;
  HWND child = ::GetDlgItem(m_pContainer->m_hWnd, static_cast<int>(nID));
  if (!child) return FALSE;
  ::GetWindowRect(child, &rect);
  ::MapWindowPoints(nullptr, m_pContainer->m_hWnd, reinterpret_cast<LPPOINT>(&rect), 2);
  return TRUE;
}

void CWKLayoutManager::FixChildPosition(UINT nID) {
  CRect rect;
  if (!ChildRect(nID, rect)) return;
  SetConstraint(nID, WKLM_TOP, WKLM_SAME_EDGE, rect.top, 0);
  SetConstraint(nID, WKLM_LEFT, WKLM_SAME_EDGE, rect.left, 0);
  // With these sides free, their positions follow from top and left plus the child's present size.
  RemoveConstraint(nID, WKLM_BOTTOM | WKLM_RIGHT);
}

// Resolves one side and stores the result in nPos, so a side that several children refer to is
// worked out once per pass. WKLM_UNDER_WAY marks a side whose calculation is still on the call
// stack; meeting it again means the constraints form a circle, and WKLM_UNUSED travels back as the
// failure value.
int CWKLayoutManager::CalcSidePosition(int nEntry, int nSide) {
  CWKWndConstraint* c = m_children[nEntry];
  WKSideConstraint& s = c->m_side[nSide];
  if (s.nPos == WKLM_UNDER_WAY) return WKLM_UNUSED;
  if (s.nPos != WKLM_UNUSED) return s.nPos;

  if (s.IsFree()) {
    CRect rect;
    if (!ChildRect(c->m_nID, rect)) return WKLM_UNUSED;
    int opposite = nSide ^ 1;  // top<->bottom, left<->right
    int pos;
    if (!c->m_side[opposite].IsFree()) {
      s.nPos = WKLM_UNDER_WAY;
      int other = CalcSidePosition(nEntry, opposite);
      if (other == WKLM_UNUSED) {
        s.nPos = WKLM_UNUSED;
        return WKLM_UNUSED;
      }
      // The child keeps its current size: right at 290 and a width of 80 put a free left side at
      // 210.
      int extent = Vertical(nSide) ? rect.Height() : rect.Width();
      pos = (nSide == kTop || nSide == kLeft) ? other - extent : other + extent;
    } else {
      // Nothing ties this axis, so the child stays where it is. ComputeLayout does not reset such
      // an axis, and the position read first serves the later passes.
      pos = nSide == kTop ? rect.top : nSide == kBottom ? rect.bottom : nSide == kLeft ? rect.left : rect.right;
    }
    return s.nPos = pos;
  }

  int low = 0, high = Vertical(nSide) ? m_nLayoutHeight : m_nLayoutWidth;
  if (s.nBaseID != 0) {
    s.nPos = WKLM_UNDER_WAY;
    int base = s.nBaseIndex;
    if (base < 0 || base >= m_children.GetSize() || m_children[base]->m_nID != s.nBaseID) {
      base = -1;
      for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
        if (m_children[i]->m_nID == s.nBaseID) {
          base = static_cast<int>(i);
          break;
        }
      s.nBaseIndex = base;
    }
    if (base < 0) return s.nPos = WKLM_UNUSED;
    int lowSide = Vertical(nSide) ? kTop : kLeft;
    // Just the edges the rule uses are resolved; asking for the other one could report a circle
    // that does not exist.
    if (s.nLow != WKLM_UNUSED) low = CalcSidePosition(base, lowSide);
    if (s.nHigh != WKLM_UNUSED) high = CalcSidePosition(base, lowSide + 1);
    if (low == WKLM_UNUSED || high == WKLM_UNUSED) return s.nPos = WKLM_UNUSED;
  }
  // A percentage is taken between the two base edges in whole pixels: edges 100 and 300 with 25 of
  // 100 give 100 + 200 * 25 / 100 = 150. A divisor of 0 yields WKLM_UNUSED, which fails the
  // layout.
  int pos;
  if (s.nHigh == WKLM_UNUSED)
    pos = low + s.nLow;
  else if (s.nLow == WKLM_UNUSED)
    pos = high + s.nHigh;
  else
    pos = s.nHigh ? low + (high - low) * s.nLow / s.nHigh : WKLM_UNUSED;
  return s.nPos = pos;
}

int CWKLayoutManager::ComputeLayout() {
  // Both sides of an axis are cleared when either is tied, because a free side is derived from its
  // partner and would otherwise keep the position of the last pass.
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i) {
    WKSideConstraint* s = m_children[i]->m_side;
    if (!s[kTop].IsFree() || !s[kBottom].IsFree()) s[kTop].nPos = s[kBottom].nPos = WKLM_UNUSED;
    if (!s[kLeft].IsFree() || !s[kRight].IsFree()) s[kLeft].nPos = s[kRight].nPos = WKLM_UNUSED;
  }
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
    for (int side = kTop; side <= kRight; ++side)
      if (CalcSidePosition(static_cast<int>(i), side) == WKLM_UNUSED) return 1;
  if (m_nLimitedChildren == 0) return 0;
  int bits = 0;
  for (INT_PTR i = 0; i < m_children.GetSize(); ++i) {
    const CWKWndConstraint* c = m_children[i];
    if (!c->m_bHasLimits) continue;
    int width = c->m_side[kRight].nPos - c->m_side[kLeft].nPos;
    int height = c->m_side[kBottom].nPos - c->m_side[kTop].nPos;
    if (c->m_nMinWidth > 0 && width < c->m_nMinWidth) {
      // One limit asks for a wider layout and another for a narrower one, so the search has no
      // direction to go.
      if (bits & kTooWide) return 1;
      bits |= kTooNarrow;
    }
    if (c->m_nMaxWidth > 0 && width > c->m_nMaxWidth) {
      if (bits & kTooNarrow) return 1;
      bits |= kTooWide;
    }
    if (c->m_nMinHeight > 0 && height < c->m_nMinHeight) {
      if (bits & kTooHigh) return 1;
      bits |= kTooLow;
    }
    if (c->m_nMaxHeight > 0 && height > c->m_nMaxHeight) {
      if (bits & kTooLow) return 1;
      bits |= kTooHigh;
    }
  }
  return bits;
}

BOOL CWKLayoutManager::OnSize(int cx, int cy) {
  if (!m_pContainer || !::IsWindow(m_pContainer->m_hWnd) || cx == 0 || cy == 0 || m_children.GetSize() == 0)
    return TRUE;
  // Starts from the limits found by earlier searches: with a learned minimum of 200, a width of
  // 150 is laid out as 200 and the children may run past the container's edge.
  m_nLayoutWidth = std::min(std::max(cx, m_nLearnedMinWidth), m_nLearnedMaxWidth);
  m_nLayoutHeight = std::min(std::max(cy, m_nLearnedMinHeight), m_nLearnedMaxHeight);

  // Limits that one pixel apart contradict each other (one child needs W+1, another at most W)
  // would swing the search between two sizes for ever: a size seen twice ends it.
  std::set<std::pair<int, int>> seen;
  int passes = 0, lastBits = 0;
  // Each pass moves width and height by at most one pixel towards the broken limits. A child tied
  // 10 pixels inside both edges, with a minimum width of 100, is 90 wide in a container of 110;
  // ten steps reach 120, which becomes the learned minimum.
  for (;;) {
    if (m_nLayoutWidth < 1 || m_nLayoutWidth > 32767 || m_nLayoutHeight < 1 || m_nLayoutHeight > 32767)
      return FALSE;
    if (!seen.emplace(m_nLayoutWidth, m_nLayoutHeight).second || passes >= kMaxSearchPasses) return FALSE;
    int bits = ComputeLayout();
    ++passes;
    if (bits == 1) return FALSE;
    if (bits == 0) break;
    lastBits = bits;
    if (bits & kTooNarrow)
      ++m_nLayoutWidth;
    else if (bits & kTooWide)
      --m_nLayoutWidth;
    if (bits & kTooLow)
      ++m_nLayoutHeight;
    else if (bits & kTooHigh)
      --m_nLayoutHeight;
  }
  if (passes > 1) {
    if (lastBits & kTooNarrow)
      m_nLearnedMinWidth = m_nLayoutWidth;
    else if (lastBits & kTooWide)
      m_nLearnedMaxWidth = m_nLayoutWidth;
    if (lastBits & kTooLow)
      m_nLearnedMinHeight = m_nLayoutHeight;
    else if (lastBits & kTooHigh)
      m_nLearnedMaxHeight = m_nLayoutHeight;
  }

  HDWP dwp = ::BeginDeferWindowPos(static_cast<int>(m_children.GetSize()));
  if (!dwp) return FALSE;
  std::vector<HWND> moved;
  for (INT_PTR i = 0; i < m_children.GetSize() && dwp; ++i) {
    const CWKWndConstraint* c = m_children[i];
    HWND child = ::GetDlgItem(m_pContainer->m_hWnd, static_cast<int>(c->m_nID));
    if (!child) continue;
    const WKSideConstraint* s = c->m_side;
    // The handle may change with each call. NULL means the batch is lost, which ends the loop and
    // rules out EndDeferWindowPos.
    dwp = ::DeferWindowPos(dwp, child, nullptr, s[kLeft].nPos, s[kTop].nPos, s[kRight].nPos - s[kLeft].nPos,
                           s[kBottom].nPos - s[kTop].nPos, SWP_NOZORDER);
    moved.push_back(child);
  }
  if (!dwp || !::EndDeferWindowPos(dwp)) return FALSE;
  // Each child at once at its new place, not at the next idle paint.
  for (HWND child : moved) ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}

BOOL CWKLayoutManager::UpdateLayout() {
  if (!m_pContainer || !::IsWindow(m_pContainer->m_hWnd)) return FALSE;
  CRect client;
  ::GetClientRect(m_pContainer->m_hWnd, &client);
  return OnSize(client.Width(), client.Height());
}

LRESULT CALLBACK CWKLayoutManager::LayoutWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  void* found = nullptr;
  if (Managers().Lookup(hWnd, found)) {
    auto* manager = static_cast<CWKLayoutManager*>(found);
    // Fetched before the message is handled, because WM_NCDESTROY clears m_pPrevWndProc and the
    // call below still needs it.
    WNDPROC previous = manager->m_pPrevWndProc;
    if (message == WM_SIZE) manager->OnSize(LOWORD(lParam), HIWORD(lParam));
    if (message == WM_NCDESTROY) {
      // This is the last message a window receives. Dropping the handle here keeps Release from
      // touching a dead window and lets Attach take a new one.
      Managers().RemoveKey(hWnd);
      manager->m_hWndSubclassed = nullptr;
      manager->m_pPrevWndProc = nullptr;
    }
    return ::CallWindowProc(previous, hWnd, message, wParam, lParam);
  }
  // Reached when the manager is gone but this procedure is still called for the window, for
  // example because a later subclass kept its address.
  if (WNDPROC original = Slot().PassThrough(hWnd)) {
    if (message == WM_NCDESTROY) Slot().Forget(hWnd);
    return ::CallWindowProc(original, hWnd, message, wParam, lParam);
  }
  // No manager and nothing left behind: the window's class knows what to do with it.
  return ::CallWindowProc(reinterpret_cast<WNDPROC>(::GetClassLongPtr(hWnd, GCLP_WNDPROC)), hWnd, message, wParam,
                          lParam);
}
