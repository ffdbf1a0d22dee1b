// Pixels of a top-level window two ways, for tests that compare the X screen with the headless
// rendering: the window's memory surface, and the X window as the X server holds it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/user/user.h"
#include "tools/xtest/artefact_dir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::xtest {

// The headless surface as 0x00RRGGBB pixels, read through GetDIBits.
inline std::vector<uint32_t> SurfacePixels(uint32_t top, int* w, int* h) {
  HBITMAP bm = vx::gdi::GetWindowSurfaceBitmap(top);
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  *w = info.bmWidth;
  *h = info.bmHeight;
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), *w, -*h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> px((size_t)*w * *h);
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, bm, 0, (UINT)*h, px.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

// The X window's pixels (empty when X has no image of it).
inline std::vector<uint32_t> XWindowPixels(Display* dpy, unsigned long xid, int w, int h) {
  std::vector<uint32_t> px;
  XImage* img = XGetImage(dpy, xid, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!img) return px;
  px.resize((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  return px;
}

inline void SavePixelsPng(const std::vector<uint32_t>& px, int w, int h, const std::string& name) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memcpy(bits, px.data(), px.size() * 4);
  vx::gdi::SaveBitmapPng(bm, (ArtefactDir() + "/" + name).c_str());
  DeleteObject(bm);
}

// Where two pictures of one size first differ, for a failure message ("" when they are equal).
inline std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
  if (got.size() != want.size()) return "no image of the X window";
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char text[96];
      snprintf(text, sizeof text, "first difference at %d,%d: 0x%06x against 0x%06x", (int)(i % w), (int)(i / w),
               got[i], want[i]);
      return text;
    }
  return "";
}

}  // namespace vx::xtest
