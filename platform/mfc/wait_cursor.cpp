#include "platform/mfc/winapp.h"

namespace {
// Without an application object the count lives here, so CWaitCursor works in any program.
int g_wait_count = 0;
HCURSOR g_before_wait = nullptr;

void ApplyWaitCursor(int code, int* count) {
  if (code > 0) {
    HCURSOR was = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    if ((*count)++ == 0) g_before_wait = was;
  } else if (code < 0) {
    if (*count == 0) return;  // an unmatched end changes nothing
    if (--*count == 0) ::SetCursor(g_before_wait ? g_before_wait : ::LoadCursorA(nullptr, IDC_ARROW));
  } else if (*count > 0) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  }
}

void WaitCursor(int code) {
  if (CWinApp* app = AfxGetApp()) {
    app->DoWaitCursor(code);
  } else {
    ApplyWaitCursor(code, &g_wait_count);
  }
}
}  // namespace

void CWinApp::DoWaitCursor(int code) { ApplyWaitCursor(code, &m_nWaitCursorCount); }

CWaitCursor::CWaitCursor() { WaitCursor(1); }
CWaitCursor::~CWaitCursor() { WaitCursor(-1); }
void CWaitCursor::Restore() { WaitCursor(0); }
