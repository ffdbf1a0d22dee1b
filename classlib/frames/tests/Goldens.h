// Exact pictures kept as text: one line a row of run-length pixels ("count*RRGGBB"). A picture
// that differs reports its first different pixel; VX_UPDATE_GOLDENS=1 writes the pictures anew.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace vx::frames::test {

inline std::string EncodeRows(const std::vector<uint32_t>& px, int width, int height) {
  std::ostringstream out;
  out << width << " " << height << "\n";
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = px.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && row[x + n] == row[x]) ++n;
      char cell[32];
      std::snprintf(cell, sizeof cell, "%d*%06X ", n, unsigned(row[x] & 0xFFFFFF));
      out << cell;
      x += n;
    }
    out << "\n";
  }
  return out.str();
}

// Empty when the area of the top-level window matches the golden `name`, else what differs.
inline std::string CompareWithGolden(HWND top, const RECT& area, const std::string& name) {
  std::vector<uint32_t> px;
  RECT copy = area;
  if (!vx::gdi::CopyWindowSurfaceRgb32(VxHandleToUlong(top), &copy, &px)) return "no surface";
  const int width = area.right - area.left, height = area.bottom - area.top;
  const std::string now = EncodeRows(px, width, height);
  const std::string path = vx::test::SourcePath(std::string("classlib/frames/tests/goldens/") + name);
  if (const char* update = getenv("VX_UPDATE_GOLDENS"); update && *update == '1') {
    std::ofstream(path) << now;
    return {};
  }
  std::ifstream in(path);
  if (!in) return "no golden " + path + " (VX_UPDATE_GOLDENS=1 writes it)";
  std::stringstream kept;
  kept << in.rdbuf();
  if (kept.str() == now) return {};
  // Find the first different row for the report.
  std::istringstream a(kept.str()), b(now);
  std::string la, lb;
  for (int line = 0; std::getline(a, la) && std::getline(b, lb); ++line)
    if (la != lb) return "row " + std::to_string(line - 1) + " differs:\n kept " + la + "\n  now " + lb;
  return "pictures differ in size";
}

}  // namespace vx::frames::test
