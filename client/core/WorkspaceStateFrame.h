// The placement of one named window (and the docking state of its bars when it is a frame) from
// one run to the next: the workspace state of the class library, for a window the caller gives
// instead of the application's main window. The fax viewer and report frames and the fax history
// dialog keep their layout with it; the names they store under are the caller's.
#pragma once

#include "classlib/controls/WKWorkspaceState.h"

class CWorkspaceStateFrame : public CWKWorkspaceState {
 public:
  // A frame: its placement and the docking state of its bars.
  explicit CWorkspaceStateFrame(CFrameWnd* frame);
  // Any other window (a dialog): only its placement.
  explicit CWorkspaceStateFrame(CWnd* window);

  BOOL CaptureState() override;
  // A hidden window gets its placement without being shown, and is then shown with the stored
  // show command.
  BOOL ApplyState() override;

  CFrameWnd* StateFrame = nullptr;
  CWnd* StateWindow = nullptr;

 private:
  CFrameWnd* FrameOfWindow() const;
};
