/*
 * Reads a reference bitmap and measures how far a rendered page departs from it, block by block,
 * so that small shifts of ink within a block do not matter.
 */
#include "platform/spooler/tests/bitmap_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vx::spooler::testing {

Bitmap ReadPbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, line;
  Bitmap b;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') std::getline(in, line);
  in >> b.width >> b.height;
  // Takes exactly one separator byte; skipping whitespace here could swallow pixel bytes that look
  // like blanks.
  in.get();
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
  b.bits.resize(size_t((b.width + 7) / 8) * size_t(b.height));
  in.read(reinterpret_cast<char*>(b.bits.data()), std::streamsize(b.bits.size()));
  EXPECT_EQ(magic, "P4") << path;
  EXPECT_EQ(in.gcount(), std::streamsize(b.bits.size())) << path;
  return b;
}

std::pair<long, long> CompareBlocks(const InkAt& ours, const Bitmap& oracle) {
  constexpr int kBlock = 16;
  long differ = 0, inked = 0;
  for (int by = 0; by < oracle.height; by += kBlock)
    for (int bx = 0; bx < oracle.width; bx += kBlock) {
      int mine = 0, theirs = 0, count = 0;
      for (int y = by; y < std::min(by + kBlock, oracle.height); ++y)
        for (int x = bx; x < std::min(bx + kBlock, oracle.width); ++x, ++count) {
          mine += ours(x, y);
          theirs += oracle.Ink(x, y);
        }
      if (mine == 0 && theirs == 0) continue;
      ++inked;
      // In a full block of 256 pixels a difference of 64 still passes and 65 counts; blocks cut by
      // the edge use their smaller count.
      if (std::abs(mine - theirs) * 4 > count) ++differ;
    }
  return {differ, inked};
}

}  // namespace vx::spooler::testing
