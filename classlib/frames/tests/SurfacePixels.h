// Reading back what a headless top-level window shows, and keeping a picture of it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"

namespace vx::frames::test {

inline COLORREF SurfacePixel(HWND top, int x, int y) {
  RECT area = {x, y, x + 1, y + 1};
  std::vector<uint32_t> px;
  if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &area, &px) || px.empty()) return CLR_INVALID;
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// Saved under the build's test artefacts for a person to look at.
inline void SaveArtefact(HWND top, const std::string& name) {
  std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(dir);
  vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(top), (dir + "/" + name).c_str());
}

}  // namespace vx::frames::test
