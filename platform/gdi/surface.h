// A pixel buffer of any depth the system draws into (1, 4, 8, 16, 24 or 32 bits per pixel), and
// the conversions between colours and pixel values.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vx::gdi {

struct Surface {
  int width = 0;
  int height = 0;
  int bpp = 1;
  int stride = 0;          // bytes per row, a multiple of 4
  bool top_down = true;    // row 0 at the lowest address
  uint8_t* bits = nullptr; // the buffer (owned unless `external`)
  bool external = false;
  std::vector<RGBQUAD> colors;  // bpp <= 8: the colour table
  uint32_t masks[3] = {0, 0, 0};  // 16/32 bpp: red, green, blue masks

  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  uint8_t* Row(int y) { return bits + (size_t)(top_down ? y : height - 1 - y) * stride; }
  const uint8_t* Row(int y) const { return bits + (size_t)(top_down ? y : height - 1 - y) * stride; }
  size_t Bytes() const { return (size_t)stride * height; }

  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t value);
  uint32_t ColorToPixel(COLORREF colour) const;
  COLORREF PixelToColor(uint32_t value) const;
  bool IsMono() const { return bpp == 1; }
  // Pixels of whole bytes blue, green, red in memory (24 bits, or 32 bits with the 8-8-8 masks of
  // nearly every 32-bit surface): read without measuring the masks for each pixel.
  bool PlainBgr() const {
    return bpp == 24 || (bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF);
  }
};

int StrideFor(int width, int bpp);

// A new zeroed surface; null if the size is unreasonable (over 1 GiB or negative).
std::unique_ptr<Surface> MakeSurface(int width, int height, int bpp, bool top_down = true);
// The default colour tables: black/white for 1 bpp, the 16 classic colours for 4 bpp, the
// halftone palette for 8 bpp.
std::vector<RGBQUAD> DefaultColorTable(int bpp);
// Default masks: 5-5-5 for 16 bpp, 8-8-8 for 32 bpp.
void SetDefaultMasks(Surface& s);

// Pixel value helpers used by the row engine.
uint32_t GetPixelValue(const uint8_t* row, int x, int bpp);
void SetPixelValue(uint8_t* row, int x, int bpp, uint32_t value);
// Fills pixels [x0, x1) of a row with one pixel value.
void FillRowValue(uint8_t* row, int x0, int x1, int bpp, uint32_t value);

inline COLORREF RgbOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
// The index of the nearest colour (exact match first, then least squared distance).
int NearestIndex(const std::vector<RGBQUAD>& table, COLORREF colour);

}  // namespace vx::gdi
