// A frame's control bars: docking, floating, showing, and their state.
#include <algorithm>

#include "platform/mfc/controlbar.h"

namespace {
// The three tables run in step: index i means the same edge in each. Their order also decides
// which edge DockControlBar tries first when no dock bar is named: top, bottom, left, right.
constexpr UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
constexpr DWORD kDockBarSides[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
// Each border lies on the side facing the frame's middle, so a bar at the top has its line below.
constexpr DWORD kDockBarBorders[4] = {CBRS_BORDER_BOTTOM, CBRS_BORDER_TOP, CBRS_BORDER_RIGHT, CBRS_BORDER_LEFT};

// The floating frame holding `bar`, or null.
CMiniDockFrameWnd* FloatingFrameOf(CControlBar* bar) {
  return bar->IsFloating() ? DYNAMIC_DOWNCAST(CMiniDockFrameWnd, bar->m_pDockBar->GetParent()) : nullptr;
}

// Takes the bar out of its dock bar; an emptied floating frame goes.
void Undock(CControlBar* bar, BOOL keep_place) {
  CDockBar* dock = bar->m_pDockBar;
  if (!dock) return;
  CMiniDockFrameWnd* floating = FloatingFrameOf(bar);
  // A place is kept only in a dock bar on an edge; a floating frame keeps none, as it is destroyed
  // once empty.
  dock->RemoveControlBar(bar, keep_place && !floating);
  // The bar is moved to another parent first, since destroying a window destroys its children and
  // the bar would go with the frame.
  if (floating && dock->GetDockedCount() == 0) {
    ::SetParent(bar->m_hWnd, bar->m_pDockSite ? bar->m_pDockSite->m_hWnd : nullptr);
    floating->DestroyWindow();
  }
}

// Forgets the places a bar held in the frame's dock bars.
void DropPlaceholders(CFrameWnd* frame, CControlBar* bar) {
  // A slot of m_arrBars holds a bar pointer, null for the end of a row, or a bar's control id cast
  // to a pointer as its placeholder; the search is for that last form.
  auto id = reinterpret_cast<void*>(uintptr_t(bar->GetDlgCtrlID()));
  for (UINT dock_id : kDockBarIds) {
    auto* dock = DYNAMIC_DOWNCAST(CDockBar, frame->GetControlBar(dock_id));
    if (!dock) continue;
    auto it = std::find(dock->m_arrBars.begin(), dock->m_arrBars.end(), id);
    if (it == dock->m_arrBars.end()) continue;
    *it = bar;  // a moment's stand-in, so the row logic of RemoveControlBar applies
    dock->RemoveControlBar(bar);
  }
}
}  // namespace

void CFrameWnd::EnableDocking(DWORD sides) {
  for (int i = 0; i < 4; ++i) {
    // Skips edges that already have a dock bar, so a later call adds just the missing ones.
    if (!(sides & kDockBarSides[i]) || GetControlBar(kDockBarIds[i])) continue;
    CDockBar* dock = NewDockBar();
    dock->m_bAutoDelete = TRUE;
    dock->m_cxLeftBorder = dock->m_cxRightBorder = dock->m_cyTopBorder = dock->m_cyBottomBorder = 0;
    if (!dock->CreateBar(this, WS_CHILD | WS_VISIBLE | kDockBarSides[i] | kDockBarBorders[i], kDockBarIds[i], CSize(0, 0))) {
      delete dock;
    }
  }
}

CDockBar* CFrameWnd::NewDockBar() { return new CDockBar; }

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (POSITION p = m_listControlBars.GetHeadPosition(); p;) {
    auto* bar = static_cast<CControlBar*>(const_cast<void*>(m_listControlBars.GetNext(p)));
    // The window test comes first because the control id is read from the window; bars without one
    // are passed over.
    if (bar->m_hWnd && UINT(bar->GetDlgCtrlID()) == id) return bar;
  }
  return nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dock_bar_id, LPCRECT rect) {
  CDockBar* dock = dock_bar_id ? DYNAMIC_DOWNCAST(CDockBar, GetControlBar(dock_bar_id)) : nullptr;
  for (int i = 0; !dock && i < 4; ++i) {
    if (bar->m_dwDockStyle & kDockBarSides[i]) dock = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(kDockBarIds[i]));
  }
  if (!dock) return;
  if (bar->m_pDockBar != dock) {
    // Looked for before Undock and DropPlaceholders can change the slots. Without a rect, a place
    // waiting in this dock bar is left for its DockControlBar; with a rect, or with no place here,
    // the placeholders on all four edges are cleared.
    bool has_place = std::find(dock->m_arrBars.begin(), dock->m_arrBars.end(),
                               reinterpret_cast<void*>(uintptr_t(bar->GetDlgCtrlID()))) != dock->m_arrBars.end();
    Undock(bar, FALSE);
    if (rect || !has_place) DropPlaceholders(this, bar);
  }
  dock->DockControlBar(bar, rect);
  bar->m_pDockSite = this;
  if (bar->m_pDockContext) bar->m_pDockContext->m_pDockSite = this;
  RecalcLayout();
}

CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD style) {
  auto* frame = new CMiniDockFrameWnd;
  if (!frame->Create(this, style)) return nullptr;  // a frame that failed deleted itself
  return frame;
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style) {
  CMiniDockFrameWnd* frame = FloatingFrameOf(bar);
  if (!frame) {
    // The frame is made before the bar leaves its dock, so a failure leaves the bar where it was.
    frame = CreateFloatingFrame(style | (bar->m_dwStyle & CBRS_SIZE_DYNAMIC));
    if (!frame) return;
    Undock(bar, TRUE);  // its place on the edge waits for it
    bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | (style & CBRS_ALIGN_ANY);
    frame->m_wndDockBar.DockControlBar(bar);
  }
  if (bar->m_pDockContext) bar->m_pDockContext->m_ptMRUFloatPos = point;
  bar->ShowWindow(SW_SHOWNA);
  frame->RecalcLayout();
  frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame->ShowWindow(SW_SHOWNA);
  RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
  CControlBar* bar = GetControlBar(id);
  if (!bar) return FALSE;
  // Toggles on the bar's own WS_VISIBLE bit, which stays set while a parent window is hidden.
  ShowControlBar(bar, !(bar->GetStyle() & WS_VISIBLE), FALSE);
  return TRUE;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  if (CMiniDockFrameWnd* floating = FloatingFrameOf(bar)) {
    floating->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    floating->RecalcLayout();
  }
  // With delay set, the caller must lay the frame out itself, as SetDockState does once at its
  // end.
  if (!delay) RecalcLayout();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM disable_if_no_handler, LPARAM) {
  // Floating bars live in frames of their own, outside this window's children.
  for (POSITION p = m_listControlBars.GetHeadPosition(); p;) {
    auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(p));
    if (bar->IsFloating()) bar->SendMessage(WM_IDLEUPDATECMDUI, disable_if_no_handler);
  }
  return 0;
}

// ---- State ------------------------------------------------------------------------------------

void CFrameWnd::GetDockState(CDockState& state) const {
  state.Clear();
  state.m_sizeScreen = CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  for (POSITION p = m_listControlBars.GetHeadPosition(); p;) {
    auto* bar = static_cast<CControlBar*>(const_cast<void*>(m_listControlBars.GetNext(p)));
    if (!bar->m_hWnd) continue;
    auto* info = new CControlBarInfo;
    info->m_nBarID = UINT(bar->GetDlgCtrlID());
    info->m_bVisible = bar->IsVisible();
    info->m_bHorz = (bar->m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (auto* dock = DYNAMIC_DOWNCAST(CDockBar, bar)) {
      info->m_bDockBar = TRUE;
      // Starts at 1 because slot 0 is the leading null, which SetDockState puts back itself. Slots
      // null, bar 10, null, placeholder 20, null are saved as 10, 0, 20, 0; a placeholder and a
      // docked bar look alike here, and the bar's own record tells them apart.
      for (size_t i = 1; i < dock->m_arrBars.size(); ++i) {
        void* slot = dock->m_arrBars[i];
        info->m_arrBarID.push_back(!slot ? 0 : CDockBar::IsPlaceholder(slot) ? UINT(reinterpret_cast<UINT_PTR>(slot))
                                                                             : UINT(static_cast<CControlBar*>(slot)->GetDlgCtrlID()));
      }
    } else {
      info->m_bFloating = bar->IsFloating();
      RECT r;
      // A floating bar is saved by its frame's corner in screen coordinates, a docked one by its
      // corner within the dock bar.
      if (info->m_bFloating) {
        bar->GetParentFrame()->GetWindowRect(&r);
        info->m_pointPos = CPoint(r.left, r.top);
      } else {
        bar->GetWindowRect(&r);
        info->m_pointPos = CPoint(r.left, r.top);
        if (bar->m_pDockBar) bar->m_pDockBar->ScreenToClient(&info->m_pointPos);
      }
      if (CDockContext* ctx = bar->m_pDockContext) {
        info->m_bDocking = TRUE;
        info->m_nMRUWidth = bar->m_nMRUWidth;
        info->m_uMRUDockID = ctx->m_uMRUDockID;
        info->m_rectMRUDockPos = ctx->m_rectMRUDockPos;
        info->m_dwMRUFloatStyle = ctx->m_dwMRUFloatStyle;
        info->m_ptMRUFloatPos = ctx->m_ptMRUFloatPos;
      }
    }
    state.m_arrBarInfo.push_back(info);
  }
}

// Works in two passes: first the edges, rebuilding each dock bar's rows, then the bars themselves,
// so a floating bar's reserved place is already in its row when the bar is floated.
void CFrameWnd::SetDockState(const CDockState& state) {
  // Bars are looked up by id; a record of a bar this frame does not have is passed over.
  auto find_info = [&](UINT id) -> const CControlBarInfo* {
    for (const CControlBarInfo* info : state.m_arrBarInfo)
      if (info->m_nBarID == id && !info->m_bDockBar) return info;
    return nullptr;
  };
  for (const CControlBarInfo* info : state.m_arrBarInfo) {
    if (!info->m_bDockBar) continue;
    auto* dock = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(info->m_nBarID));
    if (!dock || dock->m_bFloating) continue;
    std::vector<void*> slots = {nullptr};
    for (UINT id : info->m_arrBarID) {
      if (id == 0) {
        // Consecutive row ends collapse into one, so a row whose bars are all missing leaves no
        // gap.
        if (slots.back()) slots.push_back(nullptr);
        continue;
      }
      CControlBar* bar = GetControlBar(id);
      if (!bar || bar->IsDockBar()) continue;
      const CControlBarInfo* own = find_info(id);
      if (own && own->m_bFloating) {
        slots.push_back(reinterpret_cast<void*>(uintptr_t(id)));  // its place while it floats
        continue;
      }
      // Takes the bar from wherever it is now, so its old slot does not remain beside the new one.
      Undock(bar, FALSE);
      DropPlaceholders(this, bar);
      slots.push_back(bar);
    }
    if (slots.back()) slots.push_back(nullptr);
    // Bars the record does not mention keep their docking on this edge after the recorded rows.
    for (size_t i = 1; i < dock->m_arrBars.size(); ++i) {
      CControlBar* kept = dock->GetDockedControlBar(int(i));
      if (kept && std::find(slots.begin(), slots.end(), kept) == slots.end()) {
        slots.push_back(kept);
        slots.push_back(nullptr);
      }
    }
    dock->m_arrBars = slots;
    // The slots were written directly, without DockControlBar, so each bar's link, edge style and
    // parent window have to be set here.
    for (void* slot : slots) {
      if (!slot || CDockBar::IsPlaceholder(slot)) continue;
      auto* bar = static_cast<CControlBar*>(slot);
      bar->m_pDockBar = dock;
      bar->m_dwStyle = (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (dock->m_dwStyle & CBRS_ALIGN_ANY);
      if (::GetParent(bar->m_hWnd) != dock->m_hWnd) ::SetParent(bar->m_hWnd, dock->m_hWnd);
    }
  }
  for (const CControlBarInfo* info : state.m_arrBarInfo) {
    if (info->m_bDockBar) continue;
    CControlBar* bar = GetControlBar(info->m_nBarID);
    if (!bar) continue;
    if (CDockContext* ctx = bar->m_pDockContext; ctx && info->m_bDocking) {
      bar->m_nMRUWidth = info->m_nMRUWidth;
      ctx->m_uMRUDockID = info->m_uMRUDockID;
      ctx->m_rectMRUDockPos = info->m_rectMRUDockPos;
      ctx->m_dwMRUFloatStyle = info->m_dwMRUFloatStyle;
      ctx->m_ptMRUFloatPos = state.ScalePoint(info->m_ptMRUFloatPos);
    }
    if (info->m_bFloating) {
      FloatControlBar(bar, state.ScalePoint(info->m_pointPos), info->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    }
    // Comes after FloatControlBar, which shows the bar whatever the record says.
    ShowControlBar(bar, info->m_bVisible, TRUE);
  }
  RecalcLayout();
}
