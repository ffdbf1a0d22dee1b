// The viewer frame as the main window shows it, headless on a 1280 by 1024 screen: over an owner
// window it disables while it is shown, 900 by 700 pixels. Both are gone with the object.
#pragma once

#include <gtest/gtest.h>

#include "client/sending/ViewFaxFrame.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

namespace vx::client::testing {

class ShownViewer {
 public:
  // False when the frame could not be made (a frame that fails deletes itself).
  bool Show() {
    vx::user::SetScreenSizeForTesting(1280, 1024);
    owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                   nullptr);
    frame = new ViewFaxFrame;
    frame->SetOwnerWindow(&owner);
    if (!frame->CreateFrame(kViewerResource, 0xCF0000, &owner, nullptr)) {
      frame = nullptr;
      return false;
    }
    frame->MoveWindow(0, 0, 900, 700);
    frame->RestoreAndShow();
    return true;
  }
  ~ShownViewer() {
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    if (owner.m_hWnd) owner.DestroyWindow();
  }

  CWnd owner;
  ViewFaxFrame* frame = nullptr;
};

}  // namespace vx::client::testing
