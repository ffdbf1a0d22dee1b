// A window under test inside a top-level host (a plain window or a dialog), headless: its
// pixels, a screenshot, painting on demand.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"

namespace vx::classlib::test {

inline INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A top-level host with a 300 by 200 child `View` in it (no border).
template <class View>
struct Hosted {
  CWnd top;
  View view;
  explicit Hosted(bool in_dialog = false) {
    vx::user::SetScreenSizeForTesting(1024, 768);
    if (in_dialog) {
      // A template with no controls: style, extended style, count, x, y, cx, cy, menu, class, title.
      alignas(4) static const WORD tmpl[] = {LOWORD(WS_POPUP | WS_VISIBLE), HIWORD(WS_POPUP | WS_VISIBLE), 0, 0, 0,
                                             0, 0, 200, 150, 0, 0, 0};
      top.Attach(CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(tmpl), nullptr,
                                            PlainDialogProc, 0));
    } else {
      top.CreateEx(0, AfxRegisterWndClass(0), "Host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    }
    view.CreateEx(0, AfxRegisterWndClass(0), nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &top, 1);
  }
  ~Hosted() {
    if (top.m_hWnd) top.DestroyWindow();
  }
  CPoint Position() const { return view.GetDeviceScrollPosition(); }
  COLORREF Pixel(int x, int y) {
    RECT area = {x, y, x + 1, y + 1};
    std::vector<uint32_t> px;
    if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top.m_hWnd), &area, &px) || px.empty()) return CLR_INVALID;
    return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
  }
  // A picture of the host for a person to look at, kept with the build's test artefacts.
  bool SavePng(const std::string& name) {
    std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
    std::filesystem::create_directories(dir);
    return vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top.m_hWnd), (dir + "/" + name).c_str());
  }
  void Paint() {
    ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    vx::user::PumpPendingMessages();
  }
};

}  // namespace vx::classlib::test
