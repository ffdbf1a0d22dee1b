// One step of a dialog's message loop, shared by the modal loops and by test pumps that stand in
// for one while a test's hook holds a dialog open.
#pragma once

#include "platform/user/user.h"

namespace vx::user {

// What a dialog's loop does with a message before it dispatches one: the message filter hook,
// then the dialog's keys (Tab, Enter, Escape, mnemonics). True when the message was taken.
bool DialogLoopTakes(HWND dialog, MSG* msg);

// PumpPendingMessages, with each message first offered to `modal_dialog`'s loop step, as on screen.
int PumpPendingMessages(HWND modal_dialog);

}  // namespace vx::user
