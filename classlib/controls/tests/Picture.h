// A test picture for the image viewer: 24 bits, a soft gradient, a red mark in the displayed
// top-left corner and a dark diagonal, so that zoom, placement and turns show at a glance.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "classlib/controls/WKDIB.h"

namespace vx::classlib::test {

constexpr COLORREF kMark = RGB(230, 20, 20);

inline CWKDIB Picture(int w, int h) {
  CWKDIB dib;
  EXPECT_TRUE(dib.Create(24, w, h));
  HGLOBAL hg = dib.GetHandle();
  auto* header = static_cast<LPBITMAPINFOHEADER>(GlobalLock(hg));
  BYTE* bits = dib.FindBits(header);
  const int row = CWKDIB::RowBytes(24, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = bits + size_t(h - 1 - y) * row + 3 * x;  // displayed row y
      COLORREF c = RGB(120 + 100 * x / w, 160 + 80 * y / h, 230);
      if (std::abs(x * h - y * w) < 2 * w) c = RGB(30, 30, 60);
      if (x < w / 10 && y < h / 10) c = kMark;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  GlobalUnlock(hg);
  return dib;
}

}  // namespace vx::classlib::test
