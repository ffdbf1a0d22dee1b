// Comparing a page we made with an independent renderer's bitmap of the same document, allowing
// for dithering and resampled edges: 16-pixel blocks whose share of ink differs by more than a
// quarter count as different.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vx::spooler::testing {

// A 1-bit bitmap read from a PBM (P4) file: top-down, 1 = black, most significant bit first.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  bool Ink(int x, int y) const { return (bits[size_t(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1; }
};
Bitmap ReadPbm(const std::string& path);

// The differing blocks and the blocks that hold ink in either picture (the oracle's size counts).
using InkAt = std::function<bool(int x, int y)>;
std::pair<long, long> CompareBlocks(const InkAt& ours, const Bitmap& oracle);

}  // namespace vx::spooler::testing
