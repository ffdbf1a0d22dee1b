#include "platform/mfc/mouse_loop.h"

#include "platform/kernel/kernel.h"
#include "platform/user/dialogs.h"

namespace vx::mfc {

bool RunMouseLoop(HWND capture, const std::string& what, const std::function<LoopStep(const MSG&)>& step,
                  const std::function<LoopStep()>& idle) {
  bool on_screen = vx::user::ModalAnsweredOnScreen();
  ::SetCapture(capture);  // input injected by a hook goes to the gesture's window
  if (!on_screen) {
    vx::user::ModalRequest request;
    request.kind = vx::user::ModalRequest::Kind::Dialog;
    request.owner = capture;
    request.text = what;
    request.default_answer = IDCANCEL;
    if (vx::user::RunModal(request) == IDCANCEL) {
      if (::GetCapture() == capture) ::ReleaseCapture();
      return false;
    }
  }
  LoopStep result = LoopStep::Continue;
  while (result == LoopStep::Continue) {
    if (::GetCapture() != capture) {
      result = LoopStep::Cancel;
      break;
    }
    MSG msg;
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!on_screen) {
        // A test's gesture is all queued: when nothing is left, it was abandoned.
        result = LoopStep::Cancel;
        break;
      }
      if (idle) {
        result = idle();
        if (result != LoopStep::Continue) break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);  // idle again soon
      } else {
        ::WaitMessage();
      }
      continue;
    }
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(int(msg.wParam));
      result = LoopStep::Cancel;
      break;
    }
    bool input = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                 (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST);
    if (input) {
      result = step(msg);
    } else {
      ::DispatchMessageA(&msg);  // paint, timers and sent work go on meanwhile
    }
  }
  if (::GetCapture() == capture) ::ReleaseCapture();
  return result == LoopStep::Done;
}

}  // namespace vx::mfc
