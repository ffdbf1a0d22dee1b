/*
 * Defines three window procedures that hand each message on to DefWindowProcA.
 */
#include "platform/comctl/control_common.h"
namespace vx::comctl {
#define STUB(n) LRESULT CALLBACK n(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

STUB(DateTimeProc) STUB(MonthCalProc) STUB(AnimateProc)
}
