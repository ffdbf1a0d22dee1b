// Reading back what a headless top-level window shows, and keeping a picture of it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/xtest/window_artefact.h"

namespace vx::frames::test {

inline COLORREF SurfacePixel(HWND top, int x, int y) {
  RECT area = {x, y, x + 1, y + 1};
  std::vector<uint32_t> px;
  if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &area, &px) || px.empty()) return CLR_INVALID;
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// The frames' tests compare the surface with kept pictures after saving it: it is saved as it
// stands, no message handled in between.
inline void SaveArtefact(HWND top, const std::string& name) { vx::xtest::SaveSurfaceArtefact(top, name); }

// A part of the screen as the user sees it, kept as the artefact `name`: the desktop's windows,
// with `over` (popup menus, which the desktop's own picture leaves out) laid on top; screen
// coordinates.
struct ScreenPicture {
  CRect area;
  std::vector<COLORREF> pixels;
  COLORREF At(int screen_x, int screen_y) const {
    return pixels[size_t(screen_y - area.top) * area.Width() + size_t(screen_x - area.left)];
  }
};

inline ScreenPicture SaveScreenArtefact(const CRect& area, std::initializer_list<HWND> over, const std::string& name) {
  ScreenPicture picture{area, {}};
  HDC desk = GetWindowDC(GetDesktopWindow());
  HDC mem = CreateCompatibleDC(desk);
  HBITMAP bmp = CreateCompatibleBitmap(desk, area.Width(), area.Height());
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, area.Width(), area.Height(), desk, area.left, area.top, SRCCOPY);
  ReleaseDC(GetDesktopWindow(), desk);
  for (HWND top : over) {
    HBITMAP surface = vx::gdi::GetWindowSurfaceBitmap(VxHandleToUlong(top));
    CRect r;
    if (!surface || !GetWindowRect(top, &r)) continue;
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ was = SelectObject(src, surface);
    BitBlt(mem, r.left - area.left, r.top - area.top, r.Width(), r.Height(), src, 0, 0, SRCCOPY);
    SelectObject(src, was);
    DeleteDC(src);
  }
  for (int y = 0; y < area.Height(); ++y)
    for (int x = 0; x < area.Width(); ++x) picture.pixels.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteDC(mem);
  std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
  std::filesystem::create_directories(dir);
  vx::gdi::SaveBitmapPng(bmp, (dir + "/" + name).c_str());
  DeleteObject(bmp);
  return picture;
}

}  // namespace vx::frames::test
