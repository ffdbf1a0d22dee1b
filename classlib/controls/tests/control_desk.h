// A headless desk for the control tests: a visible top-level owner window, the drivable clock,
// a fixed screen, pixel probes on a top-level window's surface and artefact pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/window_artefact.h"

// Readable rectangles, sizes and points in failure messages.
inline void PrintTo(const CRect& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")"; }
inline void PrintTo(const CSize& s, std::ostream* os) { *os << s.cx << "x" << s.cy; }
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

namespace vx::classlib::test {

// Makes the control tests' bundle (in `dir`) the resource module; null when it is missing.
inline HINSTANCE UseControlsBundle(const std::string& dir) {
  std::string path = dir;
  if (const char* now = getenv("VX_MODULE_PATH")) path += std::string(":") + now;
  setenv("VX_MODULE_PATH", path.c_str(), 1);
  InitCommonControls();
  HINSTANCE module = LoadLibraryA("vxctltest");
  if (module) AfxSetResourceHandle(module);
  return module;
}

struct ControlDesk {
  vx::kernel::ManualClock clock;
  CWnd owner;

  ControlDesk() {
    InitCommonControls();  // as a program does before it makes windows with tips
    vx::kernel::SetClockForTesting(&clock);
    vx::user::SetScreenSizeForTesting(800, 600);
    owner.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), "owner",
                   WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr);
    Pump();
  }
  ~ControlDesk() {
    owner.DestroyWindow();
    vx::kernel::SetClockForTesting(nullptr);
  }

  static void Pump() { vx::user::PumpPendingMessages(); }
  void Advance(int ms) {
    clock.Advance(ms);
    Pump();
  }
  // A visible child window of `parent` with a dialog id.
  static HWND Child(HWND parent, int x, int y, int w, int h, int id) {
    HWND c = ::CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    Pump();
    return c;
  }

  // The colour at client point (x, y) of `w` as 0x00RRGGBB, read from its top-level surface.
  static uint32_t Pixel(HWND w, int x, int y) {
    HWND top = ::GetAncestor(w, GA_ROOT);
    ::UpdateWindow(top);
    Pump();
    POINT p = {x, y};
    ::ClientToScreen(w, &p);
    RECT frame;
    ::GetWindowRect(top, &frame);
    RECT one = {p.x - frame.left, p.y - frame.top, p.x - frame.left + 1, p.y - frame.top + 1};
    std::vector<uint32_t> px;
    if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &one, &px) || px.empty()) return 0xFFFFFFFF;
    return px[0];
  }
  static uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

  static void SaveArtefact(HWND w, const std::string& name) { vx::xtest::SaveArtefact(w, name); }
};

}  // namespace vx::classlib::test
