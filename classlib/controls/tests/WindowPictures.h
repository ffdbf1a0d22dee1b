// Reading a headless window's pixels and keeping a picture of it with the build's test artefacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/controls/WKDIB.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/xtest/artefact_dir.h"

namespace vx::classlib::test {

// One pixel of a top-level window's surface (window coordinates); CLR_INVALID when unreadable.
inline COLORREF SurfacePixel(HWND top, int x, int y) {
  RECT area = {x, y, x + 1, y + 1};
  std::vector<uint32_t> px;
  if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &area, &px) || px.empty()) return CLR_INVALID;
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// A picture of the window for a person to look at, under <build>/test-artefacts/.
inline bool SaveArtefactPng(HWND window, const std::string& name) {
  return vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(window), (vx::xtest::ArtefactDir() + "/" + name).c_str());
}

// An image whose pixel (x, y) is RGB(2x mod 256, 4y mod 256, 90): a pixel read back tells where
// in the image it came from.
inline CWKDIB Gradient(int cx, int cy) {
  CWKDIB dib;
  if (!dib.Create(24, cx, cy)) return dib;
  auto* header = static_cast<LPBITMAPINFOHEADER>(::GlobalLock(dib.GetHandle()));
  LPBYTE bits = dib.FindBits(header);
  const int stride = CWKDIB::RowBytes(24, cx);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      LPBYTE px = bits + (cy - 1 - y) * stride + 3 * x;  // rows bottom-up, blue first
      px[0] = 90;
      px[1] = static_cast<BYTE>(4 * y);
      px[2] = static_cast<BYTE>(2 * x);
    }
  ::GlobalUnlock(dib.GetHandle());
  return dib;
}

}  // namespace vx::classlib::test
