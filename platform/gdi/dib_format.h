// Reading the format of caller-supplied DIBs.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/surface.h"

namespace vx::gdi {

struct Dc;

struct DibFormat {
  int width = 0, height = 0, bpp = 0, stride = 0;
  bool top_down = false;
  std::vector<RGBQUAD> colors;
  uint32_t masks[3] = {0, 0, 0};
};

// Checks and reads a BITMAPINFO (uncompressed or bit fields); false when it is not usable.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, const Dc* dc, DibFormat& f);
// A surface over caller memory in that format (`lines` rows), not owning the memory.
std::unique_ptr<Surface> WrapDib(const DibFormat& f, const void* bits, int lines);

}  // namespace vx::gdi
