// Two 12-pixel images for list tests: a green and an orange square, each with a dark frame.
#pragma once

#include <vector>

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/gdi_wrappers.h"

namespace vx::classlib::test {

inline constexpr COLORREF kGreenSquare = RGB(0x20, 0xA0, 0x40);

inline void MakeSquareImages(CImageList& images) {
  std::vector<DWORD> bits(24 * 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool frame = x % 12 == 0 || x % 12 == 11 || y == 0 || y == 11;
      bits[size_t(y * 24 + x)] = frame ? 0x303030 : (x < 12 ? 0x20A040 : 0xF08020);
    }
  CBitmap squares;
  squares.CreateBitmap(24, 12, 1, 32, bits.data());
  images.Create(12, 12, ILC_COLOR24, 2, 0);
  images.Add(&squares, nullptr);
}

}  // namespace vx::classlib::test
