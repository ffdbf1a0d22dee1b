/*
 * Captures a window's placement, docking, child frames and splitters into state held by the base
 * class, and applies them in the same order. Each part runs only when its m_bKeep flag is set.
 * Docking also needs StateFrame, which the plain window constructor leaves null.
 */
#include "client/core/WorkspaceStateFrame.h"

#include <cstring>

CWorkspaceStateFrame::CWorkspaceStateFrame(CFrameWnd* frame) : StateFrame(frame), StateWindow(frame) {}

CWorkspaceStateFrame::CWorkspaceStateFrame(CWnd* window) : StateWindow(window) {}

CFrameWnd* CWorkspaceStateFrame::FrameOfWindow() const {
  if (StateFrame) return StateFrame;
  if (!StateWindow || !StateWindow->GetSafeHwnd()) return nullptr;
  return StateWindow->GetTopLevelFrame();
}

BOOL CWorkspaceStateFrame::CaptureState() {
  CFrameWnd* frame = FrameOfWindow();
  // Zeroing leaves length at 0 when no placement is taken, and ApplyState then skips its final
  // ShowWindow.
  std::memset(&m_placement, 0, sizeof m_placement);
  if (m_bKeepPlacement && StateWindow && StateWindow->GetSafeHwnd()) {
    m_placement.length = sizeof m_placement;
    StateWindow->GetWindowPlacement(&m_placement);
  }
  // A dialog has no bars of its own: its state holds no docking, whatever its owner has.
  if (m_bKeepDockState && StateFrame && frame) frame->GetDockState(*m_pDockState);
  vx::classlib::workspace::DeleteObArrayElements(m_pChildFrameStates);
  if (m_bKeepChildFrames) CaptureChildFrames();
  vx::classlib::workspace::DeleteObArrayElements(m_pSplitterStates);
  if (m_bKeepSplitters) CaptureSplitters(frame);
  return TRUE;
}

BOOL CWorkspaceStateFrame::ApplyState() {
  const bool haveWindow = StateWindow && StateWindow->GetSafeHwnd();
  try {
    if (m_bKeepPlacement && haveWindow) {
      WINDOWPLACEMENT wp = m_placement;
      wp.length = sizeof wp;
      // A placement stored on a larger screen is brought back into the work area.
      wp.rcNormalPosition = FitIntoWorkArea(wp.rcNormalPosition);
      // SetWindowPlacement would show the window through showCmd. Only the copy is changed, so the
      // stored command is still there for the ShowWindow at the end.
      if (!StateWindow->IsWindowVisible()) wp.showCmd = SW_HIDE;
      StateWindow->SetWindowPlacement(&wp);
    }
    if (m_bKeepDockState && StateFrame && StateFrame->GetSafeHwnd()) ApplyDockState(StateFrame, *m_pDockState);
    if (m_bKeepChildFrames) ApplyChildFrames();
    if (m_bKeepSplitters) ApplySplitters(StateFrame);
    if (haveWindow && m_placement.length) StateWindow->ShowWindow(static_cast<int>(m_placement.showCmd));
  } catch (CException*) {
    ::LockWindowUpdate(nullptr);
    // The drawing lock is released by now, so the screen can redraw while the exception goes on to
    // the caller.
    throw;
  }
  return TRUE;
}
