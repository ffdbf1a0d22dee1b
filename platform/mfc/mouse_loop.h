// The modal loop of mouse gestures (tracker rectangles, drag and drop): the window holding the
// capture sees every mouse and key message until the gesture ends or is cancelled.
#pragma once

#include <functional>
#include <string>

#include "platform/user/user.h"

namespace vx::mfc {

enum class LoopStep { Continue, Done, Cancel };

// Runs `step` over the thread's messages with `capture` holding the mouse; TRUE when a step said
// Done. Losing the capture cancels. On a display the loop waits for the user. Under a modal test
// hook the hook is asked once first (request text `what`; it injects the gesture's input, an
// answer of IDCANCEL cancels at once) and the loop ends cancelled when the queue runs dry; with
// neither the gesture is cancelled at once. On a display `idle` (optional) runs whenever the
// queue is empty, at least every 50 ms (drag scrolling while the mouse rests), and may end the
// loop as a step does.
bool RunMouseLoop(HWND capture, const std::string& what, const std::function<LoopStep(const MSG&)>& step,
                  const std::function<LoopStep()>& idle = nullptr);

}  // namespace vx::mfc
