// What the framework keeps per thread: the window an object of this thread is creating (from the
// creation call until the window's first message is bound to it) and the message the thread's
// framework window procedure is handling (CWnd::Default passes it on; window hooks save and
// restore it around their own work).
#pragma once

#include "platform/user/user.h"

class CWnd;

struct AFX_THREAD_STATE {
  // Set while a Create of this thread runs, until the new window is bound to its object; a
  // PreSubclassWindow that finds it empty knows it was attached to an existing window.
  CWnd* m_pWndInit = nullptr;
  // The message being handled (window, message, parameters, time and cursor position).
  MSG m_lastSentMsg = {};
};

AFX_THREAD_STATE* AfxGetThreadState();
