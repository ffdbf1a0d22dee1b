// Reading a headless frame window as the user would see it: laid out and painted, a pixel of one
// of its children, and its picture kept as a test artefact.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/docview.h"
#include "platform/user/user.h"

namespace vx::client::testing {

// Lays the frame out and paints it and its children now.
inline void SettleFrame(CFrameWnd* frame) {
  frame->RecalcLayout();
  ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vx::user::PumpPendingMessages();
}

// The pixels of a rectangle of a child's client area, as painted on its top-level window.
inline std::vector<uint32_t> ChildPixels(HWND top, HWND child, RECT area) {
  ::MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&area), 2);
  RECT window;
  ::GetWindowRect(top, &window);
  ::OffsetRect(&area, -window.left, -window.top);
  std::vector<uint32_t> px;
  if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &area, &px)) px.clear();
  return px;
}

inline COLORREF ChildPixel(HWND top, HWND child, int x, int y) {
  const std::vector<uint32_t> px = ChildPixels(top, child, RECT{x, y, x + 1, y + 1});
  if (px.empty()) return CLR_INVALID;
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// Saves the window's surface as a PNG under <build>/test-artefacts.
inline void SaveFrameArtefact(HWND top, const std::string& name) {
  const std::string dir = std::string(std::getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top), (dir + "/" + name).c_str()));
}

}  // namespace vx::client::testing
